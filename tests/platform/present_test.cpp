// The presenter: exact bytes for small changes, and a strict model terminal that must end up
// showing the screen after any run of changes.
#include "platform/terminal/present.h"
#include "platform/test_seams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/model_terminal.h"
#include "tests/support/test_support.h"

namespace platform {
namespace {

using namespace std::string_view_literals;

// The strict model terminal of tests/support/model_terminal.h takes every update, and must end
// up showing the screen.
using testsupport::ExpectedBackground;
using testsupport::ExpectedForeground;
using testsupport::ModelTerminal;

void ExpectCursor(const ModelTerminal& model, const PresentCursor& cursor) {
    const bool visible = !cursor.hidden && cursor.column >= 1 &&
                         cursor.column <= std::min(model.width, ScreenWidth) && cursor.row >= 1 &&
                         cursor.row <= std::min(model.height, ScreenHeight);
    EXPECT_EQ(model.cursorShown, visible ? 1 : 0);
    if (visible) {
        EXPECT_EQ(model.column, cursor.column);
        EXPECT_EQ(model.row, cursor.row);
    }
}

// The model shows the screen: a failure prints the two pictures, the glyphs and the colours.
void ExpectShows(const ModelTerminal& model, const ScreenCells& screen) {
    EXPECT_PRED_FORMAT2(testsupport::SamePicture, testsupport::Picture(model),
                        testsupport::WantedPicture(model, screen));
    EXPECT_PRED_FORMAT2(testsupport::SamePicture, testsupport::AttributePicture(model),
                        testsupport::WantedAttributePicture(model, screen));
}

// ---------------------------------------------------------------------------------------------
// Screens

constexpr PresentCursor NoCursor{1, 1, true};

// Terminals that fill less than xterm does: GNU screen fills erased and scrolled-in cells with
// the default colours, kitty the scrolled-in ones only; alacritty keeps every line moved up
// out of a region in its history.
constexpr TerminalKind ScreenKind = {ColourRange::Indexed256, false, false, true, false};
constexpr TerminalKind KittyKind = {ColourRange::Indexed256, true, false, true, true};
constexpr TerminalKind AlacrittyKind = {ColourRange::Indexed256, true, true, false, true};

ScreenCells Filled(std::uint8_t ch, std::uint8_t attr) {
    ScreenCells screen;
    screen.fill(Cell{ch, attr});
    return screen;
}

// Writes code page 437 bytes from (x, y) rightwards.
void Put(ScreenCells& screen, int x, int y, std::string_view bytes, std::uint8_t attr) {
    for (char c : bytes) {
        if (IsOnScreen(x, y)) screen[CellIndex(x, y)] = {static_cast<std::uint8_t>(c), attr};
        ++x;
    }
}

// A row of a frame: its left end, count middles, its right end.
std::string FrameRow(char left, char middle, std::size_t count, char right) {
    std::string row(1, left);
    row.append(count, middle);
    row += right;
    return row;
}

// The blue backdrop-and-window picture of a menu: B0h in 02h, a double frame in 1Eh.
ScreenCells TypicalScreen() {
    ScreenCells screen = Filled(0xB0, 0x02);
    const std::string top = FrameRow('\xC9', '\xCD', 59, '\xBB');
    const std::string side = FrameRow('\xBA', ' ', 59, '\xBA');
    const std::string bottom = FrameRow('\xC8', '\xCD', 59, '\xBC');
    Put(screen, 10, 2, top, 0x1E);
    for (int y = 3; y <= 20; ++y) Put(screen, 10, y, side, 0x1E);
    Put(screen, 10, 21, bottom, 0x1E);
    return screen;
}

std::string Pad(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string Repeat(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// The backdrop, and a window in 1Eh with the shadow it casts (08h over the backdrop's B0h), as
// the menu and the viewer draw them.
ScreenCells WindowScreen(int left, int top, int right, int bottom) {
    ScreenCells screen = Filled(0xB0, 0x02);
    const auto inside = static_cast<std::size_t>(right - left - 1);
    Put(screen, left, top, FrameRow('\xC9', '\xCD', inside, '\xBB'), 0x1E);
    for (int y = top + 1; y < bottom; ++y) {
        Put(screen, left, y, FrameRow('\xBA', ' ', inside, '\xBA'), 0x1E);
    }
    Put(screen, left, bottom, FrameRow('\xC8', '\xCD', inside, '\xBC'), 0x1E);
    const auto shade = [&screen](int x, int y) {
        if (IsOnScreen(x, y)) screen[CellIndex(x, y)].attr = 0x08;
    };
    for (int x = left + 2; x <= right + 2; ++x) shade(x, bottom + 1);
    for (int y = top + 1; y <= bottom + 1; ++y) shade(right + 1, y), shade(right + 2, y);
    return screen;
}

// The menu window of 18 rows from item `first`, the bar (6Eh) over item `selected`.
ScreenCells MenuScreen(const std::vector<std::string>& items, int first, int selected) {
    ScreenCells screen = WindowScreen(10, 2, 70, 21);
    for (int row = 0; row < 18; ++row) {
        Put(screen, 11, 3 + row, Pad(items[static_cast<std::size_t>(first + row - 1)], 59), 0x1E);
    }
    Put(screen, 11, 3 + selected - first, Pad(items[static_cast<std::size_t>(selected - 1)], 59),
        0x6E);
    return screen;
}

const std::vector<std::string> MenuWords = {
    "Letters",  "Invoices",   "Reminders",      "Orders",          "Deliveries", "Payments",
    "Receipts", "Budgets",    "Forecasts",      "Audits",          "Taxes",      "Margins",
    "Stock",    "Transfers",  "Journals",       "Credits",         "Debits",     "Totals",
    "Periods",  "Closings",   "Annual reports", "Monthly reviews", "Figures",    "Tables",
    "Notes",    "Appendices", "Drafts",         "Copies",          "Archives",   "Indexes"};

// Line n of a topic: 70 characters of words, unlike its neighbours.
std::string TopicLine(int n) {
    static constexpr std::string_view words[] = {"ledger",  "invoice", "balance", "quarter",
                                                 "report",  "audit",   "margin",  "stock",
                                                 "journal", "credit",  "debit"};
    std::string line = std::to_string(100 + n);
    for (int i = 0; line.size() < 70; ++i) {
        line += " ";
        line += words[static_cast<std::size_t>(n * 7 + i * 3) % std::size(words)];
    }
    return Pad(line, 70);
}

// The viewer window of `rows` text rows from line `top`.
ScreenCells ViewerScreen(int top, int rows = 21) {
    ScreenCells screen = WindowScreen(1, 1, 77, rows + 2);
    for (int row = 0; row < rows; ++row) Put(screen, 2, 2 + row, TopicLine(top + row), 0x1E);
    return screen;
}

std::string Render(const ScreenCells& screen, const PresentCursor& cursor = NoCursor,
                   int bells = 0) {
    static std::array<char, MaxUpdateBytes> buffer;
    return {buffer.data(), RenderChanges(screen, cursor, bells, buffer.data(), buffer.size())};
}

class Presenter : public testing::Test {
protected:
    void SetUp() override {
        SetTerminalSize(80, 25);
        SetTerminalKind({});
        ForgetTerminal();
        AllowTerminalScrolling(true);
    }
    // The terminal shows `before`, cursor hidden, its position unknown (the paint ended in
    // column 80) and the colours of cell (80, 25) in force.
    void Start(const ScreenCells& before) { Render(before); }
};

struct Edit {
    int x, y;
    std::string_view bytes;
    std::uint8_t attr = 0x07;
};

void Apply(ScreenCells& screen, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) Put(screen, e.x, e.y, e.bytes, e.attr);
}

// ---------------------------------------------------------------------------------------------

TEST_F(Presenter, SendsOnlyTheChangedCells) {
    struct Case {
        const char* name;
        std::vector<Edit> before, after;
        std::string_view bytes;
    };
    // Before each case the terminal has the default colours (07h) in force, and the cursor
    // after the last cell of `before`, or in a place unknown.
    const Case cases[] = {
        {"one cell in the colours in force", {}, {{5, 3, "A"}}, "\x1b[3;5HA"},
        // Only 07h is shown in the defaults: white on black has a black of its own.
        {"one cell, white on black", {}, {{5, 3, "A", 0x0F}}, "\x1b[3;5H\x1b[38;5;231;48;5;16mA"},
        {"one cell, grey on blue", {}, {{5, 3, "A", 0x17}}, "\x1b[3;5H\x1b[38;5;248;48;5;19mA"},
        {"the bar: yellow on brown",
         {},
         {{11, 3, "Bar", 0x6E}},
         "\x1b[3;11H\x1b[38;5;227;48;5;94mBar"},
        {"07h after other colours: the defaults",
         {},
         {{10, 6, "a", 0x1E}, {11, 6, "b", 0x07}},
         "\x1b[6;10H\x1b[38;5;227;48;5;19ma\x1b[mb"},
        {"home", {}, {{1, 1, "X"}}, "\x1b[HX"},
        {"column 1", {}, {{1, 12, "X"}}, "\x1b[12HX"},
        {"row 1", {}, {{9, 1, "X"}}, "\x1b[1;9HX"},
        {"a run", {}, {{10, 4, "Hello"}}, "\x1b[4;10HHello"},
        {"short gap resent", {}, {{10, 5, "ab"}, {14, 5, "cd"}}, "\x1b[5;10Hab  cd"},
        {"gap of three resent", {}, {{3, 5, "ab"}, {8, 5, "cd"}}, "\x1b[5;3Hab   cd"},
        {"gap of four: a step right", {}, {{3, 5, "ab"}, {9, 5, "cd"}}, "\x1b[5;3Hab\x1b[4Ccd"},
        {"long gap", {}, {{10, 5, "ab"}, {30, 5, "cd"}}, "\x1b[5;10Hab\x1b[18Ccd"},
        // From the end of `before`: back by backspaces, or by a step where they cost more.
        {"gap counted in bytes: two 3-byte glyphs",
         {{12, 5, "\xCD\xCD"}},
         {{10, 5, "ab"}, {14, 5, "cd"}},
         "\b\b\b\bab\x1b[2Ccd"},
        {"gap counted in bytes: three 3-byte glyphs",
         {{12, 5, "\xCD\xCD\xCD"}},
         {{10, 5, "ab"}, {15, 5, "cd"}},
         "\x1b[5Dab\x1b[3Ccd"},
        {"short gap in other colours",
         {},
         {{10, 5, "ab", 0x1E}, {14, 5, "cd", 0x1E}},
         "\x1b[5;10H\x1b[38;5;227;48;5;19mab\x1b[2Ccd"},
        {"foreground alone changes",
         {},
         {{10, 6, "a", 0x1E}, {11, 6, "b", 0x1F}},
         "\x1b[6;10H\x1b[38;5;227;48;5;19ma\x1b[38;5;231mb"},
        {"background alone changes",
         {},
         {{10, 6, "a", 0x1E}, {11, 6, "b", 0x2E}},
         "\x1b[6;10H\x1b[38;5;227;48;5;19ma\x1b[48;5;34mb"},
        {"colours alone change",
         {{10, 6, "abc"}},
         {{10, 6, "abc", 0x70}},
         "\b\b\b\x1b[38;5;16;48;5;248mabc"},
        {"rows below: line feeds", {}, {{10, 6, "a"}, {11, 8, "b"}}, "\x1b[6;10Ha\n\nb"},
        {"rows far below: a step down", {}, {{10, 6, "a"}, {11, 15, "b"}}, "\x1b[6;10Ha\x1b[9Bb"},
        // After column 80 the column is not known: a carriage return makes it so.
        {"column 80, then the next row", {}, {{80, 6, "a"}, {2, 7, "b"}}, "\x1b[6;80Ha\n\r b"},
        {"column 80, then column 1", {}, {{79, 6, "ab"}, {1, 7, "c"}}, "\x1b[6;79Hab\n\rc"},
        {"file byte 1Bh is a glyph", {}, {{7, 7, "\x1b"}}, "\x1b[7;7H←"},
        {"every control byte is a glyph",
         {},
         {{7, 7, "\x07\x08\x0A\x0D\x7F\xFF"}},
         "\x1b[7;7H•◘◙♪⌂\u00A0"},
        {"00h over a space looks the same", {}, {{7, 7, "\0"sv}}, ""},
        {"the blink bit alone is not shown", {{7, 7, "x", 0x1E}}, {{7, 7, "x", 0x9E}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ScreenCells screen = Filled(' ', 0x07);
        Apply(screen, c.before);
        Start(screen);
        Apply(screen, c.after);
        EXPECT_EQ(Render(screen), c.bytes);
        EXPECT_EQ(Render(screen), "");  // and once sent, nothing more
    }
}

TEST_F(Presenter, MovesTheMenuBarInTwoRuns) {
    ScreenCells screen = TypicalScreen();
    const std::string first = Pad(" Introduction", 59);
    const std::string second = Pad(" Using the keyboard", 59);
    Put(screen, 11, 3, first, 0x6E);
    Put(screen, 11, 4, second, 0x1E);
    Start(screen);  // paints the bar last: its colours are in force, the cursor after it
    Put(screen, 11, 3, first, 0x1E);
    Put(screen, 11, 4, second, 0x6E);
    // Row by row, only the backgrounds change, and the blanks after the words are erased in
    // them: with back-colour erase an erase takes the background in force.
    const std::string expected =
        "\x1b[13D\x1b[48;5;19m Introduction\x1b[46X\n\x1b[13D\x1b[48;5;94m Using the "
        "keyboard\x1b[40X";
    EXPECT_EQ(Render(screen), expected);
}

// The erase that opens a repaint: the cursor hidden first, so it never sweeps across the
// terminal, default colours, the whole terminal as the region, and everything cleared from the
// far corner back, which no terminal keeps in its scrollback.
constexpr std::string_view Erase = "\x1b[?25l\x1b[m\x1b[r\x1b[999;999H\x1b[1J";

// The UTF-8 of every cell's glyph: what no first paint can go below.
std::size_t GlyphFloor(const ScreenCells& screen) {
    std::size_t bytes = 0;
    for (const Cell& cell : screen) bytes += GlyphTable[cell.ch].size();
    return bytes;
}

TEST_F(Presenter, FirstPaintErasesAndPaintsWhatIsNotBlank) {
    ScreenCells everyByte;
    for (int i = 0; i < CellCount; ++i) {
        everyByte[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7 / 3)};
    }
    ScreenCells menu = MenuScreen(MenuWords, 1, 1);
    struct Case {
        const char* name;
        ScreenCells screen;
        ColourRange range;
        std::size_t most;  // bytes
    };
    const Case cases[] = {
        // The bar, the window, the shadow and the backdrop within 1.15 times their glyphs.
        {"menu", menu, ColourRange::Indexed256, GlyphFloor(menu) * 115 / 100},
        {"menu in 16 colours", menu, ColourRange::Basic16, GlyphFloor(menu) * 115 / 100},
        {"every byte in many attributes", everyByte, ColourRange::Indexed256, MaxUpdateBytes},
        {"black on black is no blank", Filled(0x00, 0x00), ColourRange::Indexed256, 2100},
        // Spaces in 07h are the erase's own: nothing more goes out.
        {"blank in 07h", Filled(' ', 0x07), ColourRange::Indexed256, Erase.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SetTerminalKind({c.range, true});
        const std::string bytes = Render(c.screen);
        EXPECT_EQ(bytes.substr(0, Erase.size()), Erase);
        EXPECT_LE(bytes.size(), c.most);
        ModelTerminal model(80, 25);
        model.colourRange = c.range;
        model.Scramble();
        model.Feed(bytes);
        EXPECT_EQ(model.errors, "");
        ExpectShows(model, c.screen);
        ExpectCursor(model, NoCursor);
    }
}

TEST_F(Presenter, RepaintsThePartThatFitsAfterForgetting) {
    struct Case {
        int width, height;  // as the terminal reports them
        int modelWidth, modelHeight;
    };
    static constexpr Case cases[] = {
        {80, 25, 80, 25}, {0, 0, 80, 25},   {40, 10, 40, 10}, {100, 30, 100, 30},
        {1, 1, 1, 1},     {79, 24, 79, 24}, {80, 26, 80, 26},
    };
    ScreenCells screen = TypicalScreen();
    Put(screen, 1, 1, "corner", 0x4F);
    Put(screen, 75, 25, "end", 0x70);
    const PresentCursor cursor{40, 10, false};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Start(screen);
        EXPECT_EQ(Render(screen, cursor), "\x1b[10;40H\x1b[?25h");
        SetTerminalSize(c.width, c.height);
        ForgetTerminal();
        ModelTerminal model(c.modelWidth, c.modelHeight);
        model.Scramble();
        const std::string bytes = Render(screen, cursor);
        EXPECT_EQ(bytes.substr(0, Erase.size()), Erase);
        model.Feed(bytes);
        EXPECT_EQ(model.errors, "");
        ExpectShows(model, screen);
        ExpectCursor(model, cursor);
        EXPECT_EQ(Render(screen, cursor), "");
        SetUp();
    }
}

TEST_F(Presenter, ShowsTheCursorOnlyWhereItIsAndWhenItChanges) {
    struct Step {
        PresentCursor cursor;
        std::vector<Edit> edits;
        std::string_view bytes;
    };
    // The steps run in order, each from where the one before left the terminal.
    const Step steps[] = {
        {{5, 3, false}, {}, "\x1b[3;5H\x1b[?25h"},
        {{5, 3, false}, {}, ""},
        {{6, 3, false}, {}, " "},  // the space it passes, rewritten: cheaper than a move
        {{6, 3, true}, {}, "\x1b[?25l"},
        {{7, 3, true}, {}, ""},
        {{81, 3, false}, {}, ""},  // after a write into column 80: no cursor to show
        {{1, 1, false}, {}, "\x1b[H\x1b[?25h"},
        // Typed where the cursor stands: the cursor just moves on.
        {{2, 1, false}, {{1, 1, "a"}}, "a"},
        // A change elsewhere: the cursor hides before it jumps.
        {{2, 1, false}, {{20, 10, "b"}}, "\x1b[?25l\x1b[10;20Hb\x1b[1;2H\x1b[?25h"},
        {{81, 4, false}, {{80, 4, "c"}}, "\x1b[?25l\x1b[4;80Hc"},
        // After column 80 the terminal's column could be either: a carriage return makes it
        // known.
        {{80, 4, false}, {{80, 4, "d"}}, "\r\x1b[79Cd\r\x1b[79C\x1b[?25h"},
        {{80, 4, false}, {}, ""},
        {{80, 4, true}, {{80, 4, "e"}}, "e\x1b[?25l"},
    };
    Start(Filled(' ', 0x07));
    ScreenCells screen = Filled(' ', 0x07);
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        Apply(screen, step.edits);
        EXPECT_EQ(Render(screen, step.cursor), step.bytes);
    }
}

TEST_F(Presenter, SendsNothingOutsideASmallTerminal) {
    struct Step {
        PresentCursor cursor;
        std::vector<Edit> edits;
        std::string_view bytes;
    };
    const Step steps[] = {
        {NoCursor, {{39, 5, "ab"}, {41, 5, "z"}, {10, 11, "y"}}, "\x1b[5;39Hab"},
        {NoCursor, {{40, 10, "c"}, {40, 11, "d"}, {80, 25, "e"}}, "\x1b[10;40Hc"},
        {{41, 5, false}, {}, ""},
        {{40, 10, false}, {}, "\r\x1b[39C\x1b[?25h"},
        {{40, 11, false}, {}, "\x1b[?25l"},
        {{1, 11, false}, {{1, 10, "f"}}, "\rf"},
    };
    SetTerminalSize(40, 10);
    ForgetTerminal();
    ScreenCells screen = Filled(' ', 0x07);
    Start(screen);
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        Apply(screen, step.edits);
        EXPECT_EQ(Render(screen, step.cursor), step.bytes);
    }
}

TEST_F(Presenter, RingsOneBellForEachPendingBell) {
    struct Case {
        int bells;
        std::vector<Edit> edits;
        std::string bytes;
    };
    const Case cases[] = {
        {0, {}, ""},
        {1, {}, "\a"},
        {3, {}, "\a\a\a"},
        {-2, {}, ""},
        {1000, {}, std::string(BellCapacity, '\a')},
        {1, {{5, 3, "A"}}, "\x1b[3;5HA\a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bells);
        SetUp();
        ScreenCells screen = Filled(' ', 0x07);
        Start(screen);
        Apply(screen, c.edits);
        EXPECT_EQ(Render(screen, NoCursor, c.bells), c.bytes);
    }
}

TEST_F(Presenter, StaysWithinMaxUpdateBytesAtItsWorst) {
    // Every other cell changes to a 3-byte glyph with both colours new, in more colours than
    // are painted one at a time, and the unchanged cells between are in colours not in force,
    // so each changed cell costs a move too. In direct colour, whose colour changes are the
    // longest.
    ScreenCells before = Filled(' ', 0x07);
    ScreenCells after = before;
    for (int y = 1; y <= ScreenHeight; ++y) {
        for (int x = 1; x <= ScreenWidth; x += 2) {
            const int k = x / 2;
            const auto attr =
                static_cast<std::uint8_t>(((k + y) % 16) | ((k + 3 * y + 1) % 8) << 4);
            after[CellIndex(x, y)] = {0xCD, attr};
        }
    }
    struct Case {
        const char* name;
        bool forget;
    };
    static constexpr Case cases[] = {{"changes", false}, {"repaint", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SetTerminalKind({ColourRange::Direct, true, true, true, true});
        Start(before);
        if (c.forget) ForgetTerminal();
        const std::string bytes = Render(after, {80, 25, false}, 1000);
        EXPECT_LE(bytes.size(), MaxUpdateBytes);
        EXPECT_GT(bytes.size(), MaxUpdateBytes / 3);  // the case is a hard one
    }
}

TEST_F(Presenter, RepaintsWhenTheBufferRanShort) {
    const ScreenCells screen = TypicalScreen();
    ModelTerminal model(80, 25);
    std::string shortBuffer(100, '\0');
    shortBuffer.resize(RenderChanges(screen, NoCursor, 0, shortBuffer.data(), shortBuffer.size()));
    EXPECT_LE(shortBuffer.size(), 100u);
    model.Feed(shortBuffer);  // whole sequences only
    model.Feed(Render(screen));
    EXPECT_EQ(model.errors, "");
    ExpectShows(model, screen);
}

// The row that enters: its backdrop, the window's sides and the shadow are painted as well. It
// enters filled in the window's background, so the blanks after its words cost nothing.
TEST_F(Presenter, ScrollsABandThatMovedByOneRow) {
    const std::string backdrop = "░", side = "║";
    const std::string window = "\x1b[38;5;227;48;5;19m", shadow = "\x1b[38;5;240;48;5;16m";
    const std::string green = "\x1b[38;5;34m", greenOnBlack = "\x1b[38;5;34;48;5;16m";
    const std::string menuRowStart = greenOnBlack + Repeat(backdrop, 9) + window + side;
    const std::string menuRowEnd =
        side + shadow + Repeat(backdrop, 2) + green + Repeat(backdrop, 8);
    const std::string viewerRowEnd =
        "\x1b[5C" + side + shadow + Repeat(backdrop, 2) + green + backdrop;
    struct Case {
        const char* name;
        int width, height;
        ScreenCells before, after;
        std::string bytes;
        PresentCursor cursor = NoCursor;
        TerminalKind kind = {};
    };
    // Before each step the terminal has the colours in force that its first paint ended in.
    const Case cases[] = {
        {"menu: Down past the bottom row", 80, 25, MenuScreen(MenuWords, 1, 18),
         MenuScreen(MenuWords, 2, 19),
         "\x1b[3;19r\x1b[3H\x1b[48;5;19m\x1b[M\x1b[19H" + menuRowStart + "Totals\x1b[53C" +
             menuRowEnd + "\x1b[r\x1b[20;11H\x1b[38;5;227;48;5;94mPeriods"},
        {"menu: Up past the top row", 80, 25, MenuScreen(MenuWords, 2, 2),
         MenuScreen(MenuWords, 1, 1),
         "\x1b[4;20r\x1b[4H" + window + "\x1bM" + menuRowStart + "Invoices\x1b[51C" + menuRowEnd +
             "\x1b[r\x1b[3;11H\x1b[38;5;227;48;5;94mLetters "},
        {"viewer: Down", 80, 25, ViewerScreen(1), ViewerScreen(2),
         "\x1b[2;22r\x1b[2H" + window + "\x1b[M\x1b[22H" + side + TopicLine(22) + viewerRowEnd +
             "\x1b[r"},
        {"viewer: Up", 80, 25, ViewerScreen(2), ViewerScreen(1),
         "\x1b[2;22r\x1b[2H" + window + "\x1bM" + side + TopicLine(1) + viewerRowEnd + "\x1b[r"},
        // Beyond column 80 the row that enters must stay blank in default colours.
        {"viewer: Down on a wider terminal", 100, 30, ViewerScreen(1), ViewerScreen(2),
         "\x1b[2;22r\x1b[2H\x1b[m\x1b[M\x1b[22H" + window + side + TopicLine(22) + "     " + side +
             shadow + Repeat(backdrop, 2) + green + backdrop + "\x1b[r"},
        // Whole rows of the terminal move: here that is the 79 columns we know.
        {"viewer: Down on a narrower terminal", 79, 25, ViewerScreen(1), ViewerScreen(2),
         "\x1b[2;22r\x1b[2H" + window + "\x1b[M\x1b[22H" + side + TopicLine(22) + "\x1b[5C" + side +
             shadow + Repeat(backdrop, 2) + "\x1b[r"},
        // Only the rows that fit move, and the last of them enters.
        {"viewer: Down on a short terminal", 80, 10, ViewerScreen(1), ViewerScreen(2),
         "\x1b[2;10r\x1b[2H" + window + "\x1b[M\x1b[10H" + side + TopicLine(10) + viewerRowEnd +
             "\x1b[r"},
        // It hides before DECSTBM can take it home, and comes back where it was.
        {"viewer: Down with the cursor shown",
         80,
         25,
         ViewerScreen(1),
         ViewerScreen(2),
         "\x1b[?25l\x1b[2;22r\x1b[2H" + window + "\x1b[M\x1b[22H" + side + TopicLine(22) +
             viewerRowEnd + "\x1b[r\x1b[25;5H\x1b[?25h",
         {5, 25, false}},
        // GNU screen fills the row that enters in default colours: it is painted whole.
        // GNU screen fills the row that enters in default colours, whatever is in force: the
        // scroll goes out under them, and the row is painted from there, every blank written.
        {"viewer: Down where a scroll fills in default colours", 80, 25, ViewerScreen(1),
         ViewerScreen(2),
         "\x1b[2;22r\x1b[2H\x1b[m\x1b[M\x1b[22H" + window + side + TopicLine(22) + "     " + side +
             shadow + Repeat(backdrop, 2) + green + backdrop + "\x1b[r",
         NoCursor, ScreenKind},
        {"menu: Down where a scroll fills in default colours", 80, 25, MenuScreen(MenuWords, 1, 18),
         MenuScreen(MenuWords, 2, 19),
         "\x1b[3;19r\x1b[3H\x1b[m\x1b[M\x1b[19H" + greenOnBlack + Repeat(backdrop, 9) + window +
             side + Pad("Totals", 59) + menuRowEnd +
             "\x1b[r\x1b[20;11H\x1b[38;5;227;48;5;94mPeriods",
         NoCursor, ScreenKind},
        // kitty does the same for scrolls, but its erases fill in the colours in force: the
        // item's blanks are erased there.
        {"menu: Down where only erases fill in the colours in force", 80, 25,
         MenuScreen(MenuWords, 1, 18), MenuScreen(MenuWords, 2, 19),
         "\x1b[3;19r\x1b[3H\x1b[m\x1b[M\x1b[19H" + greenOnBlack + Repeat(backdrop, 9) + window +
             side + "Totals\x1b[53X\x1b[53C" + menuRowEnd +
             "\x1b[r\x1b[20;11H\x1b[38;5;227;48;5;94mPeriods",
         NoCursor, KittyKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SetTerminalSize(c.width, c.height);
        SetTerminalKind(c.kind);
        ModelTerminal model(c.width, c.height);
        model.TakeKind(c.kind);
        model.Feed(Render(c.before, c.cursor));
        const std::string bytes = Render(c.after, c.cursor);
        EXPECT_EQ(bytes, c.bytes);
        model.Feed(bytes);
        EXPECT_EQ(model.errors, "");
        EXPECT_EQ(model.scrolls, 1);
        EXPECT_TRUE(model.HasWholeRegion());
        ExpectShows(model, c.after);
        ExpectCursor(model, c.cursor);
        EXPECT_EQ(Render(c.after, c.cursor), "");
    }
}

// Several steps sent as one: the band moves by as many rows, and those rows enter.
TEST_F(Presenter, ScrollsABandThatMovedByManyRows) {
    const std::string window = "\x1b[38;5;227;48;5;19m";
    struct Case {
        const char* name;
        ScreenCells before, after;
        std::string_view start;  // of the bytes; empty: no scroll
        std::size_t parts;       // the update costs less than the plain one over parts
    };
    const Case cases[] = {
        {"viewer: five Downs", ViewerScreen(1), ViewerScreen(6),
         "\x1b[2;22r\x1b[2H\x1b[38;5;227;48;5;19m\x1b[5M\x1b[18H║", 2},
        {"viewer: three Ups", ViewerScreen(9), ViewerScreen(6),
         "\x1b[2;22r\x1b[2H\x1b[38;5;227;48;5;19m\x1b[3L║", 3},
        // Twenty new rows with their frame and shadow cost more than the new text alone.
        {"viewer: twenty Downs", ViewerScreen(1), ViewerScreen(21), "", 1},
        {"viewer: more Downs than the window has rows", ViewerScreen(1), ViewerScreen(30), "", 1},
        // The items are short words on a blank window: five new rows cost more than the words.
        {"menu: five Downs on the bottom row", MenuScreen(MenuWords, 1, 18),
         MenuScreen(MenuWords, 6, 23), "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto update = [&c, this](bool allowed) {
            SetUp();
            AllowTerminalScrolling(allowed);
            ModelTerminal model(80, 25);
            model.Feed(Render(c.before));
            const std::string bytes = Render(c.after);
            model.Feed(bytes);
            EXPECT_EQ(model.errors, "");
            EXPECT_TRUE(model.HasWholeRegion());
            ExpectShows(model, c.after);
            return std::make_pair(bytes, model.scrolls);
        };
        const auto [scrolled, scrolls] = update(true);
        const auto [painted, none] = update(false);
        EXPECT_EQ(scrolled.substr(0, c.start.size()), c.start);
        EXPECT_EQ(scrolls, c.start.empty() ? 0 : 1);
        EXPECT_LE(scrolled.size() * c.parts, painted.size())
            << scrolled.size() << " bytes scrolled, " << painted.size() << " painted";
    }
}

// Where every line that leaves a region upwards goes into the history (alacritty), no band
// moves up: those steps are painted, and only bands that move down are scrolled.
TEST_F(Presenter, MovesNoBandUpWhereThatFeedsTheHistory) {
    struct Case {
        const char* name;
        ScreenCells before, after;
        int scrolls;
    };
    const Case cases[] = {
        {"viewer: Down", ViewerScreen(1), ViewerScreen(2), 0},
        {"viewer: five Downs", ViewerScreen(1), ViewerScreen(6), 0},
        {"menu: Down past the bottom row", MenuScreen(MenuWords, 1, 18),
         MenuScreen(MenuWords, 2, 19), 0},
        {"viewer: Up", ViewerScreen(2), ViewerScreen(1), 1},
        {"viewer: three Ups", ViewerScreen(9), ViewerScreen(6), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SetTerminalKind(AlacrittyKind);
        ModelTerminal model(80, 25);
        model.TakeKind(AlacrittyKind);
        model.Feed(Render(c.before));
        model.Feed(Render(c.after));
        EXPECT_EQ(model.errors, "");
        EXPECT_EQ(model.scrolls, c.scrolls);
        EXPECT_EQ(model.savedLines, 0);
        ExpectShows(model, c.after);
    }
}

// Blanks are erased where that costs less than writing them: to the row's end (CSI K), or a
// run and a step over it (CSI n X). The erase gives them the background in force, or, without
// back-colour erase, the default colours, so there only blanks in 07h are erased.
TEST_F(Presenter, ErasesRunsOfBlanksWhereThatCostsLess) {
    const std::string crosses = Repeat("x", 80), words = "abcdefghijklmnopqrst|";
    const std::string blanks78 = Repeat(" ", 78), blanks18 = Repeat(" ", 18);
    struct Case {
        const char* name;
        std::vector<Edit> before, after;
        std::string_view end;  // of the bytes, once the cursor is on the first blank
        TerminalKind kind = {};
        int width = 80;      // as the terminal reports it; 0: it tells no size
        int realWidth = 80;  // as it is
    };
    const Case cases[] = {
        {"a row shortened: the rest of it", {{1, 5, crosses}}, {{3, 5, blanks78}}, "\x1b[K"},
        {"words removed before a word that stays",
         {{10, 5, words}},
         {{12, 5, blanks18}},
         "\x1b[18X"},
        {"in colour", {{10, 5, words, 0x1E}}, {{12, 5, blanks18, 0x1E}}, "\x1b[18X"},
        {"in default colours without back-colour erase",
         {{10, 5, words}},
         {{12, 5, blanks18}},
         "\x1b[18X",
         ScreenKind},
        {"in colour without back-colour erase: written",
         {{10, 5, words, 0x1E}},
         {{12, 5, blanks18, 0x1E}},
         blanks18,
         ScreenKind},
        {"a short run: written", {{10, 5, words}}, {{11, 5, "      "}}, "      "},
        // Beyond column 80 the terminal's cells stay blank in default colours, and a terminal
        // that tells no size may have columns there.
        {"a wider terminal: up to column 80",
         {{1, 5, crosses, 0x1E}},
         {{3, 5, blanks78, 0x1E}},
         "\x1b[78X",
         {},
         100,
         100},
        {"a terminal that tells no size may be wider",
         {{1, 5, crosses, 0x1E}},
         {{3, 5, blanks78, 0x1E}},
         "\x1b[78X",
         {},
         0,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SetTerminalSize(c.width, c.width > 0 ? 25 : 0);
        SetTerminalKind(c.kind);
        ModelTerminal model(c.realWidth, 25);
        model.TakeKind(c.kind);
        ScreenCells screen = Filled(' ', 0x07);
        Apply(screen, c.before);
        model.Feed(Render(screen));
        Apply(screen, c.after);
        const std::string bytes = Render(screen);
        EXPECT_TRUE(bytes.ends_with(c.end)) << testing::PrintToString(bytes);
        EXPECT_LT(bytes.size(), c.end.size() + 10);  // the move to the first blank, no more
        model.Feed(bytes);
        EXPECT_EQ(model.errors, "");
        ExpectShows(model, screen);
    }
}

// The same steps without scrolling: what the scroll saves. The viewer's lines fill its window,
// so the plain update resends all 21 of them, and the scroll step, one row and the region,
// costs about a tenth of it (160 bytes against 1573). The menu's items are short words on a
// blank window: the plain update is little more than the words, and the scroll wins by a few
// bytes only (244 against 247), the row that enters being most of the step.
TEST_F(Presenter, ScrollStepsCostAFractionOfTheirRepaint) {
    struct Case {
        const char* name;
        ScreenCells before, after;
        std::size_t parts;  // the scroll step costs less than the plain update over parts
    };
    const Case cases[] = {
        {"menu", MenuScreen(MenuWords, 1, 18), MenuScreen(MenuWords, 2, 19), 1},
        {"viewer", ViewerScreen(1), ViewerScreen(2), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto update = [&c, this](bool allowed) {
            SetUp();
            AllowTerminalScrolling(allowed);
            Start(c.before);
            return Render(c.after).size();
        };
        const std::size_t scrolled = update(true);
        const std::size_t painted = update(false);
        EXPECT_LT(scrolled * c.parts, painted)
            << scrolled << " bytes scrolled, " << painted << " painted";
    }
}

// Where the terminal cannot be trusted to scroll, or a scroll would send more, the update is
// the plain one, byte for byte.
TEST_F(Presenter, PaintsTheChangesWhereAScrollDoesNotPay) {
    std::vector<std::string> numbered;
    for (int n = 1; n <= 30; ++n) numbered.push_back("Item " + std::to_string(10 + n));
    ScreenCells bandOfTwo = Filled(' ', 0x07);
    Put(bandOfTwo, 1, 5, "first", 0x07);
    Put(bandOfTwo, 1, 6, "second", 0x07);
    ScreenCells bandOfTwoMoved = Filled(' ', 0x07);
    Put(bandOfTwoMoved, 1, 4, "first", 0x07);
    Put(bandOfTwoMoved, 1, 5, "second", 0x07);
    struct Case {
        const char* name;
        int width, height;  // as the terminal reports them
        bool allowed;
        ScreenCells before, after;
    };
    const Case cases[] = {
        {"items that differ in a digit or two", 80, 25, true, MenuScreen(numbered, 1, 18),
         MenuScreen(numbered, 2, 19)},
        {"two short rows", 80, 25, true, bandOfTwo, bandOfTwoMoved},
        {"size unknown: a region could lie past the bottom", 0, 0, true, ViewerScreen(1),
         ViewerScreen(2)},
        {"scrolling not allowed", 80, 25, false, ViewerScreen(1), ViewerScreen(2)},
        {"one row", 80, 1, true, ViewerScreen(1), ViewerScreen(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SetTerminalSize(c.width, c.height);
        AllowTerminalScrolling(false);
        Start(c.before);
        const std::string plain = Render(c.after);
        ForgetTerminal();
        AllowTerminalScrolling(c.allowed);
        Start(c.before);
        EXPECT_EQ(Render(c.after), plain);
    }
}

// A band that moved while some of its cells changed too, or with changes elsewhere: the
// terminal scrolls, and the cells that still differ follow.
TEST_F(Presenter, ScrollsAndThenMendsTheCellsThatStillDiffer) {
    struct Case {
        const char* name;
        ScreenCells before;
        std::vector<Edit> edits;  // on the viewer's second step
        std::string_view start;
    };
    const Case cases[] = {
        {"a cell in the band",
         ViewerScreen(1),
         {{30, 10, "#", 0x1F}},
         "\x1b[2;22r\x1b[2H\x1b[38;5;227;48;5;19m\x1b[M"},
        {"cells of many rows",
         ViewerScreen(1),
         {{5, 3, "abc"}, {70, 12, "xy", 0x4E}, {2, 21, "z", 0x1E}},
         "\x1b[2;22r\x1b[2H\x1b[38;5;227;48;5;19m\x1b[M"},
        {"the title over the window",
         ViewerScreen(1),
         {{30, 1, " Title ", 0x1E}},
         "\x1b[2;22r\x1b[2H\x1b[38;5;227;48;5;19m\x1b[M"},
        {"a status line under it",
         ViewerScreen(1),
         {{1, 25, "Line 2 of 40", 0x70}},
         "\x1b[2;22r\x1b[2H\x1b[38;5;227;48;5;19m\x1b[M"},
        {"the bottom row of the band",
         ViewerScreen(1),
         {{40, 22, "~~~~", 0x1E}},
         "\x1b[2;22r\x1b[2H\x1b[38;5;227;48;5;19m\x1b[M"},
        {"a cell of the band, reverse",
         ViewerScreen(3),
         {{3, 2, "x", 0x1E}, {3, 3, "y", 0x1E}},
         "\x1b[2;22r\x1b[2H\x1b[38;5;227;48;5;19m\x1bM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ModelTerminal model(80, 25);
        model.Feed(Render(c.before));
        ScreenCells after = ViewerScreen(2);
        Apply(after, c.edits);
        const std::string bytes = Render(after);
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
        model.Feed(bytes);
        EXPECT_EQ(model.errors, "");
        EXPECT_EQ(model.scrolls, 1);
        EXPECT_TRUE(model.HasWholeRegion());
        ExpectShows(model, after);
        EXPECT_LT(bytes.size(), 250u);
    }
}

// A scroll is chosen only when all of it fits: cut short, it would leave the region set.
TEST_F(Presenter, ScrollsOnlyWhenTheWholeStepFits) {
    struct Case {
        std::size_t capacity;
        int scrolls;
    };
    static constexpr Case cases[] = {{159, 1}, {158, 0}, {20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        SetUp();
        ModelTerminal model(80, 25);
        model.Feed(Render(ViewerScreen(1)));
        const ScreenCells after = ViewerScreen(2);
        std::string bytes(c.capacity, '\0');
        bytes.resize(RenderChanges(after, NoCursor, 0, bytes.data(), bytes.size()));
        model.Feed(bytes);
        EXPECT_EQ(model.scrolls, c.scrolls);
        EXPECT_TRUE(model.HasWholeRegion());
        if (c.scrolls == 0) model.Feed(Render(after));  // the copy was forgotten: a repaint
        EXPECT_EQ(model.errors, "");
        ExpectShows(model, after);
    }
}

// A line that scrolls off the top of the screen goes into the terminal's scrollback, and a
// clear of the whole screen does in tmux and VTE: no update may do either. Opening the viewer
// moves the window up from row 2 to row 1, with the backdrop's rows beside it.
TEST_F(Presenter, NeverPushesALineIntoTheScrollback) {
    ScreenCells rowsUp = TypicalScreen();
    for (int y = 1; y < ScreenHeight; ++y) {
        std::copy_n(rowsUp.begin() + CellIndex(1, y + 1), ScreenWidth,
                    rowsUp.begin() + CellIndex(1, y));
    }
    struct Case {
        const char* name;
        ScreenCells before, after;
    };
    const Case cases[] = {
        {"menu to viewer", MenuScreen(MenuWords, 1, 1), ViewerScreen(1)},
        {"every row one up", TypicalScreen(), rowsUp},
        {"the blank screen at the end", ViewerScreen(1), Filled(' ', 0x07)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ModelTerminal model(80, 25);
        model.Feed(Render(c.before));
        model.Feed(Render(c.after));
        EXPECT_EQ(model.errors, "");
        EXPECT_EQ(model.savedLines, 0);
        ExpectShows(model, c.after);
    }
    // The end: an erase, and the cursor home, shown; not 2000 spaces.
    SetUp();
    Start(ViewerScreen(1));
    EXPECT_EQ(Render(Filled(' ', 0x07), {1, 1, false}),
              std::string(Erase.substr(6)) + "\x1b[H\x1b[?25h");
}

// Before the first paint the rows from the top down to the cursor's go into the scrollback, in
// default colours; the rows below it stay on the screen for the erase.
TEST_F(Presenter, PushesTheUsersRowsIntoTheScrollbackOnce) {
    struct Case {
        int cursorRow, rows, saved;
    };
    static constexpr Case cases[] = {{25, 25, 25}, {3, 25, 3}, {1, 25, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursorRow);
        ModelTerminal model(80, 25);
        model.row = c.cursorRow;
        std::string bytes(MaxScrollbackPushBytes, '\0');
        bytes.resize(PushIntoScrollback(c.rows, bytes.data(), bytes.size()));
        model.FeedTerminalLayer(bytes);
        EXPECT_EQ(model.errors, "");
        EXPECT_EQ(model.savedLines, c.saved);
        EXPECT_EQ(model.row, 25);
        EXPECT_EQ(model.At(1, 25), testsupport::ModelCell{});
    }
    std::string most(MaxScrollbackPushBytes + 10, '\0');
    EXPECT_EQ(PushIntoScrollback(10000, most.data(), most.size()), MaxScrollbackPushBytes);
}

// The PC's colours as 256-colour indexes, whatever the terminal's theme; the basic 16 where the
// terminal has no more; 07h as the terminal's own default colours either way.
TEST_F(Presenter, SendsTheColoursTheTerminalCanShow) {
    struct Case {
        std::uint8_t attr;
        std::string_view indexed, basic, direct;
    };
    static constexpr Case cases[] = {
        {0x6E, "\x1b[38;5;227;48;5;94m", "\x1b[93;43m",
         "\x1b[38;2;255;255;85;48;2;170;85;0m"},  // the bar
        {0x1E, "\x1b[38;5;227;48;5;19m", "\x1b[93;44m",
         "\x1b[38;2;255;255;85;48;2;0;0;170m"},  // the window
        {0x02, "\x1b[38;5;34;48;5;16m", "\x1b[32;40m",
         "\x1b[38;2;0;170;0;48;2;0;0;0m"},  // the backdrop
        {0x08, "\x1b[38;5;240;48;5;16m", "\x1b[90;40m",
         "\x1b[38;2;85;85;85;48;2;0;0;0m"},  // the shadow
        {0x70, "\x1b[38;5;16;48;5;248m", "\x1b[30;47m", "\x1b[38;2;0;0;0;48;2;170;170;170m"},
        {0x4D, "\x1b[38;5;207;48;5;124m", "\x1b[95;41m", "\x1b[38;2;255;85;255;48;2;170;0;0m"},
        {0x35, "\x1b[38;5;127;48;5;37m", "\x1b[35;46m", "\x1b[38;2;170;0;170;48;2;0;170;170m"},
        {0x09, "\x1b[38;5;63;48;5;16m", "\x1b[94;40m", "\x1b[38;2;85;85;255;48;2;0;0;0m"},
        {0x0A, "\x1b[38;5;83;48;5;16m", "\x1b[92;40m", "\x1b[38;2;85;255;85;48;2;0;0;0m"},
        {0x0B, "\x1b[38;5;87;48;5;16m", "\x1b[96;40m", "\x1b[38;2;85;255;255;48;2;0;0;0m"},
        {0x0C, "\x1b[38;5;203;48;5;16m", "\x1b[91;40m", "\x1b[38;2;255;85;85;48;2;0;0;0m"},
        {0x87, "", "", ""},  // 07h with blink: the defaults, in force after the erase
    };
    for (const ColourRange range :
         {ColourRange::Indexed256, ColourRange::Basic16, ColourRange::Direct}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(static_cast<int>(c.attr)));
            SetUp();
            SetTerminalKind({range, true});
            Start(Filled(' ', 0x07));
            ScreenCells screen = Filled(' ', 0x07);
            Put(screen, 5, 3, "A", c.attr);
            const std::string_view colours = range == ColourRange::Indexed256 ? c.indexed
                                             : range == ColourRange::Basic16  ? c.basic
                                                                              : c.direct;
            EXPECT_EQ(Render(screen), "\x1b[3;5H" + std::string(colours) + "A");
        }
    }
}

// Random changes of every kind the program makes, with resizes and resumes between them: the
// model must show the screen after every update, and an update with no change sends nothing.
// Bands of rows move, whole or inside a window, as the menu and the viewer move them: an update
// that scrolls or erases leaves the whole terminal as the region, one that does neither leaves
// it alone. No line ever goes into the scrollback (the model reports one that would).
TEST_F(Presenter, KeepsAnyTerminalEqualToTheScreen) {
    std::mt19937 random(437);
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    static constexpr std::uint8_t alphabet[] = {' ',  0x00, 'a',  'Z',  0x1B, 0x07, 0x0A,
                                                0x7F, 0x9B, 0xB0, 0xCD, 0xDB, 0xFF};
    auto someByte = [&]() {
        return pick(0, 3) == 0 ? static_cast<std::uint8_t>(pick(0, 255))
                               : alphabet[pick(0, static_cast<int>(std::size(alphabet)) - 1)];
    };
    struct Size {
        int width, height, modelWidth, modelHeight;
    };
    // A terminal that tells no size may be any size that holds the screen.
    static constexpr Size sizes[] = {{80, 25, 80, 25}, {0, 0, 80, 25},     {0, 0, 100, 30},
                                     {40, 10, 40, 10}, {100, 30, 100, 30}, {79, 25, 79, 25},
                                     {1, 1, 1, 1}};
    // Rows top..bottom of columns left..right move up or down by count rows (as many as the
    // band has, at most); a row that enters gets a run of text, or keeps what it showed.
    auto moveBand = [&](ScreenCells& screen, int left, int right, bool up, int rows) {
        const int top = pick(1, ScreenHeight - 1);
        const int bottom = pick(top + 1, ScreenHeight);
        const int count = std::min(rows, bottom - top);
        for (int k = 0; k <= bottom - top - count; ++k) {
            const int to = up ? top + k : bottom - k;
            const int from = up ? to + count : to - count;
            for (int i = left; i <= right; ++i)
                screen[CellIndex(i, to)] = screen[CellIndex(i, from)];
        }
        if (pick(0, 3) == 0) return;
        const auto attr = static_cast<std::uint8_t>(pick(0, 255));
        const int entering = up ? bottom - pick(0, count - 1) : top + pick(0, count - 1);
        for (int i = left; i <= right && i <= left + pick(0, 70); ++i) {
            screen[CellIndex(i, entering)] = {someByte(), attr};
        }
    };
    // A fifth of the run each: the terminal fills erased and scrolled-in cells in the colours
    // in force, in the default colours (GNU screen), the scrolled-in ones only in the default
    // colours (kitty), keeps lines moved up out of a region (alacritty), or is a terminal
    // nobody checked; the presenter is told so.
    constexpr TerminalKind kinds[] = {{}, ScreenKind, KittyKind, AlacrittyKind, SafeTerminalKind};
    ScreenCells screen = Filled(' ', 0x07);
    ModelTerminal model(80, 25);
    int scrolls = 0;
    int manyRowScrolls = 0;  // of models replaced on the way
    int rowErases = 0;
    int viewerTop = 0;  // the screen is the viewer from this line on, but for what changed since
    int viewerRows = 0;
    for (int step = 0; step < 4000; ++step) {
        const TerminalKind& kind = kinds[step / 800];
        SetTerminalKind(kind);
        model.TakeKind(kind);
        if (step % 97 == 50) {
            const Size& size = sizes[pick(0, static_cast<int>(std::size(sizes)) - 1)];
            SetTerminalSize(size.width, size.height);
            ForgetTerminal();
            manyRowScrolls += model.manyRowScrolls;
            rowErases += model.rowErases;
            model = ModelTerminal(size.modelWidth, size.modelHeight);
            model.TakeKind(kind);
            model.Scramble();
        } else if (step % 61 == 30) {
            ForgetTerminal();  // resumed after another program had the terminal
            model.Scramble();
            AllowTerminalScrolling(pick(0, 3) != 0);
        }
        const int x = pick(1, ScreenWidth);
        const int y = pick(1, ScreenHeight);
        const auto attr = static_cast<std::uint8_t>(pick(0, 255));
        switch (pick(0, 12)) {
            case 0:
                screen[CellIndex(x, y)] = {someByte(), attr};
                break;
            case 1:  // a run of text
                for (int i = x; i <= std::min(ScreenWidth, x + pick(0, 30)); ++i) {
                    screen[CellIndex(i, y)] = {someByte(), attr};
                }
                break;
            case 2: {  // a window
                const int right = std::min(ScreenWidth, x + pick(2, 40));
                const int bottom = std::min(ScreenHeight, y + pick(2, 12));
                for (int j = y; j <= bottom; ++j) {
                    for (int i = x; i <= right; ++i) screen[CellIndex(i, j)] = {0x20, attr};
                }
                break;
            }
            case 3:  // a bar: colours only
                for (int i = x; i <= std::min(ScreenWidth, x + 58); ++i) {
                    screen[CellIndex(i, y)].attr = attr;
                }
                break;
            case 4: {  // changes that look the same
                Cell& cell = screen[CellIndex(x, y)];
                cell.attr ^= 0x80;
                if (cell.ch == 0x00 || cell.ch == 0x20) cell.ch ^= 0x20;
                break;
            }
            case 5:  // scattered letters in the row's own colours, with short gaps
                for (int i = 0; i < 5; ++i) {
                    Cell& cell = screen[CellIndex(pick(1, ScreenWidth), y)];
                    cell.ch = static_cast<std::uint8_t>(pick('a', 'e'));
                }
                break;
            case 6:
            case 7:  // whole rows move
                moveBand(screen, 1, ScreenWidth, pick(0, 1) == 0, 1);
                break;
            case 8:
            case 9:  // rows of a window move
                moveBand(screen, x, std::min(ScreenWidth, x + pick(0, 72)), pick(0, 1) == 0, 1);
                break;
            case 10:  // a fresh picture of the viewer or the menu, whose insides move next
                viewerTop = pick(0, 1) == 0 ? pick(1, 400) : 0;
                viewerRows = pick(1, 21);
                screen = viewerTop > 0 ? ViewerScreen(viewerTop, viewerRows)
                                       : MenuScreen(MenuWords, pick(1, 13), pick(1, 13));
                break;
            case 11:
            case 12:  // several steps sent as one: the viewer's text, or whole rows, move a few
                if (viewerTop > 0) {
                    viewerTop = std::max(1, viewerTop + (pick(0, 1) == 0 ? 1 : -1) * pick(2, 8));
                    screen = ViewerScreen(viewerTop, viewerRows);
                } else {
                    moveBand(screen, 1, ScreenWidth, pick(0, 1) == 0, pick(2, 8));
                }
                break;
            default:
                break;
        }
        const PresentCursor cursor{pick(1, 81), pick(1, 25), pick(0, 2) == 0};
        const int bells = pick(0, 4) == 0 ? pick(0, 3) : 0;
        const int bellsBefore = model.bells;
        const int scrollsBefore = model.scrolls;
        const int regionTop = model.regionTop;
        const int regionBottom = model.regionBottom;
        const std::string bytes = Render(screen, cursor, bells);
        ASSERT_LE(bytes.size(), MaxUpdateBytes);
        model.Feed(bytes);
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(model.errors, "");
        ASSERT_LE(model.scrolls - scrollsBefore, 1);
        const bool erased = bytes.find("\x1b[1J") != std::string::npos;
        if (model.scrolls > scrollsBefore || erased) {
            scrolls += model.scrolls - scrollsBefore;
            ASSERT_TRUE(model.HasWholeRegion());
        } else {
            ASSERT_EQ(model.regionTop, regionTop);
            ASSERT_EQ(model.regionBottom, regionBottom);
        }
        ASSERT_PRED_FORMAT2(testsupport::SamePicture, testsupport::Picture(model),
                            testsupport::WantedPicture(model, screen));
        ASSERT_PRED_FORMAT2(testsupport::SamePicture, testsupport::AttributePicture(model),
                            testsupport::WantedAttributePicture(model, screen));
        ExpectCursor(model, cursor);
        ASSERT_EQ(model.bells - bellsBefore, bells);
        ASSERT_EQ(Render(screen, cursor), "");
    }
    // The scrolls, by one row and by more, and the erases were put to the test.
    EXPECT_GT(scrolls, 100);
    EXPECT_GT(model.manyRowScrolls + manyRowScrolls, 20);
    EXPECT_GT(model.rowErases + rowErases, 100);
}

}  // namespace
}  // namespace platform
