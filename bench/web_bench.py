#!/usr/bin/env python3
"""bench/web_bench.py: what catbrowse's web page costs a reader's browser, and what catweb
costs a publisher, each figure beside its goal.

- The page's weight: index.html and catbrowse.js, the code a reader loads before any
  catalogue, raw and gzipped, against the sample catalogue's own bytes and its catalogue.js.
- The first menu: from the navigation's start (performance.timeOrigin, time 0 of the page's
  clock) to the frame that shows the top menu, the sample's page from file:// and over HTTP
  from python's http.server on 127.0.0.1.
- Key to screen: Down in a menu and Down in the viewer, 50 of each, from the key event's time
  in the page to the frame that shows the change.
- The page's memory: the JS heap (CDP Runtime.getHeapUsage) and chromium's renderer process
  (VmRSS, RssAnon and VmHWM from /proc), next to the same renderer on a blank page, and after
  the program was started again 20 times.
- catweb over the 200 MB catalogue catfind_bench.py writes: its time against cat of the same
  files to /dev/null (reading them at the speed of the disk, or of the page cache once warm)
  and into one file, fsync'd (writing them once), and its peak resident memory.

Chromium (Debian's, headless) is driven through chromium-driver by Selenium, Debian's
python3-selenium: run this with /usr/bin/python3.

    /usr/bin/python3 bench/web_bench.py --page build-web/page --catweb build/catweb/catweb
    /usr/bin/python3 bench/web_bench.py --skip-catweb --keys 20 --loads 5

How key to screen is taken. Each key goes in through CDP Input.dispatchKeyEvent (a trusted
event, through chromium's whole input path to the focused #screen); a script the page gets
before its own (Page.addScriptToEvaluateOnNewDocument) listens on the window in the capture
phase and keeps the event's timeStamp, the moment the browser took the key. A MutationObserver
on the rows of #screen sees the first change after it; from there a requestAnimationFrame
callback runs in the frame that will show the change, and a message it posts runs once that
frame's style, layout and paint are done on the page's thread: "key to its frame painted" is
that moment less the event's timeStamp, and "key to rows changed" the observer's, the
program's share. When the frame reaches the screen is the compositor's, after the page's
thread is done: chromium's event timing gives each keydown's time to the presentation of the
frame after it, in steps of 8 ms and only from 16 ms (12 ms before the rounding), so a key it
leaves out took under 12 ms; its median is the figure "key to the frame presented", judged
against the frame as far as the steps allow (the 16 ms step, 12-20 ms, is "unclear"). Between
keys the page is left to go idle (catbrowse.idle(): the program waits for a key
and the address shows the keys), as a reader's pause between presses. The first menu is taken
the same way: the first run of the program's rows in #screen, its animation frame and the
paint after it, from time 0 of the navigation.

The menu and the viewer are those of a small catalogue of the script's own, made a page by
catweb: a top menu of 99 items (50 Downs from the top: 17 moves of the bar, then scroll steps)
and a section of 520 lines of 65 characters (50 Downs from its top, every one a scroll step). The 200 MB
catalogue is catfind_bench.py's, written by its own generator; it is removed at the end, as is
everything in the temporary directory.
"""

import argparse
import gzip
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

from bench_host import emit, machine_line, program_version
from catfind_bench import filler_lines, write_fixture

HERE = os.path.dirname(os.path.abspath(__file__))
# chromium started as the web page's tests start it.
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
try:
    import chromium
    from selenium import webdriver
except ImportError:
    webdriver = None

EXAMPLES = os.path.join(HERE, "..", "examples")
CRLF = b"\r\n"
RUN_TIMEOUT = 600
SCRIPT_TIMEOUT = 60

# The goals.
CODE_GOAL_KB = 300
FIRST_MENU_GOAL_MS = 150
FRAME_MS = 1000 / 60

# The small catalogue for the keys.
MENU_ITEMS = 99
SECTION_LINES = 520

