// tests/catmake/catmake_test.cpp: catmake as its users meet it: the command line, the menus
// its headings give, the files it writes, the faults it names, and a catalogue that catcheck
// and catbrowse's own loaders always read as catmake meant it.
#include "catmake/catmake.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/menu_list.h"
#include "catalogue/topic.h"
#include "catcheck/catcheck.h"
#include "catmake/outline.h"
#include "catmake/source.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::DosLines;
using testsupport::LinesOf;
using testsupport::Outcome;
using testsupport::Times;

namespace {

Outcome Make(std::vector<std::string> arguments) {
    return testsupport::RunTool(catmake::RunCatmake, "catmake", std::move(arguments));
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a directory, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Catmake : public testsupport::ScratchDirectory {
protected:
    void Clear() {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::filesystem::remove_all(entry.path());
        }
    }
};

}  // namespace

namespace {

TEST_F(Catmake, CommandLine) {
    WriteFile("a.md", "# Office\n## Letters\nDear Sir\n");
    struct CommandCase {
        std::vector<std::string> arguments;
        int code;
        std::string outStart, errStart;
    };
    const CommandCase cases[] = {
        {{"--help"},
         0,
         "usage: catmake [--help] [--version] [-v] [-w] [--clean] [-o DIR]\n"
         "               SOURCE.md|SUMMARY.md|FOLDER\n\nBuilds",
         ""},
        {{"-V"}, 0, "catmake " CATMAKE_VERSION "\n", ""},
        {{}, 2, "", "catmake: no source given\nusage: catmake"},
        {{"a.md", "b.md"}, 2, "", "catmake: one source at most, not 2\n"},
        {{"--bogus", "a.md"}, 2, "", "catmake: unknown option '--bogus'\n"},
        {{"a.md", "-o"}, 2, "", "catmake: -o wants a directory\n"},
        {{"missing.md"}, 2, "", "catmake: missing.md does not exist\n"},
        {{"-o", "out", "a.md"},
         0,
         "",
         "catmake: 0 errors, 0 warnings, 0 notes in 1 file; written\n"},
        {{"--output=out2", "--", "a.md"},
         0,
         "",
         "catmake: 0 errors, 0 warnings, 0 notes in 1 file; written\n"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = Make(c.arguments);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(outcome.err.substr(0, c.errStart.size()), c.errStart);
        if (c.outStart.empty()) {
            EXPECT_EQ(outcome.out, "");
        }
    }
    // -o makes the directory and writes the catalogue there, and nowhere else.
    EXPECT_EQ(NamesIn("out"),
              (std::vector<std::string>{".catmake-record", "katalog.txt", "t01.txt"}));
    EXPECT_EQ(NamesIn("."), (std::vector<std::string>{"a.md", "out", "out2"}));
}

// Headings that make no menu catbrowse can show: every one is named, and nothing is written.
TEST_F(Catmake, NamesEveryFaultOfTheMenusAndWritesNothing) {
    struct FaultCase {
        std::string name;
        std::string source;
        std::vector<std::string> messages;
    };
    const FaultCase cases[] = {
        {"no heading at all",
         "Just text.\n",
         {"a.md:1:1: error: no level-1 heading: a catalogue needs at least one top item",
          "a.md:1:1: warning: text before the first heading: no screen shows it"}},
        {"a level 2 before any level 1",
         "## Letters\n# Office\n## Invoices\nText\n",
         {"a.md:1:1: error: a level-2 heading before the first level-1 heading: it belongs to no "
          "menu; begin with a level-1 heading"}},
        {"a level 3 under top item 1",
         "# Office\n## Letters\n### Deep\nText\n",
         {"a.md:3:1: error: a level-3 heading here: only the second top item has a third menu "
          "level; make it a level-2 heading, or a level-4 heading for a heading of the text"}},
        {"a top item with no items, one more under top item 2 with no level 3",
         "# Office\n# Tools\n## Editors\n### Small\n## Shells\n",
         {"a.md:1:1: error: this level-1 heading has no level-2 heading under it: its menu would "
          "be empty",
          "a.md:5:1: error: under the second top item every level-2 heading is a menu, and this "
          "one has no level-3 heading under it: its menu would be empty; give it level-3 "
          "headings"}},
        // Written as every other top item is: one error for the top item, with the ways out.
        {"a second top item of leaves",
         "# Office\n## Letters\nText\n# Tools\n## Editors\nKeys\n## Shells\nMore\n",
         {"a.md:4:1: error: catbrowse has a third menu level under the second top item, and "
          "only there: each of its level-2 headings is a menu of the level-3 headings under it, "
          "and this top item has none. Make its level-2 headings level 3 under one or more new "
          "level-2 headings, or move a top item of that shape (or a short one of a single "
          "menu) into second place"}},
        {"text of its own under a menu of top item 2",
         "# Office\n## Letters\nText\n# Tools\n## Editors\nOwn text\n### Small\nKeys\n",
         {"a.md:6:1: error: text under a level-2 heading of the second top item: there every "
          "level-2 heading is a menu and has no text of its own; put the text under a level-3 "
          "heading"}},
        {"a \"#\" in a heading, and a missing include",
         "# Office\n## Letters #2\n{{#include none.txt}}\n",
         {"a.md:2:1: error: the heading holds \"#\", which ends an item's text in the catalogue: "
          "write it otherwise",
          "a.md:3:1: error: the included file \"none.txt\" does not exist"}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        WriteFile("a.md", c.source);
        const Outcome outcome = Make({"-o", "out", "a.md"});
        std::vector<std::string> messages = LinesOf(outcome.err);
        ASSERT_FALSE(messages.empty());
        messages.erase(messages.begin());  // the summary
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_FALSE(std::filesystem::exists("out"));
    }
}

}  // namespace

namespace {

// Runs the catmake program in the current directory through the shell; gives its exit status,
// or 128 + the signal that ended it.
int RunProgram(const std::string& shellPrefix, const std::string& arguments) {
    const std::string command =
        "(" + shellPrefix + " '" CATMAKE_BINARY "' " + arguments + " 2>/dev/null)";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A source of n top items (the second one with a third level) of a few long sections.
std::string BigSource(const std::string& word) {
    std::string source;
    for (int t = 1; t <= 4; ++t) {
        source += "# Top " + std::to_string(t) + "\n";
        for (int s = 1; s <= 3; ++s) {
            source += (t == 2 ? "## Menu " : "## Leaf ") + std::to_string(s) + "\n";
            if (t == 2) source += "### Leaf\n";
            for (int p = 0; p < 60; ++p) source += Times(word + " ", 60) + "\n\n";
        }
    }
    return source;
}

// A failed or interrupted run leaves the catalogue that was there whole, and no file of its own.
TEST_F(Catmake, AFailedOrInterruptedRunLeavesTheCatalogueWhole) {
    WriteFile("old.md", BigSource("old"));
    WriteFile("new.md", BigSource("new"));
    ASSERT_EQ(RunProgram("", "-o new new.md"), 0);
    ASSERT_EQ(RunProgram("", "-o out old.md"), 0);
    const auto contents = [](const std::string& folder) {
        std::vector<std::string> files;
        for (const std::string& name : NamesIn(folder))
            files.push_back(name + Slurp(folder + "/" + name));
        return files;
    };
    const std::vector<std::string> before = contents("out");
    // A file size limit fails a write half-way: nothing changes.
    EXPECT_EQ(RunProgram("ulimit -f 16;", "-o out new.md"), 2);
    EXPECT_EQ(contents("out"), before);
    // Ended by a signal at any moment: the old catalogue or the new one, whole.
    const std::vector<std::string> after = contents("new");
    for (int delay = 0; delay < 40; delay += 4) {
        SCOPED_TRACE(delay);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(CATMAKE_BINARY, "catmake", "-o", "out", "new.md", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::vector<std::string> now = contents("out");
        EXPECT_TRUE(now == before || now == after);
        if (now == after) {
            ASSERT_EQ(RunProgram("", "-o out old.md"), 0);  // back, for the next try
        }
    }
}

}  // namespace

namespace {

// What catbrowse's loaders read of the list (p1, p2) and, for a list of leaves, of its
// sections, against the entries catmake meant it to hold; "" where they agree.
std::string ReadBack(const std::vector<catmake::Entry>& items, int p1, int p2, bool leaves) {
    const std::string where = "list " + std::to_string(p1) + "," + std::to_string(p2) + ": ";
    const int count = catalogue::LoadMenuList(p1, p2, 0);
    if (count != static_cast<int>(items.size())) return where + std::to_string(count) + " items";
    for (int i = 1; i <= count; ++i) {
        const catmake::Entry& item = items[i - 1];
        std::string shown = item.text;
        shown.resize(catalogue::MenuLineWidth, ' ');
        if (catalogue::MenuList.display[i].View() != shown)
            return where + "item " + std::to_string(i);
    }
    for (int i = 1; leaves && i <= count; ++i) {
        const std::string slot(catalogue::FileNameTable[i].View());
        catalogue::NameTopicFile(slot + ".txt");
        const std::vector<std::string>& lines = items[i - 1].lines;
        if (catalogue::LoadTopic(i) != static_cast<int>(lines.size())) {
            return where + "section " + std::to_string(i) + " of " + slot;
        }
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::string shown = "  " + lines[k];
            shown.resize(catalogue::TopicLineWidth, ' ');
            if (catalogue::TopicText.lines[k + 1].View() != shown) {
                return where + "section " + std::to_string(i) + ", line " + std::to_string(k + 1);
            }
        }
    }
    return "";
}

std::string ReadBackAll(const catmake::Outline& outline) {
    std::string found = ReadBack(outline.top, 0, 0, false);
    for (std::size_t n = 1; found.empty() && n <= outline.top.size(); ++n) {
        const auto& items = outline.top[n - 1].items;
        found = ReadBack(items, static_cast<int>(n), 0, n != 2);
        for (std::size_t m = 1; found.empty() && n == 2 && m <= items.size(); ++m) {
            found = ReadBack(items[m - 1].items, 2, static_cast<int>(m), true);
        }
    }
    return found;
}

// Random Markdown of random shape, with the constructs that trip the format: long words and
// headings, lines that begin with "=", tabs, characters code page 437 lacks, tables, lists,
// quotes, code. Whatever it holds, the catalogue catmake writes passes catcheck with no error
// and no warning, and catbrowse's loaders read every menu and section as catmake meant them.
TEST_F(Catmake, ItsCatalogueAlwaysReadsAsMeant) {
    static constexpr std::string_view Words[] = {
        "the",
        "menu",
        "Grüße",
        "naïve",
        "=====",
        "=1=",
        "—",
        "“quoted”",
        "…",
        "a#b",
        "tab\there",
        "Straße",
        "€5",
        "x²",
        "ﬁne",
        "日本",
        "antidisestablishmentarianism",
        "supercalifragilisticexpialidocious-and-then-some-more-letters-to-pass-seventy"};
    static constexpr std::string_view HeadingWords[] = {
        "Office", "Letters", "=start", "Über", "a-very-long-heading-word", "—", "x"};
    std::mt19937 random(20261226);
    const auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto words = [&](const auto& table, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += ' ';
            text +=
                table[static_cast<std::size_t>(number(0, static_cast<int>(std::size(table)) - 1))];
        }
        return text;
    };
    const auto block = [&]() -> std::string {
        switch (number(0, 7)) {
            case 0:
                return "- " + words(Words, 5) + "\n- " + words(Words, 12) + "\n  - " +
                       words(Words, 4) + "\n";
            case 1:
                return "1. " + words(Words, 8) + "\n2. " + words(Words, 3) + "\n";
            case 2:
                return "```\n" + words(Words, 30) + "\n\tindented\n=== rule\n```\n";
            case 3:
                return "> " + words(Words, 15) + "\n> > " + words(Words, 5) + "\n";
            case 4:
                return "| a | " + words(Words, 2) + " |\n|---|:-:|\n| " + words(Words, 6) + " | " +
                       words(Words, 9) + " |\n";
            case 5:
                return "#### " + words(HeadingWords, 3) + "\n";
            case 6:
                return "---\n";
            default:
                return words(Words, number(1, 80)) + "\n";
        }
    };
    const auto heading = [&](int level) {
        return std::string(static_cast<std::size_t>(level), '#') + " " +
               words(HeadingWords, number(1, 12)) + "\n";
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        Clear();
        std::string source;
        const int tops = number(1, 4);
        for (int t = 1; t <= tops; ++t) {
            source += heading(1);
            for (int s = number(1, 4); s > 0; --s) {
                source += heading(2);
                for (int l = t == 2 ? number(1, 3) : 1; l > 0; --l) {
                    if (t == 2) source += heading(3);
                    for (int b = number(0, 5); b > 0; --b) source += block() + "\n";
                }
            }
        }
        WriteFile("doc.md", source);
        const Outcome made = Make({"-o", "out", "doc.md"});
        ASSERT_NE(made.code, 2) << made.err;
        {
            std::vector<std::string> arguments = {"catcheck", "out"};
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            std::ostringstream out, err;
            EXPECT_EQ(catcheck::RunCatcheck(2, argv.data(), out, err), 0) << out.str();
            const std::vector<std::string> said = LinesOf(out.str());
            ASSERT_FALSE(said.empty());
            EXPECT_TRUE(said.back().starts_with("catcheck: 0 errors, 0 warnings")) << out.str();
        }
        catmake::SourceFile file;
        std::string failure;
        ASSERT_TRUE(catmake::ReadSource("doc.md", file, failure));
        catmake::Messages messages;
        catmake::Outline outline;
        catmake::BuildOutline(file, outline, messages);
        std::filesystem::current_path("out");
        EXPECT_EQ(ReadBackAll(outline), "");
        std::filesystem::current_path(directory);
    }
}

}  // namespace

namespace {

// The files of a small source with every kind of include, byte for byte.
TEST_F(Catmake, WritesTheMenusAndSectionsItsHeadingsGive) {
    WriteFile("a.md",
              "# Guide\n\nIntro text no screen shows.\n\n## Plain\n{{#include inc/plain.txt}}\n"
              "## Marked\n{{#include inc/part.md}}\n## Packed\n{{#include inc/packed.md.gz}}\n"
              "# Tools\n## Editors\n### =Small editor\nKeys.\n"
              "### A heading far too long to fit into the fifty-nine characters a menu item "
              "shows\nText.\n");
    WriteFile("inc/plain.txt", "col1\tcol2\n\n\fpage two\n");
    WriteFile("inc/part.md", "# Part heading\nIts text.\n\n{{#include plain.txt}}\n");
    ASSERT_EQ(std::system("printf 'Packed *text*.\\n' | gzip -9n > inc/packed.md.gz"), 0);
    const Outcome outcome = Make({"-o", "out", "a.md"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(LinesOf(outcome.err),
              (std::vector<std::string>{
                  "catmake: 0 errors, 2 warnings, 1 note in 4 files; written",
                  "a.md:3:1: warning: text between a level-1 heading and its first level-2 "
                  "heading: no screen shows it; put it under a level-2 heading",
                  "a.md:13:1: note: the heading begins with \"=\": its item is given a leading "
                  "space, since a line that begins with \"=\" ends a list",
                  "a.md:15:1: warning: the heading is 78 characters and an item shows 59: "
                  "shortened to \"A heading far too long to fit into the fifty-nine\""}));
    EXPECT_EQ(Slurp("out/katalog.txt"),
              DosLines({"Guide", "Tools", "=010000", "Plain#t01", "Marked#t01", "Packed#t01",
                        "=020000", "Editors", "=020100", " =Small editor#t0201",
                        "A heading far too long to fit into the fifty-nine#t0201", "="}));
    // The included Markdown's heading is a heading of the text, drawn with a double rule.
    EXPECT_EQ(Slurp("out/t01.txt"),
              DosLines({"=1=", "col1    col2", "", "", "page two", "=2=", "Part heading",
                        Times("\xCD", 12), "", "Its text.", "", "col1    col2", "", "", "page two",
                        "=3=", "Packed text.", "="}));
    EXPECT_EQ(Slurp("out/t0201.txt"), DosLines({"=1=", "Keys.", "=2=", "Text.", "="}));
}

// A link to a document that a leaf shows names the menus that lead there, wherever the leaf
// stands, before it or after; other links keep their address, anchors their text.
TEST_F(Catmake, LinksBetweenItsDocumentsNameTheirMenus) {
    WriteFile("a.md",
              "# Guide\n## Install\n{{#include docs/install.md}}\n## Use\n"
              "{{#include docs/use.md:1:1}}\n# Tools\n## Editors\n### vi\n"
              "See [installing](docs/install.md) first, or [the web](https://x.org/).\n");
    WriteFile("docs/install.md", "Install it; then read [how to use it](use.md#start).\n");
    WriteFile("docs/use.md", "Used as in [the install page](./install.md) and [none](none.md).\n");
    const Outcome outcome = Make({"a.md"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(Slurp("t01.txt"), DosLines({"=1=",
                                          "Install it; then read how to use it (see Guide > "
                                          "Use).",
                                          "=2=",
                                          "Used as in the install page (see Guide > "
                                          "Install) and none <none.md>.",
                                          "="}));
    EXPECT_EQ(Slurp("t0201.txt"),
              DosLines({"=1=", "See installing (see Guide > Install) first, or the web",
                        "<https://x.org/>.", "="}));
}

// --watch builds, then builds again when the source or an include changes, however the editor
// saves it (written in place, or a new file renamed over it), and not for its own writes.
TEST_F(Catmake, WatchBuildsAgainWhenASourceChanges) {
    WriteFile("a.md", "# A\n## B\n{{#include inc.txt}}\n");
    WriteFile("inc.txt", "one\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        freopen("err.txt", "w", stderr);
        execl(CATMAKE_BINARY, "catmake", "--watch", "-o", ".", "a.md", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto builds = [&] {
        std::istringstream lines(Slurp("err.txt"));
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line.starts_with("catmake: 0 errors");
        return count;
    };
    // Waits, for 10 s at most, until there have been count builds and the catalogue shows text.
    const auto waitFor = [&](int count, std::string_view text) {
        for (int k = 0;
             k < 1000 && (builds() < count || Slurp("t01.txt").find(text) == std::string::npos);
             ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(builds(), count);
        EXPECT_NE(Slurp("t01.txt").find(text), std::string::npos) << text;
    };
    waitFor(1, "one");
    WriteFile("inc.txt", "two\n");
    waitFor(2, "two");
    WriteFile("next.txt", "three\n");
    ASSERT_EQ(std::rename("next.txt", "inc.txt"), 0);
    waitFor(3, "three");
    WriteFile("a.md", "# A\n## B\n{{#include inc.txt}}\n\nfour\n");
    waitFor(4, "four");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its own writes bring none
    EXPECT_EQ(builds(), 4);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

// A long report ranks: the counts and what was written first, then the errors, then the rest
// by file, where messages of one kind are one line with how many more and where; -v gives
// every one.
TEST_F(Catmake, RanksItsMessagesAndFoldsThoseAlike) {
    const std::string longHeading = "## " + std::string(70, 'x') + " ";
    WriteFile("a.md", "# Book\n" + longHeading + "1\nA.\n" + longHeading + "2\nB.\n" + longHeading +
                          "33\nC.\n{{#include gone.txt}}\n");
    const std::string shortened =
        "warning: the heading is 72 characters and an item shows 59: shortened to \"" +
        std::string(59, 'x') + "\"";
    const std::string gone = "a.md:8:1: error: the included file \"gone.txt\" does not exist";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"a.md"},
         {"catmake: 1 error, 3 warnings, 0 notes in 1 file; nothing written", gone,
          "a.md:2:1: " + shortened + " (and 2 more like it: lines 4, 6)"}},
        {{"-v", "a.md"},
         {"catmake: 1 error, 3 warnings, 0 notes in 1 file; nothing written", gone,
          "a.md:2:1: " + shortened, "a.md:4:1: " + shortened,
          "a.md:6:1: warning: the heading is 73 characters and an item shows 59: shortened to \"" +
              std::string(59, 'x') + "\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = Make(c.arguments);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(LinesOf(outcome.err), c.lines);
    }
}

// A section longer than the viewer takes is split into numbered parts of about equal length,
// and the items after it move down: their sections are renumbered with them.
TEST_F(Catmake, SplitsALongSectionIntoParts) {
    std::string source = "# Book\n## Long chapter\n";
    for (int i = 1; i <= 1200; ++i) source += "Line " + std::to_string(i) + "  \n";
    source += "\n## After\nThe end.\n";
    WriteFile("a.md", source);
    const Outcome outcome = Make({"a.md"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(LinesOf(outcome.err).at(1),
              "a.md:2:1: note: the section is longer than the viewer's 520 lines: it is split "
              "into 3 items, \"Long chapter (1/3)\" and on");
    EXPECT_EQ(Slurp("katalog.txt"),
              DosLines({"Book", "=010000", "Long chapter (1/3)#t01", "Long chapter (2/3)#t01",
                        "Long chapter (3/3)#t01", "After#t01", "="}));
    std::vector<std::string> topic = LinesOf(Slurp("t01.txt"));
    for (std::string& line : topic) line.pop_back();  // the CR
    const auto at = [&](std::string_view key) {
        return std::find(topic.begin(), topic.end(), key) - topic.begin();
    };
    EXPECT_EQ(at("=2=") - at("=1=") - 1, 400);
    EXPECT_EQ(topic[at("=1=") + 1], "Line 1");
    EXPECT_EQ(topic[at("=2=") + 1], "Line 401");
    EXPECT_EQ(topic[at("=3=") + 1], "Line 801");
    EXPECT_EQ(topic[at("=4=") + 1], "The end.");
}

// A menu of more than 99 items, parts included, is an error at the heading that overflows it.
TEST_F(Catmake, AMenuPastNinetyNineItemsIsAnError) {
    std::string source = "# Many\n";
    for (int i = 1; i <= 100; ++i) source += "## Item " + std::to_string(i) + "\nText.\n";
    WriteFile("a.md", source);
    const Outcome outcome = Make({"a.md"});
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(LinesOf(outcome.err),
              (std::vector<std::string>{
                  "catmake: 1 error, 0 warnings, 0 notes in 1 file; nothing written",
                  "a.md:200:1: error: this heading's items go past the 99 a menu takes (parts of "
                  "long sections count as items): split the menu"}));
    EXPECT_FALSE(std::filesystem::exists("katalog.txt"));
}

}  // namespace

namespace {

// Each kind of character code page 437 lacks is named once for its file, where the first
// stands, with what it is written as and how many there are; a letter the code page has is
// written as itself. Typographic stand-ins are notes, bytes of no UTF-8 warnings.
TEST_F(Catmake, NamesEachKindOfReplacementOnce) {
    WriteFile("a.md",
              "# Prices\n## Today\nA \xE2\x80\x94 B \xE2\x80\x94 C, caf\xC3\xA9 at 5 \xE2\x82\xAC."
              "\n\nLatin-1 caf\xE9 and \xE2\x80\x94 again.\n");
    const Outcome outcome = Make({"a.md"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(LinesOf(outcome.err),
              (std::vector<std::string>{
                  "catmake: 0 errors, 1 warning, 1 note in 1 file; written",
                  "a.md:3:3: note: 4 typographic characters written in plain form, the first "
                  "here: \"\xE2\x80\x94\" as \"-\"",
                  "a.md:5:12: warning: 1 byte of no UTF-8 written as \"?\", the first here: E9h "
                  "(is the file in another encoding, such as Latin-1?)"}));
    EXPECT_EQ(Slurp("t01.txt"), DosLines({"=1=", "A - B - C, caf\x82 at 5 EUR.", "",
                                          "Latin-1 caf? and - again.", "="}));
}

}  // namespace

namespace {

// An include line is taken wherever it stands alone on a line of a leaf's text, between lines
// of a paragraph too; inside a list it would be an item's text, and is said to be.
TEST_F(Catmake, TakesAnIncludeLineAloneOnItsLine) {
    WriteFile("a.md",
              "# T\n## A\nSome text.\n{{#include x.txt}}\nmore *text*\n## B\n- item\n\n"
              "  {{#include x.txt}}\n## C\n{{#include missing.txt}}\n");
    WriteFile("x.txt", "included\n");
    Outcome outcome = Make({"a.md"});
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(LinesOf(outcome.err),
              (std::vector<std::string>{
                  "catmake: 1 error, 1 warning, 0 notes in 2 files; nothing written",
                  "a.md:11:1: error: the included file \"missing.txt\" does not exist",
                  "a.md:7:1: warning: an include line inside a list, a quote or a table is shown "
                  "as text: give it a line of its own in the leaf's text"}));
    WriteFile("x.txt", "included\n");
    WriteFile("missing.txt", "found\n");
    outcome = Make({"a.md"});
    EXPECT_EQ(outcome.code, 1);
    // A pipe with no writer is named for what it is, never waited on.
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
    WriteFile("p.md", "# T\n## A\n{{#include pipe.txt}}\n");
    EXPECT_EQ(LinesOf(Make({"-o", "p", "p.md"}).err).at(1),
              "p.md:3:1: error: the included file \"pipe.txt\" is no regular file but a pipe, a "
              "device or a socket, which catmake does not read");
    EXPECT_EQ(Slurp("t01.txt"),
              DosLines({"=1=", "Some text.", "", "included", "", "more text", "=2=", "\xF9 item",
                        "", "  {{#include x.txt}}", "=3=", "found", "="}));
}

}  // namespace
