// tests/catmake/bounds_test.cpp: no source costs catmake more than a full catalogue would: a
// file that includes itself, an include tree that fans out, a file larger than a catalogue
// takes, text that would cost the parser far more than its bytes, each an error at its place,
// found at once; memory that runs out is exit 2 with a message.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "catmake/catmake.h"
#include "tests/support/test_support.h"

using testsupport::LinesOf;
using testsupport::Outcome;
using testsupport::Times;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view Leaf = "# T\n## A\n";

class Bounds : public testsupport::ScratchDirectory {
protected:
    // The exit code and the messages of a run on a.md, the summary left out.
    std::pair<int, std::vector<std::string>> Run(const Files& files) {
        for (const auto& [name, bytes] : files) WriteFile(name, bytes);
        const Outcome outcome =
            testsupport::RunTool(catmake::RunCatmake, "catmake", {"-o", "out", "a.md"});
        std::vector<std::string> messages = LinesOf(outcome.err);
        if (!messages.empty()) messages.erase(messages.begin());
        return {outcome.code, messages};
    }

    void Clear() {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::filesystem::remove_all(entry.path());
        }
    }
};

std::string Include(std::string_view path) { return "{{#include " + std::string(path) + "}}\n"; }

// A file on the chain of includes that leads to it is an error at the include, which names
// the chain; the same file included twice side by side is no loop.
TEST_F(Bounds, AFileThatIncludesItselfIsAnErrorNamingTheChain) {
    struct Case {
        std::string name;
        Files files;
        std::vector<std::string> messages;
    };
    const std::string itself =
        "the included file \"a.md\" would include itself without end: a.md includes a.md";
    const Case cases[] = {
        {"itself, four times",
         {{"a.md", std::string(Leaf) + Times(Include("a.md"), 4)}},
         {"a.md:3:1: error: " + itself, "a.md:4:1: error: " + itself, "a.md:5:1: error: " + itself,
          "a.md:6:1: error: " + itself}},
        {"through a file of another folder",
         {{"a.md", std::string(Leaf) + "Text.\n\n" + Include("inc/b.md")},
          {"inc/b.md", "B.\n\n" + Include("../a.md")}},
         {"inc/b.md:3:1: error: the included file \"inc/../a.md\" would include itself without "
          "end: a.md includes inc/b.md includes inc/../a.md"}},
        {"one file twice, side by side",
         {{"a.md", std::string(Leaf) + Times(Include("x.md"), 2)},
          {"x.md", Include("y.md")},
          {"y.md", "Text.\n"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        const auto [code, messages] = Run(c.files);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(code, c.messages.empty() ? 0 : 2);
    }
}

// Files that include the next one six times, seven deep, would be 6^7 includes: reading stops
// at the run's capacity, with one error.
TEST_F(Bounds, AnIncludeTreeThatFansOutStopsAtTheCapacity) {
    for (int depth = 0; depth < 7; ++depth) {
        WriteFile("f" + std::to_string(depth) + ".md",
                  Times(Include("f" + std::to_string(depth + 1) + ".md"), 6));
    }
    const auto [code, messages] =
        Run({{"f7.md", ""}, {"a.md", std::string(Leaf) + Include("f0.md")}});
    EXPECT_EQ(code, 2);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "f5.md:3:1: error: the included file \"f6.md\" is one include past "
                            "the 50000 that catmake reads in one run"}));
}

// A file larger than the run reads, plain or inflated, or of more lines than the leaf's menu
// has room for, is an error at the include, found without reading it all.
TEST_F(Bounds, ReadingStopsWhereTheCatalogueCannotTakeMore) {
    struct Case {
        std::string name;
        std::string setUp;  // a shell command that makes the included file
        std::string include;
        std::string message;
    };
    const std::string past =
        " goes past the 64 MiB that catmake reads in one run, the source and its includes "
        "together";
    const Case cases[] = {
        {"a 1 GiB file", "truncate -s 1G big.txt", "big.txt",
         "a.md:3:1: error: the included file \"big.txt\"" + past},
        {"gzip data that inflates to 80 MiB", "head -c 80M /dev/zero | gzip -1 > big.md.gz",
         "big.md.gz", "a.md:3:1: error: the included file \"big.md.gz\"" + past},
        {"60,000 lines of text", "yes x | head -n 60000 > long.txt", "long.txt",
         "a.md:3:1: error: the leaf's text goes past the 51480 lines its menu has room for here "
         "(99 items of 520 lines, the parts of long sections counted): reading stops; split the "
         "section or its menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        ASSERT_EQ(std::system(c.setUp.c_str()), 0);
        const auto [code, messages] =
            Run({{"a.md", std::string(Leaf) + Include(c.include) + Include(c.include)}});
        EXPECT_EQ(code, 2);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});  // the second not read
    }
}

