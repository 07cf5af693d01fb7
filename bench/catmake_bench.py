#!/usr/bin/env python3
"""bench/catmake_bench.py: catmake over /usr/share/doc's Markdown, next to cmark-gfm and pandoc.

The corpus is every Markdown file this machine keeps under /usr/share/doc: README.md, NEWS.md
and every other *.md, plain or as .md.gz (decompressed here), read as UTF-8 with a bad byte
taken as U+FFFD. Within a quarter of TARGET_BYTES (15 MB) it is taken whole; a larger one is
taken in order of path up to TARGET_BYTES, and a much smaller one is gone through again
(the copies titled "copy 2" and on) until it reaches TARGET_BYTES; the table says which.

The documents go into one source under headings of the script's own, in order of path, so
that catmake takes it as a catalogue:

    # Shelf NN: PACKAGE to PACKAGE     a top item for every shelf, at most 99
    ## PATH                            a leaf for every document on the shelf, at most 99 items
                                       a menu, the parts of a long section counted
    ...the document...                 its own headings pushed down by three levels, to 4-6

Under the second top item every level-2 heading is a menu, so there the shelf's documents go
under "## FOLDER: NAME to NAME" menus of at most THIRD_LEVEL_MENU documents of one folder, a
"### NAME" leaf each. A document's own headings become headings of its text: ATX headings
outside code get three more "#", setext headings are written as ATX ones. A fence, or an HTML
block that only its end marker ends, left open by the document is closed after it, so that it
cannot swallow the next heading; a line "{{#include ...}}" is escaped, so that catmake shows it
rather than reading a file. Whether the shape came out as meant is checked against the
katalog.txt catmake writes: the top items and, in every list, the documents in order.

catmake must exit 0 or 1: its warnings are the characters code page 437 lacks, one a kind
(a script, symbols named, "?") and file. Then, in one run, taking turns in an order that rotates from run to run, best
and median of --runs runs, the wall clock around each, output written to a file of the
temporary directory:

    catmake -o DIR SOURCE
    cmark-gfm -e table -t plaintext --width 70 SOURCE     the same parser, with a renderer of
                                                          its own and no catalogue
    pandoc -f gfm -t plain --columns=70 SOURCE            the usual converter

The bounds catmake is held to: at most 1.5 times cmark-gfm's time, and at most a twentieth
of pandoc's. Each program runs once untimed first, under /usr/bin/time -v when it is
installed, which gives its peak resident memory; without it the figure is ru_maxrss from
wait4, which cannot go below what this script had resident when it started the child (Linux
keeps the larger of the two across exec), so that floor is given beside it. A run is ended
(its process group, by its pid) after RUN_TIMEOUT seconds and reported as timed out; a program
whose untimed run timed out is not run again.

Two more corpora follow (--corpus chooses; all three by default):

- The corpus of scripts: 21 paragraphs written here in Korean, Russian, Greek, Hebrew,
  Japanese, Chinese and Arabic, in documents of 12 paragraphs to 2 MB. catmake runs on it
  three ways in turns: as it is; with CATMAKE_TRANSLITERATION=off, which writes a run of
  another script as one "?" a character and changes nothing else, so that the difference is
  what the transliteration step costs (the bound: under 20%); and on its Latin twin, the
  same documents with each paragraph as catmake writes it, the stricter reading, since the
  twin has no other script for catmake to find, look up and report at all.
- The corpus of manual pages: MANUAL_PAGES pages of /usr/share/man (man1, man5, man8),
  taken evenly in order of path, a leaf a page holding only its include line, so that
  catmake has groff lay each out as man would. catmake is timed in turns with groff alone
  run page after page with catmake's arguments, which gives groff's share of the run.

Standard library only; nothing is installed: an anchor missing from PATH is skipped with a
note (the Debian packages cmark-gfm and pandoc hold them; groff-base holds groff). The generated files live in a
tempfile.mkdtemp directory removed at the end; --keep DIR copies the source there first. The
table goes to standard output (and to --output), progress to standard error.

    python3 bench/catmake_bench.py                          # build/catmake/catmake, 5 runs
    python3 bench/catmake_bench.py --runs 3 --output /tmp/catmake.md --keep /tmp/corpus
    python3 bench/catmake_bench.py --binary build-bench/catmake/catmake
    python3 bench/catmake_bench.py --corpus scripts --runs 11
"""

import argparse
import gzip
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from bench_host import emit, machine_line, program_version

DOC_ROOT = "/usr/share/doc"
TARGET_BYTES = 15_000_000
# A corpus within this share of the target is taken whole, as the machine has it.
TARGET_SLACK = 0.25

# catbrowse's limits, as catmake checks them (catalogue/menu_list.h, catalogue/topic.h).
TOP_CAPACITY = 99
MENU_CAPACITY = 99  # items of a menu, the parts of a long section counted
SECTION_CAPACITY = 520  # lines of a section; a longer one is split into parts
ITEM_WIDTH = 59
THIRD_LEVEL_TOP = 2
THIRD_LEVEL_MENU = 6  # documents a menu of the second top item, at most
# A part ends at a blank line in its last fifth, so every part but the last has more lines.
SPLIT_FLOOR = SECTION_CAPACITY * 4 // 5
# Room for a document's title: a split one is shown as "Title (12/34)".
TITLE_ROOM = ITEM_WIDTH - 8
# The columns a source line is taken to fill when guessing how many lines it lays out to:
# fewer than the viewer's 70, for hanging indents, link addresses and words that do not fit.
GUESS_WIDTH = 45

# Far above what catmake or cmark-gfm needs; pandoc may well take it.
RUN_TIMEOUT = 600

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIME_PROGRAM = "/usr/bin/time"
# The anchors' options, the source after them; and the package each comes in.
ANCHORS = {"cmark-gfm": ["-e", "table", "-t", "plaintext", "--width", "70"],
           "pandoc": ["-f", "gfm", "-t", "plain", "--columns=70"]}
ANCHOR_PACKAGES = {"cmark-gfm": "cmark-gfm", "pandoc": "pandoc"}
# The first line of catmake's report: the counts, then the files read and what was written.
SUMMARY = re.compile(r"catmake: (\d+) errors?, (\d+) warnings?, (\d+) notes?")
# The replacement warnings, one a kind and file: a script, letters, symbols, "?", marks, bytes.
REPLACEMENT = re.compile(r": warning: [\d,]+ .*(transliterated|code page 437|of no UTF-8), the first "
                         r"here: ")


# ---------------------------------------------------------------------------------------------
# The corpus.

