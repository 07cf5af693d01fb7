// tests/catmake/books_test.cpp: sources as authors keep them: line ranges of included files,
// front matter, chapters made of an included document's headings, an mdBook summary and a
// folder tree; the menus, sections and messages catmake makes of each, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "catmake/catmake.h"
#include "tests/catmake/run_on_a.h"
#include "tests/support/test_support.h"

using testsupport::DosLines;

namespace {

using catmaketest::Files;

class Books : public testsupport::ScratchDirectory {
protected:
    void Clear() {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::filesystem::remove_all(entry.path());
        }
    }

    // The messages of a run on a.md into out/, the summary left out.
    std::vector<std::string> Messages(const Files& files) {
        Clear();
        for (const auto& [name, bytes] : files) WriteFile(name, bytes);
        return catmaketest::MessagesOfRunOnA();
    }

    // The messages of a run on the given source (a file or a folder) into out/, the summary
    // line last.
    std::vector<std::string> MessagesOf(const Files& files, const std::string& source) {
        Clear();
        for (const auto& [name, bytes] : files) WriteFile(name, bytes);
        return testsupport::LinesOf(
            testsupport::RunTool(catmake::RunCatmake, "catmake", {"-o", "out", source}).err);
    }

    static std::string Slurp(const std::string& name) {
        std::ifstream in("out/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

constexpr std::string_view Guard =
    ": note: 1 line beginning with \"=\" given a leading space, the first here: catbrowse "
    "takes a line that begins with \"=\" as the end of the section";
constexpr std::string_view Dash =
    ": warning: the character \xE2\x80\x94 (U+2014) is not in code page 437: written as - "
    "instead";

std::string At(std::string_view place, std::string_view message) {
    return std::string(place) + std::string(message);
}

// mdBook's four forms, in plain text and in Markdown alike; each kept line keeps its number in
// the messages, and only the characters of the kept lines are named.
TEST_F(Books, IncludesTheLinesARangeAsksFor) {
    struct Case {
        std::string include;
        std::string section;
        std::vector<std::string> messages;
    };
    const std::string has = "a.md:3:1: warning: the included file \"lines.txt\" has 5 lines, ";
    const Case cases[] = {
        {"lines.txt:2", DosLines({"=1=", "two", "="}), {}},
        {"lines.txt::2", DosLines({"=1=", "one", "two", "="}), {}},
        {"lines.txt:4:", DosLines({"=1=", "four", " =five", "="}), {At("lines.txt:5:1", Guard)}},
        {"lines.txt:2:3", DosLines({"=1=", "two", "three \x2D", "="}), {At("lines.txt:3:7", Dash)}},
        {"lines.txt:4:9",
         DosLines({"=1=", "four", " =five", "="}),
         {has + "and the range 4:9 goes past its end: included to its end",
          At("lines.txt:5:1", Guard)}},
        {"lines.txt:7:",
         DosLines({"=1=", "", "="}),
         {has + "and the range 7: begins past its end: nothing of it is included"}},
        {"part.md:5:7",
         DosLines({"=1=", "Para - two.", "", " =guarded", "="}),
         {At("part.md:5:6", Dash), At("part.md:7:1", Guard)}},
        {"part.md::3",
         DosLines({"=1=", "Title", "\xCD\xCD\xCD\xCD\xCD", "", "Para one.", "="}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.include);
        EXPECT_EQ(Messages({{"a.md", "# T\n## A\n{{#include " + c.include + "}}\n"},
                            {"lines.txt", "one\ntwo\nthree \xE2\x80\x94\nfour\n=five\n"},
                            {"part.md",
                             "# Title\n\nPara *one*.\n\nPara \xE2\x80\x94 two.\n\n=guarded\n"}}),
                  c.messages);
        EXPECT_EQ(Slurp("t01.txt"), c.section);
    }
}

// A range that cannot be meant is an error at the include; a path that ends in no range of
// numbers names a file, colons and all.
TEST_F(Books, ARangeThatCannotBeMeantIsAnError) {
    struct Case {
        std::string include;
        std::string message;
    };
    const Case cases[] = {
        {"lines.txt:0",
         "the included file \"lines.txt\" asks for line 0: lines are counted from 1"},
        {"lines.txt:3:2",
         "the included file \"lines.txt\" asks for lines 3 to 2, which end before they begin"},
        {"lines.txt:", "the included file \"lines.txt:\" does not exist"},
        {"lines.txt:x", "the included file \"lines.txt:x\" does not exist"},
        {"lines.txt::", "the included file \"lines.txt::\" does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.include);
        EXPECT_EQ(Messages({{"a.md", "# T\n## A\n{{#include " + c.include + "}}\n"},
                            {"lines.txt", "one\ntwo\nthree\n"}}),
                  std::vector<std::string>{"a.md:3:1: error: " + c.message});
    }
}

// Front matter is no text: not shown, its characters never named, whether it closes with
// "---" or "...", in the source and in an included Markdown file; in plain text, and where it
// never closes, its lines are text.
TEST_F(Books, FrontMatterIsTakenOff) {
    struct Case {
        std::string name;
        Files files;
        std::string section;
        std::vector<std::string> messages;
    };
    const std::string matter = "---\ntitle: \"A \xE2\x80\x94 b\"\ntags: [x]\n---\n";
    const Case cases[] = {
        {"the source's",
         {{"a.md", matter + "# T\n## A\nText.\n"}},
         DosLines({"=1=", "Text.", "="}),
         {}},
        {"closed by \"...\"",
         {{"a.md", "---\nx: 1\n...\n# T\n## A\nText.\n"}},
         DosLines({"=1=", "Text.", "="}),
         {}},
        {"an included file's, its lines kept",
         {{"a.md", "# T\n## A\n{{#include b.md}}\n"}, {"b.md", matter + "B \xE2\x80\x94.\n"}},
         DosLines({"=1=", "B -.", "="}),
         {At("b.md:5:3", Dash)}},
        {"plain text has none",
         {{"a.md", "# T\n## A\n{{#include b.txt}}\n"}, {"b.txt", "---\nx: 1\n---\n"}},
         DosLines({"=1=", "---", "x: 1", "---", "="}),
         {}},
        {"never closed: a rule and text",
         {{"a.md", "# T\n## A\n{{#include b.md}}\n"}, {"b.md", "---\nx: 1\n"}},
         DosLines({"=1=", testsupport::Times("\xC4", 70), "", "x: 1", "="}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Messages(c.files), c.messages);
        EXPECT_EQ(Slurp("t01.txt"), c.section);
    }
}

}  // namespace