# Given to the page before its own scripts: the clock of the first menu and of each key.
INSTRUMENT = r"""
(() => {
    const bench = globalThis.catbrowseBench = { first: null, key: null, keys: [], slow: [] };
    // The browser's own look: keydowns whose time to the presentation of the next frame came
    // to 16 ms or more (the least it reports), to the nearest 8 ms.
    new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
            if (entry.name === "keydown") bench.slow.push(entry.duration);
        }
    }).observe({ type: "event", durationThreshold: 16, buffered: true });
    // The moment the frame that shows the rows' change is painted: the animation frame after
    // the change, and a message that runs once that frame's rendering is done. Then the next
    // frame's start, the compositor's tick after the one that shows the change.
    function Frame(record) {
        const Settle = () => {
            record.done = record.painted !== undefined && record.nextFrameTime !== undefined;
        };
        requestAnimationFrame((frameTime) => {
            record.frame = performance.now();
            record.frameTime = frameTime;
            const channel = new MessageChannel();
            channel.port1.onmessage = () => { record.painted = performance.now(); Settle(); };
            channel.port2.postMessage(0);
            requestAnimationFrame((nextTime) => { record.nextFrameTime = nextTime; Settle(); });
        });
    }
    addEventListener("keydown", (event) => {
        if (bench.key !== null || event.key !== "ArrowDown") return;
        bench.key = { timeStamp: event.timeStamp, handled: performance.now(), changed: null };
    }, true);
    const observer = new MutationObserver((records) => {
        const now = performance.now();
        // The program's rows are spans; the start's blank rows are text alone.
        const drawn = records.some((r) => r.target.classList && r.target.classList.contains("row")
            && Array.from(r.addedNodes).some((n) => n.nodeName === "SPAN"));
        if (!drawn) return;
        if (bench.first === null) {
            bench.first = { changed: now };
            Frame(bench.first);
        } else if (bench.key !== null && bench.key.changed === null) {
            const record = bench.key;
            record.changed = now;
            bench.keys.push(record);
            Frame(record);
        }
    });
    observer.observe(document, { childList: true, subtree: true });
})();
"""

# Waits for the first menu's paint; gives its clock and the navigation's.
FIRST_MENU = """
const done = arguments[0];
(function poll() {
    const first = globalThis.catbrowseBench && catbrowseBench.first;
    const fcp = performance.getEntriesByName("first-contentful-paint")[0];
    if (!first || !first.done || (!fcp && performance.now() < first.painted + 500)) {
        setTimeout(poll, 5);
        return;
    }
    const nav = performance.getEntriesByType("navigation")[0];
    done({ changed: first.changed, frame: first.frame, painted: first.painted,
           responseEnd: nav.responseEnd, domInteractive: nav.domInteractive,
           domContentLoaded: nav.domContentLoadedEventEnd, load: nav.loadEventEnd,
           fcp: fcp ? fcp.startTime : null });
})();
"""

# Waits for the key's frame, then for the page to go idle; gives the key's clock.
KEY_DONE = """
const [count, done] = arguments;
(function poll() {
    const bench = catbrowseBench;
    const record = bench.keys[count - 1];
    if (!record || !record.done) { setTimeout(poll, 2); return; }
    catbrowse.idle().then(() => {
        bench.key = null;
        done({ timeStamp: record.timeStamp, handled: record.handled, changed: record.changed,
               frame: record.frame, painted: record.painted, typed: catbrowse.typed(),
               frameTime: record.frameTime, nextFrameTime: record.nextFrameTime });
    });
})();
"""

IDLE = """
const [want, done] = arguments;
(function poll() {
    if (catbrowse.typed() === want) catbrowse.idle().then(done); else setTimeout(poll, 10);
})();
"""

# Starts the program again arguments[0] times, each to its first menu.
RESTARTS = """
const [count, done] = arguments;
(async () => { for (let k = 0; k < count; ++k) await catbrowse.start(""); done(); })();
"""
STARTS = 20

DOWN = {"key": "ArrowDown", "code": "ArrowDown", "windowsVirtualKeyCode": 40,
        "nativeVirtualKeyCode": 40}


def kb(size):
    return f"{size / 1000:.1f} KB"


