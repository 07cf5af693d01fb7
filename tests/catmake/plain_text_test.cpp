// tests/catmake/plain_text_test.cpp: plain text and manual pages as catmake lays them out:
// paragraphs refilled with their indents, lines laid out by hand kept and marked where they
// wrap, overstrike and escapes taken off, manual pages through groff; then the licences and a
// manual page of this machine, where it has them.
#include "catmake/plain_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "catmake/cp437.h"
#include "platform/glyphs.h"
#include "tests/catmake/run_on_a.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::Times;

namespace catmake {
namespace {

// The lines as the viewer shows them, in UTF-8, joined by "\n".
std::string Shown(const Lines& lines) {
    std::string shown;
    for (const std::string& line : lines) {
        if (&line != &lines.front()) shown += '\n';
        for (const char byte : line)
            shown += platform::GlyphTable[static_cast<unsigned char>(byte)];
    }
    return shown;
}

Lines Laid(std::string_view text) {
    Lines lines;
    RenderNotes notes;
    RenderPlainText(text, lines, notes, 1);
    return lines;
}

struct Case {
    std::string text, shown;
};

void ExpectShown(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Shown(Laid(c.text)), c.shown);
    }
}

// Words of four letters, a space after each: 13 of them take 65 columns.
std::string Abcd(int n) { return Times("abcd ", n); }

TEST(PlainRefill, FillsAWideParagraphKeepingItsIndents) {
    const std::string wide = Abcd(15) + "end";  // 78 columns
    ExpectShown({
        // flush: filled to 70, the short last line joined
        {wide + "\nlast", Abcd(13) + "abcd\nabcd end last"},
        // the first line's indent, the rest flush, as the GPL has it
        {"  " + wide + "\nmore words", "  " + Abcd(12) + "abcd\nabcd abcd end more words"},
        // a list's number with the text hanging under its words
        {"   2. " + Abcd(14) + "\n      " + Abcd(3) + "end",
         "   2. " + Abcd(12) + "abcd\n      abcd abcd abcd abcd end"},
        // a marker with two spaces after it is the item's, and so is the hang under its words
        {"  -  " + wide, "  -  " + Abcd(12) + "abcd\n     abcd abcd end"},
        {"    a) " + wide + "\n    flush under the marker",
         "    a) " + Abcd(11) + "abcd\n    abcd abcd abcd end flush under the marker"},
        // two spaces after a sentence stay where the text is typed so, across lines too
        {Abcd(10) + "end.  " + Abcd(4) + "abcd.\nNext.",
         Abcd(10) + "end.  " + Abcd(2) + "abcd\nabcd abcd.  Next."},
        // a word wider than the line is cut at the width, the indent kept
        {"  " + Times("x", 75), "  " + Times("x", 68) + "\n  xxxxxxx"},
    });
}

TEST(PlainRefill, KeepsWhatIsNoWideParagraph) {
    const std::string wide = Abcd(15) + "end";
    ExpectShown({
        // narrow lines stand as the author broke them, ragged or not
        {"one\ntwo words\n  three", "one\ntwo words\n  three"},
        // a break where the next word would have fit well is the author's: a title, an address
        {"Title\n" + wide, "Title\n" + Abcd(13) + "abcd\nabcd end"},
        {"Name: " + wide + "\n      short\nlast",
         "Name: " + Abcd(12) + "abcd\n      abcd abcd end short\nlast"},
        // each item of a list is a paragraph of its own
        {"- " + wide + "\n- two", "- " + Abcd(12) + "abcd\n  abcd abcd end\n- two"},
        {"1. " + wide + "\n2. two", "1. " + Abcd(12) + "abcd\n   abcd abcd end\n2. two"},
        // a blank line parts paragraphs, and a change of indent past the second line
        {wide + "\n\n" + wide, Abcd(13) + "abcd\nabcd end\n\n" + Abcd(13) + "abcd\nabcd end"},
        {wide + "\n" + Abcd(12) + "\n    indented",
         Abcd(13) + "abcd\nabcd end " + Abcd(11) + "abcd\n    indented"},
    });
}

TEST(PlainByHand, KeepsLinesLaidOutByHandAndMarksWhereTheyWrap) {
    const std::string table =
        "name      size  description of the column that is long enough to wrap here";
    ExpectShown({
        // columns parted by runs of spaces, each line its own, the rest after the mark
        {table + "\nx         1     y",
         "name      size  description of the column that is long enough to wrap\n» here\n"
         "x         1     y"},
        {"    " + table,
         "    name      size  description of the column that is long enough to\n"
         "    » wrap here"},
        // a rule, cut at the width where it has no space
        {Times("-", 75), Times("-", 70) + "\n» -----"},
        {Times("═", 72), Times("═", 70) + "\n» ══"},
        // a command and the next one, never joined
        {"$ ./configure --prefix=/usr --enable-this --enable-that --with-other-thing\n$ make",
         "$ ./configure --prefix=/usr --enable-this --enable-that\n» --with-other-thing\n$ make"},
        // a diagram of symbols, and a table's bars
        {"+--+--+\n|a |b |\n+--+--+", "+--+--+\n|a |b |\n+--+--+"},
        {"<" + Times("/\\", 40) + ">", "<" + Times("/\\", 34) + "/\n» \\" + Times("/\\", 5) + ">"},
        // a typist's two spaces after a sentence are no column: the paragraph is refilled
        {Abcd(10) + "abcd.  " + Abcd(5), Abcd(10) + "abcd.  abcd abcd\nabcd abcd abcd"},
    });
}

