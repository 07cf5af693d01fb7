// platform/text.h: the bounded byte text that every table of the program is made of.
// A text never grows past its capacity: a longer value keeps its first bytes.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace platform {

constexpr int TextCapacity = 255;  // the longest text anywhere in the program

template <int Capacity>
struct Text {
    int length = 0;
    std::array<char, Capacity> bytes{};

    std::string_view View() const { return {bytes.data(), static_cast<std::size_t>(length)}; }
    bool IsEmpty() const { return length == 0; }
};

template <int Capacity>
void SetText(Text<Capacity>& to, std::string_view from) {
    to.length = std::min<int>(static_cast<int>(from.size()), Capacity);  // keep the first bytes
    std::copy_n(from.data(), to.length, to.bytes.data());
}

template <int Capacity>
void AppendText(Text<Capacity>& to, std::string_view more) {
    const int room = Capacity - to.length;
    const int taken = std::min<int>(static_cast<int>(more.size()), room);
    std::copy_n(more.data(), taken, to.bytes.data() + to.length);
    to.length += taken;
}

template <int Capacity>
Text<Capacity> MakeText(std::string_view from) {
    Text<Capacity> text;
    SetText(text, from);
    return text;
}

}  // namespace platform
