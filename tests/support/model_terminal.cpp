// tests/support/model_terminal.cpp: the model terminal of the presenter's tests and fuzz target.
#include "tests/support/model_terminal.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/glyphs.h"
#include "platform/terminal/present.h"

namespace testsupport {

namespace {

// Glyphs by number: the lowest byte whose GlyphTable entry it is (00h and 20h share a blank).
struct GlyphIndex {
    std::array<std::int16_t, 0x10000> byCodePoint;  // every glyph is in the BMP
    std::array<std::int16_t, 256> ofByte;
};

// The code point of a well-formed 1-3 byte UTF-8 sequence at bytes[i], and its length; 0 for
// anything else.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t i, std::uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 0;
    if (length == 0 || i + length > bytes.size()) return 0;
    codePoint = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (next & 0x3F);
    }
    return length;
}

const GlyphIndex& Glyphs() {
    static const GlyphIndex index = [] {
        GlyphIndex built;
        built.byCodePoint.fill(-1);
        for (int byte = 0; byte < 256; ++byte) {
            const std::string_view glyph = platform::GlyphTable[byte];
            std::uint32_t codePoint = 0;
            if (DecodeUtf8(glyph, 0, codePoint) != glyph.size()) std::abort();
            if (built.byCodePoint[codePoint] < 0) {
                built.byCodePoint[codePoint] = static_cast<std::int16_t>(byte);
            }
            built.ofByte[byte] = built.byCodePoint[codePoint];
        }
        return built;
    }();
    return index;
}

// Digits without a leading zero.
bool ParseNumber(std::string_view text, int& number) {
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

std::vector<std::string_view> SplitParameters(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == ';') {
            parts.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    return parts;
}

std::string GlyphName(int glyph) {
    return glyph == ScrambledGlyph ? std::string("?") : std::string(platform::GlyphTable[glyph]);
}

}  // namespace

ModelTerminal::ModelTerminal(int w, int h)
    : width(w), height(h), cells(static_cast<std::size_t>(w * h)), regionBottom(h) {
    FeedTerminalLayer(platform::TakeOverSequence);
}

void ModelTerminal::Scramble() {
    for (ModelCell& cell : cells) cell = {ScrambledGlyph, 35, 41};
    foreground = 33, background = 46;
    column = width, row = height;
    cursorShown = -1;
    if (height >= 4) regionTop = 2, regionBottom = height - 1;  // harmless to absolute moves
}

void ModelTerminal::Fail(const std::string& why) {
    if (errors.size() < 400) errors += why + "; ";
}

void ModelTerminal::Resize(int w, int h) {
    std::vector<ModelCell> kept(static_cast<std::size_t>(w * h));
    for (int y = 1; y <= std::min(h, height); ++y) {
        for (int x = 1; x <= std::min(w, width); ++x) {
            kept[static_cast<std::size_t>((y - 1) * w + x - 1)] = At(x, y);
        }
    }
    cells = std::move(kept);
    width = w, height = h;
    column = std::min(column, w), row = std::min(row, h);
    regionTop = 1, regionBottom = h;
    ownRegion = false;
}

void ModelTerminal::TakeKind(const platform::TerminalKind& kind) {
    colourRange = kind.colours;
    eraseFillsInForce = kind.eraseFillsInForce;
    scrollFillsInForce = kind.scrollFillsInForce;
    upScrollsFeedHistory = !kind.upScrollsKeepHistoryClean;
}

// What an erase leaves, and a row that scrolls in shows.
ModelCell ModelTerminal::Erased(bool fillsInForce) const {
    return fillsInForce ? ModelCell{0, foreground, background} : ModelCell{};
}

// The region's rows move count up (rows enter at the bottom) or down (at the top).
void ModelTerminal::ScrollRegion(bool up, int count) {
    const auto rowStart = [this](int y) {
        return cells.begin() + static_cast<std::ptrdiff_t>((y - 1) * width);
    };
    count = std::min(count, regionBottom - regionTop + 1);
    if (up) {
        std::copy(rowStart(regionTop + count), rowStart(regionBottom + 1), rowStart(regionTop));
    } else {
        std::copy_backward(rowStart(regionTop), rowStart(regionBottom - count + 1),
                           rowStart(regionBottom + 1));
    }
    const int first = up ? regionBottom - count + 1 : regionTop;
    std::fill(rowStart(first), rowStart(first + count), Erased(scrollFillsInForce));
    ++scrolls;
    if (up && (regionTop == 1 || upScrollsFeedHistory)) {
        savedLines += count;
        if (!modesAllowed) Fail("a line scrolled up out of a region, into the scrollback");
    }
}

