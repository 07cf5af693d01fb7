// platform/web/search.js: the search beside the screen. Its text is catweb's search-data.js,
// the sections as catfind reads them (the same lines, the same menu paths), loaded the first
// time the reader turns to the box: a catalogue's text is as large as the catalogue. A search
// finds the lines that hold what is typed, letters of either case alike, as `catfind -F -i`
// finds them, and lists each as "menu path: line" in the order of the walk. Choosing one
// starts the program again with the keys that open its leaf from the top menu and bring its
// line into view (catbrowse.start, page.js).
//
// A page with no search (make_page.py's, the sample's: it writes no search-data.js) says so
// in its catalogue.js with globalThis.catbrowseSearch = null, and the box stays hidden: a box
// that can only ever answer "no search" is one more stop for the keyboard and a screen reader,
// and asking for the missing file would put a load error in the console.
"use strict";

(function () {
    const form = document.getElementById("search");
    if (form === null || globalThis.catbrowseSearch === null) return;
    const box = document.getElementById("search-box");
    const status = document.getElementById("search-status");
    const list = document.getElementById("search-hits");
    const screen = document.getElementById("screen");
    // Hits listed at most; a search that finds more says how many there were.
    const MostListed = 200;
    // catweb's key names, and the fragment's letter of each (page.js's).
    const KeyLetters = { Up: "U", Down: "D", Enter: "E" };

    // catfind -i matches by Unicode's simple case folding. Lowercase is that fold for all but
    // these, which fold to another letter's lowercase: a final sigma (which lowercasing a
    // whole line makes of a capital sigma at a word's end), the micro sign, the long s, and
    // Greek's symbol forms. Text and query are folded alike, so only the classes count.
    const FoldsTo = {
        "\u00b5": "\u03bc", "\u017f": "s", "\u0345": "\u03b9", "\u03c2": "\u03c3",
        "\u03d0": "\u03b2", "\u03d1": "\u03b8", "\u03d5": "\u03c6", "\u03d6": "\u03c0",
        "\u03f0": "\u03ba", "\u03f1": "\u03c1", "\u03f5": "\u03b5", "\u1e9b": "\u1e61",
        "\u1fbe": "\u03b9",
    };
    const Unfolded = new RegExp("[" + Object.keys(FoldsTo).join("") + "]", "g");
    const Fold = (text) => text.toLowerCase().replace(Unfolded, (c) => FoldsTo[c]);

    let data = null;    // catweb's, once loaded
    let lines = [];     // each section's lines, split once
    let folded = [];    // the same lines folded, for the search
    let loading = null;

    form.hidden = false;

    function Load() {
        if (loading !== null) return loading;
        loading = new Promise((resolve) => {
            const done = () => {
                const loaded = globalThis.catbrowseSearch;
                if (loaded && Array.isArray(loaded.sections) && Array.isArray(loaded.leaves)) {
                    data = loaded;
                    // A section of no lines is "", as is one of one empty line: neither holds
                    // a hit, so both may be no lines.
                    const split = (text) => (text === "" ? [] : text.split("\n"));
                    lines = data.sections.map(split);
                    folded = data.sections.map((text) => split(Fold(text)));
                }
                resolve();
            };
            if (globalThis.catbrowseSearch) return done();
            const script = document.createElement("script");
            script.src = "search-data.js";
            script.onload = done;
            script.onerror = done;
            document.head.appendChild(script);
        });
        return loading;
    }

    // The letters of keys as catweb writes them ("Down Enter"), for catbrowse.start.
    function Letters(keys) {
        return keys.split(" ").filter((k) => k !== "").map((k) => KeyLetters[k]).join("");
    }

    // Downs from a section's first line until `line` is the viewer's top row, or the last
    // line its bottom one: the viewer scrolls no further (catfind --keys gives the same).
    function ViewerDowns(line, count) {
        return Math.min(line - 1, Math.max(0, count - Math.min(count, data.viewerRows)));
    }

    function Choose(letters) {
        globalThis.catbrowse.start(letters);
        screen.focus();
    }

    function HitItem(path, keys, section, line) {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        const where = document.createElement("span");
        where.className = "hit-path";
        where.textContent = path + ": ";
        const text = document.createElement("span");
        text.className = "hit-line";
        text.textContent = lines[section][line - 1];
        button.append(where, text);
        button.title = path + ", line " + line;
        const letters = Letters(keys) + "D".repeat(ViewerDowns(line, lines[section].length));
        button.dataset.keys = letters;
        button.addEventListener("click", () => Choose(letters));
        item.appendChild(button);
        return item;
    }

    function Search(query) {
        list.replaceChildren();
        if (data === null) {
            status.textContent = "The search could not be loaded: search-data.js is missing.";
            return;
        }
        const wanted = Fold(query.normalize("NFC"));
        if (wanted === "") {
            status.textContent = "Type what to look for.";
            return;
        }
        // Each section is looked through once, however many leaves open it.
        const found = new Map();
        const hitsOf = (section) => {
            let hits = found.get(section);
            if (hits !== undefined) return hits;
            hits = [];
            folded[section].forEach((text, k) => {
                if (text.includes(wanted)) hits.push(k + 1);
            });
            found.set(section, hits);
            return hits;
        };
        const items = [];
        let total = 0;
        for (const [path, keys, section] of data.leaves) {
            const hits = hitsOf(section);
            total += hits.length;
            for (const line of hits) {
                if (items.length === MostListed) break;
                items.push(HitItem(path, keys, section, line));
            }
        }
        list.replaceChildren(...items);
        status.textContent = total === 0 ? "Not found." :
            total === 1 ? "1 line found." :
            total <= MostListed ? total + " lines found." :
            total + " lines found; the first " + MostListed + " are listed.";
    }

    form.addEventListener("submit", (event) => {
        event.preventDefault();
        const query = box.value;
        status.textContent = "Searching\u2026";
        Load().then(() => Search(query));
    });
    // The data is fetched as soon as the reader turns to the box, not at the first search.
    box.addEventListener("focus", () => { Load(); }, { once: true });
})();
