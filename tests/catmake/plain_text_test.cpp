// tests/catmake/plain_text_test.cpp: plain text and manual pages as catmake lays them out:
// paragraphs refilled with their indents, lines laid out by hand kept and marked where they
// wrap, overstrike and escapes taken off, manual pages through groff; then the licences and a
// manual page of this machine, where it has them.
#include "catmake/plain_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "catcheck/catcheck.h"
#include "catmake/cp437.h"
#include "catmake/manual_page.h"
#include "platform/glyphs.h"
#include "tests/catmake/run_on_a.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::Times;

namespace catmake {
namespace {

using catmaketest::Shown;
using catmaketest::ViewerLines;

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
        // one line far wider than the rest makes no break of theirs the author's
        {Abcd(14) + "ab\n" + Abcd(22) + "end\n" + Abcd(14) + "ab\nlast",
         Abcd(13) + "abcd\nab " + Abcd(12) + "abcd\n" + Abcd(9) + "end " + Abcd(3) + "abcd\n" +
             Abcd(10) + "ab last"},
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
    const std::string cc =
        "cc -O2 -o hello hello.c main.c util.c tables.c strings.c files.c "
        "more.c extra.c";
    ExpectShown({
        // columns parted by runs of spaces, each line its own, the rest after the mark
        {table + "\nx         1     y",
         "name      size  description of the column that is long enough to wrap\n» here\n"
         "x         1     y"},
        {"    " + table,
         "    name      size  description of the column that is long enough to\n"
         "    » wrap here"},
        // a rule is as long as the width lets it be: its length says nothing
        {Times("-", 75), Times("-", 70)},
        {"  " + Times("═", 72), "  " + Times("═", 68)},
        // a picture keeps its first columns in place: cut at the width, not at a space
        {"┌" + Times("─", 30) + "┐   ┌" + Times("─", 40) + "┐",
         "┌" + Times("─", 30) + "┐   ┌" + Times("─", 34) + "\n» ──────┐"},
        // an example brought in by a line that ends in ":" is as written, to its end
        {"To build it, run:\n\n    " + cc + "\n    make " + Abcd(14) + "\n\n      " + Abcd(14) +
             "\nAfter " + Abcd(14),
         "To build it, run:\n\n    cc -O2 -o hello hello.c main.c util.c tables.c strings.c "
         "files.c\n    » more.c extra.c\n    make " +
             Abcd(11) + "abcd\n    » abcd abcd\n\n      " + Abcd(12) +
             "abcd\n      » abcd\nAfter " + Abcd(12) + "abcd\nabcd"},
        {"Two kinds:\n\n  - " + Abcd(14) + "\n\n    " + Abcd(14),  // but never an item
         "Two kinds:\n\n  - " + Abcd(12) + "abcd\n    abcd\n\n    " + Abcd(12) + "abcd\n    abcd"},
        // a command and the next one, never joined
        {"$ ./configure --prefix=/usr --enable-this --enable-that --with-other-thing\n$ make",
         "$ ./configure --prefix=/usr --enable-this --enable-that\n» --with-other-thing\n$ make"},
        // a diagram of symbols, and a table's bars
        {"+--+--+\n|a |b |\n+--+--+", "+--+--+\n|a |b |\n+--+--+"},
        {"<" + Times("/\\", 40) + ">", "<" + Times("/\\", 34) + "/\n» \\" + Times("/\\", 5) + ">"},
        // a note in brackets keeps its line under a paragraph refilled
        {"  " + Abcd(14) + "\n  [bug introduced in 9.0]",
         "  " + Abcd(12) + "abcd\n  abcd\n  [bug introduced in 9.0]"},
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

// Random plain text of indents, lists, runs of spaces, long words, examples and pictures: every
// line within the width, none beginning with "=" or holding a control byte, and every letter
// kept in its order, the marks of continued lines aside.
TEST(PlainProperty, RandomTextKeepsEveryLetterWithinTheWidth) {
    std::mt19937 random(7);
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    static constexpr std::string_view markers[] = {"-", "*", "1.", "(a)", "iv)", "o", "[12]"};
    static constexpr std::string_view pieces[] = {"ab", "c",  "word", "é",  "Ω",   "=x", "│──",
                                                  "$",  "x:", "y.",   "a|", "<b>", "\\"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int line = below(30); line > 0; --line) {
            if (below(5) == 0) {
                text += below(4) == 0 ? "\r\n" : "\n";
                continue;
            }
            text.append(static_cast<std::size_t>(below(3) == 0 ? below(60) : below(5)), ' ');
            if (below(4) == 0)
                text += std::string(markers[below(7)]) +
                        std::string(static_cast<std::size_t>(1 + below(3)), ' ');
            for (int word = below(20); word >= 0; --word) {
                if (below(15) == 0) {
                    text += Times("z", 60 + below(40));
                } else {
                    text += pieces[below(13)];
                }
                text += below(8) == 0 ? (below(2) ? "\t" : "   ") : below(6) == 0 ? "  " : " ";
            }
            text += "\n";
        }
        SCOPED_TRACE(testing::PrintToString(text));
        const Lines lines = Laid(text);
        std::string laid;
        ASSERT_TRUE(ViewerLines(lines));
        for (const std::string& line : lines) {
            std::string_view rest = line;
            rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
            if (rest.starts_with(ContinuationMark)) rest.remove_prefix(ContinuationMark.size());
            for (const char c : rest) {
                if (c != ' ') laid += c;
            }
        }
        std::string written;
        for (const char c : ToCp437(text)) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') written += c;
        }
        ASSERT_EQ(laid, written) << Shown(lines);
    }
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
                  "page.txt:2:8: note: 1 typographic character written in plain form, the "
                  "first here: \"\xE2\x80\x94\" as \"-\""});
    EXPECT_EQ(Section(), testsupport::DosLines({"=1=", "NAME", "  ls x -", "="}));
}