def find_documents(root):
    """(path under root, full path) of every *.md and *.md.gz file, in order of path. Links
    are left out: they name a file that is here already, or one outside the documentation."""
    found = []
    for folder, subfolders, names in os.walk(root):
        subfolders.sort()
        for name in names:
            full = os.path.join(folder, name)
            if name.endswith((".md", ".md.gz")) and os.path.isfile(full) and not os.path.islink(
                    full):
                found.append((os.path.relpath(full, root), full))
    return sorted(found)


def read_document(full):
    """Its text as lines without their ends. Every document is UTF-8 once it is in the
    source, since pandoc stops on a byte that is not; catmake then names the U+FFFD."""
    opener = gzip.open if full.endswith(".gz") else open
    with opener(full, "rb") as handle:
        text = handle.read().decode("utf-8", "replace")
    text = text.removeprefix("\ufeff").replace("\r\n", "\n").replace("\r", "\n")
    return text.split("\n")


class Document:
    def __init__(self, path, lines, copy):
        self.path = path  # under DOC_ROOT
        self.lines = lines  # its own headings pushed down already
        self.copy = copy  # 1, or the round of a corpus gone through again
        self.size = sum(len(line.encode("utf-8")) + 1 for line in lines)


def gather(root):
    """The documents, and what the corpus is: files, plain and compressed, and bytes."""
    found = find_documents(root)
    documents = []
    for count, (path, full) in enumerate(found, 1):
        if count % 50 == 0 or count == len(found):
            print(f"reading {count}/{len(found)}: {path}", file=sys.stderr)
        documents.append(Document(path, push_down(read_document(full)), 1))
    compressed = sum(path.endswith(".gz") for path, _full in found)
    return documents, compressed


def fit_to_target(documents):
    """The documents the source holds, and how they were taken."""
    total = sum(document.size for document in documents)
    if abs(total - TARGET_BYTES) <= TARGET_BYTES * TARGET_SLACK:
        return documents, "the whole corpus, once"
    chosen = []
    size = 0
    copy = 1
    while size < TARGET_BYTES:
        for document in documents:
            chosen.append(Document(document.path, document.lines, copy))
            size += document.size
            if size >= TARGET_BYTES:
                break
        copy += 1
    if copy == 2:
        return chosen, f"{len(chosen)} of the {len(documents)} documents, in order of path"
    return chosen, f"the corpus gone through {copy - 1} times (the last in part) to reach the size"


# ---------------------------------------------------------------------------------------------
# A document's headings, pushed down to headings of the text.

FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})(.*)$")
ATX = re.compile(r"^ {0,3}(#{1,6})([ \t].*)?$")
SETEXT = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
INCLUDE = re.compile(r"^(\s*)\{\{#include ")
# HTML blocks that a blank line does not end (CommonMark's kinds 1 to 5): how each begins and
# what ends it, and what is written to end one a document leaves open.
HTML_BLOCKS = (
    (re.compile(r"^ {0,3}<(script|pre|style|textarea)(\s|>|$)", re.I),
     re.compile(r"</(script|pre|style|textarea)>", re.I), "</pre>"),
    (re.compile(r"^ {0,3}<!--"), re.compile(r"-->"), "-->"),
    (re.compile(r"^ {0,3}<\?"), re.compile(r"\?>"), "?>"),
    (re.compile(r"^ {0,3}<![A-Za-z]"), re.compile(r">"), ">"),
    (re.compile(r"^ {0,3}<!\[CDATA\["), re.compile(r"\]\]>"), "]]>"),
)


def indent_of(line):
    """Columns of leading white space; a tab takes it to 4 at least, past what a heading or
    a fence may stand at."""
    spaces = len(line) - len(line.lstrip(" \t"))
    return spaces + (4 if "\t" in line[:spaces] else 0)


def closing_fence(opening, line):
    found = FENCE.match(line)
    return (found is not None and found.group(2)[0] == opening[0]
            and len(found.group(2)) >= len(opening) and not found.group(3).strip())


def opening_fence(line):
    found = FENCE.match(line)
    if found is None or (found.group(2)[0] == "`" and "`" in found.group(3)):
        return None
    return found.group(2)


def opening_html(line):
    for start, end, closer in HTML_BLOCKS:
        if start.match(line):
            return None if end.search(line, line.index("<") + 2) else (end, closer)
    return None


def push_down(lines):
    """The lines with every heading three levels deeper (at most 6), so that none is a menu.
    A heading the shift misses would turn the document's rest into menus of its own: the
    shape check after catmake's run says so. A heading-like line that is none (a list item
    over a rule, a line in an HTML block) only looks different, so in doubt it is shifted."""
    out = []
    fence = None  # the opening run of an open fence
    html = None  # (what ends it, what to write) of an open HTML block
    paragraph = False  # the line before may be the text of a setext heading
    code = False  # the line before is an indented code block's
    for line in lines:
        blank = not line.strip()
        if fence is not None:
            if closing_fence(fence, line):
                fence = None
            out.append(line)
            continue
        if html is not None:
            if html[0].search(line):
                html = None
            out.append(line)
            paragraph = False
            continue
        if blank:
            out.append(line)
            paragraph = False
            continue
        if indent_of(line) >= 4 and (code or not paragraph):
            out.append(line)
            code = True
            continue
        code = False
        fence = opening_fence(line)
        html = None if fence else opening_html(line)
        heading = ATX.match(line)
        underline = SETEXT.match(line)
        if fence or html:
            out.append(line)
            paragraph = False
        elif heading:
            level = min(6, len(heading.group(1)) + 3)
            out.append("#" * level + (heading.group(2) or ""))
            paragraph = False
        elif underline and paragraph:
            out[-1] = ("####" if underline.group(1)[0] == "=" else "#####") + " " + out[-1].strip()
            paragraph = False
        else:
            # An include line alone would make catmake read a file: "\#" shows as "#".
            out.append(INCLUDE.sub(r"\1{{\\#include ", line))
            paragraph = True
    if fence is not None:
        out.append(fence)
    if html is not None:
        out.append(html[1])
    return out


# ---------------------------------------------------------------------------------------------
# The source: shelves of documents under headings of the script's own.