def ms(value):
    return f"{value:.1f} ms"


def median_range(values, unit=ms):
    return f"{unit(statistics.median(values))} ({unit(min(values))} – {unit(max(values))})"


def met(ok):
    return "yes" if ok else "**no**"


# The page's weight ------------------------------------------------------------------------

def weight(page):
    code = {}
    for name in ("index.html", "catbrowse.js"):
        with open(os.path.join(page, name), "rb") as f:
            data = f.read()
        code[name] = (len(data), len(gzip.compress(data, 9)))
    sample = sum(os.path.getsize(os.path.join(EXAMPLES, name)) for name in os.listdir(EXAMPLES)
                 if name.endswith(".txt"))
    script = os.path.getsize(os.path.join(page, "catalogue.js"))
    return code, sample, script


# The browser ------------------------------------------------------------------------------

def start_browser(profile):
    driver = chromium.start_chromium(profile)
    driver.set_script_timeout(SCRIPT_TIMEOUT)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": INSTRUMENT})
    return driver


def descendants(root):
    """The ids of every process under root (chromedriver, which this script started)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def renderers(driver):
    """Chromium's renderer processes: for each id, its CPU time in ticks and its VmRSS, RssAnon
    and VmHWM in KiB."""
    found = {}
    for pid in descendants(driver.service.process.pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"--type=renderer" not in f.read():
                    continue
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/status") as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue
        found[pid] = (int(fields[11]) + int(fields[12]),
                      *(int(status[k].split()[0]) for k in ("VmRSS", "RssAnon", "VmHWM")))
    return found


def page_renderer(before, after):
    """The page's renderer: the one that took the most CPU time between the two looks (the
    browser keeps others, for its first tab and spare)."""
    return max(after, key=lambda pid: after[pid][0] - before.get(pid, (0,))[0])


def memory_cell(figures):
    if figures is None:
        return "-"
    _, rss, anon, hwm = figures
    return f"{rss / 1024:.0f} / {anon / 1024:.0f} / {hwm / 1024:.0f} MiB"


def js_heap(driver):
    usage = driver.execute_cdp_cmd("Runtime.getHeapUsage", {})
    return usage["usedSize"], usage["totalSize"]


class Server:
    """python's http.server for one folder, on 127.0.0.1 and a free port; ended by its id."""

    def __init__(self, folder):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.process = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", str(self.port)],
            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + SCRIPT_TIMEOUT
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    self.close()
                    sys.exit("web_bench: the HTTP server did not start")
                time.sleep(0.05)

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def first_menus(driver, url, loads):
    results = []
    for _ in range(loads):
        driver.get("about:blank")
        driver.get(url)
        results.append(driver.execute_async_script(FIRST_MENU))
    return results


def downs(driver, url, to, count):
    """count Downs once the keys to have been typed: each key's clock."""
    driver.get("about:blank")
    driver.get(url + "#k=" + to)
    driver.execute_async_script(IDLE, to)
    samples = []
    for k in range(1, count + 1):
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", dict(DOWN, type="rawKeyDown"))
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", dict(DOWN, type="keyUp"))
        sample = driver.execute_async_script(KEY_DONE, k)
        if sample["typed"] != to + "D" * k:
            sys.exit(f"web_bench: the program was handed {sample['typed']!r}, "
                     f"not {to + 'D' * k!r}")
        samples.append(sample)
    # The browser reports an entry once the frame is presented: the last key's may come late.
    time.sleep(0.3)
    slow = driver.execute_script("return catbrowseBench.slow.slice();")
    return samples, slow


def key_figures(measured):
    samples, slow = measured
    return {
        "presented": slow,
        "key to its handler": [s["handled"] - s["timeStamp"] for s in samples],
        "key to rows changed": [s["changed"] - s["timeStamp"] for s in samples],
        "key to its frame": [s["frame"] - s["timeStamp"] for s in samples],
        "key to its frame painted": [s["painted"] - s["timeStamp"] for s in samples],
        "key to the next frame's start": [s["nextFrameTime"] - s["timeStamp"] for s in samples],
    }