// Delete lines (M) or insert lines (L) at the region's top: the rows from there to the bottom
// margin move up or down n, and blank rows enter. The cursor goes to column 1. n is left out
// when it is 1, and CSI L then is ESC M, which is shorter.
void ModelTerminal::MoveLines(std::string_view parameters, char final, const std::string& whole) {
    int count = 1;
    if (!parameters.empty() && (!ParseNumber(parameters, count) || count < 2)) {
        Fail("a line move not in its shortest form: ESC" + whole);
    }
    if (final == 'L' && count == 1) Fail("CSI L where ESC M is shorter");
    if (row < 1) {
        Fail("ESC" + whole + " with the cursor's row unknown");
    } else if (row != regionTop) {
        Fail("ESC" + whole + " off the region's top margin");
    } else if (count > regionBottom - regionTop) {
        Fail("ESC" + whole + " moves the whole region: an erase would do");
    } else {
        ScrollRegion(final == 'M', count);
        if (count > 1) ++manyRowScrolls;
    }
    column = 1;
}

// Index (LF) and reverse index (ESC M): on their margin they scroll. Elsewhere LF moves the
// cursor down; ESC M would only move it up, which present never wants.
void ModelTerminal::FeedIndex(bool up) {
    const char* name = up ? "LF" : "ESC M";
    if (row < 1) {
        Fail(std::string(name) + " with the cursor's row unknown");
    } else if (row == (up ? regionBottom : regionTop)) {
        // tmux keeps the top line of any region that LF scrolls in its scrollback.
        if (up && !modesAllowed)
            Fail("LF scrolls the region: its top line goes into tmux's scrollback");
        ScrollRegion(up);
    } else if (!up) {
        Fail("ESC M off its margin");
    } else if (row == height) {
        Fail("LF on the last row, outside the region");
    } else {
        ++row;
        ++moves;
    }
}

void ModelTerminal::ApplyRegion(std::string_view parameters, const std::string& whole) {
    const std::vector<std::string_view> parts = SplitParameters(parameters);
    int top = 1;
    int bottom = height;
    if (!parameters.empty() &&
        (parts.size() != 2 || !ParseNumber(parts[0], top) || !ParseNumber(parts[1], bottom) ||
         top >= bottom || bottom > height)) {
        Fail("a region xterm ignores: ESC" + whole);  // and so would keep the old one
        return;
    }
    regionTop = top, regionBottom = bottom;
    ownRegion = !parameters.empty();
    column = 0, row = 0;
}

void ModelTerminal::FeedTerminalLayer(std::string_view bytes) {
    modesAllowed = true;
    Feed(bytes);
    modesAllowed = false;
}

void ModelTerminal::Feed(std::string_view bytes, bool allowCut) {
    std::size_t i = 0;
    bool bellsBegun = false;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x07) {
            ++bells, ++i;
            bellsBegun = true;
            continue;
        }
        if (bellsBegun) Fail("a bell before the end of the update");
        if (byte == 0x1B) {
            i = FeedSequence(bytes, i, allowCut);
        } else if (byte == 0x0A) {
            FeedIndex(true);
            ++i;
        } else if (byte == 0x0D) {
            column = 1;
            ++moves, ++i;
        } else if (byte == 0x08) {
            if (column <= 1) Fail(column < 1 ? "BS from a column unknown" : "BS in column 1");
            if (column > 1) --column;
            ++moves, ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            Fail("C0 control " + std::to_string(byte));
            ++i;
        } else {
            i = FeedGlyph(bytes, i);
        }
    }
}