TEST(ManualPage, IsTakenByItsFirstRequestOrItsName) {
    struct PageCase {
        std::string_view name, text;
        bool manual;
    };
    static constexpr PageCase cases[] = {
        {"ls.1", ".TH LS 1\n", true},
        {"notes.txt", "\n.\\\" a comment\n'\\\" t\n.\n\\\" another\n.TH X 1\n", true},
        {"notes.txt", ".TH\tX 1\n", true},
        {"notes.txt", "Text first.\n.TH X 1\n", false},
        {"notes.txt", ".THE end\n", false},
        {"notes.txt", ".de Sp\n..\n.TH X 1\n", false},  // a request before .TH: not by its text
        {"man/perl.1p.gz", ".de Sp\n..\n.TH PERL 1\n", true},  // but by its name
        {"Foo::Bar.3pm", ".\\\" generated\n", true},
        {"ls.1", "", false},
        {"README.1st", "Read this first.\n", false},  // the name alone is not enough
        {"v.10", ".de X\n..\n", false},
        {"dir.1/notes", ".de X\n..\n", false},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name) + " " + testing::PrintToString(c.text));
        EXPECT_EQ(IsManualPage(c.name, c.text), c.manual);
    }
}

bool HasGroff() {
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path != nullptr ? path : ""; !rest.empty();) {
        const std::string_view folder = rest.substr(0, rest.find(':'));
        if (access((std::string(folder) + "/groff").c_str(), X_OK) == 0) return true;
        rest.remove_prefix(std::min(rest.size(), folder.size() + 1));
    }
    return false;
}

constexpr std::string_view HelloPage =
    ".TH HELLO 1 2026-01-01 \"hello 1.0\" \"User Commands\"\n"
    ".SH NAME\n"
    "hello \\- say hello\n"
    ".SH DESCRIPTION\n"
    ".B hello\n"
    "greets\n"
    ".IR NAME ,\n"
    "or the world, in words enough that groff fills them over two lines.\n"
    ".TP\n"
    ".B \\-q\n"
    "quietly \\(em without a word.\n";

// A page of the test's own reads as man shows it: groff's title line, sections, lines filled
// and justified, bold and italics as plain letters, its dashes as code page 437's nearest.
TEST_F(PlainInclude, LaysOutAManualPageThroughGroff) {
    if (!HasGroff()) GTEST_SKIP() << "no groff on PATH";
    EXPECT_EQ(Run("hello.1", HelloPage), std::vector<std::string>{});
    EXPECT_EQ(Section(),
              testsupport::DosLines({
                  "=1=",
                  "HELLO(1)                     User Commands                    HELLO(1)",
                  "",
                  "",
                  "",
                  "NAME",
                  "       hello - say hello",
                  "",
                  "DESCRIPTION",
                  "       hello  greets  NAME,  or  the world, in words enough that groff",
                  "       fills them over two lines.",
                  "",
                  "       -q     quietly - without a word.",
                  "",
                  "",
                  "",
                  "hello 1.0                     2026-01-01                      HELLO(1)",
                  "=",
              }));
}

