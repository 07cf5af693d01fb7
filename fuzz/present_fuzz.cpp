// fuzz/present_fuzz.cpp: console writes driven by the input, and after each update the bytes
// the presenter sends, read by the strict model terminal of tests/support/model_terminal.h that
// the presenter's unit tests use too. The model must show the screen after every full update,
// the bells must ring as rung, and an update without a change must send nothing.
//
// Input: a list of operations, each an operation byte and its argument bytes (see Run).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "platform/terminal/present.h"
#include "platform/test_seams.h"
#include "tests/support/model_terminal.h"

namespace {

using platform::CellIndex;
using platform::ScreenBuffer;
using platform::ScreenHeight;
using platform::ScreenWidth;

using testsupport::ModelTerminal;

// What a terminal may do with erases, scrolls and colours: xterm's, GNU screen's, kitty's and
// alacritty's ways, a terminal nobody checked, and the basic 16 colours.
constexpr platform::TerminalKind Kinds[] = {
    {},
    {platform::ColourRange::Indexed256, false, false, true, false},
    {platform::ColourRange::Direct, true, false, true, true},
    {platform::ColourRange::Direct, true, true, false, true},
    platform::SafeTerminalKind,
    {platform::ColourRange::Basic16, true, true, true, false},
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

class Session {
public:
    explicit Session(std::string_view input) : input_(input) {
        platform::ResetScreen();
        platform::SetTerminalSize(ScreenWidth, ScreenHeight);
        platform::SetTerminalKind({});
        platform::ForgetTerminal();
        model_.Scramble();
    }

    // Operations, by their byte modulo 16, with their argument bytes:
    //  0 f: SetForeground(f as signed)        1 b: SetBackground(b as signed)
    //  2 x y: MoveTo, also just off the screen  3 n bytes...: WriteText of n % 40 bytes
    //  4 x y ch attr: PokeCell                   5 x y attr: PokeAttribute
    //  6: ClearScreen                            7: an update, as the terminal layer sends it
    //  8 hi lo: SetCursorShape                   9 x y bells: an update with that cursor
    // 10: ForgetTerminal, the terminal scrambled 11 w h: SetTerminalSize
    // 12 c: an update into c * 8 bytes           13 x y: a change that looks the same
    // 14 x1 x2 y1 y2 up ch: the cells of a band move one row, as a list or a text scrolls
    // 15 k: another terminal, of kind Kinds[k], scrambled. Updates past the 12th do nothing; a last
    // update follows the list.
    // A size of 0 (unknown) takes two more bytes: how much larger than 80x25 the terminal is.
    void Run() {
        while (at_ < input_.size()) {
            switch (Next() % 16) {
                case 0:
                    platform::SetForeground(static_cast<std::int8_t>(Next()));
                    break;
                case 1:
                    platform::SetBackground(static_cast<std::int8_t>(Next()));
                    break;
                case 2: {
                    const int x = NextColumn();
                    platform::MoveTo(x, NextRow());
                    break;
                }
                case 3: {
                    const std::size_t length = std::min<std::size_t>(Next() % 40, Left());
                    platform::WriteText(input_.substr(at_, length));
                    at_ += length;
                    break;
                }
                case 4: {
                    const int x = NextColumn();
                    const int y = NextRow();
                    const std::uint8_t ch = Next();
                    platform::PokeCell(x, y, ch, Next());
                    break;
                }
                case 5: {
                    const int x = NextColumn();
                    const int y = NextRow();
                    platform::PokeAttribute(x, y, Next());
                    break;
                }
                case 6:
                    platform::ClearScreen();
                    break;
                case 7:
                    UpdateAsTheTerminalLayerDoes();
                    break;
                case 8: {
                    const int high = Next();
                    platform::SetCursorShape(static_cast<std::uint16_t>(high << 8 | Next()));
                    break;
                }
                case 9: {
                    const int x = NextColumn();
                    const int y = NextRow();
                    Update({x, y, (Next() & 1) != 0}, static_cast<std::int8_t>(Next()));
                    break;
                }
                case 10:
                    platform::ForgetTerminal();
                    model_.Scramble();
                    break;
                case 11: {
                    const int w = Next() % 130 - 2;
                    Resize(w, Next() % 40 - 2);
                    break;
                }
                case 12:
                    UpdateIntoShortBuffer(static_cast<std::size_t>(Next()) * 8);
                    break;
                case 13: {
                    const int x = std::clamp(NextColumn(), 1, ScreenWidth);
                    const int y = std::clamp(NextRow(), 1, ScreenHeight);
                    platform::Cell cell = ScreenBuffer[CellIndex(x, y)];
                    if (cell.ch == 0x00 || cell.ch == 0x20) cell.ch ^= 0x20;
                    platform::PokeCell(x, y, cell.ch, static_cast<std::uint8_t>(cell.attr ^ 0x80));
                    break;
                }
                case 14: {
                    const int x1 = NextColumn();
                    const int x2 = NextColumn();
                    const int y1 = NextRow();
                    const int y2 = NextRow();
                    const std::uint8_t how = Next();
                    ShiftBand(x1, x2, y1, y2, (how & 1) != 0, Next());
                    break;
                }
                case 15: {
                    const platform::TerminalKind kind = Kinds[Next() % std::size(Kinds)];
                    platform::SetTerminalKind(kind);
                    platform::ForgetTerminal();  // another terminal: nothing of it is known
                    model_.TakeKind(kind);
                    model_.Scramble();
                    break;
                }
                default:
                    break;
            }
        }
        updates_ = 0;
        UpdateAsTheTerminalLayerDoes();
    }

private:
    static constexpr int UpdateLimit = 12;

    std::size_t Left() const { return input_.size() - at_; }
    std::uint8_t Next() {
        return at_ < input_.size() ? static_cast<std::uint8_t>(input_[at_++]) : 0;
    }
    int NextColumn() { return Next() % (ScreenWidth + 3) - 1; }  // -1..81
    int NextRow() { return Next() % (ScreenHeight + 3) - 1; }    // -1..26

    void UpdateAsTheTerminalLayerDoes() {
        Update({platform::CursorColumn(), platform::CursorRow(),
                platform::IsCursorHidden(platform::GetCursorShape())},
               platform::TakePendingBells());
    }

    // The part of the screen that fits the size the terminal reported.
    static int Fit(int reported, int screen, bool known) {
        return known ? std::min(reported, screen) : screen;
    }

    // Rows y1..y2 of columns x1..x2 move one row up (or down); the row that enters takes ch in
    // TextAttribute.
    void ShiftBand(int x1, int x2, int y1, int y2, bool up, std::uint8_t ch) {
        x1 = std::clamp(x1, 1, ScreenWidth), x2 = std::clamp(x2, x1, ScreenWidth);
        y1 = std::clamp(y1, 1, ScreenHeight), y2 = std::clamp(y2, y1, ScreenHeight);
        for (int step = 0; step < y2 - y1; ++step) {
            const int y = up ? y1 + step : y2 - step;
            const int from = up ? y + 1 : y - 1;
            for (int x = x1; x <= x2; ++x) {
                const platform::Cell cell = ScreenBuffer[CellIndex(x, from)];
                platform::PokeCell(x, y, cell.ch, cell.attr);
            }
        }
        for (int x = x1; x <= x2; ++x) {
            platform::PokeCell(x, up ? y2 : y1, ch, platform::TextAttribute);
        }
    }

    void Resize(int w, int h) {
        const bool known = w > 0 && h > 0;
        const int newFitWidth = Fit(w, ScreenWidth, known);
        const int newFitHeight = Fit(h, ScreenHeight, known);
        platform::SetTerminalSize(w, h);
        // A terminal that tells no size may be any size that holds the screen.
        const int realWidth = known ? w : ScreenWidth + Next() % 41;
        model_.Resize(realWidth, known ? h : ScreenHeight + Next() % 11);
        // A different part that fits repaints: the terminal is then taken as unknown.
        if (newFitWidth != fitWidth_ || newFitHeight != fitHeight_) model_.Scramble();
        fitWidth_ = newFitWidth;
        fitHeight_ = newFitHeight;
    }

    std::string Render(const platform::PresentCursor& cursor, int bells, std::size_t capacity) {
        const std::size_t length =
            platform::RenderChanges(ScreenBuffer, cursor, bells, buffer_.data(), capacity);
        if (length > capacity) Fail("more bytes than the buffer holds");
        return std::string(buffer_.data(), length);
    }

    // CATBROWSE_FUZZ_DUMP=1 shows each update's bytes, to see what a failing input sent.
    static void Dump(std::string_view bytes) {
        static const bool wanted = std::getenv("CATBROWSE_FUZZ_DUMP") != nullptr;
        if (!wanted) return;
        std::string shown;
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == 0x1B) {
                shown += "\\e";
            } else if (byte < 0x20 || byte == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                shown += hex;
            } else {
                shown += c;
            }
        }
        std::fprintf(stderr, "update: %s\n", shown.c_str());
    }

