// tests/catfind/sections_test.cpp: catfind's section reader against the browser's LoadTopic.
#include "catfind/sections.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue/topic.h"
#include "catfind/catfind.h"
#include "tests/support/test_support.h"

namespace {

class Sections : public testsupport::ScratchDirectory {};

// Random topic files: keys in any order and repeated, lines that begin with "=" but start no
// section, CR LF, CR, bare LF and CR CR LF line ends, 1Ah, long lines, sections over 520
// lines, and a last line with or without its line end. Every section read in random order,
// across more files than the reader keeps offsets for, gives LoadTopic's lines.
TEST_F(Sections, GiveWhatLoadTopicGives) {
    std::mt19937 random(27);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    const char* ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n"};
    constexpr int FileCount = 20;
    std::vector<std::string> names;
    for (int f = 0; f < FileCount; ++f) {
        std::string bytes;
        const int lines = pick(4) == 0 ? 1500 : pick(60);
        for (int i = 0; i < lines; ++i) {
            std::string line;
            switch (pick(12)) {
                case 0:
                case 1:
                    line = catalogue::TopicKey(1 + pick(pick(3) == 0 ? 99 : 12)).View();
                    if (pick(2) == 0) line += " title";
                    break;
                case 2:
                    line = pick(2) == 0 ? "=" : (pick(2) == 0 ? "=17=" : "=0=");
                    break;
                case 3:
                    line = std::string(static_cast<std::size_t>(60 + pick(300)), 'y');
                    break;
                case 4:
                    line = pick(20) == 0 ? "a\x1a"
                                           "b"
                                         : "";
                    break;
                default:
                    line = "text " + std::to_string(i) +
                           std::string(static_cast<std::size_t>(pick(80)), '.');
            }
            bytes += line;
            if (i + 1 < lines || pick(2) == 0) bytes += ends[pick(6)];
        }
        names.push_back("t" + std::to_string(f) + ".txt");
        WriteFile(names.back(), bytes);
    }
    catfind::ForgetTopicFiles();
    std::vector<std::string> got;
    const catfind::LineSink keep = [](void* context, int, std::string_view shown) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(shown);
    };
    for (int read = 0; read < 3000; ++read) {
        const std::string& name =
            names[static_cast<std::size_t>(pick(pick(4) == 0 ? FileCount : 3))];
        const int n = 1 + pick(pick(3) == 0 ? 99 : 13);
        SCOPED_TRACE(name + " section " + std::to_string(n) + ", read " + std::to_string(read));
        got.clear();
        const catfind::SectionRead section = catfind::ReadSection(name, n, false, keep, &got);
        catalogue::NameTopicFile(name);
        const int count = catalogue::LoadTopic(n);
        ASSERT_EQ(section.count, count);
        ASSERT_EQ(static_cast<int>(got.size()), count);
        for (int i = 1; i <= count; ++i) {
            std::string shown = "  " + got[static_cast<std::size_t>(i - 1)];
            shown.resize(catalogue::TopicLineWidth, ' ');
            ASSERT_EQ(shown, catalogue::TopicText.lines[static_cast<std::size_t>(i)].View()) << i;
        }
    }
}

// A 4 GB file of zero bytes holds no line end: one line, read through in blocks, without
// memory growing with it.
TEST_F(Sections, ReadA4GbFileThroughInBoundedMemory) {
    if (std::getenv("CATBROWSE_SANITIZED") != nullptr) GTEST_SKIP() << "slow under sanitizers";
    WriteFile("katalog.txt", testsupport::DosLines({"Top", "=010000", "Big#big", "="}));
    if (truncate("big.txt", 0) != 0) WriteFile("big.txt", "");
    if (truncate("big.txt", off_t{4} << 30) != 0) GTEST_SKIP() << "no sparse file of 4 GB here";
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const testsupport::Outcome outcome = testsupport::RunTool(
        [](int argc, char** argv, std::ostream& out, std::ostream& err) {
            return catfind::RunCatfind(argc, argv, out, err, false);
        },
        "catfind", {"-c", "."});
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(outcome.out, "Top > Big:0\n");
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(catfind::Reads().bytes, std::uint64_t{4} << 30);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024);  // in kB
}

}  // namespace
