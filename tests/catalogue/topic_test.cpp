/*
 * Checks how one numbered section of a topic file ends up in the global TopicText. A test writes
 * files into a scratch directory, sets the current one with NameTopicFile, calls LoadTopic with a
 * section number and reads the result back through Section(). The order matters: the name comes
 * before the load, and the global has to be read before the next load overwrites it.
 */
#include "catalogue/topic.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using namespace std::literals;
using catalogue::LoadTopic;
using catalogue::NameTopicFile;
using catalogue::TopicText;
using testsupport::DosLines;
using testsupport::EndCodeOf;

namespace {

// The section just loaded, each line checked to be two spaces and 70 more, given without
// the two spaces and the padding.
std::vector<std::string> Section() {
    std::vector<std::string> lines;
    for (int i = 1; i <= TopicText.count; ++i) {
        const std::string_view line = TopicText.lines[i].View();
        EXPECT_EQ(line.size(), 72u) << "line " << i;
        EXPECT_EQ(line.substr(0, 2), "  ") << "line " << i;
        const std::string_view text = line.substr(2);
        // For a line of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so a blank
        // line comes back as an empty string.
        lines.emplace_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return lines;
}

std::string Numbered(int count) {
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    return bytes;
}

// Reads /proc/self/fd, so it needs Linux. The iterator's own descriptor is counted too; it is
// there at each call, so two counts can be compared, but a single one is too high by one.
int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

class Topic : public testsupport::ScratchDirectory {
protected:
    std::vector<std::string> Load(std::string_view bytes, int section) {
        WriteFile("t.txt", bytes);
        NameTopicFile("t.txt");
        EXPECT_EQ(LoadTopic(section), TopicText.count);
        return Section();
    }
};

using Lines = std::vector<std::string>;

// One digit is closed by a second "=", so that key 1 does not match a line "=17="; two digits
// already fill the three characters.
TEST(TopicKeys, OneEqualsMoreForASingleDigit) {
    EXPECT_EQ(catalogue::TopicKey(1).View(), "=1=");
    EXPECT_EQ(catalogue::TopicKey(9).View(), "=9=");
    EXPECT_EQ(catalogue::TopicKey(10).View(), "=10");
    EXPECT_EQ(catalogue::TopicKey(99).View(), "=99");
}

TEST_F(Topic, SectionRules) {
    const std::string line80(80, 'w');
    const Lines first520 = [] {
        Lines lines;
        for (int i = 1; i <= 520; ++i) lines.push_back("line " + std::to_string(i));
        return lines;
    }();
    struct Case {
        std::string name, bytes;
        int section;
        Lines lines;
    };
    // CR LF separates lines, and the last line is not text. In the 1Ah case the data stops inside
    // the line "b", which makes "b" the last line and leaves only "a". A file with LF alone is one
    // single line, so its section has no text.
    const Case cases[] = {
        {"key with a heading",
         DosLines({"=1=", "one", "=7= Printing", "seven", "="}),
         7,
         {"seven"}},
        {"two digits", DosLines({"=1=", "one", "=12", "twelve", "="}), 12, {"twelve"}},
        {"=17= is not section 1", DosLines({"=17=", "seventeen", "=1=", "one", "="}), 1, {"one"}},
        {"only the first key counts", DosLines({"=2=", "a", "=2=", "b", "="}), 2, {"a"}},
        {"a key right before =", DosLines({"=1=", "=2=", "two", "="}), 1, {}},
        {"empty lines are blank", DosLines({"=1=", "", "x", "", "="}), 1, {"", "x", ""}},
        {"80 characters keep 70", DosLines({"=1=", line80, "="}), 1, {line80.substr(0, 70)}},
        {"600 lines give 520", "=1=\r\n" + Numbered(600) + "=\r\n", 1, first520},
        {"the last line is never text", "=1=\r\na\r\nb\r\nc"s, 1, {"a", "b"}},
        {"a section no line starts", DosLines({"=1=", "a", "="}), 5, {}},
        {"LF line ends: one line", "=1=\nText\n=\n"s, 1, {}},
        {"1Ah ends the section",
         "=1=\r\na\r\nb\x1a"
         "c\r\n=\r\n"s,
         1,
         {"a"}},
        {"binary bytes are text", "=1=\r\n\x01\x1b[2J\0\xff\r\n=\r\n"s, 1, {"\x01\x1b[2J\0\xff"s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.bytes, c.section), c.lines);
    }
}

TEST_F(Topic, LinesPastTheCountKeepWhatAnEarlierLoadLeft) {
    Load(DosLines({"=1=", "a", "b", "c", "=2=", "x", "="}), 1);
    EXPECT_EQ(Load(DosLines({"=1=", "a", "b", "c", "=2=", "x", "="}), 2), Lines{"x"});
    EXPECT_EQ(TopicText.lines[2].View().substr(0, 3), "  b");
}

TEST_F(Topic, AtMostOneTopicFileIsOpen) {
    WriteFile("a.txt", DosLines({"=1=", "a", "="}));
    WriteFile("b.txt", DosLines({"=1=", "b", "="}));
    NameTopicFile("a.txt");
    LoadTopic(1);
    // Taken after the first load, so the one open file is part of the baseline. The last turn, i =
    // 19, is odd and leaves a.txt loaded.
    const int open = OpenDescriptors();
    for (int i = 0; i < 20; ++i) {
        NameTopicFile(i % 2 ? "a.txt" : "b.txt");
        LoadTopic(1);
    }
    EXPECT_EQ(OpenDescriptors(), open);
    EXPECT_EQ(Section(), Lines{"a"});
}

TEST_F(Topic, NamesGoToTheFileSystemAsTheyStand) {
    WriteFile("docs/d.txt", DosLines({"=1=", "in a directory", "="}));
    WriteFile(".txt", DosLines({"=1=", "no name", "="}));
    struct Case {
        std::string name;
        Lines lines;
    };
    const Case cases[] = {{"docs/d.txt", {"in a directory"}}, {".txt", {"no name"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NameTopicFile(c.name);
        LoadTopic(1);
        EXPECT_EQ(Section(), c.lines);
    }
}

TEST_F(Topic, AMissingOrWrongTopicFileStops) {
    std::filesystem::create_directory("dir.txt");
    struct Case {
        std::string name;
        int error;
    };
    // The code tells the causes apart: 2 for a file that is not there, 3 for a missing directory
    // in the path, 5 for a name that is a directory.
    const Case cases[] = {{"gone.txt", 2}, {".txt", 2}, {"nodir/x.txt", 3}, {"dir.txt", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NameTopicFile(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(EndCodeOf([] { LoadTopic(1); }), c.error);
        testing::internal::GetCapturedStdout();
    }
}

}  // namespace
