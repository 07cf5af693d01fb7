#!/usr/bin/env python3
"""bench/catcheck_bench.py: catcheck over a catalogue of the largest shape, timed next to grep.

The script writes a catalogue into a temporary directory: katalog.txt with 99 top items and
under each a list of 99 items, and one topic file per list with 99 sections of 30 lines of 65
characters, about 20 MB in 100 files, every line ending in CR LF. Under top item 2 the items
open third-level menus, as they do in catbrowse: the first of them holds 99 leaves that reach
every section of t02.txt, the other 98 one leaf each. A leaf at position 1 can only open a
section 1, and every one of those is already opened, so catcheck notes each of the 98 as
showing the same text as another item; notes are all it may find. The script stops if
catcheck reports an error or a warning, or exits with a status other than 0, since a figure
over a catalogue it complains about says nothing.

Then it times, with time.monotonic() around subprocess.run, best and median of --runs runs:

    catcheck DIR              its output read through a pipe, the summary line checked
    grep -c '' FILE...        over katalog.txt and every topic file: the floor, reading the
                              same bytes and finding their line ends

The two take turns, in an order that swaps from run to run, after one run of each that is not
timed (the files were just written, so the page cache is warm for both). catcheck's peak
resident memory comes from one more run under /usr/bin/time -v when it is installed; without
it, from getrusage(RUSAGE_CHILDREN), which cannot go below what this script had resident when
it started the child (Linux keeps the larger of the two across exec), so the figure is given
with that floor beside it.

Standard library only; nothing is installed. Every child is waited for by subprocess.run; the
temporary directory is removed at the end. The table goes to standard output (and to
--output), progress to standard error.

    python3 bench/catcheck_bench.py                          # build/catcheck/catcheck, 5 runs
    python3 bench/catcheck_bench.py --runs 11 --output /tmp/catcheck.md
    python3 bench/catcheck_bench.py --binary build-bench/catcheck/catcheck
"""

import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_host import emit, machine_line, program_version

TOP_ITEMS = 99
LIST_ITEMS = 99
SECTIONS = 99
SECTION_LINES = 30
LINE_WIDTH = 65

# The top item whose items open third-level menus (katalog(5)), and the one of those menus
# that reaches every section of its topic file.
THIRD_LEVEL_TOP = 2
FULL_THIRD_LEVEL = 1

# Far above what either program needs: a run that takes this long is a hang, not a figure.
RUN_TIMEOUT = 300

CRLF = b"\r\n"
REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIME_PROGRAM = "/usr/bin/time"
SUMMARY = re.compile(r"catcheck: (\d+) errors?, (\d+) warnings?, (\d+) notes? in (\d+) files?$")


# ---------------------------------------------------------------------------------------------
# The catalogue: the same bytes on every run.

WORDS = ("accounts ledger invoice reminder balance quarter report summary archive index "
         "supplier customer order delivery payment receipt budget forecast audit tax "
         "margin stock transfer journal entry credit debit total period closing annual "
         "monthly review figure table notes appendix draft final copy").split()


def filler_lines(count, width):
    """count lines of words, each exactly width characters, from a fixed seed. Topic lines
    take them in turn behind a number of their own, so no two lines of a file are alike."""
    state = 12345
    lines = []
    for _ in range(count):
        words = []
        while len(" ".join(words)) < width:
            state = (state * 1103515245 + 12345) % 2**31
            words.append(WORDS[state % len(WORDS)])
        line = " ".join(words)[:width]
        lines.append(line[:-1] + "." if line.endswith(" ") else line)
    return lines


def topic_name(top):
    return f"t{top:02d}"


def section_key(section):
    """"=1=" .. "=9=" for one digit, "=10" .. "=99" for two."""
    return f"={section}=" if section < 10 else f"={section}"


