// tests/catmake/render_test.cpp: Markdown laid out as section lines, each area a table of
// small inputs and the exact lines they give, then random documents that must keep every word
// within the width.
#include "catmake/render.h"

#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "catmake/cp437.h"
#include "catmake/markdown.h"
#include "catmake/plain_text.h"
#include "platform/glyphs.h"
#include "tests/catmake/run_on_a.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::DosLines;
using testsupport::Times;

namespace catmake {
namespace {

// Parses as catmake does and lays out every top-level block, then the footnotes they cite.
Lines Render(std::string_view markdown, RenderNotes& notes) {
    cmark_node* document = ParseMarkdown(markdown);
    Lines lines;
    for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
         block = cmark_node_next(block)) {
        RenderBlock(block, lines, notes);
    }
    AppendFootnotes(lines, notes);
    ReleaseDocuments();
    return lines;
}

using catmaketest::Shown;
using catmaketest::ViewerLines;

std::string Shown(std::string_view markdown) {
    RenderNotes notes;
    return Shown(Render(markdown, notes));
}

struct Case {
    std::string markdown, shown;
};

void ExpectShown(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.markdown));
        EXPECT_EQ(Shown(c.markdown), c.shown);
    }
}

// Words of four letters, a space after each: 13 of them take 65 columns.
std::string Abcd(int n) { return Times("abcd ", n); }

TEST(RenderParagraph, FillsGreedilyAndNeverCuts) {
    ExpectShown({
        {"one\ntwo  three", "one two three"},
        {Abcd(13) + "efghi z", Abcd(13) + "efghi\nz"},  // exactly 70, then the next line
        {"a " + Times("x", 150) + " b",
         "a\n" + Times("x", 70) + "\n" + Times("x", 70) + "\nxxxxxxxxxx b"},
        {"one  \ntwo\\\nthree", "one\ntwo\nthree"},  // both hard breaks end the line
        {"*em* **strong** ~~gone~~ `a\tb` ~~two words~~", "em strong ~gone~ a b ~two words~"},
        {Times("é", 70) + " ü", Times("é", 70) + "\nü"},  // a column a character, not a byte
    });
}

TEST(RenderInline, LinksShowTheirAddressOnce) {
    const std::string path = "https://example.com/" + Times("abcdefghi/", 6) + "end";
    ExpectShown({
        {"[usage](#usage), [see](other.md#usage) [](#x).", "usage, see <other.md#usage> ."},
        // an address goes whole on to the next line; one wider than the width is cut after a
        // "/" or other punctuation that leaves half the line or more, else at the width
        {Abcd(13) + "[t](http://a.b/cdef)", Abcd(13) + "t\n<http://a.b/cdef>"},
        {"t [t](" + path + ")", "t t\n<https://example.com/" + Times("abcdefghi/", 4) + "\n" +
                                    Times("abcdefghi/", 2) + "end>"},
        {"x " + Times("abc-", 25), "x\n" + Times("abc-", 17) + "\n" + Times("abc-", 8)},
        {"a/" + Times("x", 100), "a/" + Times("x", 68) + "\n" + Times("x", 32)},
        {"[t](<http://a.b/c d\te>)", "t <http://a.b/c%20d%09e>"},  // a space in it parts it not
        {"[text](http://a.b/c)", "text <http://a.b/c>"},
        {"<http://a.b> <mailto:me@a.b> <me@a.b>", "http://a.b me@a.b me@a.b"},
        {"see www.a.b or me@a.b", "see www.a.b or me@a.b"},  // bare, they stay text
        {"[empty]() [same](same) [www.a.b](http://www.a.b)", "empty same www.a.b"},
        {"![a picture](p.png \"title\") [![logo](l.png)](http://a.b)",
         "a picture logo <http://a.b>"},
        {"a <b>bold</b> c<br/>", "a bold c"},
    });
}

TEST(RenderHtmlBlock, ShowsTheTextBetweenTags) {
    ExpectShown({
        {"<div>\n*not* emphasis\n</div>", "*not* emphasis"},
        {"<p>one</p><p>two</p>", "one two"},  // a tag parts the words it stands between
        {"para\n\n<!-- only a comment -->\n\nnext", "para\n\nnext"},
        {"<div>\na < b", "a < b"},  // a "<" that no ">" closes is text
    });
}