std::size_t ModelTerminal::FeedGlyph(std::string_view bytes, std::size_t i) {
    std::uint32_t codePoint = 0;
    const std::size_t length = DecodeUtf8(bytes, i, codePoint);
    if (length == 0) {
        Fail("broken UTF-8, or a raw C1 byte " + std::to_string(bytes[i] & 0xFF));
        return i + 1;
    }
    int glyph = codePoint < 0x10000 ? Glyphs().byCodePoint[codePoint] : -1;
    // An overlong form decodes to a glyph's code point, but is not its bytes.
    if (glyph >= 0 && platform::GlyphTable[glyph] != bytes.substr(i, length)) glyph = -1;
    if (glyph < 0) Fail("not a glyph (a C1 control lands here): U+" + std::to_string(codePoint));
    if (column < 1 || column > width || row < 1 || row > height) {
        Fail("a glyph off the terminal");
    } else {
        At(column, row) = {glyph, foreground, background};
        // With autowrap off the last column keeps the cursor; with it on the terminal could
        // wrap, and scroll at the bottom.
        if (column < width) {
            ++column;
        } else if (autowrap) {
            Fail("a glyph in the last column with autowrap on");
        }
    }
    ++glyphs;
    return i + length;
}

std::size_t ModelTerminal::FeedSequence(std::string_view bytes, std::size_t i, bool allowCut) {
    std::size_t at = i + 1;
    if (at >= bytes.size()) {
        if (!allowCut) Fail("ESC at the end");
        return at;
    }
    if (bytes[at] == 'M') {
        FeedIndex(false);
        return at + 1;
    }
    if (bytes[at] != '[') {
        Fail("ESC without [");
        return at;
    }
    ++at;
    const bool isPrivate = at < bytes.size() && bytes[at] == '?';
    if (isPrivate) ++at;
    const std::size_t parametersStart = at;
    while (at < bytes.size() && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) {
        ++at;
    }
    if (at >= bytes.size()) {
        if (!allowCut) Fail("an unfinished sequence");
        return at;
    }
    const std::string_view parameters = bytes.substr(parametersStart, at - parametersStart);
    const char final = bytes[at];
    const std::string whole(bytes.substr(i + 1, at - i));
    if (isPrivate) {
        ApplyPrivate(parameters, final, whole);
    } else if (final == 'H') {
        ApplyMove(parameters, whole);
    } else if (final == 'm') {
        ApplyColours(parameters, whole);
    } else if (final >= 'A' && final <= 'D') {
        ApplyStep(parameters, final, whole);
    } else if (final == 'J') {
        ApplyErase(parameters, whole);
    } else if (final == 'M' || final == 'L') {
        MoveLines(parameters, final, whole);
    } else if (final == 'X' || final == 'K') {
        ApplyRowErase(parameters, final, whole);
    } else if (final == 'r') {
        ApplyRegion(parameters, whole);
    } else {
        Fail("a sequence present never sends: ESC" + whole);
    }
    return at + 1;
}

void ModelTerminal::ApplyPrivate(std::string_view parameters, char final,
                                 const std::string& whole) {
    if (final != 'h' && final != 'l') {
        Fail("a sequence present never sends: ESC" + whole);
    } else if (parameters == "25") {
        cursorShown = final == 'h';
    } else if (parameters == "7" && modesAllowed) {
        autowrap = final == 'h';
    } else if (parameters == "7") {
        Fail("autowrap inside an update: ESC" + whole);
    } else if (parameters == "2004" && modesAllowed) {
        bracketedPaste = final == 'h';
    } else {
        Fail("a mode present never sends: ESC" + whole);
    }
}

void ModelTerminal::ApplyMove(std::string_view parameters, const std::string& whole) {
    const std::vector<std::string_view> parts = SplitParameters(parameters);
    int newRow = 1;
    int newColumn = 1;
    bool good = true;
    if (parameters.empty()) {
    } else if (parts.size() == 1) {
        good = ParseNumber(parts[0], newRow) && newRow != 1;  // CSI 1H is CSI H
    } else if (parts.size() == 2) {
        good = ParseNumber(parts[0], newRow) && ParseNumber(parts[1], newColumn) &&
               newColumn != 1;  // CSI r;1H is CSI rH
    } else {
        good = false;
    }
    if (parameters == "999;999") {  // the corner, whatever the size: terminals clamp moves
        newRow = height, newColumn = width;
    } else if (!good) {
        Fail("a move not in its shortest form: ESC" + whole);
    } else if (newRow < 1 || newRow > height || newColumn < 1 || newColumn > width) {
        Fail("a move off the terminal: ESC" + whole);
    }
    row = newRow, column = newColumn;
    ++moves;
}