def catalogue_lines():
    """katalog.txt as lines without their ends. Item texts are short (the menu shows 59
    characters) and each names its place, so none is cut and no two lists look alike."""
    lines = [f"{WORDS[top % len(WORDS)].capitalize()} records, shelf {top:02d}"
             for top in range(1, TOP_ITEMS + 1)]
    for top in range(1, TOP_ITEMS + 1):
        lines.append(f"={top:02d}0000")
        for item in range(1, LIST_ITEMS + 1):
            word = WORDS[(top + item) % len(WORDS)]
            if top == THIRD_LEVEL_TOP:
                # A menu, not a leaf: a "#name" here would be a name catbrowse never opens.
                lines.append(f"Drawer {item:02d}: {word}")
            else:
                lines.append(f"Section {top:02d}.{item:02d}: {word}#{topic_name(top)}")
    for drawer in range(1, LIST_ITEMS + 1):
        lines.append(f"={THIRD_LEVEL_TOP:02d}{drawer:02d}00")
        # A menu of its own for every drawer, or catcheck warns of an empty one; past the
        # first, one leaf each, so the catalogue keeps the size of the other lists.
        leaves = SECTIONS if drawer == FULL_THIRD_LEVEL else 1
        for item in range(1, leaves + 1):
            lines.append(f"Folder {drawer:02d}.{item:02d}#{topic_name(THIRD_LEVEL_TOP)}")
    lines.append("=")  # the last line is never an item: it closes the last list
    return lines


def topic_bytes(top, filler):
    out = []
    for section in range(1, SECTIONS + 1):
        out.append(section_key(section).encode("ascii"))
        for line in range(1, SECTION_LINES + 1):
            number = f"{top:02d}.{section:02d}.{line:02d} "
            text = filler[((top * SECTIONS + section) * SECTION_LINES + line) % len(filler)]
            out.append((number + text[:LINE_WIDTH - len(number)]).encode("ascii"))
    out.append(b"=")
    return CRLF.join(out) + CRLF


def write_fixture(directory):
    """katalog.txt and the topic files, written one at a time so this script stays small
    (its own memory is the floor of the getrusage figure). Returns the file names, the number
    of lines and the bytes written."""
    filler = filler_lines(1009, LINE_WIDTH)  # a prime, so the lines come round out of step
    names = ["katalog.txt"]
    data = CRLF.join(line.encode("ascii") for line in catalogue_lines()) + CRLF
    lines = data.count(CRLF)
    size = len(data)
    with open(os.path.join(directory, names[0]), "wb") as out:
        out.write(data)
    for top in range(1, TOP_ITEMS + 1):
        names.append(topic_name(top) + ".txt")
        data = topic_bytes(top, filler)
        lines += data.count(CRLF)
        size += len(data)
        with open(os.path.join(directory, names[-1]), "wb") as out:
            out.write(data)
    return names, lines, size


# ---------------------------------------------------------------------------------------------
# The runs.

def timed(argv, cwd):
    """One run, its output read through pipes; the wall clock around subprocess.run."""
    start = time.monotonic()
    result = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=RUN_TIMEOUT)
    return time.monotonic() - start, result


def check_catcheck(result, files):
    """The catalogue must be clean and every file read, or the figure measures something
    else (a missing topic file is quick to check)."""
    out = result.stdout.decode("utf-8", "replace").splitlines()
    summary = SUMMARY.match(out[-1]) if out else None
    if result.returncode != 0 or summary is None or summary.group(1, 2) != ("0", "0") or int(
            summary.group(4)) != files:
        shown = "\n".join(out[:20] + result.stderr.decode("utf-8", "replace").splitlines()[:5])
        sys.exit(f"catcheck_bench: catcheck exited with {result.returncode} and wrote:\n{shown}\n"
                 f"(wanted 0 errors and 0 warnings in {files} files)")
    return int(summary.group(3))


def check_grep(result, lines):
    counts = [int(line.rsplit(b":", 1)[-1]) for line in result.stdout.splitlines()]
    if result.returncode != 0 or sum(counts) != lines:
        sys.exit(f"catcheck_bench: grep exited with {result.returncode} and counted "
                 f"{sum(counts)} lines, not {lines}")


def peak_rss(catcheck_argv, directory):
    """catcheck's peak resident set in KiB, and how it was taken. /usr/bin/time forks from a
    small program of its own, so its figure is catcheck's; getrusage's is the largest of any
    child of this script, this script's own resident set before the exec included."""
    if os.access(TIME_PROGRAM, os.X_OK):
        result = subprocess.run([TIME_PROGRAM, "-v", *catcheck_argv], cwd=directory,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=RUN_TIMEOUT)
        found = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
        if result.returncode == 0 and found:
            return int(found.group(1)), "/usr/bin/time -v"
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, "getrusage"