    void Update(const platform::PresentCursor& cursor, int bells) {
        // Each check reads the whole terminal: a few updates an input keep the runs quick,
        // and the changes pile up between them instead.
        if (++updates_ > UpdateLimit) return;
        const std::string bytes = Render(cursor, bells, buffer_.size());
        Dump(bytes);
        const int bellsBefore = model_.bells;
        model_.Feed(bytes, false);
        if (!model_.errors.empty()) Fail("the model terminal: " + model_.errors);
        if (!model_.HasOwnRegionEnded()) Fail("an update left a scrolling region behind");
        if (model_.bells - bellsBefore != std::clamp(bells, 0, platform::BellCapacity)) {
            Fail("one bell for each bell rung, at most 16");
        }
        const std::string difference =
            testsupport::FindDifference(model_, ScreenBuffer, fitWidth_, fitHeight_);
        if (!difference.empty()) Fail("the terminal does not show the screen: " + difference);
        const bool visible = !cursor.hidden && cursor.column >= 1 && cursor.column <= fitWidth_ &&
                             cursor.row >= 1 && cursor.row <= fitHeight_;
        if (model_.cursorShown != (visible ? 1 : 0)) Fail("the cursor shown or hidden wrongly");
        if (visible && (model_.column != cursor.column || model_.row != cursor.row)) {
            Fail("the cursor in the wrong place");
        }
        if (!Render(cursor, 0, buffer_.size()).empty()) Fail("bytes sent for no change");
    }

    // A buffer too short for the update: whatever went out, the next full update mends it.
    void UpdateIntoShortBuffer(std::size_t capacity) {
        if (++updates_ > UpdateLimit) return;
        const std::size_t room = std::min(capacity, buffer_.size());
        const std::string bytes = Render({1, 1, true}, 0, room);
        Dump(bytes);
        model_.Feed(bytes, true);
        if (!model_.errors.empty()) Fail("the model terminal: " + model_.errors);
        if (!model_.HasOwnRegionEnded()) Fail("a short update left a scrolling region behind");
    }

    std::string_view input_;
    std::size_t at_ = 0;
    int updates_ = 0;
    ModelTerminal model_{ScreenWidth, ScreenHeight};
    int fitWidth_ = ScreenWidth;
    int fitHeight_ = ScreenHeight;
    static inline std::array<char, platform::MaxUpdateBytes> buffer_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session session({reinterpret_cast<const char*>(data), size});
    session.Run();
    return 0;
}
