#!/usr/bin/env python3
"""bench/catfind_bench.py: catfind over a catalogue of the largest shape, timed next to grep
over the same topic files.

The script writes a catalogue into a temporary directory: katalog.txt with 99 top items and
under each a list of 99 leaves, and one topic file per top item with 99 sections of 520 lines,
about 200 MB in 100 files, every line ending in CR LF. Under top item 2 the items open
third-level menus, as in catbrowse: the first holds 99 leaves that reach every section of
t02.txt, the other 98 one leaf each (a section 1 already read, which catfind keeps). Three
topic files hold the phrase "zebra crossing" once, so a fixed string and an expression with a
rare letter let catfind pass the other files over after one look at their bytes; the last
pattern, common words, makes it search every line.

For each pattern it times, best and median of --runs runs, taking turns:

    catfind -c PATTERN DIR         a count for each of its 9,801 leaves
    LC_ALL=C grep -c PATTERN FILES the topic files, the same bytes
    LC_ALL=C grep -rc PATTERN DIR

and checks that catfind's counts add up to grep's (every line of the catalogue is shown, so
they must). catfind's peak resident memory comes from /usr/bin/time where it is installed. --real DIR
times a catalogue of your own the same way, with the fixed strings given by --pattern and the
expressions given by --regex (written so that PCRE2 and grep -E read them alike): for instance
one catmake builds from a folder of folders of 20 copyright files of /usr/share/doc each, which
for 350 files is about 120,000 lines in 5 MB. Its times are a few milliseconds, of which the
start of a process is a large part; perf stat -r 30 on the two commands shows them without the
time this script takes to start each.

Standard library only; the temporary directory is removed at the end.

    python3 bench/catfind_bench.py --binary build/catfind/catfind
    python3 bench/catfind_bench.py --runs 3 --real examples --pattern catalogue
    python3 bench/catfind_bench.py --real DIR --pattern License --regex 'Copyright [0-9]+'
"""

import argparse
import glob
import os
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
SECTION_LINES = 520
THIRD_LEVEL_TOP = 2
CRLF = b"\r\n"
RUN_TIMEOUT = 600

WORDS = ("accounts ledger invoice reminder balance quarter report summary archive index "
         "supplier customer order delivery payment receipt budget forecast audit tax "
         "margin stock transfer journal entry credit debit total period closing annual "
         "monthly review figure table notes appendix draft final copy").split()
NEEDLE_FILES = (5, 50, 90)

# (name, catfind's arguments, grep's): the same pattern in the syntax of each.
PATTERNS = [
    ("fixed string", ["-F", "zebra crossing"], ["-F", "zebra crossing"]),
    ("regex, rare letter", ["zebra +cross(ing|ed)"], ["-E", "zebra +cross(ing|ed)"]),
    ("regex, every line", ["ledger [a-z]+ (audit|ledger)"], ["-E", "ledger [a-z]+ (audit|ledger)"]),
]


def filler_lines(count):
    state = 12345
    lines = []
    for _ in range(count):
        words = []
        while len(" ".join(words)) < 30:
            state = (state * 1103515245 + 12345) % 2**31
            words.append(WORDS[state % len(WORDS)])
        lines.append(" ".join(words)[:30].rstrip().encode("ascii"))
    return lines


def section_key(section):
    return f"={section}=" if section < 10 else f"={section}"


def write_fixture(directory):
    names = []
    lines = [f"{WORDS[t % len(WORDS)].capitalize()} shelf {t:02d}" for t in range(1, TOP_ITEMS + 1)]
    for top in range(1, TOP_ITEMS + 1):
        lines.append(f"={top:02d}0000")
        for item in range(1, LIST_ITEMS + 1):
            lines.append(f"Drawer {item:02d}" if top == THIRD_LEVEL_TOP
                         else f"Section {top:02d}.{item:02d}#t{top:02d}")
    for drawer in range(1, LIST_ITEMS + 1):
        lines.append(f"={THIRD_LEVEL_TOP:02d}{drawer:02d}00")
        for item in range(1, (SECTIONS if drawer == 1 else 1) + 1):
            lines.append(f"Folder {drawer:02d}.{item:02d}#t{THIRD_LEVEL_TOP:02d}")
    lines.append("=")
    with open(os.path.join(directory, "katalog.txt"), "wb") as out:
        out.write(CRLF.join(line.encode("ascii") for line in lines) + CRLF)
    filler = filler_lines(1009)
    size = 0
    for top in range(1, TOP_ITEMS + 1):
        out = []
        for section in range(1, SECTIONS + 1):
            out.append(section_key(section).encode("ascii"))
            base = (top * SECTIONS + section) * SECTION_LINES
            for line in range(1, SECTION_LINES + 1):
                out.append(b"%02d.%02d.%03d " % (top, section, line) +
                           filler[(base + line) % len(filler)])
        if top in NEEDLE_FILES:
            out[300] = b"a zebra crossing in the ledger"
        out.append(b"=")
        data = CRLF.join(out) + CRLF
        size += len(data)
        names.append(f"t{top:02d}.txt")
        with open(os.path.join(directory, names[-1]), "wb") as f:
            f.write(data)
    return names, size


