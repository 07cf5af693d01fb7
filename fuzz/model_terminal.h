// fuzz/model_terminal.h: a terminal that takes exactly what platform/present.cpp may send, in
// its shortest form, and notes everything else: a C0 or C1 control, an ESC outside those
// sequences, a byte that is not a GlyphTable glyph, a move off the terminal, a glyph in the
// default colours, a colour sent while in force, a bell before the picture is done.
// Scrolling is xterm's, with back-colour erase: LF on the region's bottom margin and ESC M on
// its top margin move the region's rows, and the row that enters takes the colours in force;
// LF or ESC M anywhere else is reported. After DECSTBM or its reset the cursor's place is taken
// as unknown (xterm homes it, others leave it), so a glyph or index before a move is reported.
// Built without coverage instrumentation: the fuzzer is to learn the presenter, not the model.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace fuzz {

constexpr int DefaultColour = 0;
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
    int column = 1;
    int row = 1;
    int cursorShown = 1;  // -1: not known
    int regionTop = 1;    // the scrolling region
    int regionBottom;
    int bells = 0;
    std::string errors;  // what it took that present never sends; empty when all was well

    ModelTerminal(int w, int h)
        : width(w), height(h), cells(static_cast<std::size_t>(w * h)), regionBottom(h) {}

    ModelCell& At(int x, int y) { return cells[static_cast<std::size_t>((y - 1) * width + x - 1)]; }

    // What another program, or a resize, leaves behind.
    void Scramble() {
        for (ModelCell& cell : cells) cell = {ScrambledGlyph, 35, 41};
        foreground = 33, background = 46;
        column = width, row = height;
        cursorShown = -1;
        if (height >= 4) regionTop = 2, regionBottom = height - 1;  // harmless to absolute moves
    }

    // False while a scrolling region that we set is in force: every update must end it.
    bool HasOwnRegionEnded() const { return !ownRegion; }

    // A resize that keeps what the part both sizes share shows; new cells are blank. The
    // scrolling region is the whole terminal again, as xterm makes it.
    void Resize(int w, int h);

    // allowCut: the update ran out of room and may end inside a sequence.
    void Feed(std::string_view bytes, bool allowCut);

private:
    bool ownRegion = false;

    void Fail(const std::string& why) {
        if (errors.size() < 300) errors += why + "; ";
    }
    std::size_t FeedGlyph(std::string_view bytes, std::size_t i);
    std::size_t FeedSequence(std::string_view bytes, std::size_t i, bool allowCut);
    void ApplyMove(std::string_view parameters, const std::string& whole);
    void ApplyColours(std::string_view parameters, const std::string& whole);
    void ApplyRegion(std::string_view parameters, const std::string& whole);
    void FeedIndex(bool up);
    void ScrollRegion(bool up);
    static bool ParseNumber(std::string_view text, int& number);
    static std::vector<std::string_view> SplitParameters(std::string_view text);
};

// The first cell where the model does not show screen, or "": the part that fits must match,
// and the rest of the terminal be blank.
std::string FindDifference(ModelTerminal& model, const platform::ScreenCells& screen, int fitWidth,
                           int fitHeight);

}  // namespace fuzz
