// platform/terminal/terminal_copy.cpp: the copy of the terminal, and the pieces of output that
// keep it: absolute moves, steps, colours, glyphs and the cursor hidden to move.
#include "platform/terminal/terminal_copy.h"

namespace platform {

namespace {

constexpr std::string_view DefaultColoursSequence = "\x1b[m";

// Colours. The basic 16 SGR colours are whatever the terminal's theme makes them: brown and
// yellow come out as dark yellow and yellow, unreadable together, and a light theme swaps black
// and white. So the PC's colours go out as the 256-colour indexes nearest them, which every
// common terminal, tmux and GNU screen show alike. Attribute 07h, light grey on black, is the
// PC's "normal" and goes out as the terminal's own normal, the default colours: the blank
// screen at the end is blank in the user's colours, and an erase makes it. Where the terminal
// takes direct colour, the PC's own palette goes out exactly: the bar's yellow on brown then
// reads 4.9:1, as on the PC.

// The PC numbers colours blue, green, red; SGR numbers them red, green, blue.
constexpr std::array<int, 8> SgrColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The 256-colour index nearest each PC colour (000000 0000AA 00AA00 00AAAA AA0000 AA00AA
// AA5500 AAAAAA, then 555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF). Brown is 94,
// 875F00, rather than the nearer 130, AF5F00: yellow on it reads 5.4:1 as on the PC, where
// 130 gives 4.4:1.
constexpr std::array<int, 16> IndexedColour = {16,  19, 34, 37, 124, 127, 94,  248,
                                               240, 63, 83, 87, 203, 207, 227, 231};

// The PC's palette itself, as the VGA shows it, by direct colour's "r;g;b".
constexpr std::array<std::string_view, 16> DirectColour = {
    "0;0;0",     "0;0;170",     "0;170;0",    "0;170;170",  "170;0;0",   "170;0;170",
    "170;85;0",  "170;170;170", "85;85;85",   "85;85;255",  "85;255;85", "85;255;255",
    "255;85;85", "255;85;255",  "255;255;85", "255;255;255"};

// A PC colour (0-15) as the colour range sends it; basic is its SGR number in 16 colours.
int RangeColour(int colour, int basic) {
    switch (terminal.kind.colours) {
        case ColourRange::Indexed256:
            return IndexedBase + IndexedColour[static_cast<std::size_t>(colour)];
        case ColourRange::Direct:
            return DirectBase + colour;
        case ColourRange::Basic16:
            break;
    }
    return basic;
}

int ForegroundOf(std::uint8_t attr) {
    const int colour = attr & 0x0F;
    if (IsNormal(attr)) return DefaultColour;
    return RangeColour(colour, colour < 8 ? 30 + SgrColour[colour] : 90 + SgrColour[colour - 8]);
}
int BackgroundOf(std::uint8_t attr) {
    const int colour = (attr >> 4) & 0x07;
    if (IsNormal(attr)) return DefaultColour;
    return RangeColour(colour, 40 + SgrColour[colour]);
}

void PutColourParameter(Output& out, int colour, int extended) {
    if (colour >= DirectBase) {
        out.PutNumber(extended);
        out.Put(";2;");
        out.Put(DirectColour[static_cast<std::size_t>(colour - DirectBase)]);
    } else if (colour >= IndexedBase) {
        out.PutNumber(extended);
        out.Put(";5;");
        out.PutNumber(colour - IndexedBase);
    } else {
        out.PutNumber(colour);
    }
}

}  // namespace

TerminalData terminal;

bool HasColoursInForce(const Cell& cell) {
    return ForegroundOf(cell.attr) == terminal.foreground &&
           BackgroundOf(cell.attr) == terminal.background;
}

void PutMove(Output& out, int column, int row) {
    out.BeginSequence();
    out.Put("\x1b[");
    if (row != 1 || column != 1) out.PutNumber(row);
    if (column != 1) {
        out.Put(";");
        out.PutNumber(column);
    }
    out.Put("H");
    out.EndSequence();
    terminal.column = column;
    terminal.row = row;
}

void PutStep(Output& out, int count, std::string_view final) {
    out.BeginSequence();
    out.Put("\x1b[");
    if (count != 1) out.PutNumber(count);
    out.Put(final);
    out.EndSequence();
}

void PutColours(Output& out, std::uint8_t attr) {
    const int foreground = ForegroundOf(attr);
    const int background = BackgroundOf(attr);
    const bool newForeground = foreground != terminal.foreground;
    const bool newBackground = background != terminal.background;
    if (!newForeground && !newBackground) return;
    terminal.foreground = foreground;
    terminal.background = background;
    if (foreground == DefaultColour) {  // both are: only 07h is shown in them
        out.Put(DefaultColoursSequence);
        return;
    }
    out.BeginSequence();
    out.Put("\x1b[");
    if (newForeground) PutColourParameter(out, foreground, 38);
    if (newForeground && newBackground) out.Put(";");
    if (newBackground) PutColourParameter(out, background, 48);
    out.Put("m");
    out.EndSequence();
}

// Past the last visible column the cursor is not known: with autowrap off most terminals keep
// it on that column, one wider than 80 moves on. So the next write there begins with a move.
void PutGlyph(Output& out, const Cell& cell, int column) {
    out.Put(GlyphOf(cell));
    terminal.column = column < terminal.width ? column + 1 : Unknown;
}

// A visible cursor sweeping across the terminal flickers, so it is hidden before the first
// jump; glyphs written where it stands only push it along, as typing does.
void HideCursorToMove(Output& out) {
    if (terminal.cursor == Visibility::Hidden) return;
    out.Put(HideCursorSequence);
    terminal.cursor = Visibility::Hidden;
}

}  // namespace platform