TEST(RenderRule, HeadingsAndBreaks) {
    const std::string line = Times("─", 70);
    ExpectShown({
        {"# Top\n## Two", "Top\n═══\n\nTwo\n═══"},
        {"### Three\n#### Four", "Three\n─────\n\nFour\n────"},
        {"##### Five\n###### Six", "Five\n────\n\nSix\n───"},
        {"Long\nheading\n===", "Long heading\n════════════"},
        {"# " + Abcd(13) + "abcd abcd abcd",  // the rule as long as the longer line
         Abcd(13) + "abcd\nabcd abcd\n" + Times("═", 69)},
        {"before\n\n***\n\nafter", "before\n\n" + line + "\n\nafter"},
        {"#", ""},
    });
}

TEST(RenderList, MarksItemsAndHangsTheirText) {
    ExpectShown({
        {"- one\n- two", "∙ one\n∙ two"},
        {"- one\n\n- two", "∙ one\n\n∙ two"},
        {"1. a\n1. b", "1. a\n2. b"},
        {"8) a\n9) b\n10) c", " 8) a\n 9) b\n10) c"},
        {"- a\n  - b\n    1. c\n- d", "∙ a\n  ∙ b\n    1. c\n∙ d"},
        {"- " + Times("word ", 15), "∙ " + Times("word ", 12) + "word\n  word word"},
        {"10. " + Times("word ", 15), "10. " + Times("word ", 12) + "word\n    word word"},
        {"- a\n\n  b\n- c", "∙ a\n\n  b\n\n∙ c"},
        {"-\n- x", "∙\n∙ x"},
    });
}

TEST(RenderQuote, BarsEveryLine) {
    ExpectShown({
        {"> a\n> b", "│ a b"},
        {"> a\n>\n> b", "│ a\n│\n│ b"},
        {"> a\n>> b\n>>> c", "│ a\n│\n│ │ b\n│ │\n│ │ │ c"},
        {"> " + Times("word ", 14), "│ " + Times("word ", 12) + "word\n│ word"},
        {"> - a\n> - b\n\n- > c", "│ ∙ a\n│ ∙ b\n\n∙ │ c"},
        // nesting narrows no further than 20 columns: deeper blocks lie flush
        {Times(">", 25) + " - a\n" + Times(">", 25) + "   b",
         Times("│ ", 25) + "∙\n" + Times("│ ", 25) + "a b"},
    });
}

// Code stands two columns in from the prose; a line wider than the 68 columns left goes on to
// lines marked "»" in those two columns.
TEST(RenderCode, KeepsLinesAsWrittenTwoColumnsIn) {
    const std::string digits = Times("0123456789", 15);
    ExpectShown({
        {"```\na\tb\n\tc\n```", "  a       b\n          c"},
        {"```\né\tx\n```", "  é       x"},  // the stop counted on the converted text
        {"    indented\n      more", "  indented\n    more"},
        {"```\n" + digits + "\n```", "  " + digits.substr(0, 68) + "\n» " + digits.substr(68, 68) +
                                         "\n» " + digits.substr(136)},
        {"```\n" + Times("word ", 15) + "\n```",  // broken after the last space that fits
         "  " + Times("word ", 12) + "word\n» word word"},
        {"```\n\na\n\n\nb  \n\n```", "  a\n\n\n  b"},  // blank lines kept only within
        {"- ```\n  x  y\n  ```", "∙   x  y"},
        {"```\n" + Times("x", 68) + "\n```", "  " + Times("x", 68)},
    });
}

// Each code block with wide lines is one note: where it begins, how many of its lines were
// wrapped (not how many lines they took), and the columns its code had.
TEST(RenderCode, CountsTheWideLinesOfEachBlock) {
    struct WrapCase {
        std::string markdown;
        std::vector<std::vector<int>> wrapped;  // line, column, wide lines, width
    };
    const std::string wide = Times("x", 69) + "\n";
    const std::vector<WrapCase> cases = {
        {"```\n" + Times("x", 68) + "\n```", {}},
        {"```\n" + wide + "short\n" + Times("x", 200) + "\n" + wide + "```\n\n```\n" + wide + "```",
         {{1, 1, 3, 68}, {8, 1, 1, 68}}},
        {"text\n\n- item\n\n  > ```\n  > " + wide + "  > ```", {{5, 5, 1, 64}}},
        {"    " + wide, {{1, 5, 1, 68}}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.markdown));
        RenderNotes notes;
        Render(c.markdown, notes);
        std::vector<std::vector<int>> wrapped;
        for (const WrappedCode& code : notes.wrappedCode) {
            wrapped.push_back({code.line, code.column, code.wide, static_cast<int>(code.width)});
        }
        EXPECT_EQ(wrapped, c.wrapped);
    }
}

