// tests/catmake/split_test.cpp: where a long section is cut and what its parts are called:
// tables of small generated sections and the exact parts they give, the items a catalogue
// shows for them, and random sections that must lose no line.
#include "catmake/split.h"

#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/text.h"
#include "catmake/markdown.h"
#include "catmake/plain_text.h"
#include "catmake/render.h"
#include "tests/catmake/run_on_a.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::DosLines;
using testsupport::Times;

namespace catmake {
namespace {

struct Section {
    Lines lines;
    Breaks breaks;
};

// The top-level blocks of markdown laid out and recorded as a leaf's text is.
Section LayOut(std::string_view markdown) {
    Section section;
    RenderNotes notes;
    cmark_node* document = ParseMarkdown(markdown);
    for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
         block = cmark_node_next(block)) {
        const std::size_t before = section.lines.size();
        RenderBlock(block, section.lines, notes);
        RecordBlock(block, section.lines, before, section.breaks);
    }
    ReleaseDocuments();
    return section;
}

// The parts as "first-last: heading", the numbers those of the section's lines counted from
// 1. Fails the test where the parts are not the section's lines in order, blank lines at the
// cuts aside.
std::vector<std::string> Described(const Section& section) {
    std::vector<std::string> described;
    std::size_t at = 0;
    for (const SectionPart& part : SplitSection(section.lines, section.breaks)) {
        while (at < section.lines.size() && authoring::IsBlank(section.lines[at]) &&
               !part.lines.empty() && !authoring::IsBlank(part.lines.front())) {
            ++at;
        }
        const std::size_t first = at;
        for (const std::string& line : part.lines) {
            if (at >= section.lines.size() || section.lines[at] != line) {
                ADD_FAILURE() << "line " << at + 1 << " is not the next of part "
                              << described.size() + 1 << ": " << line;
                return described;
            }
            ++at;
        }
        described.push_back(std::to_string(first + 1) + "-" + std::to_string(at) + ": " +
                            part.heading);
    }
    EXPECT_EQ(at, section.lines.size()) << "lines after the last part";
    return described;
}

// n lines of text, a paragraph held together by hard breaks: "word k" on each.
std::string Paragraph(std::string_view word, int n) {
    std::string text;
    for (int k = 1; k <= n; ++k) {
        text += std::string(word) + " " + std::to_string(k) + (k < n ? "\\\n" : "\n");
    }
    return text + "\n";
}

std::string Code(std::string_view word, int n) {
    std::string text = "```\n";
    for (int k = 1; k <= n; ++k) text += std::string(word) + " " + std::to_string(k) + "\n";
    return text + "```\n\n";
}

// A release log: release 90 down to 1, each a heading and paragraphs whose lengths vary.
std::string ReleaseLog() {
    std::string log;
    for (int release = 90; release >= 1; --release) {
        const std::string name = "2." + std::to_string(release);
        log += "#### Release " + name + "\n\n";
        log += Paragraph("r" + name + " a", 3 + release % 7);
        if (release % 3 == 0) log += Paragraph("r" + name + " b", 2 + release % 5);
    }
    return log;
}

// Releases each with a section of its fixes: "#### Release 2.k", then "##### Fixes in 2.k".
std::string ReleasesWithFixes(int count) {
    std::string log;
    for (int release = count; release >= 1; --release) {
        const std::string name = "2." + std::to_string(release);
        log += "#### Release " + name + "\n\n" + Paragraph("new in " + name, 20);
        log += "##### Fixes in " + name + "\n\n" + Paragraph("fixed in " + name, 20);
    }
    return log;
}

std::string Paragraphs(std::string_view word, int count, int lines) {
    std::string text;
    for (int k = 1; k <= count; ++k)
        text += Paragraph(std::string(word) + std::to_string(k), lines);
    return text;
}

std::string Table(int rows) {
    std::string text = "| key | value |\n|---|---|\n";
    for (int k = 1; k <= rows; ++k) text += "| k" + std::to_string(k) + " | v |\n";
    return text + "\n";
}

std::string List(int items, bool tight) {
    std::string text;
    for (int k = 1; k <= items; ++k)
        text += "- item " + std::to_string(k) + (tight ? "\n" : "\n\n");
    return text + "\n";
}

// Plain text as an included file gives it: paragraphs of lines blank lines apart, and a last
// line of its own after a blank one.
Section PlainText(int paragraphs, int lines, std::string_view last) {
    std::string text;
    for (int p = 1; p <= paragraphs; ++p) {
        for (int k = 1; k <= lines; ++k) {
            text += "p" + std::to_string(p) + " line " + std::to_string(k) + "\n";
        }
        text += "\n";
    }
    text += last;
    Section section;
    section.lines.emplace_back("Before.");
    section.breaks.push_back({0, BreakKind::Block, 0, {}});
    RenderNotes notes;
    RenderPlainText(text, section.lines, notes, 1);
    RecordText(section.lines, 1, section.breaks);
    return section;
}

// Lines "1" to "count", the line blank blank, and no blocks recorded: the section is one
// block, cut inside.
Section Numbered(int count, int blank) {
    Section section;
    for (int k = 1; k <= count; ++k) {
        section.lines.push_back(k == blank ? "" : std::to_string(k));
    }
    return section;
}

// Parts about as long as each other, in as few as fit, each cut before a heading where one
// is near, else between blocks or list items, a code block or a table kept whole; a block
// longer than a part is cut inside, at a blank line where one is near.
TEST(SplitSection, CutsWhereTheDocumentBreaks) {
    struct Case {
        std::string name;
        Section section;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a release log: before headings, about a third each",
         LayOut(ReleaseLog()),
         {"1-354: Release 2.90", "356-705: Release 2.60", "707-1052: Release 2.30"}},
        {"a release's heading before the heading of its fixes, though that is nearer",
         LayOut(ReleasesWithFixes(25) + Paragraph("end", 20)),
         {"1-383: Release 2.25", "385-815: Release 2.17", "817-1220: Release 2.8"}},
        {"a code block across the even cut: before it, kept whole",
         LayOut(Paragraphs("a", 50, 5) + Code("code", 200) + Paragraphs("b", 50, 5)),
         {"1-299: ", "301-800: "}},
        {"a table across the even cut, kept whole",
         LayOut(Paragraphs("a", 50, 5) + Table(200) + Paragraphs("b", 50, 5)),
         {"1-299: ", "301-802: "}},
        {"a thematic break ends the part before it",
         LayOut(Paragraphs("a", 50, 5) + "***\n\n" + Paragraphs("b", 50, 5)),
         {"1-301: ", "303-601: "}},
        {"a tight list: between items", LayOut(List(700, true)), {"1-350: ", "351-700: "}},
        {"a loose list: between items, the blank line dropped",
         LayOut(List(400, false)),
         {"1-399: ", "401-799: "}},
        {"a paragraph longer than a part: in even thirds",
         LayOut(Paragraph("line", 1200)),
         {"1-400: ", "401-800: ", "801-1200: "}},
        {"a heading before it: kept with the first lines, and in force after",
         LayOut("#### Log\n\n" + Paragraph("line", 1200)),
         {"1-401: Log", "402-802: Log", "803-1203: Log"}},
        {"a heading at the even cut begins the second part",
         LayOut(Paragraphs("a", 66, 5) + "#### Kept\n\n" + Paragraphs("b", 66, 5)),
         {"1-395: ", "397-794: Kept"}},
        // Cut after the heading, the parts would be nearer the even share.
        {"a heading over a block that all but fills a part goes with the block",
         LayOut(Paragraphs("a", 20, 4) + "#### Long code\n\n" + Code("code", 515) +
                Paragraphs("b", 20, 4)),
         {"1-99: ", "101-618: Long code", "620-718: Long code"}},
        {"plain text of 521 lines: halves at a blank line, not a last line alone",
         PlainText(52, 9, "That's all there is to it!\n"),
         {"1-261: ", "263-523: "}},
        {"520 lines: one part", Numbered(520, 0), {"1-520: "}},
        {"521 lines, no blank one: halves", Numbered(521, 0), {"1-260: ", "261-521: "}},
        {"a blank line near the even cut", Numbered(800, 450), {"1-449: ", "451-800: "}},
        {"a blank line at it", Numbered(800, 400), {"1-399: ", "401-800: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Described(c.section), c.parts);
    }
}

// A random section of the blocks a leaf holds: paragraphs, headings of the text, code
// blocks, tables and lists, some of them longer than a part.
std::string RandomSection(std::mt19937& random, bool small) {
    const auto upTo = [&random](int most) {
        return std::uniform_int_distribution<int>(1, most)(random);
    };
    const int target = upTo(4000);
    std::string markdown;
    for (int piece = 1, lines = 0; lines < target; ++piece) {
        const std::string word = "w" + std::to_string(piece);
        switch (upTo(6)) {
            case 1:
                markdown += std::string(static_cast<std::size_t>(3 + upTo(3)), '#') + " Heading " +
                            word + "\n\n";
                lines += 3;
                break;
            case 2: {
                const int n = upTo(small ? 40 : 600);
                markdown += Code(word, n);
                lines += n + 1;
                break;
            }
            case 3: {
                const int n = upTo(small ? 30 : 150);
                markdown += Table(n);
                lines += n + 3;
                break;
            }
            case 4: {
                const int n = upTo(small ? 30 : 300);
                markdown += List(n, upTo(2) == 1);
                lines += n * 2;
                break;
            }
            default: {
                const int n = upTo(small ? 40 : 600);
                markdown += Paragraph(word, n);
                lines += n + 1;
                break;
            }
        }
    }
    return markdown;
}

// The record whose block holds line at.
std::size_t BlockOf(const Breaks& breaks, std::size_t at) {
    std::size_t b = 0;
    while (b + 1 < breaks.size() && breaks[b + 1].line <= at) ++b;
    return b;
}

// Every part fits the viewer, the parts are the section's lines in order, none lost or
// repeated (Described checks), no part ends in a heading, and a part begins inside a block
// only where the block and the headings over it are longer than a part. Of blocks that are
// all short, no part is under a third of the longest.
TEST(SplitSection, RandomSectionsKeepEveryLineAndFit) {
    std::mt19937 random(26);
    for (int round = 0; round < 120; ++round) {
        const bool small = round % 3 == 0;
        const std::string markdown = RandomSection(random, small);
        SCOPED_TRACE(testing::PrintToString(round) + (small ? " small" : ""));
        const Section section = LayOut(markdown);
        const Breaks& breaks = section.breaks;
        const std::vector<std::string> described = Described(section);
        std::vector<SectionPart> parts = SplitSection(section.lines, breaks);
        ASSERT_EQ(parts.size(), described.size());
        std::size_t begin = 0;
        std::size_t shortest = SIZE_MAX, longest = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const Lines& part = parts[k].lines;
            SCOPED_TRACE("part " + described[k]);
            EXPECT_LE(part.size(), 520u);
            shortest = std::min(shortest, part.size());
            longest = std::max(longest, part.size());
            begin = std::stoul(described[k]) - 1;
            if (k + 1 < parts.size()) {
                const std::size_t last = BlockOf(breaks, begin + part.size() - 1);
                EXPECT_NE(breaks[last].kind, BreakKind::Heading) << "a heading ends the part";
            }
            if (k == 0) continue;
            std::size_t b = BlockOf(breaks, begin);
            if (breaks[b].line == begin) continue;
            const std::size_t end =
                b + 1 < breaks.size() ? breaks[b + 1].line : section.lines.size();
            while (b > 0 && breaks[b - 1].kind == BreakKind::Heading) --b;
            EXPECT_GT(end - breaks[b].line, 520u) << "cut inside a block that fits a part";
        }
        if (small) {
            EXPECT_GE(shortest * 3, longest);
        }
    }
}

// The item of a part: the section's title, the part's number and the heading its text begins
// with or is under, shortened at a word to the 59 columns of a menu line.
TEST(PartTitle, NamesThePartByItsHeading) {
    struct Case {
        std::string title;
        std::size_t k, count;
        std::string heading, item;
    };
    const Case cases[] = {
        {"NEWS", 2, 4, "man-db 2.7.3", "NEWS (2/4): man-db 2.7.3"},
        {"NEWS", 1, 4, "", "NEWS (1/4)"},
        {"NEWS", 1, 4, "news", "NEWS (1/4)"},  // nothing the title does not say
        {"Release notes", 12, 40, "Version 3.0 brings the new engine and a faster start-up",
         "Release notes (12/40): Version 3.0 brings the new engine"},
        {"Notes", 3, 9, Times("x", 60), "Notes (3/9): " + Times("x", 46)},  // one word: cut
        {"Log", 1, 2, "Issue  #42   fixed ", "Log (1/2): Issue 42 fixed"},  // "#" ends an item
        {"Caf\x82", 1, 2, "\x82t\x82", "Caf\x82 (1/2): \x82t\x82"},         // a byte a column
        {Times("t", 53), 1, 3, "Heading", Times("t", 53) + " (1/3)"},       // no room left
        {Times("t", 46), 1, 3, "Ab cd", Times("t", 46) + " (1/3): Ab cd"},  // to the column
        {Times("t", 48), 1, 3, "Ab cd", Times("t", 48) + " (1/3): Ab"},
        {Times("t", 48), 1, 3, "Abcd", Times("t", 48) + " (1/3)"},  // a stub says nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.heading));
        const std::string item = PartTitle(c.title, c.k, c.count, c.heading);
        EXPECT_EQ(item, c.item);
        EXPECT_LE(item.size(), 59u);
    }
}

class SplitItems : public testsupport::ScratchDirectory {};

// An included release log's headings name the parts of the leaf that includes it, in the
// menu and in the note that says the section was split.
TEST_F(SplitItems, AnIncludedLogNamesEachPart) {
    std::string news;
    for (int release = 45; release >= 1; --release) {
        news += "# man-db 2." + std::to_string(release) + ".0\n\n" +
                Paragraph("change " + std::to_string(release), 20);
    }
    WriteFile("NEWS.md", news);
    WriteFile("a.md", "# Docs\n## NEWS\n{{#include NEWS.md}}\n## After\nText.\n");
    EXPECT_EQ(catmaketest::MessagesOfRunOnA(),
              (std::vector<std::string>{
                  "a.md:2:1: note: the section is longer than the viewer's 520 lines: it is "
                  "split into 3 items, \"NEWS (1/3): man-db 2.45.0\" and on"}));
    std::ifstream in("out/katalog.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              DosLines({"Docs", "=010000", "NEWS (1/3): man-db 2.45.0#t01",
                        "NEWS (2/3): man-db 2.30.0#t01", "NEWS (3/3): man-db 2.15.0#t01",
                        "After#t01", "="}));
}