def presented_median(slow, count):
    """The median of the browser's own key to presentation, from event timing: it reports a
    key's duration in steps of 8 ms and only from 16 ms (12 ms or more before the rounding), so
    a key it leaves out took less than 12 ms. Gives the median's text and whether it is within
    the frame ("yes", "no", or "unclear" for the 16 ms step, 12-20 ms)."""
    values = sorted([0.0] * (count - len(slow)) + list(slow))
    middle = values[(count - 1) // 2:count // 2 + 1]
    if max(middle) == 0:
        return "under 12 ms", "yes"
    if min(middle) == 0:  # between a key under 12 ms and one under 20 ms
        return f"under {(12 + middle[-1] + 4) / 2:.0f} ms", "yes"
    step = statistics.median(middle)
    low, high = step - 4, step + 4
    verdict = "yes" if high <= FRAME_MS else ("no" if low > FRAME_MS else "unclear")
    return f"{step:.0f} ms step ({low:.0f}-{high:.0f} ms)", verdict


def presented_cell(slow, count):
    steps = {}
    for value in slow:
        steps[round(value)] = steps.get(round(value), 0) + 1
    parts = [f"under 12 ms: {count - len(slow)}"]
    parts += [f"{step} ms: {n}" for step, n in sorted(steps.items())]
    return ", ".join(parts)


def key_catalogue(folder):
    """A top menu of MENU_ITEMS items, each a list of one leaf (under top item 2 a menu of one
    leaf, as there the second level leads to a third); the first leaf opens a section of
    SECTION_LINES lines."""
    lines = [f"Shelf {k:02d} of the benchmark's catalogue" for k in range(1, MENU_ITEMS + 1)]
    for k in range(1, MENU_ITEMS + 1):
        lines += [f"={k:02d}0000", f"Section {k:02d}#t01"]
    lines += ["=020100", "Section 02.01#t01", "="]
    with open(os.path.join(folder, "katalog.txt"), "wb") as f:
        f.write(CRLF.join(line.encode("ascii") for line in lines) + CRLF)
    filler = filler_lines(SECTION_LINES)
    # Lines of 65 characters, most of the viewer's width: two of the filler's each.
    text = [b"=1="] + [b"%03d %s %s" % (n + 1, line, filler[(n * 7 + 3) % len(filler)])
                       for n, line in enumerate(filler)] + [b"="]
    with open(os.path.join(folder, "t01.txt"), "wb") as f:
        f.write(CRLF.join(text) + CRLF)


def run_catweb(catweb, page, catalogue, output):
    result = subprocess.run([catweb, "-o", output, catalogue],
                            env=dict(os.environ, CATWEB_PAGE=page),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
    if result.returncode != 0:
        sys.exit(f"web_bench: catweb exited with {result.returncode}: {result.stderr[:500]!r}")
    return result.stdout.decode().strip()


def browser_figures(args, work, report):
    page = os.path.abspath(args.page)
    keys_catalogue = os.path.join(work, "keys")
    os.mkdir(keys_catalogue)
    key_catalogue(keys_catalogue)
    keys_page = os.path.join(work, "keys-page")
    run_catweb(args.catweb, page, keys_catalogue, keys_page)
    blank = os.path.join(work, "blank.html")
    with open(blank, "w") as f:
        f.write("<!doctype html><title>blank</title><p>blank</p>\n")

    driver = start_browser(os.path.join(work, "profile"))
    try:
        driver.get("file://" + blank)
        time.sleep(1)
        at_blank = renderers(driver)
        print("web_bench: the first menu", file=sys.stderr)
        firsts = first_menus(driver, "file://" + os.path.join(page, "index.html"), args.loads)
        server = Server(page)
        try:
            served = first_menus(driver, server.url("index.html"), args.loads)
        finally:
            server.close()
        print("web_bench: Down in a menu", file=sys.stderr)
        menu = key_figures(downs(driver, "file://" + os.path.join(keys_page, "index.html"),
                                 "", args.keys))
        print("web_bench: Down in the viewer", file=sys.stderr)
        viewer = key_figures(downs(driver, "file://" + os.path.join(keys_page, "index.html"),
                                   "EE", args.keys))
        heap_used, heap_total = js_heap(driver)
        after_keys = renderers(driver)
        pid = page_renderer(at_blank, after_keys)
        # The sample's page again, alone, after a collection: what it keeps; then after the
        # program was started again STARTS times, as "Start again" and Back start it.
        driver.get("about:blank")
        driver.get("file://" + os.path.join(page, "index.html"))
        driver.execute_async_script(FIRST_MENU)
        driver.execute_cdp_cmd("HeapProfiler.enable", {})
        driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
        time.sleep(0.5)
        sample_used, sample_total = js_heap(driver)
        at_sample = renderers(driver)
        driver.execute_async_script(RESTARTS, STARTS)
        driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
        time.sleep(0.5)
        restarted_used, restarted_total = js_heap(driver)
        at_restarts = renderers(driver)
        version = driver.capabilities.get("browserVersion", "?")
    finally:
        driver.quit()

    painted = [f["painted"] for f in firsts]
    over_http = [f["painted"] for f in served]
    rest = painted[1:] or painted
    report += [
        "",
        f"Chromium {version}, headless; the sample's page from file://, {args.loads} loads "
        f"(the first after the browser's start, then the rest); {args.keys} Downs each in a "
        f"menu and in the viewer of a catalogue of {MENU_ITEMS} top items and a section of "
        f"{SECTION_LINES} lines, made a page by catweb.",
        "",
        "| Figure | Median (min – max) | Goal | Met |",
        "|---|---:|---:|---|",
        f"| Navigation to the first menu painted, first load | {ms(painted[0])} | "
        f"{FIRST_MENU_GOAL_MS} ms | {met(painted[0] <= FIRST_MENU_GOAL_MS)} |",
        f"| Navigation to the first menu painted, loads 2-{args.loads} | {median_range(rest)} | "
        f"{FIRST_MENU_GOAL_MS} ms | {met(statistics.median(rest) <= FIRST_MENU_GOAL_MS)} |",
        f"| The same over HTTP from 127.0.0.1 (python's http.server), {args.loads} loads | "
        f"{median_range(over_http)} | {FIRST_MENU_GOAL_MS} ms | "
        f"{met(statistics.median(over_http) <= FIRST_MENU_GOAL_MS)} |",
    ]
    for label, figures in (("in a menu", menu), ("in the viewer", viewer)):
        painted = figures["key to its frame painted"]
        shown, verdict = presented_median(figures["presented"], args.keys)
        report += [
            f"| Down {label}: key to its frame painted on the page's thread | "
            f"{median_range(painted)} | {FRAME_MS:.1f} ms | "
            f"{met(statistics.median(painted) <= FRAME_MS)} |",
            f"| Down {label}: key to the frame presented, chromium's event timing | {shown} | "
            f"{FRAME_MS:.1f} ms | {verdict if verdict != 'no' else met(False)} |",
        ]
    report += [
        f"| JS heap, the key runs done: used / total | {heap_used / 2**20:.1f} / "
        f"{heap_total / 2**20:.1f} MiB | - | - |",
        f"| Renderer, the key runs done: VmRSS / RssAnon / VmHWM | "
        f"{memory_cell(after_keys.get(pid))} | - | - |",
        f"| JS heap, the sample's page after a collection: used / total | "
        f"{sample_used / 2**20:.1f} / {sample_total / 2**20:.1f} MiB | - | - |",
        f"| Renderer, the sample's page: VmRSS / RssAnon / VmHWM | "
        f"{memory_cell(at_sample.get(pid))} | - | - |",
        f"| JS heap, the sample's page started {STARTS} times more: used / total | "
        f"{restarted_used / 2**20:.1f} / {restarted_total / 2**20:.1f} MiB | - | - |",
        f"| Renderer, the sample's page started {STARTS} times more: VmRSS / RssAnon / VmHWM | "
        f"{memory_cell(at_restarts.get(pid))} | - | - |",
        f"| Renderer, a blank page: VmRSS / RssAnon / VmHWM | "
        f"{memory_cell(at_blank.get(pid))} | - | - |",
        "",
        "Where the first menu's time goes (medians of the file:// loads, from the navigation's "
        "start):",
        "",
        "| Step | Median (min – max) |",
        "|---|---:|",
    ]
    for label, key in (("index.html received (responseEnd)", "responseEnd"),
                       ("page parsed, its scripts run (domInteractive)", "domInteractive"),
                       ("DOMContentLoaded done", "domContentLoaded"),
                       ("load event done", "load"),
                       ("the program's first rows in #screen", "changed"),
                       ("their animation frame", "frame"),
                       ("their frame painted", "painted"),
                       ("first contentful paint (as chromium reports it)", "fcp")):
        values = [f[key] for f in firsts if f[key] is not None]
        if values:
            report.append(f"| {label} | {median_range(values)} |")
    report += ["",
               "Key to screen, its parts (median (min – max) from the key event's timeStamp):",
               "", "| Part | Down in a menu | Down in the viewer |", "|---|---:|---:|"]
    for part in ("key to its handler", "key to rows changed", "key to its frame",
                 "key to its frame painted", "key to the next frame's start"):
        report.append(f"| {part} | {median_range(menu[part])} | {median_range(viewer[part])} |")
    report.append(f"| key to presented (event timing, keys per 8 ms step) | "
                  f"{presented_cell(menu['presented'], args.keys)} | "
                  f"{presented_cell(viewer['presented'], args.keys)} |")
    bar, scroll = menu["key to its frame painted"][:17], menu["key to its frame painted"][17:]
    if scroll:
        report.append(f"| key to its frame painted, median: bar moves / scroll steps | "
                      f"{ms(statistics.median(bar))} / {ms(statistics.median(scroll))} | - |")


# catweb -----------------------------------------------------------------------------------

def timed(argv, env=None, stdout=subprocess.DEVNULL):
    start = time.monotonic()
    result = subprocess.run(argv, env=env, stdout=stdout, stderr=subprocess.PIPE,
                            timeout=RUN_TIMEOUT)
    elapsed = time.monotonic() - start
    if result.returncode != 0:
        sys.exit(f"web_bench: {argv[0]} exited with {result.returncode}: {result.stderr[:500]!r}")
    return elapsed


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))


