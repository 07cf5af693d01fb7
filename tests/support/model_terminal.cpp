// tests/support/model_terminal.cpp: the model terminal of the presenter's tests and fuzz target.
#include "tests/support/model_terminal.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/glyphs.h"
#include "platform/present.h"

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

// The region's rows move one up (a row enters at the bottom) or down (at the top).
void ModelTerminal::ScrollRegion(bool up) {
    const auto rowStart = [this](int y) {
        return cells.begin() + static_cast<std::ptrdiff_t>((y - 1) * width);
    };
    if (up) {
        std::copy(rowStart(regionTop + 1), rowStart(regionBottom + 1), rowStart(regionTop));
    } else {
        std::copy_backward(rowStart(regionTop), rowStart(regionBottom), rowStart(regionBottom + 1));
    }
    const int entering = up ? regionBottom : regionTop;
    for (int x = 1; x <= width; ++x) At(x, entering) = {0, foreground, background};
    ++scrolls;
}

// Index (LF) and reverse index (ESC M): on their margin they scroll; elsewhere they would only
// move the cursor, which present never wants.
void ModelTerminal::FeedIndex(bool up) {
    const char* name = up ? "LF" : "ESC M";
    if (column < 1 || row < 1) {
        Fail(std::string(name) + " with the cursor's place unknown");
    } else if (row == (up ? regionBottom : regionTop)) {
        ScrollRegion(up);
        return;
    } else {
        Fail(std::string(name) + " off its margin");
    }
    if (up && row < height) ++row;
    if (!up && row > 1) --row;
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
    if (foreground == DefaultColour || background == DefaultColour) {
        Fail("a glyph in default colours");
    }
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
    } else if (final == 'J' && parameters == "2") {
        for (ModelCell& cell : cells) cell = {0, foreground, background};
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
    if (!good) {
        Fail("a move not in its shortest form: ESC" + whole);
    } else if (newRow < 1 || newRow > height || newColumn < 1 || newColumn > width) {
        Fail("a move off the terminal: ESC" + whole);
    }
    row = newRow, column = newColumn;
    ++moves;
}

// Colours go out only when they change, and only the one that changes.
void ModelTerminal::ApplyColours(std::string_view parameters, const std::string& whole) {
    if (parameters == "0") {
        foreground = background = DefaultColour;
        return;
    }
    const std::vector<std::string_view> parts = SplitParameters(parameters);
    auto isForeground = [](int n) { return (n >= 30 && n <= 37) || (n >= 90 && n <= 97); };
    auto isBackground = [](int n) { return n >= 40 && n <= 47; };
    int first = 0;
    int second = 0;
    if (parts.size() == 1 && ParseNumber(parts[0], first) && isForeground(first)) {
        if (first == foreground) Fail("a foreground already in force: ESC" + whole);
        foreground = first;
    } else if (parts.size() == 1 && ParseNumber(parts[0], first) && isBackground(first)) {
        if (first == background) Fail("a background already in force: ESC" + whole);
        background = first;
    } else if (parts.size() == 2 && ParseNumber(parts[0], first) && isForeground(first) &&
               ParseNumber(parts[1], second) && isBackground(second)) {
        if (first == foreground || second == background) {
            Fail("both colours sent, one of them in force: ESC" + whole);
        }
        foreground = first, background = second;
    } else {
        Fail("colours present never sends: ESC" + whole);
    }
    ++colourChanges;
}

namespace {

// PC colours are blue 1, green 2, red 4, bright 8; SGR numbers red 1, green 2, blue 4.
int SgrIndex(int pcColour) {
    return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

}  // namespace

int ExpectedForeground(std::uint8_t attr) {
    return ((attr & 0x08) ? 90 : 30) + SgrIndex(attr & 0x07);
}
int ExpectedBackground(std::uint8_t attr) { return 40 + SgrIndex((attr >> 4) & 0x07); }

std::string FindDifference(ModelTerminal& model, const platform::ScreenCells& screen, int fitWidth,
                           int fitHeight) {
    for (int y = 1; y <= model.height; ++y) {
        for (int x = 1; x <= model.width; ++x) {
            ModelCell wanted;
            if (x <= fitWidth && y <= fitHeight) {
                const platform::Cell& cell = screen[platform::CellIndex(x, y)];
                wanted = {Glyphs().ofByte[cell.ch], ExpectedForeground(cell.attr),
                          ExpectedBackground(cell.attr)};
            }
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

}  // namespace testsupport
