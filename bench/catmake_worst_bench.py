#!/usr/bin/env python3
"""bench/catmake_worst_bench.py: catmake's worst inputs next to the largest catalogue it takes.

The yardstick is the largest legal catalogue: 99 top items of 99 leaves each (the second top
item 99 menus of 99 leaves), 19,503 leaves of ordinary Markdown filling most of the 64 MiB a
run reads. Beside it, an input of each kind that once cost catmake far more than its size,
now bounded; each should take no more than a small multiple of the yardstick's time and
memory:

    self_include     a file that includes itself four times, its text around the includes
    fan_out          files that include the next six times, seven deep (6^7 includes)
    big_include      an include of a 1 GiB file (sparse: reading it costs no disc)
    gzip_bomb        an include of gzip data that inflates to 1 GiB
    wide_table       a 60 KB table of 10,000 columns
    padded_table     35 columns, rows of one cell, just within the run's table cells
    brackets         120,000 "![[]()" in one paragraph
    brackets_bound   paragraphs of 998 "[" each, as many as the run's 8,000,000 marks of
                     inline Markdown take: the dearest text per byte that is still parsed
    marks_past       the same paragraphs filling the 64 MiB: refused before the parse
    many_headings    a million level-2 headings under one top item

Each runs --runs times (best time given) and once more for its peak resident memory, from
wait4's ru_maxrss (this script's own, a few MB, is its floor). The exit code is given too:
every worst input ends with 2, the yardstick with 0. Standard library only; the inputs live
in a temporary directory removed at the end.

    python3 bench/catmake_worst_bench.py --binary build/catmake/catmake --runs 3
"""

import argparse
import os
import shutil
import sys
import tempfile
import time
import zlib

from bench_host import emit, machine_line

READ_CAPACITY = 64 << 20
MARK_CAPACITY = 8_000_000
WORDS = ("the catalogue holds *plain* text for a screen of eighty columns, and a "
         "[link](https://example.org/a) or `code` now and then. ")


def leaf_text(size):
    text = WORDS * (size // len(WORDS) + 1)
    return "\n\n".join(text[at:at + 600] for at in range(0, size, 600)) + "\n"


def largest_catalogue(folder):
    body = leaf_text(3_000)
    with open(os.path.join(folder, "a.md"), "w") as out:
        for top in range(1, 100):
            out.write(f"# Top {top}\n")
            for second in range(1, 100):
                if top == 2:
                    out.write(f"## Menu {second}\n")
                    for third in range(1, 100):
                        out.write(f"### Leaf {third}\n{body}")
                else:
                    out.write(f"## Leaf {second}\n{body}")


def write(folder, name, text):
    with open(os.path.join(folder, name), "w") as out:
        out.write(text)


def leaf(text):
    return "# T\n## A\n" + text


def include(name):
    return "{{#include " + name + "}}\n"


def self_include(folder):
    write(folder, "b.md", "Text.\n\n" + include("b.md") * 4)
    write(folder, "a.md", leaf(include("b.md")))


def fan_out(folder):
    for depth in range(7):
        write(folder, f"f{depth}.md", include(f"f{depth + 1}.md") * 6)
    write(folder, "f7.md", "")
    write(folder, "a.md", leaf(include("f0.md")))


def big_include(folder):
    with open(os.path.join(folder, "big.txt"), "wb") as out:
        out.truncate(1 << 30)
    write(folder, "a.md", leaf(include("big.txt")))


def gzip_bomb(folder):
    packer = zlib.compressobj(1, zlib.DEFLATED, 31)
    block = bytes(1 << 20)
    with open(os.path.join(folder, "big.md.gz"), "wb") as out:
        for _ in range(1024):
            out.write(packer.compress(block))
        out.write(packer.flush())
    write(folder, "a.md", leaf(include("big.md.gz")))


def wide_table(folder):
    write(folder, "a.md", leaf("|a" * 10_000 + "\n" + "|-" * 10_000 + "\n" + "a\n" * 10_000))


def padded_table(folder):
    write(folder, "a.md", leaf("a|" * 35 + "\n" + "-|" * 35 + "\n" + "b\n" * 28_000))


def brackets(folder):
    write(folder, "a.md", leaf("![[]()" * 120_000 + "\n"))


PARAGRAPH = "![[]()" * 499 + "\n\n"  # 1,497 marks


def brackets_bound(folder):
    write(folder, "a.md", leaf(PARAGRAPH * (MARK_CAPACITY // 1_497)))


def marks_past(folder):
    write(folder, "a.md", leaf(PARAGRAPH * ((READ_CAPACITY - 1024) // len(PARAGRAPH))))


def many_headings(folder):
    write(folder, "a.md", "# T\n" + "## x\n" * 1_000_000)


INPUTS = [("largest catalogue", largest_catalogue), ("self_include", self_include),
          ("fan_out", fan_out), ("big_include", big_include), ("gzip_bomb", gzip_bomb),
          ("wide_table", wide_table), ("padded_table", padded_table), ("brackets", brackets),
          ("brackets_bound", brackets_bound), ("marks_past", marks_past),
          ("many_headings", many_headings)]


def run(binary, folder):
    """The wall time, peak resident KB and exit code of one run in folder."""
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.chdir(folder)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execv(binary, [binary, "-o", "out", "a.md"])
    _, status, usage = os.wait4(pid, 0)
    return time.monotonic() - start, usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default="build/catmake/catmake")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--output")
    arguments = parser.parse_args()
    binary = os.path.abspath(arguments.binary)
    work = tempfile.mkdtemp(prefix="catmake_worst.")
    lines = [machine_line(), "",
             "| input | source bytes | best time (s) | peak memory (MB) | exit | "
             "time / largest | memory / largest |",
             "|---|---:|---:|---:|---:|---:|---:|"]
    try:
        base = None
        for name, make in INPUTS:
            folder = os.path.join(work, name.replace(" ", "_"))
            os.mkdir(folder)
            print(f"{name}: making", file=sys.stderr)
            make(folder)
            size = sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))
            times = []
            for _ in range(arguments.runs):
                seconds, _, code = run(binary, folder)
                times.append(seconds)
                shutil.rmtree(os.path.join(folder, "out"), ignore_errors=True)
            _, peak, code = run(binary, folder)
            shutil.rmtree(folder)
            best, megabytes = min(times), peak / 1024
            if base is None:
                base = (best, megabytes)
            lines.append(f"| {name} | {size:,} | {best:.2f} | {megabytes:.0f} | {code} | "
                         f"{best / base[0]:.2f} | {megabytes / base[1]:.2f} |")
            print(lines[-1], file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    emit(lines, arguments.output)


if __name__ == "__main__":
    main()