TEST(RenderList, ShowsTasksAsBoxes) {
    ExpectShown({
        {"- [ ] open\n- [x] done\n- plain\n- [X] Done", "[ ] open\n[√] done\n∙ plain\n[√] Done"},
        {"9. [ ] nine\n10. [x] ten", " 9. [ ] nine\n10. [√] ten"},
        {"- [ ] " + Times("word ", 15), "[ ] " + Times("word ", 12) + "word\n    word word"},
        {"- [ ]\n- [x] a", "∙ [ ]\n[√] a"},  // a box with no text is no task to cmark-gfm
        {"- [y] no task", "∙ [y] no task"},
    });
}

// Seven columns of at least 8 and their separators pass 70: a row of each column's letter
// and digits, then a row of one long cell under the last header.
std::string WideTable(std::string_view firstHeader) {
    return "| " + std::string(firstHeader) + " | b | c | d | e | f | g |\n" + "|" +
           Times("---|", 7) + "\n| a12345678 | b12345678 | c12345678 | d12345678 | e12345678 " +
           "| f12345678 | g12345678 |\n| | | | | | | " + Times("word ", 15) + "|";
}

TEST(RenderTable, FitsNarrowsOrStacks) {
    // 20 words in a column narrowed to 62: 12 words on the first line
    const std::string narrowed = "Name  │ Description\n──────┼─" + Times("─", 62) + "\nshort │ " +
                                 Times("word ", 11) + "word\n      │ " + Times("word ", 7) + "word";
    const std::string stacked =
        "b: b12345678\nc: c12345678\nd: d12345678\ne: e12345678\nf: f12345678\ng: g12345678";
    const std::string last = "b:\nc:\nd:\ne:\nf:\ng: " + Times("word ", 12) + "word\n   word word";
    ExpectShown({
        {"| Left | Right | Center | None |\n|:-|-:|:-:|-|\n| a | bb | c | dddddd |",
         "Left │ Right │ Center │ None\n"
         "─────┼───────┼────────┼───────\n"
         "a    │    bb │   c    │ dddddd"},
        {"| Name | Description |\n|-|-|\n| short | " + Times("word ", 20) + "|", narrowed},
        {WideTable("a"), "a: a12345678\n" + stacked + "\n\na:\n" + last},
        {WideTable(Times("h", 60)),  // a label too long to hang its value from
         Times("h", 60) + ":\n  a12345678\n" + stacked + "\n\n" + Times("h", 60) + ":\n" + last},
        {"|" + Times(" x1234567 |", 7) + "\n|" + Times("-|", 7),
         Times("x1234567\n", 6) + "x1234567"},
    });
}

