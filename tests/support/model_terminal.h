// tests/support/model_terminal.h: a terminal that takes exactly what platform/terminal/present.cpp
// may send, in its shortest form, and notes everything else: a C0 or C1 control, an ESC outside
// those sequences, a byte that is not a GlyphTable glyph, a move off the terminal or from a place
// it cannot know, a colour sent while in force, a bell before the picture is done, a glyph in the
// last column while autowrap is on, a mode inside an update (modes are the terminal layer's, sent
// around the updates), CSI 2J (tmux and VTE keep what it clears in their scrollback), and a line
// that scrolls off the top of the screen during an update (every terminal keeps it in its
// scrollback). Scrolling is xterm's: CSI n M (delete lines), CSI n L (insert lines) and ESC M on
// the region's top margin move the region's rows, and the rows that enter are blank; LF on the
// bottom margin does too, but only the terminal layer may send it there (tmux keeps the region's
// top line); LF elsewhere moves the cursor down, ESC M, CSI M and CSI L elsewhere are reported.
// After DECSTBM or its reset the cursor's place is taken as unknown (xterm homes it, others leave
// it), so a glyph, a relative move or an index before a move is reported. Erases: CSI 1J, CSI n X
// (n cells from the cursor) and CSI K (to the row's end) leave the cursor where it is. What erased
// and entering cells are filled with is the colours in force, with eraseFillsInForce and
// scrollFillsInForce (xterm, tmux), or the default colours (GNU screen as it starts; kitty for
// the rows a scroll brings in). With upScrollsFeedHistory (alacritty) any line that leaves a
// region upwards goes into the scrollback, and an update that sends one is an error.
// The presenter's unit tests and its fuzz target share it. It includes no GoogleTest, so the
// fuzz build compiles it on its own, without coverage instrumentation: the fuzzer is to learn
// the presenter, not the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "platform/terminal/present.h"

namespace testsupport {

// Colours as the model holds them: the default, an SGR number 30-37, 90-97 or 40-47,
// IndexedColour + n for index n of the 256, or DirectColour + 0xRRGGBB.
constexpr int DefaultColour = 0;
constexpr int IndexedColour = 256;
constexpr int DirectColour = 0x1000000;
constexpr int ScrambledGlyph = -1;  // what another program left: no glyph of ours

struct ModelCell {
    int glyph = 0;  // the lowest byte with this GlyphTable entry; 0 is the blank
    int foreground = DefaultColour;
    int background = DefaultColour;
    friend bool operator==(const ModelCell&, const ModelCell&) = default;
};

struct ModelTerminal {
    int width;
    int height;
    std::vector<ModelCell> cells;
    int foreground = DefaultColour;
    int background = DefaultColour;
    int column = 1;       // 0: not known
    int row = 1;          // 0: not known
    int cursorShown = 1;  // -1: not known
    bool autowrap = true;
    int regionTop = 1;  // the scrolling region
    int regionBottom;
    bool bracketedPaste = false;
    bool eraseFillsInForce = true;
    bool scrollFillsInForce = true;
    bool upScrollsFeedHistory = false;
    // The colours the presenter is to show the screen in.
    platform::ColourRange colourRange = platform::ColourRange::Indexed256;
    // What it took, counted: bells, cursor moves (absolute and relative), colour changes
    // (to the defaults aside), glyphs, scrolls of the region, erases in a row, and lines that went
    // into the scrollback (from the terminal layer's push only, or it is an error).
    int bells = 0;
    int moves = 0;
    int colourChanges = 0;
    int glyphs = 0;
    int scrolls = 0;
    int manyRowScrolls = 0;  // of those, the ones that moved more than one row
    int rowErases = 0;       // CSI n X and CSI K
    int savedLines = 0;
    std::string errors;  // what it took that the presenter never sends; empty when all was well

    // A terminal the terminal layer has taken over: it has received TakeOverSequence.
    ModelTerminal(int w, int h);

    ModelCell& At(int x, int y) { return cells[static_cast<std::size_t>((y - 1) * width + x - 1)]; }
    const ModelCell& At(int x, int y) const {
        return cells[static_cast<std::size_t>((y - 1) * width + x - 1)];
    }

    // What another program, or a resize, leaves behind. Autowrap stays as it was: the terminal
    // layer sends its take-over again on every resume.
    void Scramble();

    // Behaves as a terminal of kind does.
    void TakeKind(const platform::TerminalKind& kind);

    bool HasWholeRegion() const { return regionTop == 1 && regionBottom == height; }
    // False while a scrolling region that we set is in force: every update must end it.
    bool HasOwnRegionEnded() const { return !ownRegion; }

    // A resize that keeps what the part both sizes share shows; new cells are blank. The
    // scrolling region is the whole terminal again, as xterm makes it.
    void Resize(int w, int h);

    // One update of RenderChanges. allowCut: the update ran out of room and may end inside a
    // sequence.
    void Feed(std::string_view bytes, bool allowCut = false);
    // What the terminal layer sends around the updates: TakeOverSequence, RestoreSequence.
    void FeedTerminalLayer(std::string_view bytes);

private:
    bool ownRegion = false;
    bool modesAllowed = false;

    void Fail(const std::string& why);
    std::size_t FeedGlyph(std::string_view bytes, std::size_t i);
    std::size_t FeedSequence(std::string_view bytes, std::size_t i, bool allowCut);
    void ApplyPrivate(std::string_view parameters, char final, const std::string& whole);
    void ApplyMove(std::string_view parameters, const std::string& whole);
    void ApplyStep(std::string_view parameters, char final, const std::string& whole);
    void ApplyErase(std::string_view parameters, const std::string& whole);
    void ApplyRowErase(std::string_view parameters, char final, const std::string& whole);
    ModelCell Erased(bool fillsInForce) const;
    void ApplyColours(std::string_view parameters, const std::string& whole);
    void ApplyRegion(std::string_view parameters, const std::string& whole);
    void FeedIndex(bool up);
    void MoveLines(std::string_view parameters, char final, const std::string& whole);
    void ScrollRegion(bool up, int count = 1);
};

// The colours the presenter shows an attribute in, as the model holds them.
int ExpectedForeground(std::uint8_t attr, platform::ColourRange range);
int ExpectedBackground(std::uint8_t attr, platform::ColourRange range);

// The first cell where the model does not show screen, or "": the part that fits must match,
// and the rest of the terminal be blank. Without a fit, the part that fits is what the
// terminal and the screen share.
std::string FindDifference(ModelTerminal& model, const platform::ScreenCells& screen, int fitWidth,
                           int fitHeight);
std::string FindDifference(ModelTerminal& model, const platform::ScreenCells& screen);

// The whole model as the pictures tests/support/test_support.h takes of the screen, a row a line:
// Picture gives each cell's glyph (U+FFFD where another program left the cell), AttributePicture
// the attribute byte whose colours the cell shows in the model's colour range, in hex ("??" for
// colours no attribute is shown in). Blink is not shown, so bit 7 is always clear.
std::string Picture(const ModelTerminal& model);
std::string AttributePicture(const ModelTerminal& model);
// The same two pictures of what the model is to show of screen, as FindDifference without a fit
// takes it: the part that fits, and blanks in the default colours around it. Where the model
// shows the screen, the pictures are equal; SamePicture of tests/support/test_support.h prints
// both where they are not.
std::string WantedPicture(const ModelTerminal& model, const platform::ScreenCells& screen);
std::string WantedAttributePicture(const ModelTerminal& model, const platform::ScreenCells& screen);

}  // namespace testsupport