def catweb_figures(args, work, report):
    catalogue = os.path.join(work, "large")
    os.mkdir(catalogue)
    print("web_bench: writing the 200 MB catalogue", file=sys.stderr)
    names, size = write_fixture(catalogue)
    files = [os.path.join(catalogue, n) for n in ["katalog.txt", *names]]
    page = os.path.abspath(args.page)
    output = os.path.join(work, "large-page")
    env = dict(os.environ, CATWEB_PAGE=page)
    catweb = [args.catweb, "-o", output, catalogue]
    copy = os.path.join(work, "copy")
    commands = {"catweb": (catweb, env), "cat": (["cat", *files], None),
                "cat > file": (["sh", "-c", 'out="$1"; shift; cat "$@" > "$out" && sync "$out"',
                                "sh", copy, *files], None)}
    times = {name: [] for name in commands}
    for turn in range(args.runs + 1):
        for name in (commands if turn % 2 == 0 else reversed(list(commands))):
            argv, run_env = commands[name]
            elapsed = timed(argv, run_env)
            if turn > 0:  # the first turn warms the page cache
                times[name].append(elapsed)
        print(f"web_bench: catweb turn {turn} done", file=sys.stderr)
    written = folder_bytes(output)
    if os.access("/usr/bin/time", os.X_OK):
        result = subprocess.run(["/usr/bin/time", "-f", "%M", *catweb], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=RUN_TIMEOUT)
        rss, how = int(result.stderr.split()[-1]), "/usr/bin/time"
    else:
        child = subprocess.Popen(catweb, env=env, stdout=subprocess.DEVNULL)
        rss, how = os.wait4(child.pid, 0)[2].ru_maxrss, "wait4, at most"
    best = {name: min(t) for name, t in times.items()}
    median = {name: statistics.median(t) for name, t in times.items()}
    ratio = median["catweb"] / median["cat"]
    report += [
        "",
        f"{program_version([args.catweb, '--version'])} over catfind_bench.py's "
        f"catalogue: {len(names)} topic files, {size / 1e6:.0f} MB; it writes "
        f"{written / 1e6:.0f} MB (catalogue.js and search-data.js, every file fsync'd). "
        f"Best / median of {args.runs} runs in turns, after one untimed turn; page cache warm.",
        "",
        "| Figure | Best / median | Goal | Met |",
        "|---|---:|---:|---|",
        f"| catweb -o DIR CATALOGUE | {best['catweb']:.2f} / {median['catweb']:.2f} s | "
        f"disk speed | {met(ratio <= 1.5)} |",
        f"| cat of the same files to /dev/null | {best['cat']:.2f} / {median['cat']:.2f} s "
        f"| - | - |",
        f"| cat of the same files to one file, fsync'd | {best['cat > file']:.2f} / "
        f"{median['cat > file']:.2f} s | - | - |",
        f"| catweb ÷ cat to /dev/null | {best['catweb'] / best['cat']:.1f} / {ratio:.1f} "
        f"| 1 | - |",
        f"| catweb ÷ cat to a file | {best['catweb'] / best['cat > file']:.1f} / "
        f"{median['catweb'] / median['cat > file']:.1f} | - | - |",
        f"| catweb's peak resident memory | {rss / 1024:.1f} MiB ({how}) | - | - |",
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page", default=os.path.join("build-web", "page"),
                        help="the web build's page folder (make web)")
    parser.add_argument("--catweb", default=os.path.join("build", "catweb", "catweb"))
    parser.add_argument("--loads", type=int, default=11, help="loads for the first menu")
    parser.add_argument("--keys", type=int, default=50, help="Downs in each place")
    parser.add_argument("--runs", type=int, default=3, help="catweb's timed runs")
    parser.add_argument("--skip-browser", action="store_true")
    parser.add_argument("--skip-catweb", action="store_true")
    parser.add_argument("--output")
    args = parser.parse_args()
    args.catweb = os.path.abspath(args.catweb)
    missing = [n for n in ("chromium", "chromedriver") if shutil.which(n) is None]
    if webdriver is None:
        missing.append("selenium for this python (python3-selenium; run /usr/bin/python3)")
    if missing and not args.skip_browser:
        sys.exit("web_bench: not installed: " + ", ".join(missing))

    if not os.path.isfile(os.path.join(args.page, "catbrowse.js")):
        sys.exit(f"web_bench: no web build in {args.page}: make web, or give --page")
    if not os.access(args.catweb, os.X_OK):
        sys.exit(f"web_bench: no catweb at {args.catweb}: build it, or give --catweb")
    code, sample, script = weight(args.page)
    code_raw = sum(raw for raw, _ in code.values())
    code_gzip = sum(packed for _, packed in code.values())
    report = [
        f"catbrowse's web page and catweb, {machine_line()}",
        "",
        "| Figure | Measured | Goal | Met |",
        "|---|---:|---:|---|",
        f"| The page's code: index.html + catbrowse.js | {kb(code_raw)} (gzip -9: {kb(code_gzip)}) "
        f"| {CODE_GOAL_KB} KB | {met(code_raw <= CODE_GOAL_KB * 1000)} |",
    ]
    for name, (raw, packed) in code.items():
        report.append(f"| - {name} | {kb(raw)} (gzip -9: {kb(packed)}) | - | - |")
    report += [
        f"| The sample catalogue's files / its catalogue.js | {kb(sample)} / {kb(script)} "
        f"| - | - |",
        f"| The page's code ÷ the sample's bytes | {code_raw / sample:.1f} | - | - |",
    ]
    work = tempfile.mkdtemp(prefix="web-bench-")
    try:
        if not args.skip_browser:
            browser_figures(args, work, report)
        if not args.skip_catweb:
            catweb_figures(args, work, report)
        emit(report, args.output)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