// A table wider than a screen, tables of more cells than a run lays out, a paragraph of more
// "[" than the parser takes in time, more marks of inline Markdown than a run parses: each an
// error at its line, found before the parse; at the bound, or in code between fences, the
// text is laid out.
TEST_F(Bounds, TextThatWouldCostTheParserDearIsRefused) {
    struct Case {
        std::string name;
        std::string text;
        std::string message;  // empty: built
    };
    const std::string further = "; the file is read no further";
    const Case cases[] = {
        {"10,000 columns in 60 KB",
         Times("|a", 10'000) + "\n" + Times("|-", 10'000) + "\n" + Times("a\n", 10'000),
         "a.md:4:1: error: a table of 10000 columns, and a screen shows 35 at most: split it" +
             further},
        {"36 columns, in a quote", "> " + Times("a|", 36) + "\n> " + Times("-|", 36) + "\n",
         "a.md:4:1: error: a table of 36 columns, and a screen shows 35 at most: split it" +
             further},
        {"35 columns", Times("a|", 35) + "\n" + Times("-|", 35) + "\nb\n", ""},
        {"35 columns of 30,000 rows",
         Times("a|", 35) + "\n" + Times("-|", 35) + "\n" + Times("b\n", 30'000),
         "a.md:4:1: error: the table's cells, rows times columns, take the run past the 1000000 "
         "cells catmake lays out: shorten the tables" +
             further},
        {"120,000 \"![[]()\"", Times("![[]()", 120'000) + "\n",
         "a.md:3:1: error: the paragraph holds more than 1000 \"[\", which the parser would take "
         "seconds over: give it blank lines, or put code between fences" +
             further},
        {"1,000 \"[\" a paragraph", Times(Times("![[]()", 500) + "\n\n", 3), ""},
        {"700 \"[\" an item, in items side by side",
         Times("- " + Times("[a](u) [b]", 175) + "\n  " + Times("[c]", 350) + "\n", 3), ""},
        {"8,000,004 marks", Times("**a** ", 2'000'001),
         "a.md:3:1: error: the run's text goes past the 8000000 marks of inline Markdown (\"[\", "
         "\"*\", \"_\", \"`\", \"<\", \"!\", \"&\", \"\\\", \"~\") that catmake parses, a node or "
         "more each: put code between fences, or split the catalogue" +
             further},
        {"code between fences", "~~~~\n" + Times(Times("[", 50) + "\n", 80) + "```\n~~~~\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        const auto [code, messages] = Run({{"a.md", std::string(Leaf) + c.text}});
        if (c.message.empty()) {
            EXPECT_EQ(messages, std::vector<std::string>{});
            EXPECT_EQ(code, 0);
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
            EXPECT_EQ(code, 2);
        }
    }
}

// The catmake program under a limit on its memory: a large include ends at the bound well
// within it, and a source that needs more than the limit ends with exit 2 and a message.
TEST_F(Bounds, MemoryRunsOutAsExitTwoWithAMessage) {
    if (getenv("CATBROWSE_SANITIZED") != nullptr) {
        GTEST_SKIP() << "the sanitizers reserve address space of their own";
    }
    struct Case {
        std::string name;
        Files files;
        std::string said;  // a line of standard error
    };
    const Case cases[] = {
        {"an include past the bound",
         {{"a.md", std::string(Leaf) + Include("big.txt")}},
         "catmake: 1 error, 0 warnings, 0 notes in 1 file; nothing written"},
        {"20 MB of text in 300 MB of memory",
         {{"a.md",
           std::string(Leaf) + Times(Times("*Some* [text](u) `code`. ", 40) + "\n\n", 20'000)}},
         "catmake: out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        ASSERT_EQ(std::system("truncate -s 1G big.txt"), 0);
        for (const auto& [name, bytes] : c.files) WriteFile(name, bytes);
        const std::string command =
            "/bin/sh -c 'ulimit -v 300000; exec \"" CATMAKE_BINARY "\" -o out a.md' 2>err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        std::ifstream in("err.txt");
        const std::vector<std::string> lines =
            LinesOf({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.said), lines.end())
            << testing::PrintToString(lines);
    }
}

}  // namespace
