// fuzz/topic_fuzz.cpp: any topic file bytes, one section of them read; TopicText must have its
// shape and hold what a plain model of the section format reads.
//
// Input: byte 0 gives the section (1..99); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/topic.h"
#include "fuzz/fuzz_support.h"

namespace {

using catalogue::TopicText;
using fuzz::Check;

constexpr const char* FileName = "t.txt";

std::string KeyOf(int section) {
    std::string key = "=" + std::to_string(section);
    if (key.size() == 2) key += "=";
    return key;
}

// Section n's lines as the model reads them: after the first line that begins with its key, up
// to a line that begins with "=" or the file's last line, which is never text.
std::vector<std::string> ReferenceSection(const std::vector<std::string_view>& lines, int section) {
    const std::string key = KeyOf(section);
    std::size_t at = 0;
    while (at < lines.size() && !fuzz::StartsWith(lines[at], key)) ++at;
    if (at == lines.size()) return {};
    std::vector<std::string> shown;
    for (++at; shown.size() < catalogue::TopicLineCapacity && at + 1 < lines.size(); ++at) {
        const std::string_view text = lines[at];
        if (!text.empty() && text[0] == '=') break;
        std::string line = "  " + std::string(text.substr(0, catalogue::TopicTextWidth));
        line.resize(catalogue::TopicLineWidth, ' ');
        shown.push_back(line);
    }
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterScratchDirectory();
    if (size < 1) return 0;
    const int section = data[0] % 99 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::WriteScratchFile(FileName, bytes);

    Check(catalogue::TopicKey(section).View() == KeyOf(section), "the key of the section");
    catalogue::NameTopicFile(FileName);
    const int count = catalogue::LoadTopic(section);
    Check(count == TopicText.count, "LoadTopic gives TopicText.count");
    Check(count >= 0 && count <= catalogue::TopicLineCapacity, "at most 520 lines");
    for (int i = 1; i <= count; ++i) {
        const std::string_view line = TopicText.lines[i].View();
        Check(line.size() == catalogue::TopicLineWidth, "lines are 72 wide");
        Check(line.substr(0, 2) == "  ", "lines begin with two spaces");
    }
    const std::vector<std::string> expected =
        ReferenceSection(fuzz::ReferenceLines(bytes), section);
    Check(static_cast<std::size_t>(count) == expected.size(), "as many lines as the model reads");
    for (int i = 1; i <= count; ++i) {
        Check(TopicText.lines[i].View() == expected[static_cast<std::size_t>(i - 1)],
              "each line as the model reads it");
    }
    return 0;
}