// CSI n A, B, C, D: from a known place, staying on the terminal and inside no region of
// ours (where they would stop at its margins), with n left out when it is 1.
void ModelTerminal::ApplyStep(std::string_view parameters, char final, const std::string& whole) {
    int count = 1;
    if (!parameters.empty() && (!ParseNumber(parameters, count) || count < 2)) {
        Fail("a step not in its shortest form: ESC" + whole);
    }
    const bool vertical = final == 'A' || final == 'B';
    if (row < 1 || (!vertical && column < 1)) Fail("a step from a place unknown: ESC" + whole);
    if (vertical && ownRegion) Fail("a step up or down inside a region: ESC" + whole);
    const int sign = final == 'A' || final == 'D' ? -1 : 1;
    int& coordinate = vertical ? row : column;
    coordinate += sign * count;
    if (coordinate < 1 || coordinate > (vertical ? height : width)) {
        Fail("a step off the terminal: ESC" + whole);
        coordinate = std::clamp(coordinate, 1, vertical ? height : width);
    }
    ++moves;
}

// Only CSI 1J, from the top left to the cursor.
void ModelTerminal::ApplyErase(std::string_view parameters, const std::string& whole) {
    if (parameters != "1") {
        Fail("an erase present never sends (tmux and VTE save what CSI 2J clears): ESC" + whole);
        return;
    }
    if (row < 1 || column < 1) {
        Fail("an erase from a place unknown: ESC" + whole);
        return;
    }
    for (int y = 1; y <= row; ++y) {
        for (int x = 1; x <= (y < row ? width : column); ++x) At(x, y) = Erased(eraseFillsInForce);
    }
}

// CSI n X: n cells from the cursor, n left out when it is 1, never past the row's end; CSI K:
// to the row's end. The cursor stays.
void ModelTerminal::ApplyRowErase(std::string_view parameters, char final,
                                  const std::string& whole) {
    int count = width;
    if (final == 'X' && (!ParseNumber(parameters, count) || count < 2)) {
        Fail("an erase not worth its bytes, or not in its shortest form: ESC" + whole);
    }
    if (final == 'K' && !parameters.empty()) Fail("an erase present never sends: ESC" + whole);
    if (row < 1 || column < 1) {
        Fail("an erase from a place unknown: ESC" + whole);
        return;
    }
    if (final == 'X' && column + count - 1 > width)
        Fail("an erase past the row's end: ESC" + whole);
    for (int x = column; x <= std::min(width, column + count - 1); ++x)
        At(x, row) = Erased(eraseFillsInForce);
    ++rowErases;
}

// Colours go out only when they change, and only the one that changes; the defaults only as
// CSI m, both at once.
void ModelTerminal::ApplyColours(std::string_view parameters, const std::string& whole) {
    if (parameters.empty() || parameters == "0") {
        foreground = background = DefaultColour;
        return;
    }
    const std::vector<std::string_view> parts = SplitParameters(parameters);
    auto isForeground = [](int n) { return (n >= 30 && n <= 37) || (n >= 90 && n <= 97); };
    auto isBackground = [](int n) { return n >= 40 && n <= 47; };
    int newForeground = -1;
    int newBackground = -1;
    bool good = true;
    for (std::size_t at = 0; at < parts.size() && good; ++at) {
        int n = 0;
        good = ParseNumber(parts[at], n);
        int extended = 0;  // IndexedColour + n or DirectColour + 0xRRGGBB, for 38 and 48
        if (good && (n == 38 || n == 48) && at + 1 < parts.size() && parts[at + 1] == "2") {
            int rgb = 0;
            for (std::size_t k = at + 2; k < at + 5 && good; ++k) {
                int channel = 0;
                good = k < parts.size() && ParseNumber(parts[k], channel) && channel < 256;
                rgb = rgb << 8 | channel;
            }
            extended = DirectColour + rgb;
            at += 4;
        } else if (good && (n == 38 || n == 48)) {
            int index = 0;
            good = at + 2 < parts.size() && parts[at + 1] == "5" &&
                   ParseNumber(parts[at + 2], index) && index < 256;
            extended = IndexedColour + index;
            at += 2;
        }
        if (!good) break;
        if ((n == 38 || isForeground(n)) && newForeground < 0 && newBackground < 0) {
            newForeground = n == 38 ? extended : n;
        } else if ((n == 48 || isBackground(n)) && newBackground < 0) {
            newBackground = n == 48 ? extended : n;
        } else {
            good = false;
        }
    }
    if (!good) {
        Fail("colours present never sends: ESC" + whole);
        return;
    }
    if (newForeground == foreground || newBackground == background) {
        Fail("a colour already in force: ESC" + whole);
    }
    if (newForeground >= 0) foreground = newForeground;
    if (newBackground >= 0) background = newBackground;
    ++colourChanges;
}