// The footnotes the blocks from the first'th on cite, numbered in the order they are first
// cited there and gathered under a rule at the end; cmark-gfm drops the definitions no text
// cites, and leaves a reference to none as text.
TEST(RenderFootnote, NumbersWhatTheSectionCitesAndGathersItAtTheEnd) {
    struct FootnoteCase {
        std::string markdown;
        int first;  // the first block laid out, as a leaf's blocks begin past a document's
        std::string shown;
    };
    const std::string rule = Times("─", 20);
    std::string many;
    std::string definitions;
    for (int k = 1; k <= 10; ++k) {
        many += "[^" + std::to_string(k) + "]";
        definitions += "\n[^" + std::to_string(k) + "]: n" + std::to_string(k) + "\n";
    }
    const std::vector<FootnoteCase> cases = {
        {"Text[^a] and[^b] again[^a].\n\n[^b]: Bee *note*.\n\n[^a]: Ay.\n\n    more\n\n[^c]: x", 0,
         "Text[1] and[2] again[1].\n\n" + rule + "\n[1] Ay.\n\n    more\n[2] Bee note."},
        {"A[^a].\n\nB[^b] and[^a].\n\n[^a]: x\n[^b]: y", 1,
         "B[1] and[2].\n\n" + rule + "\n[1] y\n[2] x"},
        {"A[^a] [^none]\n\n[^a]: cites[^b]\n\n[^b]: " + Times("word ", 15), 0,
         "A[1] [^none]\n\n" + rule + "\n[1] cites[2]\n[2] " + Times("word ", 12) +
             "word\n    word word"},
        {"| a[^a] |\n|-|\n\n[^a]: in a table", 0, "a[1]\n────\n\n" + rule + "\n[1] in a table"},
        {many + definitions, 0,
         "[1][2][3][4][5][6][7][8][9][10]\n\n" + rule +
             "\n [1] n1\n [2] n2\n [3] n3\n [4] n4\n [5] n5\n [6] n6\n [7] n7\n [8] n8\n [9] "
             "n9\n[10] n10"},
        {"no notes", 0, "no notes"},
    };
    for (const FootnoteCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.markdown));
        cmark_node* document = ParseMarkdown(c.markdown);
        Lines lines;
        RenderNotes notes;
        int k = 0;
        for (cmark_node* block = cmark_node_first_child(document); block != nullptr;
             block = cmark_node_next(block)) {
            if (k++ >= c.first) RenderBlock(block, lines, notes);
        }
        AppendFootnotes(lines, notes);
        EXPECT_EQ(Shown(lines), c.shown);
        ReleaseDocuments();
    }
}

// The columns UTF-8 text takes, a character each.
std::size_t Columns(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The cells of one line of a table, each padded to its column's width.
std::string Row(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
    std::string row;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) row += " │ ";
        row += cells[c] + std::string(widths[c] - std::min(widths[c], Columns(cells[c])), ' ');
    }
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

std::string Rule(const std::vector<std::size_t>& widths) {
    std::string rule;
    for (const std::size_t width : widths)
        rule += (rule.empty() ? "" : "─┼─") + Times("─", static_cast<int>(width));
    return rule;
}

TEST(RenderTable, KeepsWordsWholeInColumnsSizedByTheirContent) {
    const std::string ab = Times("ab ", 10);  // 29 columns, in words of 2
    // Evenly shared, the four columns would keep 15 each and break the 20-letter word; the
    // first keeps its word, and the three others share what is left, 14, 14 and 13.
    const std::vector<std::size_t> four = {20, 14, 14, 13};
    const std::string fiveAb = "ab ab ab ab ab";
    const std::string kept = Row({"A", "B", "C", "D"}, four) + "\n" + Rule(four) + "\n" +
                             Row({"Internationalization", fiveAb, fiveAb, "ab ab ab ab"}, four) +
                             "\n" + Row({"x", fiveAb, fiveAb, "ab ab ab ab"}, four) + "\n" +
                             Row({"", "", "", "ab ab"}, four);
    // A word wider than the room breaks, the narrow column kept whole.
    const std::vector<std::size_t> broken = {62, 5};
    const std::string wide = Row({"A", "B"}, broken) + "\n" + Rule(broken) + "\n" +
                             Row({Times("x", 62), "ab ab"}, broken) + "\n" + Times("x", 18) +
                             std::string(44, ' ') + " │";
    ExpectShown({
        {"| A | B | C | D |\n|-|-|-|-|\n| Internationalization x |" + Times(" " + ab + "|", 3),
         kept},
        {"| A | B |\n|-|-|\n| " + Times("x", 80) + " | ab ab |", wide},
    });
}

// Addresses would widen their columns or break in them: they go to notes under the table, one
// a note however often a cell gives it, and an address shown as its own text leaves its number.
TEST(RenderTable, MovesAddressesIntoNotesUnderIt) {
    ExpectShown({
        {"| Site | Home |\n|-|-|\n| cat | [cat site](https://cat.example/) |\n"
         "| dog | <https://dog.example/> |\n| cat2 | [again](https://cat.example/) |\n"
         "| me | <me@a.b> [top](#top) |",
         "Site │ Home\n"
         "─────┼─────────────\n"
         "cat  │ cat site [1]\n"
         "dog  │ [2]\n"
         "cat2 │ again [1]\n"
         "me   │ [3] top\n"
         "\n"
         "[1] https://cat.example/\n"
         "[2] https://dog.example/\n"
         "[3] me@a.b"},
        {"| a |\n|-|\n| [x](https://a.example/" + Times("abcdefghi/", 7) + ") |",
         "a\n─────\nx [1]\n\n[1] https://a.example/" + Times("abcdefghi/", 4) + "\n    " +
             Times("abcdefghi/", 3)},
    });
}

