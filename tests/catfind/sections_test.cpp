// tests/catfind/sections_test.cpp: catfind's section reader against the browser's LoadTopic.
#include "catfind/sections.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "catalogue/topic.h"
#include "catfind/catfind.h"
#include "catfind/pattern.h"
#include "platform/text_file.h"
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

// The block's whole lines, split by NextLineStart, are the lines ReadLine gives, and it goes on
// after them as it would have; LineStartAt and StartsLine agree with the split.
TEST_F(Sections, WholeLinesAreTheLinesReadLineGives) {
    const struct {
        std::string bytes;
        std::string whole;
    } cases[] = {
        {"a\r\nb\r\nc", "a\r\n"},
        {"a\r\nb\r\n", "a\r\n"},
        {"a\rb\r", "a\r"},
        {"a\r\r\nb", "a\r"},
        {"a\r\n\nb\rc", "a\r\n"},
        {"\r\n\r\n", "\r\n"},
        {"ab", ""},
        {"a\r\nb", ""},
        {"a\rb\rc\r\nd", "a\rb\r"},
        {"\n=a\r\n=b\r\r=c\r\n", "\n=a\r\n=b\r\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        WriteFile("t.txt", c.bytes);
        platform::TextFile file, fresh;
        platform::OpenText(file, "t.txt");
        platform::OpenText(fresh, "t.txt");
        ASSERT_FALSE(platform::AtEnd(file));  // the block is read
        const std::string_view whole = platform::WholeLines(file);
        ASSERT_EQ(whole, c.whole);
        for (std::size_t at = 0; at < whole.size();) {
            const std::size_t next = platform::NextLineStart(whole, at);
            const std::size_t cr = whole.find('\r', at);
            EXPECT_EQ(whole.substr(at, cr - at), platform::ReadLine(fresh).View());
            EXPECT_FALSE(platform::AtEnd(fresh));
            for (std::size_t i = at; i < cr; ++i) {
                EXPECT_EQ(platform::StartsLine(whole, i), i == at) << i;
                EXPECT_EQ(platform::LineStartAt(whole, i), at) << i;
            }
            at = next;
        }
        file.next += whole.size();
        while (!platform::AtEnd(fresh)) {
            EXPECT_EQ(platform::ReadLine(file).View(), platform::ReadLine(fresh).View());
        }
        EXPECT_TRUE(platform::AtEnd(file));
        platform::CloseText(file);
        platform::CloseText(fresh);
    }
}

// With the pattern's literal looked for in the blocks, every line that holds it still reaches
// the sink with its number, as LoadTopic has it: in files of several blocks with random line
// ends, each boundary of a block met at a run of lines made to fall on it (the hit line, its CR,
// the LF after it, a key), lines past 520 and after a "=" cut, long lines, the literal past
// column 70 or 255. For a word, the same word with -i, and one code unit.
TEST_F(Sections, TheLiteralsLookGivesEveryLineThatHoldsIt) {
    struct Literal {
        std::string pattern;
        catfind::PatternOptions options;
        std::string needle;  // what the test looks for in a line, in lower case
        bool caseless = false;
    };
    const Literal literals[] = {
        {"ab", {.fixed = true}, "ab"},
        {"aB+c?", {.caseless = true}, "ab", true},
        {"q[0-9]", {}, "q"},
    };
    const std::string needles[] = {"ab", "AB", "aB", "q"};
    std::mt19937 random(53);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    const char* ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n"};
    int sparseness = 1;  // one line in so many holds a needle, roughly
    const auto line = [&]() -> std::string {
        const int kind = pick(200);
        // Keys of sections 1 to 9 and "=" cuts, some with a needle: no line of the section.
        if (kind < 1)
            return std::string(catalogue::TopicKey(1 + pick(9)).View()) + needles[pick(4)];
        if (kind < 3) return pick(2) == 0 ? "=" : "=" + needles[pick(4)];
        if (kind < 15) {  // a needle past column 70 or 255 of a long line
            return std::string(static_cast<std::size_t>(60 + pick(260)), 'y') + needles[pick(4)];
        }
        if (kind < 25) return "";
        std::string text(static_cast<std::size_t>(pick(90)), 'x');
        if (pick(sparseness) == 0) text.insert(text.size() / 2, needles[pick(4)]);
        return text;
    };
    // Runs of lines placed in section 10 so that their first byte lands 0 to 6 bytes before the
    // end of a block of a file read from its start.
    const std::string atBoundary[] = {"ab\r\nab", "\r\nab\r\n", "xab\r", "=2=\r\nab", "\r\r\nab"};
    std::vector<std::string> names;
    for (int f = 0; f < 24; ++f) {
        std::string bytes = "=1=\r\n";
        sparseness = 1 + (f % 4) * 20;
        const std::size_t size =
            platform::TextFileBlockSize * static_cast<std::size_t>(1 + pick(3));
        while (bytes.size() + 400 < size) bytes += line() + ends[pick(6)];
        if (f < 14) {
            const std::string& run = atBoundary[static_cast<std::size_t>(f % 5)];
            bytes += "=10\r\nab\r\n";
            bytes += std::string(size - bytes.size() - static_cast<std::size_t>(f % 7) - 2, 'x');
            bytes += "\r\n" + run;
        }
        for (int i = 0; i < 100; ++i) bytes += line() + ends[pick(6)];
        // Section 11, of 530 lines, a needle in lines 519 to 522 and on and off before.
        bytes += "\r\n=11\r\n";
        for (int i = 1; i <= 530; ++i) {
            std::string text = "line " + std::to_string(i);
            if ((i >= 519 && i <= 522) || pick(sparseness) == 0) text += needles[pick(4)];
            bytes += text + ends[pick(3)];
        }
        names.push_back("t" + std::to_string(f) + ".txt");
        WriteFile(names.back(), bytes);
    }
    for (const Literal& literal : literals) {
        SCOPED_TRACE(literal.pattern);
        std::string error;
        ASSERT_TRUE(catfind::CompilePattern(literal.pattern, literal.options, error)) << error;
        ASSERT_FALSE(catfind::RequiredLiteral().texts.empty());
        using Kept = std::vector<std::pair<int, std::string>>;
        const auto holds = [](const Literal& l, std::string_view text) {
            std::string lower(text);
            if (l.caseless) {
                for (char& c : lower) c = static_cast<char>(std::tolower(c));
            }
            return lower.find(l.needle) != std::string::npos;
        };
        const catfind::LineSink keep = [](void* context, int number, std::string_view shown) {
            auto& kept = *static_cast<Kept*>(context);
            std::string padded = "  " + std::string(shown);
            padded.resize(catalogue::TopicLineWidth, ' ');
            kept.emplace_back(number, padded);
        };
        catfind::ForgetTopicFiles();
        // First every section of each file in order, which reads each file on from its start
        // and so meets the boundaries placed for it; then at random, from new offsets.
        for (int read = 0; read < 600; ++read) {
            const bool inOrder = read < 24 * 11;
            const std::string& name =
                names[static_cast<std::size_t>(inOrder ? read / 11 : pick(24))];
            const int n = 1 + (inOrder ? read % 11 : pick(11));
            SCOPED_TRACE(name + " section " + std::to_string(n) + ", read " + std::to_string(read));
            Kept kept;
            const catfind::SectionRead section = catfind::ReadSection(name, n, true, keep, &kept);
            catalogue::NameTopicFile(name);
            const int count = catalogue::LoadTopic(n);
            std::vector<std::pair<int, std::string>> expected;
            for (int i = 1; i <= count; ++i) {
                const std::string_view shown =
                    catalogue::TopicText.lines[static_cast<std::size_t>(i)].View();
                if (holds(literal, shown)) expected.emplace_back(i, shown);
            }
            if (!section.skipped) {
                ASSERT_EQ(section.count, count);
            }
            ASSERT_EQ(kept, expected);
        }
    }
    catfind::ReleasePattern();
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
