// tests/catmake/split_test.cpp: where a long section is cut and what its parts are called:
// tables of small generated sections and the exact parts they give, the items a catalogue
// shows for them, and random sections that must lose no line.
#include "catmake/split.h"

#include <cmark-gfm.h>
#include <gtest/gtest.h>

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
    for (const Part& part : SplitSection(section.lines, section.breaks)) {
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
        {"a code block across the even cut: before it, kept whole",
         LayOut(Paragraphs("a", 50, 5) + Code("code", 200) + Paragraphs("b", 50, 5)),
         {"1-299: ", "301-800: "}},
        {"a table across the even cut, kept whole",
         LayOut(Paragraphs("a", 50, 5) + Table(200) + Paragraphs("b", 50, 5)),
         {"1-299: ", "301-802: "}},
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

}  // namespace
}  // namespace catmake
