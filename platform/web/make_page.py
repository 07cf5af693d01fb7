#!/usr/bin/env python3
"""Writes the web page of catbrowse for one catalogue into a folder: index.html (page.html with
page.css, page.js and search.js inlined), the program's catbrowse.js beside it, and
catalogue.js, the catalogue's files. The folder opens from file:// as it is and serves from any
web server.

    make_page.py --program catbrowse.js --catalogue DIR --output DIR

catalogue.js is two statements:
    globalThis.catbrowseCatalogue = {"files": {"katalog.txt": "<base64>", ...}};
each file of the catalogue's folder whose name ends in ".txt" (the catalogue itself and every
topic file a catalogue can name there), under its own name, its bytes exact in base64, sorted
by name. Folders beneath are not read. It also says the page has no search:
    globalThis.catbrowseSearch = null;
the search's text is catweb's search-data.js, read by catfind's rules, which this script does
not write; search.js keeps its box hidden then.
"""

import argparse
import base64
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def catalogue_script(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith(".txt") and os.path.isfile(path):
            with open(path, "rb") as f:
                files[name] = base64.b64encode(f.read()).decode("ascii")
    return ("// The catalogue's files for catbrowse's page: each name and its bytes in base64.\n"
            "globalThis.catbrowseCatalogue = " + json.dumps({"files": files}) + ";\n"
            "// No search-data.js beside it: the page has no search.\n"
            "globalThis.catbrowseSearch = null;\n")


def page(template_dir):
    with open(os.path.join(template_dir, "page.html"), encoding="utf-8") as f:
        html = f.read()
    for tag, name, element in (('<link rel="stylesheet" href="page.css">', "page.css", "style"),
                               ('<script src="page.js"></script>', "page.js", "script"),
                               ('<script src="search.js"></script>', "search.js", "script")):
        with open(os.path.join(template_dir, name), encoding="utf-8") as f:
            inline = f.read()
        if tag not in html or "</" + element in inline:
            sys.exit("make_page.py: cannot inline %s into page.html" % name)
        html = html.replace(tag, "<%s>\n%s</%s>" % (element, inline, element))
    return html


def write(path, text):
    with open(path + ".new", "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(path + ".new", path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the web build's catbrowse.js")
    parser.add_argument("--catalogue", required=True, help="the catalogue's folder")
    parser.add_argument("--output", required=True, help="the folder to write")
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    write(os.path.join(args.output, "index.html"), page(HERE))
    write(os.path.join(args.output, "catalogue.js"), catalogue_script(args.catalogue))
    shutil.copyfile(args.program, os.path.join(args.output, "catbrowse.js"))


if __name__ == "__main__":
    main()