class RenderRun : public testsupport::ScratchDirectory {
protected:
    static std::string Section() {
        std::ifstream in("out/t01.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// A run says each code block with wide lines once, at the block in its own file, with the
// columns its code had, when the file's text is laid out; the footnotes come at the end of the
// section, the code wrapped in the margin, inside an item too.
TEST_F(RenderRun, SaysWideCodeOnceABlockAndEndsTheSectionWithItsNotes) {
    const std::string wide = Times("x", 69);
    WriteFile("a.md", "# T\n## A\n```\n" + wide + "\n" + wide + "x\n```\n\ntext[^n]\n\n" +
                          "{{#include b.md}}\n\n[^n]: a note\n");
    WriteFile("b.md", "- item\n\n      " + Times("y", 67) + "\n");
    EXPECT_EQ(catmaketest::MessagesOfRunOnA(),
              (std::vector<std::string>{
                  "b.md:3:7: warning: 1 line of this code block is wider than 66 columns: "
                  "wrapped, marked with »",
                  "a.md:3:1: warning: 2 lines of this code block are wider than 68 columns: "
                  "wrapped, marked with »"}));
    EXPECT_EQ(Section(),
              DosLines({"=1=", "  " + Times("x", 68), "\xAF x", "  " + Times("x", 68), "\xAF xx",
                        "", "text[1]", "", "\xF9 item", "", "    " + Times("y", 66), "  \xAF y", "",
                        Times("\xC4", 20), "[1] a note", "="}));
}

struct GuardCase {
    std::string markdown, shown;
    int guarded, firstGuardLine;
};

TEST(RenderGuard, NoLineBeginsWithEquals) {
    const std::string equals = Times("=", 70);
    const std::vector<GuardCase> cases = {
        {"=begins here", " =begins here", 1, 1},
        {"text\n\n=a b", "text\n\n =a b", 1, 3},
        {"=" + Abcd(13) + "efgh", " =" + Abcd(13).substr(0, 64) + "\nefgh", 1, 1},
        {equals, " " + equals.substr(1) + "\n =", 2, 1},  // no space: the last character moves
        {"abcd\n\n" + Abcd(14) + "=x", "abcd\n\n" + Abcd(13) + "abcd\n =x", 1, 3},
        {"```\n=====\n```\n\n# =H", "  =====\n\n =H\n══", 1, 5},  // code stands in
        {"| =a | b |\n|--|--|\n| c | d |", " =a │ b\n───┼──\nc  │ d", 1, 1},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.markdown));
        RenderNotes notes;
        EXPECT_EQ(Shown(Render(c.markdown, notes)), c.shown);
        EXPECT_EQ(notes.guarded, c.guarded);
        EXPECT_EQ(notes.firstGuardLine, c.firstGuardLine);
    }
}

TEST(RenderPlainText, ShowsTextAsWritten) {
    const std::string digits = Times("0123456789", 10);
    const std::vector<Case> cases = {
        {"a\tb\n\tc", "a       b\n        c"},
        {"é\tx", "é       x"},
        {"one\r\ntwo\rthree\n\ffour", "one\ntwo\nthree\n\nfour"},  // a form feed ends a line
        {"one\n\f\ntwo\n\f\r\nthree", "one\n\ntwo\n\nthree"},      // a page break alone: one
        // A line wider than the viewer is a paragraph refilled, its indent kept; a word wider
        // than the line is cut at the width.
        {"  " + Times("word ", 15) + "end", "  " + Times("word ", 12) + "word\n  word word end"},
        {"    " + Times("x", 80) + " y",
         "    " + Times("x", 66) + "\n    " + Times("x", 14) + " y"},
        {"\n\n  \nbody\n\n\r\n", "body"},
        {"a\n\n\nb", "a\n\n\nb"},
        {digits, digits.substr(0, 70) + "\n" + digits.substr(70)},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.markdown));
        Lines lines;
        RenderNotes notes;
        RenderPlainText(c.markdown, lines, notes, 1);
        EXPECT_EQ(Shown(lines), c.shown);
    }
    Lines lines = {"before"};  // a blank line between, as between blocks; only one
    RenderNotes notes;
    RenderPlainText("\n=x", lines, notes, 6);  // the note at the guarded line, 7
    RenderPlainText("\n", lines, notes, 9);
    lines.emplace_back();
    RenderPlainText("y", lines, notes, 9);
    EXPECT_EQ(Shown(lines), "before\n\n =x\n\ny");
    EXPECT_EQ(notes.guarded, 1);
    EXPECT_EQ(notes.firstGuardLine, 7);
}

