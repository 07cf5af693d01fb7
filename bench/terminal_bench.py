#!/usr/bin/env python3
"""bench/terminal_bench.py: what catbrowse costs a terminal, next to programs that do the same job.

catbrowse and the anchors run in a pseudo-terminal of 80x25 that this script holds the master
side of, one session after the other, alternating them run by run. Each session plays the same
keys and times them with time.monotonic():

    first paint    exec to the last byte of the first burst of output (the output is taken as
                   done once it has been quiet for QUIET seconds), and that burst's bytes
    bar move       Down with no scrolling: bytes sent, and latency from the key's write to the
                   last byte of the answer
    scroll step    Down that scrolls one line: in the menu once the bar stands on the bottom
                   row, and in the topic viewer (less for the anchor)
    Esc            a lone ESC byte to the first byte of the answer
    peak RSS       VmHWM from /proc/PID/status just before the key that ends the program, and
                   ru_maxrss of the whole session from os.wait4 (KiB). ru_maxrss also holds
                   what the forked child of this script had resident before its exec (Linux
                   keeps the larger of the two across exec), so it cannot go below that floor:
                   grep's row shows it. VmHWM counts the program's own memory alone.

For each update the output also goes to a small terminal (tests/e2e/vt_screen.py),
which tells the cells that changed on the screen and the glyphs that were sent to change them:
far more bytes than changed cells means redrawing, far fewer means the terminal was asked to
scroll. The same small terminal checks each session went where it should; a failed check is a
note under the table. The pty, the keys and the clock are pty_session.py's, on the pty harness
of the end-to-end tests; the scenarios, the fixtures, the table and the command line are here.

Anchors: dialog --menu and whiptail --menu (the same 30 items), less (the same 600 lines of
70 characters), grep (the floor: exec to one line of output). Nothing is installed: a missing
anchor is skipped with a note under the table (the Debian packages dialog, whiptail, less and
grep hold them).

Standard library only. Every child is started by pty_session in a session of its own and is
ended by its pid; nothing else is ever signalled.

    python3 bench/terminal_bench.py                  # every program, 7 runs
    python3 bench/terminal_bench.py --only catbrowse --runs 3
    python3 bench/terminal_bench.py --binary build-bench/app/catbrowse --output /tmp/table.md
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from bench_host import emit, machine_line
from pty_session import (ANSWER_TIMEOUT, HEIGHT, QUIET, Session, end_all_children, glyph_count,
                         on_signal)

ITEM_COUNT = 30
TEXT_LINES = 600
TEXT_WIDTH = 70
MENU_SCROLLS = 3  # Downs past the bottom row, each a scroll step
# catbrowse again as other terminals see it: the PC's palette by direct colour, kitty (the rows
# a scroll brings in painted), alacritty (no band moved up) and a terminal nobody checked.
CATBROWSE_KINDS = {
    "catbrowse COLORTERM=truecolor": {"COLORTERM": "truecolor"},
    "catbrowse TERM=xterm-kitty": {"TERM": "xterm-kitty", "COLORTERM": "truecolor"},
    "catbrowse TERM=alacritty": {"TERM": "alacritty", "COLORTERM": "truecolor"},
    "catbrowse TERM=foot": {"TERM": "foot"},
}
VIEWER_SCROLLS = 5

# catbrowse's menu window shows 18 items (ui/menu.h MenuRows). dialog and whiptail are given a
# list of 16 rows, the most their box holds on 25 lines with a line of text and the buttons.
CATBROWSE_MENU_ROWS = 18
ANCHOR_MENU_ROWS = 16

KEY_ENTER = b"\r"
KEY_ESC = b"\x1b"
KEY_F10 = b"\x1b[21~"

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The package each anchor program comes in.
ANCHOR_PACKAGES = {"dialog": "dialog", "whiptail": "whiptail", "less": "less", "grep": "grep"}


# ---------------------------------------------------------------------------------------------
# Fixtures: the same 30 items and the same 600 lines for every program.

TOPIC_WORDS = ("accounts ledger invoice reminder balance quarter report summary archive index "
               "supplier customer order delivery payment receipt budget forecast audit tax "
               "margin stock transfer journal entry credit debit total period closing annual "
               "monthly review figure table notes appendix draft final copy").split()


def item_texts():
    names = ("Letters", "Invoices", "Reminders", "Orders", "Deliveries", "Payments", "Receipts",
             "Budgets", "Forecasts", "Audits", "Taxes", "Margins", "Stock", "Transfers",
             "Journals", "Credits", "Debits", "Totals", "Periods", "Closings", "Annual reports",
             "Monthly reviews", "Figures", "Tables", "Notes", "Appendices", "Drafts", "Copies",
             "Archives", "Indexes")
    return [f"{name} and their records, part {n:02d}" for n, name in enumerate(names, 1)]


def text_lines(count=TEXT_LINES, width=TEXT_WIDTH, seed=12345):
    """count lines (600) of exactly width characters (70) of varied words, numbered, the same
    on every run of a seed."""
    state = seed
    lines = []
    for number in range(1, count + 1):
        words = [f"{number:03d}"]
        while len(" ".join(words)) < width:
            state = (state * 1103515245 + 12345) % 2**31
            words.append(TOPIC_WORDS[state % len(TOPIC_WORDS)])
        line = " ".join(words)[:width]
        lines.append(line[:-1] + "." if line.endswith(" ") else line)
    return lines


def write_fixture(directory):
    """katalog.txt, doc.txt (CR LF, for catbrowse) and plain.txt (LF, for less and grep).
    Each top item but item 2 (whose items lead to third-level menus) has a list of 30 leaves
    that open section 1 of doc.txt."""
    items = item_texts()
    crlf = "\r\n"
    catalogue = [*items]
    for top in range(1, ITEM_COUNT + 1):
        if top == 2:
            continue
        catalogue.append(f"={top:02d}0000")
        catalogue += [f"{text}#doc" for text in items]
    catalogue.append("=")
    lines = text_lines()
    with open(os.path.join(directory, "katalog.txt"), "wb") as out:
        out.write((crlf.join(catalogue) + crlf).encode("ascii"))
    with open(os.path.join(directory, "doc.txt"), "wb") as out:
        out.write(("=1=" + crlf + crlf.join(lines) + crlf + "=" + crlf).encode("ascii"))
    with open(os.path.join(directory, "plain.txt"), "wb") as out:
        out.write(("\n".join(lines) + "\n").encode("ascii"))
    return items, lines


# ---------------------------------------------------------------------------------------------
# Scenarios: one session each, a dict of measure -> list of samples, and notes.

class Samples:
    def __init__(self):
        self.values = {}
        self.notes = []

    def add(self, measure, value):
        if value is not None:
            self.values.setdefault(measure, []).append(value)

    def note(self, text):
        if text not in self.notes:
            self.notes.append(text)


def record_first_paint(session, samples, label="first paint"):
    data, _first, last = session.burst(session.start)
    if last is None:
        samples.note(f"{label}: no output within {ANSWER_TIMEOUT:.0f} s")
        return data
    samples.add("first paint ms", last * 1000)
    samples.add("first paint bytes", len(data))
    return data


def record_key(session, samples, key, measure, answer="last"):
    before = session.screen.snapshot()
    data, first, last = session.send(key)
    if first is None:
        samples.note(f"{measure}: no answer within {ANSWER_TIMEOUT:.0f} s")
        return data
    samples.add(f"{measure} bytes", len(data))
    samples.add(f"{measure} cells", session.screen.changed_cells(before))
    samples.add(f"{measure} glyphs", glyph_count(data))
    samples.add(f"{measure} ms", (last if answer == "last" else first) * 1000)
    return data


def record_peak(session, samples):
    """Before the key that ends the program: its VmHWM is gone once it has exited."""
    samples.add("VmHWM KiB", session.peak_kib())


def finish(session, samples, quit_key=None):
    if quit_key is not None and not session.eof:
        record_peak(session, samples)
        os.write(session.master, quit_key)
    if session.finish():
        samples.add("ru_maxrss KiB", session.rusage.ru_maxrss)
    else:
        samples.note("did not exit on its quit key; ended by pid, no RSS figure")


def run_catbrowse(binary, workdir, env, items, lines, samples):
    session = Session([binary], workdir, env)
    try:
        record_first_paint(session, samples)
        if not session.screen.contains(items[0]):
            samples.note("first paint did not show the first item")
        samples.add("first paint floor bytes", session.screen.floor_bytes())
        for _ in range(CATBROWSE_MENU_ROWS - 1):
            record_key(session, samples, session.down_key(), "bar move")
        for _ in range(MENU_SCROLLS):
            record_key(session, samples, session.down_key(), "menu scroll")
        selected = CATBROWSE_MENU_ROWS + MENU_SCROLLS
        if session.screen.contains(items[0]) or not session.screen.contains(items[selected - 1]):
            samples.note("the menu did not scroll as expected")
        session.send(KEY_ENTER)  # the list under the selected top item
        session.send(KEY_ENTER)  # its first leaf: the viewer on section 1 of doc.txt
        if not session.screen.contains(lines[0]):
            samples.note("the viewer did not open on the text")
        for _ in range(VIEWER_SCROLLS):
            record_key(session, samples, session.down_key(), "viewer scroll")
        if not session.screen.contains(lines[VIEWER_SCROLLS]) or session.screen.contains(
                lines[VIEWER_SCROLLS - 1]):
            samples.note("the viewer did not scroll as expected")
        record_key(session, samples, KEY_ESC, "Esc", answer="first")
        if not session.screen.contains(items[0]):
            samples.note("Esc did not bring the menu back")
        finish(session, samples, KEY_F10)
        if session.status is not None and os.waitstatus_to_exitcode(session.status) != 0:
            samples.note(f"F10 ended it with {os.waitstatus_to_exitcode(session.status)}")
    finally:
        session.close()


def run_menu_anchor(argv, workdir, env, items, samples):
    """dialog and whiptail: the bar to the bottom row, a few scroll steps, then Esc, which
    ends them."""
    session = Session(argv, workdir, env)
    try:
        record_first_paint(session, samples)
        if not session.screen.contains(items[0]):
            samples.note("first paint did not show the first item")
        for _ in range(ANCHOR_MENU_ROWS - 1):
            record_key(session, samples, session.down_key(), "bar move")
        for _ in range(MENU_SCROLLS):
            record_key(session, samples, session.down_key(), "menu scroll")
        if session.screen.contains(items[0]) or not session.screen.contains(
                items[ANCHOR_MENU_ROWS + MENU_SCROLLS - 1]):
            samples.note("the menu did not scroll as expected")
        record_peak(session, samples)
        record_key(session, samples, KEY_ESC, "Esc", answer="first")
        finish(session, samples)
    finally:
        session.close()


def run_less(workdir, env, lines, samples):
    session = Session(["less", "plain.txt"], workdir, env)
    try:
        record_first_paint(session, samples)
        if not session.screen.contains(lines[0]):
            samples.note("first paint did not show the text")
        for _ in range(VIEWER_SCROLLS):
            record_key(session, samples, session.down_key(), "viewer scroll")
        if not session.screen.contains(lines[VIEWER_SCROLLS + HEIGHT - 2]):
            samples.note("less did not scroll as expected")
        finish(session, samples, b"q")
    finally:
        session.close()


def run_grep(workdir, env, lines, samples):
    session = Session(["grep", "-m1", lines[TEXT_LINES // 2][:20], "plain.txt"], workdir, env)
    try:
        data, _first, last = session.burst(session.start)
        if last is None:
            samples.note("no output")
        else:
            samples.add("first paint ms", last * 1000)
            samples.add("first paint bytes", len(data))
        finish(session, samples)
    finally:
        session.close()


# ---------------------------------------------------------------------------------------------
# Programs, the anchors on PATH, the table.

def child_env(home, extra=None):
    env = {
        "PATH": os.environ.get("PATH", "/usr/local/bin:/usr/bin:/bin"),
        "HOME": home,  # an empty home: no ~/.dialogrc or ~/.lesskey of the developer's
        "TERM": "xterm-256color",
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "LESSHISTFILE": "-",
    }
    env.update(extra or {})
    return env


def find_anchors(names):
    """The anchors found on PATH, and a note for each one that is not: it is skipped. Nothing
    is installed here; the note names the Debian package to install by hand."""
    found = []
    notes = []
    for name in names:
        if shutil.which(name) is None:
            notes.append(f"{name}: not installed, skipped (Debian package {ANCHOR_PACKAGES[name]})")
        else:
            found.append(name)
    return found, notes


def program_version(name):
    commands = {"dialog": ["dialog", "--version"], "whiptail": ["whiptail", "--version"],
                "less": ["less", "--version"], "grep": ["grep", "--version"]}
    try:
        result = subprocess.run(commands[name], capture_output=True, text=True, timeout=5)
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    text = (result.stdout or result.stderr).strip().splitlines()
    return text[0].replace("Version: ", "") if text else "?"


def menu_argv(program, items):
    pairs = []
    for n, text in enumerate(items, 1):
        pairs += [str(n), text]
    no_tags = "--no-tags" if program == "dialog" else "--notags"
    return [program, no_tags, "--menu", "Choose a topic", "23", "60", str(ANCHOR_MENU_ROWS),
            *pairs]


# Rows of the table: label, measure, unit. A row lists every program that has samples for it.
TABLE_ROWS = [
    ("First paint: exec to screen drawn", "first paint ms", "ms"),
    ("First paint: bytes", "first paint bytes", "B"),
    ("Bar move (Down, no scroll): bytes", "bar move bytes", "B"),
    ("Bar move: cells changed", "bar move cells", ""),
    ("Bar move: glyphs sent", "bar move glyphs", ""),
    ("Bar move: key to last byte", "bar move ms", "ms"),
    ("Menu scroll step: bytes", "menu scroll bytes", "B"),
    ("Menu scroll step: cells changed", "menu scroll cells", ""),
    ("Menu scroll step: glyphs sent", "menu scroll glyphs", ""),
    ("Menu scroll step: key to last byte", "menu scroll ms", "ms"),
    ("Viewer scroll step: bytes", "viewer scroll bytes", "B"),
    ("Viewer scroll step: cells changed", "viewer scroll cells", ""),
    ("Viewer scroll step: glyphs sent", "viewer scroll glyphs", ""),
    ("Viewer scroll step: key to last byte", "viewer scroll ms", "ms"),
    ("Esc: ESC byte to first answering byte", "Esc ms", "ms"),
    ("Peak resident memory: VmHWM before quitting", "VmHWM KiB", "KiB"),
    ("Peak resident memory: ru_maxrss from wait4", "ru_maxrss KiB", "KiB"),
]

# The ESCDELAY=25 session of dialog differs from the plain one only in its Esc.
ROWS_OF_VARIANT = {"dialog ESCDELAY=25": {"Esc ms"}}


def fmt(value, unit):
    if value is None:
        return "-"
    if unit == "ms":
        return f"{value:.1f} ms"
    if unit == "KiB":
        return f"{value:,.0f} KiB"
    if unit == "B":
        return f"{value:,.0f} B"
    return f"{value:,.0f}"


def build_table(results, programs, runs):
    lines = ["| Measure | Program | Median | Min – max | Samples | catbrowse ÷ this |",
             "|---|---|---:|---:|---:|---:|"]
    base = results.get("catbrowse")
    for label, key, unit in TABLE_ROWS:
        base_median = None
        if base and base.values.get(key):
            base_median = statistics.median(base.values[key])
        for program in programs:
            values = results[program].values.get(key)
            if not values or key not in ROWS_OF_VARIANT.get(program, {key}):
                continue
            median = statistics.median(values)
            ratio = "-" if program == "catbrowse" or not base_median or not median else (
                f"{base_median / median:.2f}")
            spread = f"{fmt(min(values), unit)} – {fmt(max(values), unit)}"
            lines.append(f"| {label} | {program} | {fmt(median, unit)} | {spread} | "
                         f"{len(values)} | {ratio} |")
    if base and base.values.get("first paint floor bytes") and base.values.get(
            "first paint bytes"):
        floor = statistics.median(base.values["first paint floor bytes"])
        paint = statistics.median(base.values["first paint bytes"])
        lines.append(f"| First paint floor: UTF-8 of the 2000 cells | catbrowse | "
                     f"{fmt(floor, 'B')} | - | {len(base.values['first paint floor bytes'])} | "
                     f"paint ÷ floor {paint / floor:.2f} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default=os.path.join(REPO_ROOT, "build", "app", "catbrowse"),
                        help="the catbrowse to measure (default: build/app/catbrowse)")
    parser.add_argument("--runs", type=int, default=7, help="sessions per program (default 7)")
    parser.add_argument("--only", choices=["catbrowse"], help="measure catbrowse alone")
    parser.add_argument("--output", help="also write the table to this file")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"terminal_bench: no catbrowse at {binary}; build it first "
                 "(cmake -S . -B build && cmake --build build) or pass --binary")

    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, on_signal)

    notes = []
    anchors = []
    if args.only is None:
        anchors, notes = find_anchors(["dialog", "whiptail", "less", "grep"])
    if args.runs < 7:
        notes.append(f"{args.runs} run(s) only; medians want at least 7")

    programs = ["catbrowse"] + list(CATBROWSE_KINDS)
    if "dialog" in anchors:
        programs += ["dialog", "dialog ESCDELAY=25"]
    programs += [name for name in ("whiptail", "less", "grep") if name in anchors]
    results = {program: Samples() for program in programs}

    workdir = tempfile.mkdtemp(prefix="catbrowse-bench-")
    try:
        items, lines = write_fixture(workdir)
        env = child_env(workdir)
        scenarios = {
            "catbrowse": lambda s: run_catbrowse(binary, workdir, env, items, lines, s),
            **{name: (lambda s, extra=extra: run_catbrowse(
                binary, workdir, child_env(workdir, extra), items, lines, s))
               for name, extra in CATBROWSE_KINDS.items()},
            "dialog": lambda s: run_menu_anchor(menu_argv("dialog", items), workdir, env,
                                                items, s),
            "dialog ESCDELAY=25": lambda s: run_menu_anchor(
                menu_argv("dialog", items), workdir, child_env(workdir, {"ESCDELAY": "25"}),
                items, s),
            "whiptail": lambda s: run_menu_anchor(menu_argv("whiptail", items), workdir, env,
                                                  items, s),
            "less": lambda s: run_less(workdir, env, lines, s),
            "grep": lambda s: run_grep(workdir, env, lines, s),
        }
        for run in range(args.runs):
            # A different program goes first in each run, so none always meets a cold cache.
            order = programs[run % len(programs):] + programs[:run % len(programs)]
            for program in order:
                print(f"run {run + 1}/{args.runs}: {program}", file=sys.stderr)
                scenarios[program](results[program])
    finally:
        end_all_children()
        shutil.rmtree(workdir, ignore_errors=True)

    out = [f"catbrowse terminal benchmark, {time.strftime('%Y-%m-%d')}, {machine_line()}",
           f"pty 80x25, TERM=xterm-256color, LANG=C.UTF-8; {args.runs} runs, alternating; "
           f"a burst ends after {QUIET * 1000:.0f} ms of silence",
           f"catbrowse: {binary}"]
    out += [f"{name}: {program_version(name)}" for name in anchors]
    out += ["", build_table(results, programs, args.runs), ""]
    for note in notes:
        out.append(f"- {note}")
    for program in programs:
        for note in results[program].notes:
            out.append(f"- {program}: {note}")
    emit(out, args.output)


if __name__ == "__main__":
    main()