TEST(PlainAttributes, TakesOverstrikeAndEscapesAsThePlainLetters) {
    ExpectShown({
        {"N\bNA\bAM\bME\bE", "NAME"},                              // bold
        {"_\bl_\bs and l\b_s\b_", "ls and ls"},                    // underlined, either way round
        {"_\bB\bB_\bB\bB", "BB"},                                  // both
        {"\xC3\xA9\b\xC3\xA9 \xE2\x80\x90\b\xE2\x80\x90", "é -"},  // a character, not a byte
        {"\bx a\b\nb", "x a\nb"},  // nothing to strike over, nothing after: the BS alone goes
        {"\x1b[1mbold\x1b[0m \x1b[4;31munder\x1b[m \x1b[38;2;1;2;3mrgb\x1b[K", "bold under rgb"},
        {"\x1b]8;;http://a.b\x1b\\link\x1b]8;;\x1b\\ \x1b]0;title\a!", "link !"},
        {"a\x1b(Bb\x1b"
         "7c\x1b[1\nnext\x1b",
         "abc\nnext"},  // cut short by a line end
    });
    SourceFile file;
    file.text = "B\bBold\r\nline \x1b[1mtwo\x1b[0m\nthree";
    DropAttributes(file);
    EXPECT_EQ(file.text, "Bold\r\nline two\nthree");
    EXPECT_EQ(file.Line(2), "line two");
    EXPECT_EQ(file.Line(3), "three");
}

class PlainInclude : public testsupport::ScratchDirectory {
protected:
    // The messages of a run on a.md that includes name, the summary left out, and the section.
    std::vector<std::string> Run(const std::string& name, std::string_view bytes) {
        WriteFile("a.md", "# T\n## A\n{{#include " + name + "}}\n");
        WriteFile(name, bytes);
        return catmaketest::MessagesOfRunOnA();
    }

    std::string Section() {
        std::ifstream in("out/t01.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// A pager's bold and underline in an included file are its letters: no character of theirs is
// said to be replaced, and the places of the rest are counted on the letters shown.
TEST_F(PlainInclude, TakesOverstrikeAsItsLetters) {
    EXPECT_EQ(Run("page.txt", "N\bNA\bAM\bME\bE\n  _\bl_\bs \x1b[1mx\x1b[0m \xE2\x80\x94\n"),
              std::vector<std::string>{
                  "page.txt:2:8: warning: the character \xE2\x80\x94 (U+2014) is not in code "
                  "page 437: written as - instead"});
    EXPECT_EQ(Section(), testsupport::DosLines({"=1=", "NAME", "  ls x -", "="}));
}

// What the licences of this machine hold: no line past the width, no letter lost or moved,
// and no line of one word at column 1 inside a paragraph that the licence does not have so,
// which is what wrapping each line of 72 columns at 70 left (76 times in GPL-3).
TEST(PlainLicences, RefillLeavesNoFragmentAtColumnOne) {
    int checked = 0;
    for (const char* name : {"GPL-3", "LGPL-2.1", "Apache-2.0", "GPL-2"}) {
        const std::string path = "/usr/share/common-licenses/"s + name;
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        ++checked;
        SCOPED_TRACE(path);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        std::vector<std::string> written;  // its lines, as ToCp437 writes them, trimmed
        std::string letters;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            std::string line = ToCp437(text.substr(at, end - at));
            for (const char c : line) {
                if (c != ' ' && c != '\t') letters += c;
            }
            line.erase(0, line.find_first_not_of(" \t"));
            line.erase(line.find_last_not_of(" \t") + 1);
            written.push_back(line);
            at = end + 1;
        }
        std::string laidLetters;
        const Lines laid = Laid(text);
        for (std::size_t k = 0; k < laid.size(); ++k) {
            const std::string& line = laid[k];
            ASSERT_LE(line.size(), 70u) << line;
            std::string_view rest = line;
            rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
            if (rest.starts_with(ContinuationMark)) rest.remove_prefix(ContinuationMark.size());
            for (const char c : rest) {
                if (c != ' ') laidLetters += c;
            }
            // A paragraph may end in one word; a line of one word with its paragraph going on
            // after it is a piece of a line cut short.
            const bool fragment = !line.empty() && line[0] != ' ' &&
                                  line.find(' ') == std::string::npos && k + 1 < laid.size() &&
                                  !laid[k + 1].empty();
            if (fragment) {
                EXPECT_NE(std::find(written.begin(), written.end(), line), written.end())
                    << "a fragment: " << line << "\nbefore: " << laid[k - 1];
            }
        }
        EXPECT_EQ(laidLetters, letters);
    }
    if (checked == 0) GTEST_SKIP() << "no licences in /usr/share/common-licenses";
}

}  // namespace
}  // namespace catmake
