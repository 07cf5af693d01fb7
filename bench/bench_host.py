"""bench/bench_host.py: what the benchmarks say of the machine and of the programs they time,
for the line above each table.

    from bench_host import emit, machine_line, program_version
"""

import os
import platform
import subprocess
import sys


def machine_line():
    """"nproc 15, x86_64, AMD EPYC ...": what the figures were taken on."""
    model = "?"
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"nproc {len(os.sched_getaffinity(0))}, {platform.machine()}, {model}"


def program_version(argv):
    """The first line a program prints of its version, or "?" when it cannot say."""
    try:
        result = subprocess.run(argv, capture_output=True, text=True, timeout=5)
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    text = (result.stdout or result.stderr).strip().splitlines()
    return text[0].replace("Version: ", "") if text else "?"


def emit(lines, output=None):
    """The report's lines to standard output, and to the file output too when it is given."""
    text = "\n".join(lines).rstrip() + "\n"
    sys.stdout.write(text)
    if output:
        with open(output, "w") as handle:
            handle.write(text)
