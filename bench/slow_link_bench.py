#!/usr/bin/env python3
"""bench/slow_link_bench.py: how far behind the keys catbrowse falls on a slow terminal line,
next to less.

Each program runs on a pseudo-terminal of 80x25 whose output is taken at a serial line's speed
(pty_session.take_at_line_speed: B baud carry B/10 bytes a second; what the line has not
carried yet waits in the kernel's queue). The session gets to the text with the output taken
as fast as it comes (catbrowse: Enter on the top item, Enter on its leaf; less starts on it),
waits for quiet, then holds Down at 30 keys a second for N keys while the output crawls over
the line, and reads on until the queue has run dry and no byte has come for a second. Then it
quits, the output again taken as fast as it comes. For each link speed and count of Downs:

    bytes              taken from the first Down's write to the end
    still drawing      the last byte taken, less the last Down's write: how long the screen
                       keeps changing after the key was let go
    picture right      the text rows show lines N+1 on in order (catbrowse: the 21 rows inside
                       its frame, the frame whole; less: the 24 rows above its prompt)

The goals set catbrowse's "still drawing" beside less's at 9600 and 2400 baud for 200 Downs,
and beside the time 4,000 bytes take on the link, about one picture and a bit.

Standard library only. Every child is started by pty_session in a session of its own and is
ended by its pid; nothing else is ever signalled.

    python3 bench/slow_link_bench.py                          # both programs, every speed
    python3 bench/slow_link_bench.py --only catbrowse --speeds 9600 --downs 40
    python3 bench/slow_link_bench.py --runs 3 --output /tmp/slow_link.md
"""

import argparse
import os
import shutil
import signal
import statistics
import sys
import tempfile
import time

from bench_host import emit, machine_line, program_version
from pty_session import HEIGHT, QUIET, Session, end_all_children, on_signal
from terminal_bench import KEY_ENTER, KEY_F10, REPO_ROOT, child_env, text_lines

SPEEDS = (2400, 9600, 38400)
DOWNS = (40, 200)
KEYS_PER_SECOND = 30
LINE_QUIET = 1.0  # seconds without a byte, the queue dry, that end the drawing
PICTURE_BYTES = 4000  # about one picture and a bit: the goal's measure of the link

TEXT_LINES = 300
TEXT_WIDTH = 50

# catbrowse's viewer: a frame from column 1 to 77 and row 1 to 23 (ui/viewer.cpp), the text
# rows inside it, each line two spaces in. less shows the text on every row but its prompt's.
VIEWER_ROWS = 21
FRAME_RIGHT = 76  # the frame's right column, counted from 0
LESS_ROWS = HEIGHT - 1


def write_fixture(directory):
    """katalog.txt with one top item whose list holds one leaf, section 1 of t01.txt with the
    300 lines (CR LF, for catbrowse), plain.txt with the same lines (LF, for less)."""
    crlf = "\r\n"
    lines = text_lines(TEXT_LINES, TEXT_WIDTH, seed=54321)
    with open(os.path.join(directory, "katalog.txt"), "wb") as out:
        out.write(crlf.join(["Topic", "=010000", "Text#t01", "=", ""]).encode("ascii"))
    with open(os.path.join(directory, "t01.txt"), "wb") as out:
        out.write(crlf.join(["=1=", *lines, "=", ""]).encode("ascii"))
    with open(os.path.join(directory, "plain.txt"), "wb") as out:
        out.write(("\n".join(lines) + "\n").encode("ascii"))
    return lines


def viewer_faults(screen, lines, first):
    """What keeps the screen from being catbrowse's viewer on lines[first:], its frame whole:
    a row a fault, none when it is."""
    faults = []
    rule = "═" * (FRAME_RIGHT - 1)
    if screen.text(0)[:FRAME_RIGHT + 1] != "╔" + rule + "╗":
        faults.append(f"row 1, the frame's top: {screen.text(0).rstrip()!r}")
    for row in range(1, VIEWER_ROWS + 1):
        text = screen.text(row)
        want = lines[first + row - 1] if first + row - 1 < len(lines) else ""
        if text[0] != "║" or text[FRAME_RIGHT] != "║" or text[1:FRAME_RIGHT].strip() != want:
            faults.append(f"row {row + 1}: {text.rstrip()!r}, not {want!r} in the frame")
    bottom = screen.text(VIEWER_ROWS + 1)
    if bottom[:FRAME_RIGHT + 1] != "╚" + rule + "╝":
        faults.append(f"row {VIEWER_ROWS + 2}, the frame's bottom: {bottom.rstrip()!r}")
    return faults


def less_faults(screen, lines, first):
    """What keeps the screen from being less on lines[first:]: a row a fault."""
    faults = []
    for row in range(LESS_ROWS):
        want = lines[first + row] if first + row < len(lines) else "~"
        if screen.text(row).rstrip() != want:
            faults.append(f"row {row + 1}: {screen.text(row).rstrip()!r}, not {want!r}")
    return faults