// The long licences of this machine, where it has them, are cut into parts of which none is
// under a third of another: LGPL-2.1 was once 520 lines and one.
TEST_F(SplitItems, TheLicencesOfThisMachineSplitEvenly) {
    const std::string folder = "/usr/share/common-licenses/";
    bool any = false;
    for (const char* name : {"LGPL-2.1", "GPL-2", "GPL-3", "GFDL-1.3", "Apache-2.0"}) {
        if (!std::filesystem::exists(folder + name)) continue;
        any = true;
        SCOPED_TRACE(name);
        WriteFile("a.md", "# Licences\n## L\n{{#include " + folder + name + "}}\n");
        catmaketest::MessagesOfRunOnA();
        std::ifstream in("out/t01.txt", std::ios::binary);
        std::vector<std::size_t> sizes;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with('=')) {
                sizes.push_back(0);
            } else if (!sizes.empty()) {
                ++sizes.back();
            }
        }
        sizes.pop_back();  // the "=" that ends the file
        ASSERT_FALSE(sizes.empty());
        const auto [shortest, longest] = std::minmax_element(sizes.begin(), sizes.end());
        EXPECT_LE(*longest, 520u);
        EXPECT_GE(*shortest * 3, *longest) << testing::PrintToString(sizes);
    }
    if (!any) GTEST_SKIP() << "no licences in " << folder;
}

}  // namespace
}  // namespace catmake
