// platform/terminal/present.cpp: the presenter's entry. An update is the cheapest plan
// (update_plan.cpp) sent by paint.cpp, which turns the difference between the screen and the
// copy of what the terminal last received (terminal_copy.h) into bytes.
//
// Every escape sequence and control the program sends to the terminal, once:
//   CSI m             default colours: attribute 07h, the terminal's own "normal"
//   CSI 0m            all attributes off, at the end (and before the scrollback push)
//   CSI 999;999H      cursor to the bottom right corner, however large the terminal
//   CSI 1J            erase from the top left to the cursor: with the corner, the whole
//                     terminal. CSI 2J is never sent: tmux and VTE keep what it clears in their
//                     scrollback, and the program's rows must never reach it.
//   CSI row;col H     cursor move; CSI row H for column 1, CSI H for 1;1 (the CUP defaults)
//   CR, LF, BS        cursor to column 1, one row down, one column left (raw mode: LF adds no
//                     CR). LF is sent only above the terminal's last row, so it never scrolls.
//   CSI n A/B/C/D     cursor n rows up or down, n columns right or left; n left out when 1
//   CSI f;b m         colours: in direct colour 38;2;r;g;b and 48;2;r;g;b, in 256 colours
//                     38;5;n and 48;5;n, else foreground 30-37 or
//   CSI f m, CSI b m  90-97 and background 40-47; when only one of them changes, that one
//   CSI ?25l          cursor hidden
//   CSI ?25h          cursor shown
//   CSI ?7l, ?7h      autowrap off at take-over (writing column 80 must not scroll the
//                     terminal), on again at the end
//   CSI ?2004h, ?2004l  bracketed paste on at take-over, off at the end
//   CSI top;bottom r  scrolling region (DECSTBM) for one scroll, and CSI r to end it
//   CSI n M           delete lines: at the region's top margin, its rows move up n. Not LF
//                     at the bottom margin: tmux keeps the top line of any region that scrolls
//                     up that way in its scrollback, and xterm does for a region at row 1.
//   ESC M, CSI n L    reverse index, insert lines: at the region's top margin, its rows move
//                     down one, or n
//   CSI n X, CSI K    erase n cells from the cursor, or to the end of its row; the cursor
//                     stays. Only blanks are erased, and only in colours the erase gives them.
// The only other control is BEL, one for each bell the console rang. Everything else is the
// UTF-8 of GlyphTable, where 00h-1Fh and 7Fh are pictures too: a file byte 1Bh or 0Ah arrives
// as a glyph, never as a control. The take-over, the restore and the scrollback push go out from
// this file; the absolute moves, the steps, the colours and the hide before a jump from
// terminal_copy.cpp; the relative cursor moves from cursor_route.cpp; the erases, the scrolls,
// the cursor shown or hidden at the end of an update, and the bells from paint.cpp.
#include "platform/terminal/present.h"

#include <algorithm>

#include "platform/terminal/paint.h"
#include "platform/terminal/terminal_copy.h"
#include "platform/terminal/update_plan.h"

namespace platform {

const std::string_view TakeOverSequence = "\x1b[?7l\x1b[?2004h";
const std::string_view RestoreSequence = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?2004l";

std::size_t RenderChanges(const ScreenCells& screen, const PresentCursor& cursor, int bells,
                          char* out, std::size_t capacity) {
    const UpdatePlan plan = ChoosePlan(screen, cursor, bells, capacity);
    Output output{out, capacity};
    PutUpdate(output, screen, cursor, bells, plan);
    return output.length;
}

void ForgetTerminal() { terminal.forgotten = true; }

void SetTerminalSize(int width, int height) {
    const bool known = width > 0 && height > 0;
    terminal.sizeKnown = known;
    terminal.wider = known && width > ScreenWidth;
    const int fitWidth = known ? std::min(width, ScreenWidth) : ScreenWidth;
    const int fitHeight = known ? std::min(height, ScreenHeight) : ScreenHeight;
    if (fitWidth == terminal.width && fitHeight == terminal.height) return;
    terminal.width = fitWidth;
    terminal.height = fitHeight;
    terminal.forgotten = true;
}

void SetTerminalKind(const TerminalKind& kind) {
    if (kind.colours != terminal.kind.colours) terminal.forgotten = true;
    terminal.kind = kind;
}

std::size_t PushIntoScrollback(int rows, char* out, std::size_t capacity) {
    Output output{out, capacity};
    output.Put("\x1b[0m");  // a terminal with back-colour erase fills new lines in these
    for (int row = 0; row < std::min(rows, ScrollbackPushCapacity); ++row) output.Put(IndexByte);
    return output.length;
}

}  // namespace platform