namespace {

// PC colours are blue 1, green 2, red 4, bright 8; SGR numbers red 1, green 2, blue 4.
int SgrIndex(int pcColour) {
    return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

// The 256-colour indexes of the PC's colours: black, blue, green, cyan, red, magenta, brown,
// light grey, dark grey, then the light ones, yellow and white.
constexpr int PcIndexed[16] = {16,  19, 34, 37, 124, 127, 94,  248,
                               240, 63, 83, 87, 203, 207, 227, 231};

// The VGA's own palette, as direct colour shows the PC's colours.
constexpr int PcDirect[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace

int ExpectedForeground(std::uint8_t attr, platform::ColourRange range) {
    if ((attr & 0x7F) == 0x07) return DefaultColour;
    if (range == platform::ColourRange::Indexed256) return IndexedColour + PcIndexed[attr & 0x0F];
    if (range == platform::ColourRange::Direct) return DirectColour + PcDirect[attr & 0x0F];
    return ((attr & 0x08) ? 90 : 30) + SgrIndex(attr & 0x07);
}
int ExpectedBackground(std::uint8_t attr, platform::ColourRange range) {
    if ((attr & 0x7F) == 0x07) return DefaultColour;
    if (range == platform::ColourRange::Indexed256)
        return IndexedColour + PcIndexed[(attr >> 4) & 7];
    if (range == platform::ColourRange::Direct) return DirectColour + PcDirect[(attr >> 4) & 7];
    return 40 + SgrIndex((attr >> 4) & 0x07);
}

namespace {

// What cell (x, y) of the model is to show of screen: the screen's cell in the part that fits,
// a blank in the default colours elsewhere.
ModelCell WantedCell(const ModelTerminal& model, const platform::ScreenCells& screen, int x, int y,
                     int fitWidth, int fitHeight) {
    if (x > fitWidth || y > fitHeight) return {};
    const platform::Cell& cell = screen[platform::CellIndex(x, y)];
    return {Glyphs().ofByte[cell.ch], ExpectedForeground(cell.attr, model.colourRange),
            ExpectedBackground(cell.attr, model.colourRange)};
}

std::vector<ModelCell> WantedCells(const ModelTerminal& model,
                                   const platform::ScreenCells& screen) {
    const int fitWidth = std::min(model.width, platform::ScreenWidth);
    const int fitHeight = std::min(model.height, platform::ScreenHeight);
    std::vector<ModelCell> cells;
    cells.reserve(model.cells.size());
    for (int y = 1; y <= model.height; ++y) {
        for (int x = 1; x <= model.width; ++x) {
            cells.push_back(WantedCell(model, screen, x, y, fitWidth, fitHeight));
        }
    }
    return cells;
}

// The attribute bits that a colour of the model stands for in a colour range: apart from 07h's
// defaults, the foreground tells the low four bits and the background the next three.
struct ColourBits {
    std::array<std::int8_t, 2 * IndexedColour> low, high;  // -1: no attribute shows in it
};

const ColourBits& BitsIn(platform::ColourRange range) {
    static const auto build = [](platform::ColourRange r) {
        ColourBits bits;
        bits.low.fill(-1);
        bits.high.fill(-1);
        for (int f = 15; f >= 0; --f) {
            bits.low[ExpectedForeground(static_cast<std::uint8_t>(0x10 | f), r)] =
                static_cast<std::int8_t>(f);
        }
        for (int b = 7; b >= 0; --b) {
            bits.high[ExpectedBackground(static_cast<std::uint8_t>(b << 4 | 1), r)] =
                static_cast<std::int8_t>(b);
        }
        return bits;
    };
    static const ColourBits basic = build(platform::ColourRange::Basic16);
    static const ColourBits indexed = build(platform::ColourRange::Indexed256);
    return range == platform::ColourRange::Basic16 ? basic : indexed;
}

// The attribute, blink aside, whose colours these are in range; -1 when no attribute is shown in
// them.
int AttributeShownIn(int foreground, int background, platform::ColourRange range) {
    if (foreground == DefaultColour && background == DefaultColour) return 0x07;
    const ColourBits& bits = BitsIn(range);
    const auto known = [](int colour) { return colour >= 0 && colour < 2 * IndexedColour; };
    if (!known(foreground) || !known(background)) return -1;
    const int low = bits.low[static_cast<std::size_t>(foreground)];
    const int high = bits.high[static_cast<std::size_t>(background)];
    const int attr = high << 4 | low;
    return low < 0 || high < 0 || attr == 0x07 ? -1 : attr;
}

std::string GlyphRows(const std::vector<ModelCell>& cells, int width) {
    std::string picture;
    picture.reserve(cells.size() * platform::MaxGlyphBytes + cells.size() / width);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0 && i % static_cast<std::size_t>(width) == 0) picture += '\n';
        picture += cells[i].glyph == ScrambledGlyph ? std::string_view("\uFFFD")
                                                    : platform::GlyphTable[cells[i].glyph];
    }
    return picture;
}

std::string AttributeRows(const std::vector<ModelCell>& cells, int width,
                          platform::ColourRange range) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string picture;
    picture.reserve(cells.size() * 3);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) picture += i % static_cast<std::size_t>(width) == 0 ? '\n' : ' ';
        const int attr = AttributeShownIn(cells[i].foreground, cells[i].background, range);
        picture += attr < 0 ? '?' : digits[attr >> 4];
        picture += attr < 0 ? '?' : digits[attr & 0x0F];
    }
    return picture;
}

}  // namespace