TEST(RenderInlineText, GivesAHeadingAsOnePlainLine) {
    const std::vector<Case> cases = {
        {"# *Emphasis* and `code`", "Emphasis and code"},
        {"# [link](http://x) ![alt](i.png) <b>x</b>", "link alt x"},
        {"# café", "café"},
        {"Two\nlines\\\nthree\n===", "Two lines three"},
        {"#   spaced \t  out  ", "spaced out"},
        {"# ~~Struck~~ and cited[^1]\n\n[^1]: a note", "Struck and cited"},  // an item: words alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.markdown));
        EXPECT_EQ(InlineText(cmark_node_first_child(ParseMarkdown(c.markdown))), c.shown);
        ReleaseDocuments();
    }
}

// Random documents of the constructs above, and the words they hold.
class DocumentMaker {
public:
    explicit DocumentMaker(unsigned seed) : random(seed) {}

    // Its blocks, and a footnote that some of their words cite, after them as it is shown.
    std::string Document() {
        std::string document = "cited[^f]\n\n";
        for (int n = 1 + Below(5); n > 0; --n) document += Block(0) + "\n\n";
        return document + "[^f]: " + Text(1 + Below(10));
    }

    std::vector<std::string> words;  // of the text, in order
    std::vector<std::string> cells;  // of tables, which a stacked table reorders

private:
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    std::string Word(int longest, std::vector<std::string>& into) {
        // letters the code page has, some it has not, and two control bytes it must not write
        static constexpr std::string_view letters[] = {
            "a", "b", "k", "z", "Q", "7", "0", "é", "ü", "ñ", "ß", "ē", "Ω", "ł", "\x01", "\x7F"};
        std::string word;
        for (int n = longest > 6 && Below(9) == 0 ? 70 + Below(30) : 1 + Below(longest); n > 0;
             --n) {
            word += letters[Below(static_cast<int>(std::size(letters)))];
        }
        into.push_back(word);
        return word;
    }

    std::string Marked(std::string word) {
        switch (Below(12)) {
            case 0:
                return "*" + word + "*";
            case 1:
                return "**" + word + "**";
            case 2:
                return "`" + word + "`";
            case 3:
                return "~~" + word + "~~";
            case 4:
                return "[" + word + "](http://x.y/z)";
            case 5:
                return "<b>" + word + "</b>";
            case 6:
                return "![" + word + "](i.png)";
            case 7:
                return "<http://" + word + ".com>";
            case 8:
                return word + "[^f]";
            default:
                return word;
        }
    }

    // Words with markup, or without: in an HTML block an autolink would be a tag.
    std::string Text(int count, bool marked = true) {
        std::string text = marked ? Marked(Word(12, words)) : Word(12, words);
        while (--count > 0) {
            static constexpr std::string_view breaks[] = {" ", " ", " ", "\n", "  \n", "\t"};
            text += breaks[Below(static_cast<int>(std::size(breaks)))];
            text += marked ? Marked(Word(12, words)) : Word(12, words);
        }
        return text;
    }

    // Each line of block after the first prefixed, blank lines as they are.
    static std::string Prefixed(std::string_view first, std::string_view rest,
                                std::string_view block) {
        std::string lines(first);
        for (const char c : block) {
            lines += c;
            if (c == '\n') lines += rest;
        }
        return lines;
    }

    std::string Code() {
        std::string code = "```\n";
        for (int n = 1 + Below(4); n > 0; --n) {
            if (Below(4) == 0) code += "=====";
            for (int w = Below(5); w > 0; --w) code += Word(12, words) + (Below(3) ? " " : "\t");
            code += "\n";
        }
        return code + "```";
    }