def guessed_parts(document):
    """The items a document's section takes: the lines it lays out to, guessed high (a
    source line fills GUESS_WIDTH columns of a line, a blank line stands for itself), over
    the fewest lines a part holds."""
    lines = sum(max(1, -(-len(line) // GUESS_WIDTH)) for line in document.lines)
    return max(1, -(-lines // SPLIT_FLOOR))


def package_of(document):
    return document.path.split("/", 1)[0]


def shelve(documents):
    """Consecutive documents on shelves of at most MENU_CAPACITY items, the guessed parts
    counted. One document with more parts than a shelf holds is left out (no menu could
    show it); a corpus beyond TOP_CAPACITY shelves is cut there."""
    shelves = [[]]
    used = 0
    left_out = []
    for document in documents:
        parts = guessed_parts(document)
        if parts > MENU_CAPACITY:
            left_out.append(document)
            continue
        if used + parts > MENU_CAPACITY:
            if len(shelves) == TOP_CAPACITY:
                left_out.append(document)
                continue
            shelves.append([])
            used = 0
        shelves[-1].append(document)
        used += parts
    return [shelf for shelf in shelves if shelf], left_out


def fit(text, room):
    """A title within room characters, and no "#" (it would end the item's text)."""
    text = text.replace("#", "-")
    parts = text.split("/")
    # Keep the end of a path: its last folders and the file's name say most.
    while len(text) > room and len(parts) > 1:
        parts.pop(0)
        text = ".../" + "/".join(parts)
    return text if len(text) <= room else text[:room - 3] + "..."


def document_title(document, path):
    suffix = "" if document.copy == 1 else f" (copy {document.copy})"
    return fit(path, TITLE_ROOM - len(suffix)) + suffix


def escaped(title):
    """A title as heading text: Markdown's marks taken literally."""
    return re.sub(r"([\\`*_\[\]<>!&~|{}])", r"\\\1", title)


def shelf_title(number, shelf):
    first, last = package_of(shelf[0]), package_of(shelf[-1])
    names = first if first == last else f"{first} to {last}"
    return fit(f"Shelf {number:02d}: {names}", ITEM_WIDTH)


def third_level_menus(shelf):
    """The second shelf's documents as menus: a folder's, THIRD_LEVEL_MENU at a time, so that
    catbrowse's third level gets several menus even where one folder fills the shelf."""
    menus = []
    for document in shelf:
        folder = os.path.dirname(document.path)
        if (not menus or os.path.dirname(menus[-1][0].path) != folder
                or len(menus[-1]) == THIRD_LEVEL_MENU):
            menus.append([])
        menus[-1].append(document)
    return menus


def menu_title(menu):
    first, last = (os.path.basename(document.path) for document in (menu[0], menu[-1]))
    names = first if len(menu) == 1 else f"{first} to {last}"
    folder = os.path.dirname(menu[0].path)
    return fit(f"{fit(folder, ITEM_WIDTH - len(names) - 2)}: {names}", ITEM_WIDTH)


def write_source(path, shelves):
    """The source, written a document at a time, and the shape it should give: the top
    items' titles and, for each list of leaves in catalogue order, its documents' titles."""
    tops = []
    lists = []
    size = 0
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        def put(lines):
            nonlocal size
            text = "\n".join(lines) + "\n"
            size += len(text.encode("utf-8"))
            out.write(text)

        for number, shelf in enumerate(shelves, 1):
            tops.append(shelf_title(number, shelf))
            put([f"# {escaped(tops[-1])}", ""])
            if number != THIRD_LEVEL_TOP:
                lists.append([])
                for document in shelf:
                    lists[-1].append(document_title(document, document.path))
                    put([f"## {escaped(lists[-1][-1])}", "", *document.lines, ""])
                continue
            for menu in third_level_menus(shelf):
                put([f"## {escaped(menu_title(menu))}", ""])
                lists.append([])
                for document in menu:
                    lists[-1].append(document_title(document, os.path.basename(document.path)))
                    put([f"### {escaped(lists[-1][-1])}", "", *document.lines, ""])
    return tops, lists, size


# ---------------------------------------------------------------------------------------------
# The check that catmake built what the source means.

SPLIT_ITEM = re.compile(r" \((\d+)/\d+\)(: .*)?$")  # "TITLE (2/4)", ": ITS FIRST HEADING" after


def read_catalogue(directory):
    """katalog.txt as (top items, lists of leaves in order). A list of menus (under the
    second top item) has no "#" in its items and is left out; a split section's parts are
    taken as one item."""
    with open(os.path.join(directory, "katalog.txt"), "rb") as handle:
        lines = handle.read().decode("cp437").split("\r\n")
    tops = []
    at = 0
    while not lines[at].startswith("="):
        tops.append(lines[at])
        at += 1
    lists = []
    for line in lines[at:]:
        if line.startswith("="):
            lists.append([])
        elif "#" in line:
            item = line.rsplit("#", 1)[0]
            part = SPLIT_ITEM.search(item)
            if part is None or part.group(1) == "1":
                lists[-1].append(SPLIT_ITEM.sub("", item))
    return tops, [items for items in lists if items]


def check_shape(directory, tops, lists):
    got_tops, got_lists = read_catalogue(directory)
    if got_tops != tops:
        sys.exit(f"catmake_bench: the catalogue has {len(got_tops)} top items, not the "
                 f"{len(tops)} shelves of the source: a document's heading was not pushed down")
    for number, (got, meant) in enumerate(zip(got_lists, lists), 1):
        if got != meant:
            wrong = next((g, m) for g, m in zip(got + [None], meant + [None]) if g != m)
            sys.exit(f"catmake_bench: list {number} of the catalogue goes wrong at {wrong[0]!r}, "
                     f"where the source has {wrong[1]!r}: a document's heading was not pushed "
                     "down")
    if len(got_lists) != len(lists):
        sys.exit(f"catmake_bench: the catalogue has {len(got_lists)} lists, not {len(lists)}")


def check_catmake(code, stderr_path):
    """The summary, and the warnings that are no character replacements (there should be
    none). Exit status 2 means nothing was written, so there is nothing to time."""
    with open(stderr_path, encoding="utf-8", errors="replace") as handle:
        messages = handle.read().splitlines()
    summary = SUMMARY.match(messages[0]) if messages else None
    if code not in (0, 1) or summary is None:
        shown = "\n".join([m for m in messages if ": error: " in m][:10] or messages[-10:])
        sys.exit(f"catmake_bench: catmake exited with {code} and wrote:\n{shown}")
    warnings = [m for m in messages if ": warning: " in m]
    others = [m for m in warnings if not REPLACEMENT.search(m)]
    return summary.group(0), len(warnings) - len(others), others


def check_output(program, code, stdout_path):
    if code != 0 or os.path.getsize(stdout_path) == 0:
        sys.exit(f"catmake_bench: {program} exited with {code}, "
                 f"{os.path.getsize(stdout_path):,} bytes of output")


# ---------------------------------------------------------------------------------------------
# The runs.

def run(argv, stdout_path, stderr_path, env=None):
    """One run: seconds, exit status (None when it timed out) and ru_maxrss. The child is
    waited for on a pidfd, so the clock stops when it ends, not at a poll. It leads a process
    group of its own, so that a run under /usr/bin/time is ended with the program it runs."""
    start = time.monotonic()
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666),
               (os.POSIX_SPAWN_OPEN, 2, stderr_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)]
    pid = os.posix_spawnp(argv[0], argv, env or os.environ, file_actions=actions, setpgroup=0)
    pidfd = os.pidfd_open(pid)
    ended = []
    try:
        ended = select.select([pidfd], [], [], RUN_TIMEOUT)[0]
        seconds = time.monotonic() - start
    finally:
        os.close(pidfd)
        if not ended:  # timed out, or this script was interrupted
            os.killpg(pid, signal.SIGKILL)
    _pid, status, usage = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status) if ended else None
    return seconds, code, usage.ru_maxrss


class Program:
    def __init__(self, name, argv, command, workdir, env=None):
        self.name = name
        self.argv = argv
        self.command = command  # argv as the table shows it
        self.env = env  # the environment it runs in, where not this script's
        self.stdout = os.path.join(workdir, name + ".out")
        self.stderr = os.path.join(workdir, name + ".err")
        self.times = []
        self.timed_out = False
        self.rss = None
        self.rss_source = None

    def once(self, wrapper=()):
        seconds, code, rss = run([*wrapper, *self.argv], self.stdout, self.stderr, self.env)
        if code is None:
            self.timed_out = True
        return seconds, code, rss


def peak_memory(program, workdir):
    """The untimed run: under /usr/bin/time -v when it is there, so that the figure is the
    program's own. Returns its exit status."""
    if not os.access(TIME_PROGRAM, os.X_OK):
        _seconds, code, program.rss = program.once()
        program.rss_source = "wait4"
        return code
    report = os.path.join(workdir, "time.txt")
    _seconds, code, _rss = program.once([TIME_PROGRAM, "-v", "-o", report])
    if code is not None:
        with open(report) as handle:
            found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", handle.read())
        program.rss = int(found.group(1)) if found else None
        program.rss_source = "/usr/bin/time -v"
    return code


def rss_floor(workdir):
    """What wait4 reports for a child that does nothing: this script's own resident set,
    which the child had before its exec."""
    path = os.path.join(workdir, "floor.out")
    return run(["true"], path, path)[2]


def measure(programs, workdir, runs, shape):
    """The untimed runs, the checks on them, then the timed runs taking turns."""
    for program in programs:
        print(f"untimed run: {program.name}", file=sys.stderr)
        code = peak_memory(program, workdir)
        if program.timed_out and program.name == "catmake":
            sys.exit(f"catmake_bench: catmake took over {RUN_TIMEOUT} s")
        elif program.timed_out:
            print(f"{program.name} timed out after {RUN_TIMEOUT} s: not run again",
                  file=sys.stderr)
        elif program.name == "catmake":
            shape["summary"], shape["replacements"], shape["other warnings"] = check_catmake(
                code, program.stderr)
            check_shape(shape["directory"], shape["tops"], shape["lists"])
        else:
            check_output(program.name, code, program.stdout)
    for number in range(runs):
        # Rotate who goes first, so no program always follows the same one's traffic.
        shift = number % len(programs)
        for program in programs[shift:] + programs[:shift]:
            if program.timed_out:
                continue
            print(f"run {number + 1}/{runs}: {program.name}", file=sys.stderr)
            seconds, code, _rss = program.once()
            if code is None:
                print(f"{program.name} timed out after {RUN_TIMEOUT} s", file=sys.stderr)
                continue
            if code not in ((0, 1) if program.name == "catmake" else (0,)):
                sys.exit(f"catmake_bench: {program.name} exited with {code} in run {number + 1}")
            program.times.append(seconds)


# ---------------------------------------------------------------------------------------------
# The table.

def seconds_text(value):
    return f"{value:.3f} s" if value < 10 else f"{value:.1f} s"


def program_row(program, catmake, floor):
    if program.times:
        best, median = min(program.times), statistics.median(program.times)
        timing = f"{seconds_text(best)} | {seconds_text(median)}"
        ratio = f"{median / statistics.median(catmake.times):.2f}" if catmake.times else "-"
        if program.timed_out:
            timing += " (a run timed out)"
    else:
        timing = f"timed out ({RUN_TIMEOUT} s) | -"
        ratio = f"over {RUN_TIMEOUT / statistics.median(catmake.times):.0f}"
    memory = "-" if program.rss is None else f"{program.rss:,} KiB"
    if program.rss_source == "wait4":
        memory += f" (floor {floor:,})"
    return f"| {program.name} | `{program.command}` | {timing} | {ratio} | {memory} |"


def bound_rows(by_name):
    catmake = by_name["catmake"]
    rows = []
    cmark = by_name.get("cmark-gfm")
    if cmark and cmark.times and catmake.times:
        best = min(catmake.times) / min(cmark.times)
        median = statistics.median(catmake.times) / statistics.median(cmark.times)
        within = "yes" if median <= 1.5 else "no"
        rows.append(f"| catmake at most 1.5 times cmark-gfm's time | catmake ÷ cmark-gfm: "
                    f"best {best:.2f}, median {median:.2f} | {within} |")
    else:
        rows.append("| catmake at most 1.5 times cmark-gfm's time | cmark-gfm not measured | - |")
    pandoc = by_name.get("pandoc")
    if pandoc and catmake.times and (pandoc.times or pandoc.timed_out):
        if pandoc.times:
            best = min(pandoc.times) / min(catmake.times)
            median = statistics.median(pandoc.times) / statistics.median(catmake.times)
            figure = f"pandoc ÷ catmake: best {best:.1f}, median {median:.1f}"
        else:
            median = RUN_TIMEOUT / statistics.median(catmake.times)
            figure = f"pandoc timed out: over {median:.0f} times catmake's median"
        rows.append(f"| catmake at most a twentieth of pandoc's time | {figure} | "
                    f"{'yes' if median >= 20 else 'no'} |")
    else:
        rows.append("| catmake at most a twentieth of pandoc's time | pandoc not measured | - |")
    return rows


def build_table(corpus, programs, floor):
    by_name = {program.name: program for program in programs}
    out = ["| Corpus | Value |", "|---|---|"]
    out += [f"| {label} | {value} |" for label, value in corpus]
    out += ["",
            "| Program | Command | Best | Median | Median ÷ catmake's | Peak resident memory |",
            "|---|---|---:|---:|---:|---:|"]
    out += [program_row(program, by_name["catmake"], floor) for program in programs]
    out += ["", "| Bound | Figure | Within |", "|---|---|---|", *bound_rows(by_name)]
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# The corpus of other scripts: paragraphs written here, in Korean, Russian, Greek, Hebrew,
# Japanese, Chinese and Arabic, repeated to SCRIPTS_TARGET_BYTES, against its Latin twin.

SCRIPTS_TARGET_BYTES = 2_000_000
SCRIPTS_DOCUMENT_PARAGRAPHS = 12  # a leaf's paragraphs, some 80 lines laid out
SCRIPTS_MENU_DOCUMENTS = 8  # leaves of a menu under the second top item
SCRIPTS_TOP_DOCUMENTS = 90  # leaves under any other top item

SCRIPT_PARAGRAPHS = {
    "Korean": [
        "이 목록은 오래된 컴퓨터에서도 읽을 수 있도록 만든 문서 모음입니다. 화면은 여든 칸과 스물다섯 "
        "줄이며, 글자는 모두 코드 페이지 437로 쓰입니다. 메뉴에서 항목을 고르면 본문이 열리고, "
        "위아래 화살표로 한 줄씩 움직입니다.",
        "문서를 새로 넣으려면 마크다운 파일을 하나 쓰고 제목 아래에 내용을 적으면 됩니다. 첫 번째 "
        "단계의 제목은 맨 위의 항목이 되고, 두 번째 단계의 제목은 그 아래의 항목이 됩니다. 긴 글은 "
        "여러 부분으로 나뉘어 각각 따로 열립니다.",
        "한국어 글자는 그대로 보여 줄 수 없으므로 로마자로 바뀝니다. 예를 들어 서울은 seoul로, "
        "부산은 busan으로 쓰입니다. 바뀐 글자는 파일마다 한 줄로 알려 주며, 처음 나온 곳과 모두 몇 "
        "글자인지를 함께 말합니다.",
    ],
    "Russian": [
        "Этот каталог собран для старых машин: экран в восемьдесят столбцов и двадцать пять строк, "
        "все буквы в кодовой странице 437. Выберите пункт меню, и откроется текст; стрелки вверх "
        "и вниз двигают его по строке.",
        "Чтобы добавить документ, напишите файл в разметке Markdown и поставьте текст под "
        "заголовком. Заголовки первого уровня становятся пунктами верхнего меню, второго уровня "
        "пунктами под ними. Длинный текст делится на части, и каждая открывается отдельно.",
        "Кириллицу нельзя показать как есть, поэтому она пишется латинскими буквами: Москва "
        "становится Moskva, а Щёлково Shchelkovo. Об этом говорит одна строка на файл, с первым "
        "местом и числом всех таких букв.",
    ],
    "Greek": [
        "Αυτός ο κατάλογος φτιάχτηκε για παλιούς υπολογιστές: οθόνη ογδόντα στηλών και είκοσι "
        "πέντε γραμμών, όλα τα γράμματα στην κωδικοσελίδα 437. Διαλέξτε ένα στοιχείο του μενού "
        "και ανοίγει το κείμενο.",
        "Για να προσθέσετε ένα έγγραφο, γράψτε ένα αρχείο Markdown και βάλτε το κείμενο κάτω από "
        "μια επικεφαλίδα. Οι επικεφαλίδες του πρώτου επιπέδου γίνονται στοιχεία του πάνω μενού. "
        "Ένα μακρύ κείμενο χωρίζεται σε μέρη.",
        "Τα ελληνικά γράμματα γράφονται με λατινικά: η Αθήνα γίνεται Athina και η Θεσσαλονίκη "
        "Thessaloniki. Ένα μόνο γράμμα μέσα σε λατινικό κείμενο, όπως το π, μένει όπως είναι.",
    ],
    "Hebrew": [
        "הקטלוג הזה נבנה למחשבים ישנים: מסך של שמונים עמודות ועשרים וחמש שורות, וכל האותיות "
        "בדף הקוד 437. בחרו פריט בתפריט והטקסט ייפתח; החצים למעלה ולמטה מזיזים אותו בשורה.",
        "כדי להוסיף מסמך, כתבו קובץ Markdown ושימו את הטקסט מתחת לכותרת. כותרות מהרמה "
        "הראשונה הופכות לפריטים של התפריט העליון, ומהרמה השנייה לפריטים שמתחתם.",
        "אותיות עבריות נכתבות באותיות לטיניות, כי דף הקוד אינו מכיל אותן. שורה אחת לכל קובץ "
        "אומרת כמה אותיות הוחלפו והיכן הראשונה שבהן.",
    ],
    "Japanese": [
        "このカタログは古いコンピューターのために作られました。画面は八十桁と二十五行で、文字はすべて"
        "コードページ437で書かれます。メニューから項目を選ぶと本文が開きます。",
        "文書を加えるには、マークダウンのファイルを書き、見出しの下に本文を置きます。最初の段階の見出し"
        "は一番上のメニューの項目になり、長い文章はいくつかの部分に分けられます。",
        "日本語の文字はそのまま表示できないので、ローマ字で書かれます。たとえば、さくらはsakuraに、"
        "カメラはkameraになります。",
    ],
    "Chinese": [
        "这个目录是为旧电脑做的：屏幕有八十列和二十五行，所有的字都用代码页437写出。从菜单里选一项，"
        "正文就会打开，上下箭头一次移动一行。",
        "要加入一份文件，就写一个Markdown文件，把正文放在标题下面。第一级标题成为最上面菜单的项目，"
        "第二级标题成为下面的项目。很长的文字会分成几个部分。",
        "汉字不能直接显示，所以用拼音写出来，例如北京写作bei jing。每个文件用一行说明换了多少个字，"
        "以及第一个在哪里。",
    ],
    "Arabic": [
        "صنع هذا الفهرس للحواسيب القديمة: شاشة من ثمانين عمودا وخمسة وعشرين سطرا، وكل الحروف في "
        "صفحة الترميز 437. اختر بندا من القائمة فيفتح النص.",
        "لإضافة وثيقة، اكتب ملفا بلغة Markdown وضع النص تحت عنوان. عناوين المستوى الأول تصير بنود "
        "القائمة العليا، وعناوين المستوى الثاني بنودا تحتها.",
        "تكتب الحروف العربية بحروف لاتينية، لأن صفحة الترميز لا تحويها. ويقول سطر واحد لكل ملف كم "
        "حرفا استبدل وأين أولها.",
    ],
}

TOPIC_SECTION = re.compile(r"^=\d+=?$")  # "=1=" to "=9=", then "=10"


def latin_twins(binary, workdir):
    """Each paragraph as catmake writes it, a leaf of its own in one catalogue, its lines
    joined again: the Latin twin of the corpus has the same words in the same places."""
    source = os.path.join(workdir, "paragraphs.md")
    order = [(language, k) for language, texts in SCRIPT_PARAGRAPHS.items()
             for k in range(len(texts))]
    with open(source, "w", encoding="utf-8", newline="\n") as out:
        out.write("# Paragraphs\n\n")
        for language, k in order:
            out.write(f"## {language} {k + 1}\n\n{SCRIPT_PARAGRAPHS[language][k]}\n\n")
    directory = os.path.join(workdir, "paragraphs")
    messages = os.path.join(workdir, "paragraphs.err")
    _seconds, code, _rss = run([binary, "-o", directory, source], os.devnull, messages)
    if code not in (0, 1):
        sys.exit(f"catmake_bench: catmake exited with {code} on the paragraphs")
    with open(os.path.join(directory, "t01.txt"), "rb") as handle:
        lines = handle.read().decode("cp437").split("\r\n")
    sections = []
    for line in lines:
        if TOPIC_SECTION.match(line):
            sections.append([])
        elif line == "=":
            continue
        elif sections:
            sections[-1].append(line.strip())
    if len(sections) != len(order):
        sys.exit(f"catmake_bench: {len(sections)} sections for {len(order)} paragraphs")
    twins = {language: [] for language in SCRIPT_PARAGRAPHS}
    for (language, _k), section in zip(order, sections):
        twins[language].append(" ".join(line for line in section if line))
    return twins


def write_scripts_source(path, paragraphs, count=None):
    """Documents of SCRIPTS_DOCUMENT_PARAGRAPHS paragraphs of one language each, taking the
    languages in turn, to SCRIPTS_TARGET_BYTES or count documents: the same titles and shape
    for either text. Returns its size and its count of documents."""
    documents = []
    size = 0
    languages = list(paragraphs)
    while len(documents) < count if count else size < SCRIPTS_TARGET_BYTES:
        language = languages[len(documents) % len(languages)]
        texts = paragraphs[language]
        start = len(documents) // len(languages)
        body = [texts[(start + k) % len(texts)] for k in range(SCRIPTS_DOCUMENT_PARAGRAPHS)]
        documents.append((f"{language} {len(documents) // len(languages) + 1}", body))
        size += sum(len(text.encode("utf-8")) + 2 for text in body)
    written = 0
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        def put(text):
            nonlocal written
            written += len(text.encode("utf-8"))
            out.write(text)

        top = 0
        at = 0
        while at < len(documents):
            top += 1
            put(f"# Scripts {top}\n\n")
            shelf = documents[at:at + SCRIPTS_TOP_DOCUMENTS]
            at += len(shelf)
            for number, (title, body) in enumerate(shelf):
                if top == THIRD_LEVEL_TOP:
                    if number % SCRIPTS_MENU_DOCUMENTS == 0:
                        put(f"## Menu {number // SCRIPTS_MENU_DOCUMENTS + 1}\n\n")
                    put(f"### {title}\n\n")
                else:
                    put(f"## {title}\n\n")
                put("".join(text + "\n\n" for text in body))
    return written, len(documents)


def time_in_turns(programs, runs, what):
    """runs timed runs of each, taking turns in an order that rotates from run to run."""
    for number in range(runs):
        shift = number % len(programs)
        for program in programs[shift:] + programs[:shift]:
            print(f"run {number + 1}/{runs}: {what} {program.name}", file=sys.stderr)
            seconds, code, _rss = program.once()
            if code not in (0, 1):
                sys.exit(f"catmake_bench: catmake exited with {code} on {program.name}")
            program.times.append(seconds)


def median_ratio(a, b):
    return statistics.median(a.times) / statistics.median(b.times)


def measure_scripts(binary, workdir, runs):
    """catmake on the corpus of scripts, the same run with the transliteration step turned
    off (CATMAKE_TRANSLITERATION=off: a run of another script written as one "?" a
    character), and catmake on the Latin twin, taking turns: the rows of the second table."""
    print("writing the corpus of scripts and its Latin twin", file=sys.stderr)
    twins = latin_twins(binary, workdir)
    scripts_source = os.path.join(workdir, "scripts.md")
    latin_source = os.path.join(workdir, "latin.md")
    scripts_size, count = write_scripts_source(scripts_source, SCRIPT_PARAGRAPHS)
    latin_size, _count = write_scripts_source(latin_source, twins, count)
    step_off = {**os.environ, "CATMAKE_TRANSLITERATION": "off"}
    programs = [Program("scripts", [binary, "-o", os.path.join(workdir, "scripts"),
                                    scripts_source], "catmake -o DIR scripts.md", workdir),
                Program("scripts, step off", [binary, "-o", os.path.join(workdir, "step-off"),
                                              scripts_source],
                        "CATMAKE_TRANSLITERATION=off catmake -o DIR scripts.md", workdir,
                        step_off),
                Program("Latin twin", [binary, "-o", os.path.join(workdir, "latin"),
                                       latin_source], "catmake -o DIR latin.md", workdir)]
    summaries = {}
    for program in programs:
        print(f"untimed run: catmake on {program.name}", file=sys.stderr)
        code = peak_memory(program, workdir)
        if program.timed_out:
            sys.exit(f"catmake_bench: catmake took over {RUN_TIMEOUT} s on {program.name}")
        summaries[program.name], _replacements, others = check_catmake(code, program.stderr)
        if others:
            sys.exit(f"catmake_bench: catmake on {program.name}: {others[0]}")
    time_in_turns(programs, runs, "catmake on")
    scripts, off, latin = programs
    step = median_ratio(scripts, off)
    twin = median_ratio(scripts, latin)
    languages = ", ".join(SCRIPT_PARAGRAPHS)
    out = ["| Corpus of scripts | Value |", "|---|---|",
           f"| Paragraphs | {sum(map(len, SCRIPT_PARAGRAPHS.values()))}, written in the bench: "
           f"{languages} |",
           f"| Source | {scripts_size / 1e6:.1f} MB ({scripts_size:,} bytes), {count} documents "
           f"of {SCRIPTS_DOCUMENT_PARAGRAPHS} paragraphs |",
           f"| Latin twin | {latin_size / 1e6:.1f} MB ({latin_size:,} bytes): each paragraph as "
           "catmake writes it, the same shape |",
           f"| catmake's messages | scripts: {summaries['scripts']}; twin: "
           f"{summaries['Latin twin']} |",
           "",
           "| Source | Command | Best | Median | Median ÷ step off | Peak resident memory |",
           "|---|---|---:|---:|---:|---:|"]
    for program in programs:
        memory = "-" if program.rss is None else f"{program.rss:,} KiB"
        out.append(f"| {program.name} | `{program.command}` | {seconds_text(min(program.times))} "
                   f"| {seconds_text(statistics.median(program.times))} "
                   f"| {median_ratio(program, off):.2f} | {memory} |")
    added = statistics.median(scripts.times) - statistics.median(off.times)
    out += ["", "| Bound | Figure | Within |", "|---|---|---|",
            f"| transliteration adds under 20% | scripts ÷ the same run with the step off, "
            f"median: {step:.2f} ({added * 1000:.0f} ms) | {'yes' if step < 1.2 else 'no'} |",
            f"| the stricter reading: under 20% over the Latin twin | scripts ÷ Latin twin, "
            f"median: {twin:.2f} | {'yes' if twin < 1.2 else 'no'} |"]
    return out


# ---------------------------------------------------------------------------------------------
# The corpus of manual pages: pages of /usr/share/man, each included by a leaf of a generated
# source, so that catmake lays each out through groff as man would.

MAN_ROOT = "/usr/share/man"
MAN_SECTIONS = ("man1", "man5", "man8")
MANUAL_PAGES = 200  # taken evenly from the pages in order of path
MANUAL_PAGE_ROOM = 100_000  # bytes of roff at most: some 2,500 lines, 5 parts, laid out
MANUAL_SHELF = 15  # pages a top item, whose parts stay within a menu's 99 items
# groff as catmake runs it (catmake/manual_page.cpp), for the time groff alone takes.
GROFF = ["groff", "-S", "-Kutf8", "-t", "-mandoc", "-Tutf8", "-rLL=70n", "-rLT=70n", "-P-c",
         "-P-b", "-P-u", "-P-o"]


def manual_page_sources(root):
    """(path, roff bytes) of the pages to take: NAME.N.gz files of MAN_SECTIONS, not links,
    not ".so" pointers to another page, at most MANUAL_PAGE_ROOM bytes; MANUAL_PAGES of them
    taken evenly in order of path. Also how many there were to take from."""
    found = []
    for section in MAN_SECTIONS:
        folder = os.path.join(root, section)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            full = os.path.join(folder, name)
            if name.endswith(".gz") and os.path.isfile(full) and not os.path.islink(full):
                found.append(full)
    found.sort()
    step = max(1, len(found) // MANUAL_PAGES)
    pages = []
    for full in found[::step]:
        try:
            with gzip.open(full, "rb") as handle:
                roff = handle.read(MANUAL_PAGE_ROOM + 1)
        except (OSError, EOFError):
            continue
        first = next((line for line in roff.split(b"\n")
                      if line.strip() and not line.startswith((b'.\\"', b"'\\\"", b'\\"'))), b"")
        if len(roff) > MANUAL_PAGE_ROOM or first.startswith(b".so"):
            continue
        pages.append((full, roff))
        if len(pages) == MANUAL_PAGES:
            break
    return pages, len(found)


def page_title(path):
    """"ls(1)" for .../man1/ls.1.gz."""
    name = os.path.basename(path).removesuffix(".gz")
    stem, _dot, section = name.rpartition(".")
    return fit(f"{stem}({section})", TITLE_ROOM)


def write_manuals_source(path, pages, includes):
    """Shelves of MANUAL_SHELF pages, a leaf for each holding only its include line (of
    includes[k] for the k-th page); under the second top item, menus of THIRD_LEVEL_MENU."""
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        for number, at in enumerate(range(0, len(pages), MANUAL_SHELF), 1):
            shelf = pages[at:at + MANUAL_SHELF]
            first, last = page_title(shelf[0][0]), page_title(shelf[-1][0])
            out.write(f"# {escaped(fit(f'Manual pages {number:02d}: {first} to {last}', ITEM_WIDTH))}"
                      "\n\n")
            for k, (page, _roff) in enumerate(shelf):
                if number == THIRD_LEVEL_TOP:
                    if k % THIRD_LEVEL_MENU == 0:
                        out.write(f"## Pages {k // THIRD_LEVEL_MENU + 1}\n\n")
                    out.write(f"### {escaped(page_title(page))}\n\n")
                else:
                    out.write(f"## {escaped(page_title(page))}\n\n")
                out.write(f"{{{{#include {includes[at + k]}}}}}\n\n")


def groff_alone(pages, workdir, keep=False):
    """Seconds groff takes over every page, one after another as catmake runs it: the roff on
    its standard input, the layout to a file; with keep, each layout to a file of its own,
    whose paths are returned too."""
    laid = []
    start = time.monotonic()
    for k, (path, roff) in enumerate(pages):
        sink = os.path.join(workdir, f"laid-{k:03d}.txt" if keep else "groff.out")
        with open(sink, "wb") as out:
            done = subprocess.run(GROFF, input=roff, stdout=out, stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            sys.exit(f"catmake_bench: groff exited with {done.returncode} on {path}")
        laid.append(sink)
    return time.monotonic() - start, laid


def measure_manuals(binary, workdir, runs):
    """catmake on the corpus of manual pages, catmake on the same pages laid out by groff
    beforehand (as plain text: the run without groff), and groff alone, taking turns: the
    rows of the third table."""
    if shutil.which("groff") is None:
        return ["- groff is not on PATH: the manual pages are not timed (Debian package "
                "groff-base)"]
    print("choosing the manual pages", file=sys.stderr)
    pages, candidates = manual_page_sources(MAN_ROOT)
    if not pages:
        return [f"- no manual pages under {MAN_ROOT}: not timed"]
    _seconds, laid = groff_alone(pages, workdir, keep=True)
    source = os.path.join(workdir, "manuals.md")
    write_manuals_source(source, pages, [path for path, _roff in pages])
    laid_source = os.path.join(workdir, "manuals-laid.md")
    write_manuals_source(laid_source, pages, laid)
    programs = [Program("manual pages", [binary, "-o", os.path.join(workdir, "manuals"), source],
                        "catmake -o DIR manuals.md", workdir),
                Program("layouts", [binary, "-o", os.path.join(workdir, "manuals-laid"),
                                          laid_source],
                        "catmake -o DIR manuals-laid.md", workdir)]
    summaries = []
    for program in programs:
        print(f"untimed run: catmake on the {program.name}", file=sys.stderr)
        code = peak_memory(program, workdir)
        if program.timed_out:
            sys.exit(f"catmake_bench: catmake took over {RUN_TIMEOUT} s on the {program.name}")
        summaries.append(check_catmake(code, program.stderr)[0])
    groff_times = []
    for number in range(runs):
        shift = number % len(programs)
        for program in programs[shift:] + programs[:shift]:
            print(f"run {number + 1}/{runs}: catmake on the {program.name}", file=sys.stderr)
            seconds, code, _rss = program.once()
            if code not in (0, 1):
                sys.exit(f"catmake_bench: catmake exited with {code} on the {program.name}")
            program.times.append(seconds)
        print(f"run {number + 1}/{runs}: groff alone", file=sys.stderr)
        groff_times.append(groff_alone(pages, workdir)[0])
    roff = sum(len(r) for _p, r in pages)
    pages_run, laid_run = (statistics.median(program.times) for program in programs)
    out = ["| Corpus of manual pages | Value |", "|---|---|",
           f"| Pages | {len(pages)} of the {candidates:,} in {', '.join(MAN_SECTIONS)} of "
           f"{MAN_ROOT}, taken evenly in order of path (no links, no .so pointers, at most "
           f"{MANUAL_PAGE_ROOM:,} bytes of roff) |",
           f"| Their roff | {roff / 1e6:.1f} MB ({roff:,} bytes, inflated) |",
           f"| Source | a leaf a page, each only its include line, {MANUAL_SHELF} a top item; "
           "the second source includes groff's layout of each page instead |",
           f"| catmake's messages | pages: {summaries[0]}; layouts: {summaries[1]} |",
           "",
           "| Run | Command | Best | Median | Peak resident memory |",
           "|---|---|---:|---:|---:|"]
    for program in programs:
        memory = "-" if program.rss is None else f"{program.rss:,} KiB"
        out.append(f"| catmake on the {program.name} | `{program.command}` | "
                   f"{seconds_text(min(program.times))} | "
                   f"{seconds_text(statistics.median(program.times))} | {memory} |")
    out += [f"| groff alone, page after page | `{' '.join(GROFF)} < PAGE` | "
            f"{seconds_text(min(groff_times))} | {seconds_text(statistics.median(groff_times))} "
            "| - |",
            "",
            f"groff's share of catmake's run: {1 - laid_run / pages_run:.0%} (all but catmake's "
            f"run on the layouts, {laid_run * 1000:.0f} ms, {laid_run / len(pages) * 1000:.2f} ms "
            "a page; medians)."]
    return out


# ---------------------------------------------------------------------------------------------

def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default=os.path.join(REPO_ROOT, "build", "catmake", "catmake"),
                        help="the catmake to measure (default: build/catmake/catmake)")
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each (default 5)")
    parser.add_argument("--output", help="also write the table to this file")
    parser.add_argument("--keep", metavar="DIR", help="copy the generated source into DIR")
    parser.add_argument("--corpus", choices=("all", "doc", "scripts", "manuals"), default="all",
                        help="time catmake on /usr/share/doc's Markdown, on the corpus of "
                             "scripts against the same run without transliteration and its "
                             "Latin twin, on manual pages of /usr/share/man, or all (default)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    args.binary = os.path.abspath(args.binary)
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"catmake_bench: no catmake at {args.binary}; build it first "
                 "(cmake --build build --target catmake) or pass --binary")
    return args


def make_source(workdir, keep):
    """The corpus read, shelved and written; what the table says of it, and the shape."""
    documents, compressed = gather(DOC_ROOT)
    if not documents:
        sys.exit(f"catmake_bench: no Markdown under {DOC_ROOT}")
    corpus_bytes = sum(document.size for document in documents)
    chosen, how = fit_to_target(documents)
    shelves, left_out = shelve(chosen)
    source = os.path.join(workdir, "corpus.md")
    tops, lists, size = write_source(source, shelves)
    if keep:
        os.makedirs(keep, exist_ok=True)
        shutil.copy(source, keep)
    shelved = sum(len(shelf) for shelf in shelves)
    menus = ""
    if len(shelves) >= THIRD_LEVEL_TOP:
        menus = f" (the second with {len(third_level_menus(shelves[THIRD_LEVEL_TOP - 1]))} menus)"
    corpus = [
        ("Files under " + DOC_ROOT, f"{len(documents)} ({compressed} of them .md.gz)"),
        ("Their Markdown", f"{corpus_bytes / 1e6:.1f} MB ({corpus_bytes:,} bytes)"),
        ("Taken", how),
        ("Source", f"{size / 1e6:.1f} MB ({size:,} bytes), "
                   f"{sum(len(d.lines) for s in shelves for d in s):,} lines of documents"),
        ("Shape", f"{len(tops)} top items{menus}, {shelved} leaves in {len(lists)} lists"),
    ]
    if left_out:
        corpus.append(("Left out", f"{len(left_out)} documents too long for one menu"))
    shape = {"directory": os.path.join(workdir, "catalogue"), "tops": tops, "lists": lists}
    return source, corpus, shape


def measure_doc(args, workdir):
    """The /usr/share/doc corpus against cmark-gfm and pandoc: the first table's lines."""
    source, corpus, shape = make_source(workdir, args.keep)
    programs = [Program("catmake", [args.binary, "-o", shape["directory"], source],
                        "catmake -o DIR SOURCE", workdir)]
    notes = []
    for name, options in ANCHORS.items():
        if shutil.which(name) is None:
            notes.append(f"- {name} is not on PATH: skipped (Debian package "
                         f"{ANCHOR_PACKAGES[name]})")
        else:
            programs.append(Program(name, [name, *options, source],
                                    " ".join([name, *options, "SOURCE"]), workdir))
    floor = rss_floor(workdir)
    measure(programs, workdir, args.runs, shape)
    corpus.append(("catmake's messages", f"{shape['summary']}; {shape['replacements']} of "
                                         "the warnings are replacements, one a kind and file"))
    for message in shape["other warnings"][:5]:
        notes.append(f"- another warning: {message}")
    versions = [f"{p.name}: {program_version([p.argv[0], '--version'])}" for p in programs[1:]]
    return [*versions, "", build_table(corpus, programs, floor), "", *notes]


def main():
    args = parse_arguments()
    workdir = tempfile.mkdtemp(prefix="catmake-bench-")
    out = [f"catmake benchmark, {time.strftime('%Y-%m-%d')}, {machine_line()}",
           f"{args.runs} runs, taking turns, after one untimed run of each; page cache warm",
           f"catmake: {args.binary} ({program_version([args.binary, '--version'])})"]
    try:
        print(f"writing the sources into {workdir}", file=sys.stderr)
        if args.corpus in ("all", "doc"):
            out += measure_doc(args, workdir)
        if args.corpus in ("all", "scripts"):
            out += ["", *measure_scripts(args.binary, workdir, args.runs)]
        if args.corpus in ("all", "manuals"):
            out += ["", *measure_manuals(args.binary, workdir, args.runs)]
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    emit(out, args.output)


if __name__ == "__main__":
    main()