def line_limit(baud, downs):
    """How long a session may crawl before it is cut off: far more than the line needs to carry
    a repaint of every row for every key."""
    return 60 + downs * 300 / (baud / 10)


def open_viewer(binary, workdir, env, lines):
    """catbrowse started and walked into the viewer on line 1, the output taken as it comes.
    Gives the session, and a fault or None."""
    session = Session([binary], workdir, env)
    session.burst(session.start)
    session.send(KEY_ENTER)  # the list under the top item
    session.send(KEY_ENTER)  # its leaf: the viewer on section 1 of t01.txt
    faults = viewer_faults(session.screen, lines, 0)
    return session, (f"the viewer did not open on line 1 ({faults[0]})" if faults else None)


def hold_down(session, baud, downs, quiet=LINE_QUIET):
    """Downs at 30 a second, the output taken at the line's speed until it is done."""
    keys = [session.down_key()] * downs
    return session.take_at_line_speed(baud, keys, 1 / KEYS_PER_SECOND, quiet,
                                      line_limit(baud, downs))


def quit_fast(session, key):
    """The quit key with the output taken as it comes; the exit status, None if it did not
    exit on its own (it is ended by its pid)."""
    if not session.eof:
        os.write(session.master, key)
    exited = session.finish()
    return os.waitstatus_to_exitcode(session.status) if exited else None


class Samples:
    def __init__(self):
        self.bytes = []
        self.drawing = []
        self.right = []
        self.answers = 0
        self.notes = []

    def add(self, run, faults):
        self.bytes.append(len(run.data))
        self.drawing.append(run.drawing_after_last_key())
        self.right.append(not faults)
        self.answers += run.answers
        if faults:
            self.note(f"final picture wrong: {faults[0]}")
        if not run.drained:
            self.note("still drawing when the session was cut off")

    def note(self, text):
        if text not in self.notes:
            self.notes.append(text)


def run_catbrowse(binary, workdir, env, lines, baud, downs, samples):
    session, fault = open_viewer(binary, workdir, env, lines)
    try:
        if fault:
            samples.note(fault)
            return
        run = hold_down(session, baud, downs)
        samples.add(run, viewer_faults(session.screen, lines, downs))
        code = quit_fast(session, KEY_F10)
        if code != 0:
            samples.note(f"F10 ended it with {code}")
    finally:
        session.close()


def run_less(workdir, env, lines, baud, downs, samples):
    session = Session(["less", "plain.txt"], workdir, env)
    try:
        session.burst(session.start)
        if less_faults(session.screen, lines, 0):
            samples.note("less did not start on line 1")
            return
        run = hold_down(session, baud, downs)
        samples.add(run, less_faults(session.screen, lines, downs))
        if quit_fast(session, b"q") is None:
            samples.note("q did not end it")
    finally:
        session.close()


# ---------------------------------------------------------------------------------------------
# The table.

def median_of(values):
    return statistics.median(values) if values else None


def fmt_bytes(samples):
    value = median_of(samples.bytes) if samples else None
    return "-" if value is None else f"{value:,.0f} B"


def fmt_seconds(value):
    return "-" if value is None else f"{value:.2f} s" if value < 1 else f"{value:.1f} s"


def fmt_right(samples):
    if not samples or not samples.right:
        return "-"
    good = sum(samples.right)
    return "yes" if good == len(samples.right) else f"no ({good} of {len(samples.right)})"


def build_table(results, programs, speeds, downs):
    lines = ["| link, keys held | catbrowse bytes | catbrowse still drawing after the last key | "
             "less bytes | less still drawing | final picture right |",
             "|---|---:|---:|---:|---:|---|"]
    for baud in speeds:
        for count in downs:
            cat = results.get(("catbrowse", baud, count))
            less = results.get(("less", baud, count))
            right = " / ".join(f"{program} {fmt_right(results[(program, baud, count)])}"
                               for program in programs)
            lines.append(f"| {baud} baud, {count} Downs | {fmt_bytes(cat)} | "
                         f"{fmt_seconds(median_of(cat.drawing) if cat else None)} | "
                         f"{fmt_bytes(less)} | "
                         f"{fmt_seconds(median_of(less.drawing) if less else None)} | {right} |")
    return "\n".join(lines)