// ls(1) of this machine, as an author includes it: man's text, with no overstrike, escape or
// "?" of them, and no line past the width, in a catalogue that catcheck passes.
TEST_F(PlainInclude, ShowsARealManualPageAsManDoes) {
    const std::string page = "/usr/share/man/man1/ls.1.gz";
    if (!HasGroff() || access(page.c_str(), R_OK) != 0) GTEST_SKIP() << "no groff or no " << page;
    WriteFile("a.md", "# T\n## A\n{{#include " + page + "}}\n");
    EXPECT_EQ(catmaketest::MessagesOfRunOnA(), std::vector<std::string>{});
    const std::string section = Section();
    EXPECT_NE(section.find("\r\nNAME\r\n       ls - list directory contents\r\n"),
              std::string::npos)
        << section;
    SourceFile source;
    std::string failure;
    ASSERT_TRUE(ReadSource(page, source, failure)) << failure;
    EXPECT_LE(std::count(section.begin(), section.end(), '?'),
              std::count(source.text.begin(), source.text.end(), '?'));
    for (std::string_view rest = section; !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find("\r\n"));
        EXPECT_LE(line.size(), 70u) << line;
        EXPECT_FALSE(line.starts_with(ContinuationMark)) << line;
        EXPECT_EQ(std::count_if(line.begin(), line.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                  0)
            << line;
        rest.remove_prefix(std::min(rest.size(), line.size() + 2));
    }
    const testsupport::Outcome checked =
        testsupport::RunTool(catcheck::RunCatcheck, "catcheck", {"out"});
    EXPECT_EQ(checked.code, 0) << checked.out;
    EXPECT_NE(checked.out.find("catcheck: 0 errors, 0 warnings"), std::string::npos) << checked.out;
}

// Where groff is missing or fails, the include is an error that says so, and what to do.
TEST_F(PlainInclude, SaysWhyAManualPageCannotBeLaidOut) {
    struct FailureCase {
        std::string name, text, message;
    };
    const std::string error = "a.md:3:1: error: ";
    const std::vector<FailureCase> cases = {
        {"stop.1", ".TH A 1\n.ab stopped here\n",
         error +
             "groff failed to lay out the manual page \"stop.1\" (exit status 1): stopped here"},
        {"other.1", ".so man1/none.1\n",
         error + "groff gave no text for the manual page \"other.1\": troff: <standard "
                 "input>:1: can't open 'man1/none.1': No such file or directory"},
    };
    if (HasGroff()) {
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Run(c.name, c.text), std::vector<std::string>{c.message});
        }
    }
    const char* path = std::getenv("PATH");
    const std::string before = path != nullptr ? path : "";
    std::filesystem::create_directory("empty");
    setenv("PATH", (directory / "empty").c_str(), 1);
    const std::vector<std::string> messages = Run("hello.1", HelloPage);
    setenv("PATH", before.c_str(), 1);
    EXPECT_EQ(messages, std::vector<std::string>{
                            error + "catmake needs groff to lay out the manual page \"hello.1\": "
                                    "install groff-base"});
}

// A page that loops is stopped at the time bound, one that writes without end at the room
// left: groff and its pipeline are ended, and the bound is said.
TEST(ManualPage, StopsGroffAtItsBounds) {
    if (!HasGroff()) GTEST_SKIP() << "no groff on PATH";
    SourceFile page;
    page.path = "loop.1";
    page.text = ".TH A 1\n.while 1 .\n";
    std::string shown, failure;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LayOutManualPage(page, {ReadCapacity, 300}, shown, failure), GroffOutcome::Failed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(failure,
              "groff took more than 300 ms to lay out the manual page \"loop.1\": stopped");
    page.text = ".TH A 1\n.de L\nline\n.br\n..\n.while 1 .L\n";
    EXPECT_EQ(LayOutManualPage(page, {4096, GroffMilliseconds}, shown, failure),
              GroffOutcome::PastRoom);
    EXPECT_EQ(failure,
              "groff's layout of the manual page \"loop.1\" goes past what is left of the 64 MiB "
              "that catmake reads in one run: stopped");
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
