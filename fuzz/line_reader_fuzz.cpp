// fuzz/line_reader_fuzz.cpp: the DOS line reader against a plain model of the format, and the
// fast line search against a loop of ReadLine, on any bytes, across block boundaries.
//
// Input: byte 0 chooses the filler put in front of the text (bits 0-2), how far from a block
// boundary the text begins (bits 3-6: 8 bytes before it to 7 after it) and which boundary
// (bit 7: the second); byte 1 gives the prefix length (0..7), then come the prefix and the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"

namespace {

using fuzz::Check;
using platform::TextFileBlockSize;

// 128 KiB each: static storage, not the stack.
platform::TextFile whole;
platform::TextFile fast;
platform::TextFile slow;

constexpr const char* FileName = "f.txt";

// Filler that makes the text start near a block boundary: one long line, then a tail of
// empty lines, short lines ended by a bare CR, or near misses of the prefix, which may end in
// the middle of its pattern. Only the bytes near the boundary matter; a short tail keeps the
// line count, and so each run, small.
std::string Filler(int kind, std::size_t length, std::string_view prefix) {
    std::string pattern;
    switch (kind) {
        case 1:
            pattern = "f";
            break;
        case 2:
            pattern = "\r\n";
            break;
        case 3:
            pattern = "ab\r";
            break;
        case 4:
            pattern = std::string(prefix.substr(0, 1)) + "x\r\n";
            break;
        default:
            return "";
    }
    constexpr std::size_t TailLength = 48;
    std::string filler(length - TailLength, 'f');
    filler.reserve(length);
    while (filler.size() < length) filler += pattern;
    filler.resize(length);
    return filler;
}

void CheckLineShape(std::string_view line) {
    Check(line.size() <= 255, "a line is at most 255 bytes");
    Check(line.find('\r') == std::string_view::npos, "no line holds a CR");
}

// Every line up to the end of the data, as the model reads them, then only empty lines.
void CheckReadsEveryLine(const std::vector<std::string_view>& expected) {
    platform::OpenText(whole, FileName);
    std::size_t count = 0;
    while (!platform::AtEnd(whole)) {
        Check(count < expected.size(), "no more lines than the model reads");
        const platform::Line line = platform::ReadLine(whole);
        CheckLineShape(line.View());
        Check(line.View() == expected[count], "each line as the model reads it");
        ++count;
    }
    Check(count == expected.size(), "as many lines as the model reads");
    for (int i = 0; i < 3; ++i) Check(platform::ReadLine(whole).IsEmpty(), "empty past the end");
    Check(platform::AtEnd(whole), "still at the end");
    platform::CloseText(whole);
}

// What SkipToLineStartingWith promises to be the same as.
bool SkipLineByLine(platform::TextFile& file, std::string_view prefix, std::size_t bound) {
    for (std::size_t i = 0; i <= bound; ++i) {
        const platform::Line line = platform::ReadLine(file);
        CheckLineShape(line.View());
        if (fuzz::StartsWith(line.View(), prefix)) return true;
        if (platform::AtEnd(file)) return false;
    }
    fuzz::Fail("the line loop never ended");
}

// Search after search, each followed by one plain read, on two readers of the same file.
void CheckSearchAgreesWithLineLoop(std::string_view prefix, std::size_t lineCount) {
    platform::OpenText(fast, FileName);
    platform::OpenText(slow, FileName);
    for (int round = 0; round < 8; ++round) {
        const bool found = platform::SkipToLineStartingWith(fast, prefix);
        Check(found == SkipLineByLine(slow, prefix, lineCount + 2), "search finds as loop finds");
        const platform::Line fastNext = platform::ReadLine(fast);
        const platform::Line slowNext = platform::ReadLine(slow);
        CheckLineShape(fastNext.View());
        Check(fastNext.View() == slowNext.View(), "search stops where the loop stops");
        Check(platform::AtEnd(fast) == platform::AtEnd(slow), "both at the end, or neither");
        if (!found) break;
    }
    platform::CloseText(fast);
    platform::CloseText(slow);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterScratchDirectory();
    if (size < 2) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const int fillerKind = data[0] & 0x07;
    const std::size_t boundary = TextFileBlockSize * ((data[0] & 0x80) ? 2 : 1);
    const std::size_t fillerLength = boundary - 8 + ((data[0] >> 3) & 0x0F);
    const std::size_t prefixLength = std::min<std::size_t>(data[1] % 8, size - 2);
    const std::string_view prefix = input.substr(2, prefixLength);
    const std::string_view text = input.substr(2 + prefixLength);

    const std::string bytes = Filler(fillerKind, fillerLength, prefix) + std::string(text);
    fuzz::WriteScratchFile(FileName, bytes);
    const std::vector<std::string_view> expected = fuzz::ReferenceLines(bytes);
    CheckReadsEveryLine(expected);
    CheckSearchAgreesWithLineLoop(prefix, expected.size());
    return 0;
}
