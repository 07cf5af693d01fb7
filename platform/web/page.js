// platform/web/page.js: the page's side of the page layer (page.cpp). It draws the rows the
// program hands over into #screen, queues the keys the program acts on, and keeps the keys
// typed since the start in the address's fragment (#k=DDE...: U Up, D Down, E Enter, S Space,
// X Esc, F F10), so that a link reopens the same screen and Back returns to the last one.
// Clicks, the wheel, swipes and the on-screen keys are turned into the same keys and nothing
// else.
//
// The catalogue comes from catalogue.js, loaded before this:
//     globalThis.catbrowseCatalogue = {files: {"katalog.txt": "<base64>", "t01.txt": "..."}}
// each name as the catalogue names it, relative to the catalogue's folder, its bytes exact
// (code page 437) in base64. The files are written into the program's file system, in the
// folder it starts in, before main runs.
//
// For the page's own scripts: globalThis.catbrowse.start(keys) starts the program again and
// feeds it these keys (the fragment's letters) from the top menu; idle() settles once the
// program waits for a key with none queued and the address shows its keys, or it has ended;
// typed() gives the keys handed to the program since its start, as letters.
"use strict";

(function () {
    const Width = 80;
    const Height = 25;
    // The keys the program acts on, by the browser's names (page_keys.cpp holds the same), and
    // each one's letter in the fragment.
    const KeyLetters = { ArrowUp: "U", ArrowDown: "D", Enter: "E", " ": "S", Escape: "X", F10: "F" };
    const LetterKeys = Object.fromEntries(Object.entries(KeyLetters).map(([k, l]) => [l, k]));
    // Attributes the screens draw with: a menu's bar (yellow on brown) and a window's inside
    // (yellow on blue).
    const BarAttr = 0x6E;
    const WindowAttr = 0x1E;
    const MenuFirstRow = 3, MenuLastRow = 20, MenuFirstColumn = 11, MenuLastColumn = 69;
    // The address follows the screen once the keys have paused this long: a held key or a
    // click's run of keys makes one history entry, and the browser's limit on how often a page
    // may change its address is never reached.
    const HistoryPauseMs = 150;

    const screen = document.getElementById("screen");
    const cursor = document.getElementById("cursor");
    const ended = document.getElementById("ended");
    const endedMessage = document.getElementById("ended-message");

    const rows = [];
    for (let row = 1; row <= Height; ++row) {
        const element = document.createElement("div");
        element.className = "row";
        element.textContent = " ".repeat(Width);
        screen.insertBefore(element, cursor);
        rows.push(element);
    }
    // What the page shows, cell by cell: the attribute of each cell, for finding the menu bar.
    const cellAttrs = Array.from({ length: Height }, () => new Uint8Array(Width).fill(0x07));

    let catalogueFiles = null;  // name -> bytes, decoded once
    function CatalogueFiles() {
        if (catalogueFiles !== null) return catalogueFiles;
        catalogueFiles = [];
        const files = (globalThis.catbrowseCatalogue || {}).files || {};
        for (const [name, base64] of Object.entries(files)) {
            const text = atob(base64);
            const bytes = new Uint8Array(text.length);
            for (let k = 0; k < text.length; ++k) bytes[k] = text.charCodeAt(k);
            catalogueFiles.push([name, bytes]);
        }
        return catalogueFiles;
    }

    function WriteCatalogue(FS) {
        FS.mkdir("/catalogue");
        FS.chdir("/catalogue");
        for (const [name, bytes] of CatalogueFiles()) {
            const parts = name.split("/");
            let folder = "/catalogue";
            for (const part of parts.slice(0, -1)) {
                folder += "/" + part;
                try { FS.mkdir(folder); } catch (e) { /* there already */ }
            }
            FS.writeFile("/catalogue/" + name, bytes);
        }
    }

    // The running program: one at a time. A program that was replaced or has ended keeps its
    // record, and nothing it does reaches the page any more.
    let current = null;
    let generation = 0;

    function KeysOf(letters) {
        return Array.from(letters).filter((l) => l in LetterKeys).map((l) => LetterKeys[l]);
    }

    function FragmentOf(typed) { return "#k=" + typed; }

    function KeysInAddress() {
        const match = /^#k=([A-Z]*)$/.exec(location.hash);
        return match ? match[1] : "";
    }

    function Start(letters, historyMode) {
        const record = {
            id: ++generation,
            queue: KeysOf(letters),
            typed: "",         // the keys handed to the program, as letters
            waiter: null,      // resolves the program's key wait
            pendingRows: new Map(),
            runs: [],
            changed: false,    // the screen changed since the last history entry
            // The first idle after a start writes the address as historyMode says: "push", a
            // new entry (a start the reader or a script asked for), or "keep", the entry
            // there is (a load, Back or Forward).
            replaying: true,
            historyMode: historyMode,
            ended: false,
            exitCode: null,
            errorStop: false,
            idleWaiters: [],
            idle: false,
            historyTimer: 0,
        };
        current = record;
        ended.hidden = true;
        ClearScreen();
        const page = {
            run(attr, columns, text) { record.runs.push([attr, columns, text]); },
            rowDone(row) { record.pendingRows.set(row, record.runs); record.runs = []; },
            cursor(column, row, hidden) { record.cursorAt = [column, row, hidden]; },
            bell() { if (record === current) Bell(); },
            nextKey() { return NextKey(record); },
            ended(code, errorStop) { End(record, code, errorStop); },
        };
        createCatbrowse({
            preRun: [(module) => WriteCatalogue(module.FS)],
            catbrowsePage: page,
        });
        return Idle();
    }

    function ClearScreen() {
        for (let row = 1; row <= Height; ++row) {
            rows[row - 1].replaceChildren(" ".repeat(Width));
            cellAttrs[row - 1].fill(0x07);
        }
        cursor.classList.remove("shown");
    }

    // Puts the rows handed over since the last time into #screen.
    function Flush(record) {
        if (record !== current) return;
        for (const [row, runs] of record.pendingRows) {
            const spans = [];
            let column = 0;
            for (const [attr, columns, text] of runs) {
                const span = document.createElement("span");
                span.className = "f" + (attr & 0x0F) + " b" + ((attr >> 4) & 0x07);
                span.textContent = text;
                spans.push(span);
                cellAttrs[row - 1].fill(attr, column, column + columns);
                column += columns;
            }
            rows[row - 1].replaceChildren(...spans);
            record.changed = true;
        }
        record.pendingRows.clear();
        if (record.cursorAt) {
            const [column, row, hidden] = record.cursorAt;
            const shown = !hidden && column >= 1 && column <= Width && row >= 1 && row <= Height;
            cursor.classList.toggle("shown", shown);
            if (shown) {
                cursor.style.left = (column - 1) + "ch";
                cursor.style.top = "calc(" + row + " * 1.125em - 0.15em)";
            }
        }
    }

    // The address follows the screen: a new history entry for each screen that changed, the
    // same entry for keys that changed nothing, none for the replay after a start.
    function KeepHistory(record) {
        const fragment = FragmentOf(record.typed);
        // An address without a fragment stands for no keys: a first visit keeps it clean.
        const shown = location.hash === "" ? FragmentOf("") : location.hash;
        if (shown === fragment) {
            // nothing to write
        } else if (record.replaying ? record.historyMode === "push" : record.changed) {
            history.pushState(null, "", fragment);
        } else {
            history.replaceState(null, "", fragment);
        }
        record.replaying = false;
        record.changed = false;
    }

    function SettleIdle(record) {
        record.idle = true;
        const waiters = record.idleWaiters;
        record.idleWaiters = [];
        for (const resolve of waiters) resolve();
    }

    function NextKey(record) {
        if (record.queue.length > 0 && record === current) {
            return Promise.resolve(Hand(record, record.queue.shift()));
        }
        Flush(record);
        if (record === current) {
            clearTimeout(record.historyTimer);
            record.historyTimer = setTimeout(() => {
                if (record !== current || record.ended) return;
                KeepHistory(record);
                SettleIdle(record);
            }, HistoryPauseMs);
        }
        return new Promise((resolve) => { record.waiter = resolve; });
    }

    function Hand(record, key) {
        record.typed += KeyLetters[key];
        return key;
    }

    // A key from the reader: to the program waiting for it, or into the queue.
    function Feed(key) {
        const record = current;
        if (record === null || record.ended || !(key in KeyLetters)) return;
        record.idle = false;
        if (record.waiter !== null) {
            const resolve = record.waiter;
            record.waiter = null;
            resolve(Hand(record, key));
        } else {
            record.queue.push(key);
        }
    }

    function End(record, code, errorStop) {
        if (record !== current) return;
        Flush(record);
        record.ended = true;
        record.exitCode = code;
        record.errorStop = errorStop;
        cursor.classList.remove("shown");
        endedMessage.textContent = errorStop
            ? "The program stopped with code " + code + "."
            : "The program has ended.";
        ended.hidden = false;
        clearTimeout(record.historyTimer);
        KeepHistory(record);
        SettleIdle(record);
    }

    function Bell() {
        screen.classList.add("bell");
        setTimeout(() => screen.classList.remove("bell"), 120);
    }

    function Idle() {
        const record = current;
        if (record.idle) return Promise.resolve();
        return new Promise((resolve) => record.idleWaiters.push(resolve));
    }

    // The menu's bar, when the screen shows a menu: its row; 0 otherwise.
    function BarRow() {
        if (cellAttrs[1][9] !== WindowAttr) return 0;
        for (let row = MenuFirstRow; row <= MenuLastRow; ++row) {
            if (cellAttrs[row - 1][MenuFirstColumn - 1] === BarAttr) return row;
        }
        return 0;
    }

    function ShowsViewer() {
        return BarRow() === 0 && cellAttrs[0][0] === WindowAttr;
    }

    // The cell under a point of the page, 1-based; null off the screen.
    function CellAt(clientX, clientY) {
        const box = rows[0].getBoundingClientRect();
        const column = Math.floor((clientX - box.left) / (box.width / Width)) + 1;
        const row = Math.floor((clientY - box.top) / box.height) + 1;
        if (column < 1 || column > Width || row < 1 || row > Height) return null;
        return [column, row];
    }

    function RowHasText(row) {
        const text = rows[row - 1].textContent;
        return text.slice(MenuFirstColumn - 1, MenuLastColumn).trim() !== "";
    }

    // A click or tap on a menu item: the bar moved there with Up or Down, then Enter.
    screen.addEventListener("click", (event) => {
        screen.focus();
        const cell = CellAt(event.clientX, event.clientY);
        const bar = BarRow();
        if (cell === null || bar === 0) return;
        const [column, row] = cell;
        if (column < MenuFirstColumn || column > MenuLastColumn) return;
        if (row < MenuFirstRow || row > MenuLastRow || (row !== bar && !RowHasText(row))) return;
        const key = row > bar ? "ArrowDown" : "ArrowUp";
        for (let k = 0; k < Math.abs(row - bar); ++k) Feed(key);
        Feed("Enter");
    });

    screen.addEventListener("keydown", (event) => {
        if (event.altKey || event.ctrlKey || event.metaKey) return;
        if (!(event.key in KeyLetters)) return;
        event.preventDefault();
        Feed(event.key);
    });

    // The wheel and a swipe scroll the viewer, a line for each step.
    screen.addEventListener("wheel", (event) => {
        if (!ShowsViewer()) return;
        event.preventDefault();
        if (event.deltaY !== 0) Feed(event.deltaY > 0 ? "ArrowDown" : "ArrowUp");
    }, { passive: false });

    let swipeY = null;
    screen.addEventListener("touchstart", (event) => {
        swipeY = event.touches.length === 1 ? event.touches[0].clientY : null;
    }, { passive: true });
    screen.addEventListener("touchmove", (event) => {
        if (swipeY === null || !ShowsViewer()) return;
        event.preventDefault();
        const rowHeight = rows[0].getBoundingClientRect().height;
        const y = event.touches[0].clientY;
        while (Math.abs(y - swipeY) >= rowHeight) {
            // A finger moving up pulls the text up: the next lines.
            const down = y < swipeY;
            Feed(down ? "ArrowDown" : "ArrowUp");
            swipeY += down ? -rowHeight : rowHeight;
        }
    }, { passive: false });

    for (const button of document.querySelectorAll("#touch-keys button")) {
        button.addEventListener("click", () => {
            Feed(button.dataset.key);
            screen.focus();
        });
    }

    document.getElementById("start-again").addEventListener("click", () => {
        Start("", "push");
        screen.focus();
    });

    // Back and Forward: the program again, with the keys of that entry.
    window.addEventListener("popstate", () => { Start(KeysInAddress(), "keep"); });

    globalThis.catbrowse = {
        start(letters) { return Start(String(letters || ""), "push"); },
        idle: Idle,
        typed() { return current.typed; },
        state() {
            return { ended: current.ended, exitCode: current.exitCode, errorStop: current.errorStop };
        },
    };

    Start(KeysInAddress(), "keep");
    screen.focus();
})();