def measure(binary, directory, names, lines, runs):
    catcheck_argv = [binary, directory]
    grep_argv = ["grep", "-c", "", *names]
    # The floor of getrusage's figure: a child that does nothing, started after the files
    # were written, when this script is as large as it gets.
    subprocess.run(["true"], timeout=RUN_TIMEOUT)
    floor = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss

    print("warm-up: catcheck, grep", file=sys.stderr)
    notes = check_catcheck(timed(catcheck_argv, directory)[1], len(names))
    check_grep(timed(grep_argv, directory)[1], lines)

    times = {"catcheck": [], "grep": []}
    for run in range(runs):
        # Swap who goes first, so neither always follows the other's traffic.
        order = ["catcheck", "grep"] if run % 2 == 0 else ["grep", "catcheck"]
        for program in order:
            print(f"run {run + 1}/{runs}: {program}", file=sys.stderr)
            if program == "catcheck":
                seconds, result = timed(catcheck_argv, directory)
                check_catcheck(result, len(names))
            else:
                seconds, result = timed(grep_argv, directory)
                check_grep(result, lines)
            times[program].append(seconds)
    # Taken after the timed runs, so a run under /usr/bin/time never stands among them.
    rss, source = peak_rss(catcheck_argv, directory)
    return times, notes, rss, source, floor


# ---------------------------------------------------------------------------------------------
# The table.

def build_table(names, lines, size, times, rss, source, floor):
    catcheck = times["catcheck"]
    grep = times["grep"]
    median = statistics.median
    memory = f"{rss:,} KiB ({source})"
    if source == "getrusage":
        memory += f", floor {floor:,} KiB"
    rows = [
        ("Size", f"{size / 1e6:.1f} MB ({size:,} bytes)"),
        ("Files", f"{len(names)} (katalog.txt and {len(names) - 1} topic files)"),
        ("Sections", f"{(len(names) - 1) * SECTIONS:,}"),
        ("Lines", f"{lines:,}"),
        ("catcheck: best / median", f"{min(catcheck):.3f} s / {median(catcheck):.3f} s"),
        ("grep -c '': best / median", f"{min(grep):.3f} s / {median(grep):.3f} s"),
        ("catcheck ÷ grep: best / median",
         f"{min(catcheck) / min(grep):.1f} / {median(catcheck) / median(grep):.1f}"),
        ("catcheck peak resident memory", memory),
    ]
    out = ["| Measure | Value |", "|---|---:|"]
    out += [f"| {label} | {value} |" for label, value in rows]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary",
                        default=os.path.join(REPO_ROOT, "build", "catcheck", "catcheck"),
                        help="the catcheck to measure (default: build/catcheck/catcheck)")
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each (default 5)")
    parser.add_argument("--output", help="also write the table to this file")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")

    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"catcheck_bench: no catcheck at {binary}; build it first "
                 "(cmake -S . -B build && cmake --build build) or pass --binary")
    if shutil.which("grep") is None:
        sys.exit("catcheck_bench: grep is not on PATH")

    directory = tempfile.mkdtemp(prefix="catcheck-bench-")
    try:
        print(f"writing the catalogue into {directory}", file=sys.stderr)
        names, lines, size = write_fixture(directory)
        times, notes, rss, source, floor = measure(binary, directory, names, lines, args.runs)
    finally:
        shutil.rmtree(directory, ignore_errors=True)

    out = [f"catcheck benchmark, {time.strftime('%Y-%m-%d')}, {machine_line()}",
           f"{TOP_ITEMS} top items, {LIST_ITEMS} items a list, {SECTIONS} sections of "
           f"{SECTION_LINES} lines of {LINE_WIDTH} characters a topic file; {args.runs} runs, "
           "taking turns, after one run of each untimed; page cache warm",
           f"catcheck: {binary} ({program_version([binary, '--version'])})",
           f"grep: {program_version(['grep', '--version'])}",
           "", build_table(names, lines, size, times, rss, source, floor), ""]
    if notes:
        out.append(f"- catcheck found {notes} notes and nothing else (the {LIST_ITEMS - 1} "
                   f"one-leaf menus under top item {THIRD_LEVEL_TOP} show a section 1 again)")
    emit(out, args.output)


if __name__ == "__main__":
    main()
