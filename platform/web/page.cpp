// platform/web/page.cpp: the page layer's services over the bridge to page.js. The functions
// declared by EM_JS and EM_ASYNC_JS are JavaScript and run in the page. Only the web build
// compiles this; to a native compiler (and the static checks) the file is empty.
#include "platform/web/page.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <cstdlib>

#include "platform/test_seams.h"
#include "platform/web/cell_runs.h"
#include "platform/web/error_numbers.h"
#include "platform/web/page_keys.h"

// The page's side, in page.js: Module.catbrowsePage, given when the program is created.
// clang-format off
EM_JS(void, PageRun, (int attr, int columns, const char* text, int length), {
    Module.catbrowsePage.run(attr, columns, UTF8ToString(text, length));
});
EM_JS(void, PageRowDone, (int row), { Module.catbrowsePage.rowDone(row); });
EM_JS(void, PageCursor, (int column, int row, int hidden), {
    Module.catbrowsePage.cursor(column, row, hidden !== 0);
});
EM_JS(void, PageBell, (int count), { Module.catbrowsePage.bell(count); });
EM_JS(void, PageEnded, (int code, int errorStop), {
    Module.catbrowsePage.ended(code, errorStop !== 0);
});
// Waits for the next key the page has queued; its name as UTF-8 into name. Gives the length.
EM_ASYNC_JS(int, PageNextKey, (char* name, int capacity), {
    const key = await Module.catbrowsePage.nextKey();
    stringToUTF8(key, name, capacity);
    return lengthBytesUTF8(key);
});
// A promise nobody keeps: the program stops here and the page lets it go.
EM_ASYNC_JS(void, PageHalt, (), { await new Promise(function() {}); });
// clang-format on

namespace platform {

namespace {

struct PageState {
    ConsoleImage* console = nullptr;
    ScreenCells onPage{};  // what the page shows
    bool drawn = false;    // whether the page shows anything of the program's yet
    void (*endHook)(int) = nullptr;
    RowRuns runs{};  // the row being handed over
};
PageState page;

void HandRow(const ScreenCells& cells, int row) {
    CutRow(cells, row, page.runs);
    for (int k = 0; k < page.runs.count; ++k) {
        const CellRun& run = page.runs.runs[k];
        PageRun(run.attr, run.columns, page.runs.text.data() + run.textBegin, run.textLength);
    }
    PageRowDone(row);
}

// Brings the page up to date with the console: the rows that changed, the cursor, the bells.
void UpdatePage(bool showCursor) {
    if (page.console == nullptr) return;
    const ConsoleImage& console = *page.console;
    for (int row = 1; row <= ScreenHeight; ++row) {
        if (page.drawn && !RowDiffers(console.cells, page.onPage, row)) continue;
        HandRow(console.cells, row);
    }
    page.onPage = console.cells;
    page.drawn = true;
    PageCursor(console.cursorColumn, console.cursorRow,
               console.cursorHidden || !showCursor ? 1 : 0);
    if (console.bells > 0) PageBell(console.bells);
    page.console->bells = 0;
}

[[noreturn]] void EndWith(int code, bool errorStop) {
    if (page.endHook != nullptr) page.endHook(code);
    PageEnded(code, errorStop ? 1 : 0);
    PageHalt();
    std::abort();  // never reached: the halt does not return
}

// The console's output scrolls the screen up one row when a line runs past its last cell.
void ScrollUp(ConsoleImage& console) {
    std::copy(console.cells.begin() + ScreenWidth, console.cells.end(), console.cells.begin());
    std::fill(console.cells.end() - ScreenWidth, console.cells.end(), Cell{});
    if (console.cursorRow > 1) --console.cursorRow;
}

}  // namespace

void StartTerminal(ConsoleImage& shown, bool) {
    page.console = &shown;
    page.drawn = false;
}

int ReadTerminalKeys(ConsoleImage& shown, std::uint8_t* codes, int capacity) {
    page.console = &shown;
    UpdatePage(true);
    for (;;) {
        char name[32];
        const int length = PageNextKey(name, static_cast<int>(sizeof name));
        std::uint8_t keyCodes[PageKeyCodeCapacity];
        const int count = length < static_cast<int>(sizeof name)
                              ? PageKeyCodes({name, static_cast<std::size_t>(length)}, keyCodes)
                              : 0;
        if (count == 0 || count > capacity) continue;
        for (int k = 0; k < count; ++k) codes[k] = keyCodes[k];
        return count;
    }
}

void DisableBreak() {}
void BeginFileOperation() {}
void EndFileOperation() {}

void SetEndHook(void (*hook)(int code)) { page.endHook = hook; }

// Nothing on a page scrolls; every change goes as rows.
void AllowTerminalScrolling(bool) {}

void EndProgram(int code) {
    UpdatePage(false);
    EndWith(code, false);
}

void StopWithError(int number, ErrorLocation where) {
    char line[40];
    if (where.service == Service::OpenFile || where.service == Service::ReadFile) {
        where.detail = LinuxErrorNumber(where.detail);
    }
    const int length = FormatErrorLine(number, where, line);
    if (page.console != nullptr) {
        ConsoleImage& console = *page.console;
        // Before the first key read the page shows nothing of the program's, and the line
        // stands alone, as on a terminal that was never taken over.
        if (!page.drawn) {
            console.cells.fill(Cell{});
            console.cursorColumn = console.cursorRow = 1;
        }
        // Column 81 stands for the next row's first cell; a line past the last cell scrolls.
        const std::string_view text(line, static_cast<std::size_t>(length) - 2);  // no CR LF
        while (PutLineInCells(console.cells, console.cursorColumn, console.cursorRow, text) < 0) {
            ScrollUp(console);
        }
        UpdatePage(false);
    }
    EndWith(number, true);
}

}  // namespace platform

#endif