    std::string Table() {
        const int columns = 1 + Below(9);
        std::string table;
        for (int r = 0; r < 2 + Below(3); ++r) {
            table += "|";
            for (int c = 0; c < columns; ++c) {
                if (Below(6) == 0) table += "=";
                for (int w = Below(4); w > 0; --w) {
                    const std::string word = Word(6, cells);
                    table +=
                        Below(5) == 0 ? " [" + word + "](http://x.y/" + word + ")" : " " + word;
                }
                table += " |";
            }
            table += r == 0 ? "\n|" + Times("---|", columns) + "\n" : "\n";
        }
        return table;
    }

    std::string List(int depth) {
        const bool ordered = Below(2) == 0;
        const std::string separator = Below(2) == 0 ? "\n" : "\n\n";
        const int start = Below(12);
        std::string list;
        for (int n = 0; n < 1 + Below(4); ++n) {
            const bool task = !ordered && Below(3) == 0;
            const std::string marker = ordered ? std::to_string(start + n) + ". " : "- ";
            if (n > 0) list += separator;
            // a box before another block would make it text: a task holds words alone
            list += Prefixed(marker + (task ? "[x] " : ""), std::string(marker.size(), ' '),
                             task ? Text(1 + Below(12)) : Block(depth + 1));
        }
        return list;
    }

    std::string Block(int depth) {
        switch (depth > 2 ? Below(2) : Below(11)) {
            case 0:
                return Text(1 + Below(30));
            case 1:
                return std::string(1 + Below(6), '#') + " " + Text(1 + Below(6));
            case 2:
                return List(depth);
            case 3:
                return Prefixed("> ", "> ", Block(depth + 1));
            case 4:
                return Code();
            case 5:
                return Table();
            case 6:
                return "<div>\n" + Text(1 + Below(8), false) + "\n</div>";
            case 7:
                return "***";
            case 8:
                return "=" + Text(1 + Below(20));
            case 9: {
                std::string code = "    " + Word(12, words);  // the words in their order
                return code + "\t" + Word(12, words);
            }
            default:
                return Text(1 + Below(3));
        }
    }

    std::mt19937 random;
};

// The letters and digits of code page 437 text, the box characters of the layout left out.
std::string Letters(std::string_view text) {
    std::string letters;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool box = byte == 0xAF || byte == 0xB3 || byte == 0xC4 || byte == 0xC5 ||
                         byte == 0xCD || byte == 0xF9;
        if ((byte >= 0x80 && !box) || std::isalnum(byte) != 0) letters += c;
    }
    return letters;
}

TEST(RenderProperty, RandomDocumentsKeepEveryWordWithinTheWidth) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        DocumentMaker maker(seed);
        const std::string markdown = maker.Document();
        SCOPED_TRACE(testing::PrintToString(markdown));
        RenderNotes notes;
        const Lines lines = Render(markdown, notes);
        std::string all;
        ASSERT_TRUE(ViewerLines(lines));
        for (const std::string& line : lines) {
            all += line;
        }
        const std::string letters = Letters(all);
        std::size_t at = 0;
        for (const std::string& word : maker.words) {
            const std::string wanted = Letters(ToCp437(word));
            at = letters.find(wanted, at);
            ASSERT_NE(at, std::string::npos) << word << " lost from\n" << Shown(lines);
            at += wanted.size();
        }
        for (const std::string& word : maker.cells) {
            ASSERT_NE(letters.find(Letters(ToCp437(word))), std::string::npos)
                << word << " lost from\n"
                << Shown(lines);
        }
    }
}

// Quotes and lists nest as deep as a source likes: the layout's own depth stays bounded (a
// deep enough nest once overflowed the stack), and the text is still there, within the width.
TEST(RenderNesting, ADeepNestKeepsItsTextWithinTheWidth) {
    for (const std::string& markdown :
         {std::string(20000, '>') + " deep", Times("> - ", 5000) + "deep"}) {
        RenderNotes notes;
        const Lines lines = Render(markdown, notes);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("deep"), std::string::npos) << lines.back();
        for (const std::string& line : lines) EXPECT_LE(line.size(), 70u);
    }
}

}  // namespace
}  // namespace catmake