std::string FindDifference(ModelTerminal& model, const platform::ScreenCells& screen, int fitWidth,
                           int fitHeight) {
    for (int y = 1; y <= model.height; ++y) {
        for (int x = 1; x <= model.width; ++x) {
            const ModelCell wanted = WantedCell(model, screen, x, y, fitWidth, fitHeight);
            const ModelCell& shown = model.At(x, y);
            if (!(shown == wanted)) {
                return "cell (" + std::to_string(x) + "," + std::to_string(y) + ") shows '" +
                       GlyphName(shown.glyph) + "' " + std::to_string(shown.foreground) + ";" +
                       std::to_string(shown.background) + ", wanted '" + GlyphName(wanted.glyph) +
                       "' " + std::to_string(wanted.foreground) + ";" +
                       std::to_string(wanted.background);
            }
        }
    }
    return "";
}

std::string FindDifference(ModelTerminal& model, const platform::ScreenCells& screen) {
    return FindDifference(model, screen, std::min(model.width, platform::ScreenWidth),
                          std::min(model.height, platform::ScreenHeight));
}

std::string Picture(const ModelTerminal& model) { return GlyphRows(model.cells, model.width); }

std::string AttributePicture(const ModelTerminal& model) {
    return AttributeRows(model.cells, model.width, model.colourRange);
}

std::string WantedPicture(const ModelTerminal& model, const platform::ScreenCells& screen) {
    return GlyphRows(WantedCells(model, screen), model.width);
}

std::string WantedAttributePicture(const ModelTerminal& model,
                                   const platform::ScreenCells& screen) {
    return AttributeRows(WantedCells(model, screen), model.width, model.colourRange);
}

}  // namespace testsupport
