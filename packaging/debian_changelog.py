#!/usr/bin/env python3
"""packaging/debian_changelog.py: CHANGELOG.md as a Debian changelog, the form the package's
changelog.gz must have: one paragraph per release, its items as "  * ...", and a trailer line
with the maintainer and the release's date.

    python3 packaging/debian_changelog.py CHANGELOG.md "Name <address>" > changelog

CHANGELOG.md is kept by hand, newest first: a release is a heading "## VERSION (YYYY-MM-DD)",
followed by paragraphs and items "- ..." whose further lines are indented."""

import datetime
import re
import sys
import textwrap

RELEASE = re.compile(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)$")


def releases(lines):
    """(version, date, [entry text]) for each release, in the file's order."""
    found = []
    for line in lines:
        match = RELEASE.match(line)
        if match:
            found.append((match.group(1), match.group(2), []))
        elif found and line.strip():
            entries = found[-1][2]
            if line.startswith("- ") or not entries or not line.startswith(" "):
                entries.append(line.lstrip("- ").strip())
            else:
                entries[-1] += " " + line.strip()
    return found


def paragraph(version, date, entries, maintainer, hour=0):
    day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    day += datetime.timedelta(hours=hour)
    out = ["catbrowse (%s) unstable; urgency=medium" % version, ""]
    for entry in entries:
        wrapped = textwrap.wrap(entry, 76, initial_indent="  * ", subsequent_indent="    ")
        out.extend(wrapped)
    out += ["", " -- %s  %s" % (maintainer, day.strftime("%a, %d %b %Y %H:%M:%S +0000")), ""]
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        found = releases(f.read().splitlines())
    if not found:
        sys.exit("%s: no release heading \"## VERSION (YYYY-MM-DD)\"" % sys.argv[1])
    # The file gives days only, and each entry must be later than the one before it: releases
    # of one day are an hour apart, the first of them at midnight.
    hours = []
    for index, (_version, date, _entries) in enumerate(found):
        hours.append(sum(1 for _v, later, _e in found[index + 1:] if later == date))
    out = []
    for (version, date, entries), hour in zip(found, hours):
        out += paragraph(version, date, entries, sys.argv[2], hour)
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