def run(argv, cwd, env=None):
    """One run: the wall clock, the output, and for the process itself its peak RSS in KiB."""
    start = time.monotonic()
    child = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=env)
    out, err = child.communicate(timeout=RUN_TIMEOUT)
    return time.monotonic() - start, out, err, child.returncode


def peak_rss(argv, cwd):
    """catfind's peak resident set in KiB and how it was taken. /usr/bin/time forks from a
    small program of its own; wait4 on a child of this script cannot go below what the script
    had resident when it forked (Linux keeps the larger across exec), so that figure is a
    ceiling."""
    if os.access("/usr/bin/time", os.X_OK):
        result = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], cwd=cwd,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=RUN_TIMEOUT)
        return int(result.stderr.split()[-1]), "/usr/bin/time"
    child = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return usage.ru_maxrss, "wait4, at most"


def summed(out):
    return sum(int(line.rsplit(b":", 1)[1]) for line in out.splitlines() if line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default=os.path.join("build", "catfind", "catfind"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--output")
    parser.add_argument("--real", help="a catalogue directory of your own, instead")
    parser.add_argument("--pattern", action="append", help="with --real: a fixed string")
    parser.add_argument("--regex", action="append", help="with --real: an expression")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    grep_env = dict(os.environ, LC_ALL="C")
    work = tempfile.mkdtemp(prefix="catfind-bench-")
    try:
        if args.real:
            directory = os.path.abspath(args.real)
            names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(directory, "*.txt"))
                           if os.path.basename(p) != "katalog.txt")
            size = sum(os.path.getsize(os.path.join(directory, n)) for n in names)
            patterns = [(p, ["-F", p], ["-F", p])
                        for p in (args.pattern or ([] if args.regex else ["the"]))]
            patterns += [(f"regex {p}", [p], ["-E", p]) for p in (args.regex or [])]
        else:
            directory = work
            print("catfind_bench: writing the catalogue", file=sys.stderr)
            names, size = write_fixture(directory)
            patterns = PATTERNS
        report = [f"catfind {program_version([binary, '--version'])}, {machine_line()}",
                  f"{len(names)} topic files, {size / 1e6:.0f} MB; best / median of {args.runs} runs",
                  "",
                  "| pattern | catfind -c | grep -c | grep -rc | catfind / grep -c | peak RSS |",
                  "|---|---|---|---|---|---|"]
        for label, find_args, grep_args in patterns:
            commands = {
                "catfind": ([binary, "-c", *find_args, directory], None),
                "grep": (["grep", "-c", *grep_args, *names], grep_env),
                "grep -r": (["grep", "-rc", *grep_args, "."], grep_env),
            }
            times = {name: [] for name in commands}
            counts = {}
            for turn in range(args.runs + 1):
                order = list(commands) if turn % 2 == 0 else list(reversed(commands))
                for name in order:
                    argv, env = commands[name]
                    elapsed, out, err, code = run(argv, directory, env)
                    if code not in (0, 1):
                        sys.exit(f"catfind_bench: {name} exited with {code}: {err[:500]!r}")
                    counts[name] = summed(out)
                    if turn > 0:  # the first turn warms the page cache
                        times[name].append(elapsed)
            if not args.real and counts["catfind"] != counts["grep"]:
                sys.exit(f"catfind_bench: {label}: catfind counted {counts['catfind']} lines, "
                         f"grep {counts['grep']}")
            rss, how = peak_rss(commands["catfind"][0], directory)
            best = {name: min(t) for name, t in times.items()}
            median = {name: statistics.median(t) for name, t in times.items()}
            cell = lambda name: f"{best[name]:.3f} / {median[name]:.3f} s"  # noqa: E731
            report.append(f"| {label} ({counts['catfind']} lines) | {cell('catfind')} | "
                          f"{cell('grep')} | {cell('grep -r')} | "
                          f"{median['catfind'] / median['grep']:.2f}x | {rss / 1024:.1f} MiB ({how}) |")
            print(f"catfind_bench: {label} done", file=sys.stderr)
        emit(report, args.output)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