def build_goals(results, speeds):
    """catbrowse's figure for 200 Downs at 9600 and 2400 baud, beside less's and beside the
    time 4,000 bytes take on the link."""
    lines = [f"| link | {PICTURE_BYTES:,} bytes take | catbrowse still drawing, 200 Downs | "
             "less | catbrowse ÷ less | catbrowse ÷ 4,000 bytes |",
             "|---|---:|---:|---:|---:|---:|"]
    for baud in (9600, 2400):
        if baud not in speeds:
            continue
        picture = PICTURE_BYTES / (baud / 10)
        cat = results.get(("catbrowse", baud, 200))
        less = results.get(("less", baud, 200))
        cat_drawing = median_of(cat.drawing) if cat else None
        less_drawing = median_of(less.drawing) if less else None
        ratio = (f"{cat_drawing / less_drawing:.2f}" if cat_drawing is not None and less_drawing
                 else "-")
        to_picture = f"{cat_drawing / picture:.2f}" if cat_drawing is not None else "-"
        lines.append(f"| {baud} baud | {fmt_seconds(picture)} | {fmt_seconds(cat_drawing)} | "
                     f"{fmt_seconds(less_drawing)} | {ratio} | {to_picture} |")
    return "\n".join(lines) if len(lines) > 2 else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default=os.path.join(REPO_ROOT, "build", "app", "catbrowse"),
                        help="the catbrowse to measure (default: build/app/catbrowse)")
    parser.add_argument("--runs", type=int, default=1,
                        help="sessions per program, speed and count (default 1; the median)")
    parser.add_argument("--only", choices=["catbrowse", "less"], help="measure one program")
    parser.add_argument("--speeds", type=int, nargs="+", default=list(SPEEDS),
                        help="link speeds in baud (default 2400 9600 38400)")
    parser.add_argument("--downs", type=int, nargs="+", default=list(DOWNS),
                        help="Downs held (default 40 200)")
    parser.add_argument("--output", help="also write the table to this file")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    if any(baud < 300 for baud in args.speeds) or any(count < 1 for count in args.downs):
        parser.error("speeds from 300 baud, at least one Down")
    if max(args.downs) > TEXT_LINES - VIEWER_ROWS:
        parser.error(f"at most {TEXT_LINES - VIEWER_ROWS} Downs: the text is {TEXT_LINES} lines")

    programs = [args.only] if args.only else ["catbrowse", "less"]
    binary = os.path.abspath(args.binary)
    if "catbrowse" in programs and not os.access(binary, os.X_OK):
        sys.exit(f"slow_link_bench: no catbrowse at {binary}; build it first "
                 "(cmake --build build) or pass --binary")
    notes = []
    if "less" in programs and shutil.which("less") is None:
        programs.remove("less")
        notes.append("less: not installed, skipped (Debian package less)")
        if not programs:
            sys.exit("slow_link_bench: less is not installed")

    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, on_signal)

    results = {(program, baud, count): Samples()
               for program in programs for baud in args.speeds for count in args.downs}
    workdir = tempfile.mkdtemp(prefix="catbrowse-slow-link-")
    try:
        lines = write_fixture(workdir)
        env = child_env(workdir)
        scenarios = {
            "catbrowse": lambda baud, count, s: run_catbrowse(binary, workdir, env, lines, baud,
                                                              count, s),
            "less": lambda baud, count, s: run_less(workdir, env, lines, baud, count, s),
        }
        for baud in args.speeds:
            for count in args.downs:
                for run in range(args.runs):
                    # A different program goes first in each run.
                    order = programs[run % len(programs):] + programs[:run % len(programs)]
                    for program in order:
                        print(f"{baud} baud, {count} Downs, run {run + 1}/{args.runs}: "
                              f"{program}", file=sys.stderr)
                        scenarios[program](baud, count, results[(program, baud, count)])
    finally:
        end_all_children()
        shutil.rmtree(workdir, ignore_errors=True)

    out = [f"catbrowse slow-link benchmark, {time.strftime('%Y-%m-%d')}, {machine_line()}",
           f"pty 80x25, TERM=xterm-256color, LANG=C.UTF-8; output taken at the line's speed, "
           f"10 bits a byte; Downs at {KEYS_PER_SECOND} a second; drawing is over once the "
           f"queue is dry and no byte came for {LINE_QUIET:.0f} s; the way to the text taken "
           f"at full speed, {QUIET * 1000:.0f} ms of quiet; {args.runs} run(s), medians"]
    if "catbrowse" in programs:
        built = time.strftime("%Y-%m-%d %H:%M", time.localtime(os.path.getmtime(binary)))
        out.append(f"catbrowse: {binary}, built {built}")
    if "less" in programs:
        out.append(f"less: {program_version(['less', '--version'])}")
    out += ["", build_table(results, programs, args.speeds, args.downs), ""]
    goals = build_goals(results, args.speeds) if 200 in args.downs else ""
    if goals:
        out += [goals, ""]
    for program in programs:
        asked = sum(s.answers for (p, _b, _c), s in results.items() if p == program)
        notes.append(f"{program}: {asked:,} status requests (ESC [ 5 n) answered while the "
                     "line was slow" if asked else
                     f"{program}: no status request (ESC [ 5 n) while the line was slow")
    for note in notes:
        out.append(f"- {note}")
    for (program, baud, count), samples in results.items():
        for note in samples.notes:
            out.append(f"- {program}, {baud} baud, {count} Downs: {note}")
    emit(out, args.output)


if __name__ == "__main__":
    main()
