// tests/catmake/books_test.cpp: sources as authors keep them: line ranges of included files,
// front matter, chapters made of an included document's headings, an mdBook summary and a
// folder tree; the menus, sections and messages catmake makes of each, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catcheck/catcheck.h"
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

    // The messages of a run on the given source (a file or a folder) into out/, then its
    // counts ("catmake: 1 error, 0 warnings, 0 notes"), which the summary line begins with.
    std::vector<std::string> MessagesOf(const Files& files, const std::string& source) {
        Clear();
        for (const auto& [name, bytes] : files) WriteFile(name, bytes);
        std::vector<std::string> lines = testsupport::LinesOf(
            testsupport::RunTool(catmake::RunCatmake, "catmake", {"-o", "out", source}).err);
        if (lines.empty()) return lines;
        const std::string summary = lines.front();
        lines.erase(lines.begin());
        lines.push_back(summary.substr(0, std::min(summary.find(" in "), summary.find(';'))));
        return lines;
    }

    // catcheck's last line on a catalogue: what it finds in it.
    static std::string CheckedBy(const std::string& folder) {
        std::vector<std::string> arguments = {"catcheck", folder};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        std::ostringstream out, err;
        catcheck::RunCatcheck(2, argv.data(), out, err);
        const std::vector<std::string> said = testsupport::LinesOf(out.str());
        return said.empty() ? "" : said.back().substr(0, said.back().find(" in "));
    }

    static std::string Slurp(const std::string& name, const std::string& folder = "out/") {
        std::ifstream in(folder + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

using catmaketest::At;
using catmaketest::Dash;
using catmaketest::Guard;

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

// A chapters line under a menu heading makes the included document's top headings items of
// that menu, as though its headings were shifted: past a document's title, under a top item
// as leaves, under the second top item as menus of their next level, under a menu of it as
// its leaves; deeper headings head the text, drawn as a source's text headings are.
TEST_F(Books, ChaptersAreItemsOfTheMenuAbove) {
    struct Case {
        std::string name;
        Files files;
        std::string katalog;
        std::vector<std::string> sections;  // t01.txt, then t0201.txt and on
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"leaves of a top item, past the title",
         {{"a.md", "# Guide\n{{#chapters news.md}}\n## Last\nEnd.\n"},
          {"news.md",
           "# NEWS\n\nIntro \xE2\x80\x94.\n\n## 2.1\n\nFixed *a*.\n\n### Details\n\nMore.\n\n"
           "## 2.0\n\nFirst.\n"}},
         DosLines({"Guide", "=010000", "2.1#t01", "2.0#t01", "Last#t01", "="}),
         {DosLines({"=1=", "Fixed a.", "", "Details", "\xC4\xC4\xC4\xC4\xC4\xC4\xC4", "", "More.",
                    "=2=", "First.", "=3=", "End.", "="})},
         {"news.md:3:1: warning: text before the first chapter, a level-2 heading: no screen "
          "shows it; put it under a heading",
          At("news.md:3:7", Dash)}},
        {"menus of the second top item",
         {{"a.md", "# One\n## A\nx\n# Book\n{{#chapters inc/book.md}}\n"},
          {"inc/book.md",
           "# Part 1\n## Ch 1\nText 1.\n## Ch 2\n{{#include two.txt}}\n# Part 2\n## Ch 3\n"
           "#### Deep\nText 3.\n"},
          {"inc/two.txt", "Text 2.\n"}},
         DosLines({"One", "Book", "=010000", "A#t01", "=020000", "Part 1", "Part 2", "=020100",
                   "Ch 1#t0201", "Ch 2#t0201", "=020200", "Ch 3#t0202", "="}),
         {DosLines({"=1=", "x", "="}), DosLines({"=1=", "Text 1.", "=2=", "Text 2.", "="}),
          DosLines({"=1=", "Deep", "\xC4\xC4\xC4\xC4", "", "Text 3.", "="})},
         {}},
        {"leaves of a menu of the second top item, a title of front matter where none heads",
         {{"a.md",
           "# One\n## A\nx\n# Tools\n## Editors\n{{#chapters ed.md}}\n"
           "{{#chapters plain.md}}\n## Shells\n### sh\ny\n"},
          {"ed.md", "## vi\nKeys.\n## emacs\nMore keys.\n"},
          {"plain.md", "---\ntitle: 'nano''s'\n---\nNo heading.\n"}},
         DosLines({"One", "Tools", "=010000", "A#t01", "=020000", "Editors", "Shells", "=020100",
                   "vi#t0201", "emacs#t0201", "nano's#t0201", "=020200", "sh#t0202", "="}),
         {DosLines({"=1=", "x", "="}),
          DosLines({"=1=", "Keys.", "=2=", "More keys.", "=3=", "No heading.", "="}),
          DosLines({"=1=", "y", "="})},
         {}},
        {"a source's front matter titles its top item",
         {{"a.md", "---\ntitle: Guide\n---\n## A\nText.\n"}},
         DosLines({"Guide", "=010000", "A#t01", "="}),
         {DosLines({"=1=", "Text.", "="})},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Messages(c.files), c.messages);
        EXPECT_EQ(Slurp("katalog.txt"), c.katalog);
        for (std::size_t k = 0; k < c.sections.size(); ++k) {
            EXPECT_EQ(Slurp(k == 0 ? "t01.txt" : "t020" + std::to_string(k) + ".txt"),
                      c.sections[k]);
        }
    }
}

// The menus' rules hold for chapters as for headings, and each fault is said at the line of
// the file that holds it: the chapters line's, or the included file's own.
TEST_F(Books, ChaptersFollowTheMenusRules) {
    struct Case {
        std::string name;
        Files files;
        std::vector<std::string> messages;
    };
    std::string many;
    for (int k = 1; k <= 100; ++k) many += "# C" + std::to_string(k) + "\nx\n";
    const Case cases[] = {
        {"in a leaf's text",
         {{"a.md", "# T\n## A\n{{#chapters b.md}}\n"}},
         {"a.md:3:1: error: a chapters line in a leaf's text: chapters are items of a menu, so "
          "the line goes under a level-1 heading, or a level-2 heading of the second top item; "
          "to show the file here, include it with {{#include}}"}},
        {"before any heading, and with text below it",
         {{"a.md", "{{#chapters b.md}}\n\n# T\n{{#chapters b.md}}\nmore\n## A\nx\n"}},
         {"a.md:1:1: error: a chapters line under no menu heading: its chapters belong to no "
          "menu",
          "a.md:4:1: error: a chapters line with text right above or below it: give it a line "
          "of its own, with a blank line or a heading on either side"}},
        {"text after it",
         {{"a.md", "# T\n{{#chapters b.md}}\n\nLost.\n"}, {"b.md", "# B\nx\n"}},
         {"a.md:4:1: warning: text after a chapters line: no screen shows it; put it under a "
          "heading of its own"}},
        {"the second top item's chapters with no next level, or text of their own",
         {{"a.md", "# One\n## A\nx\n# Book\n{{#chapters b.md}}\n"},
          {"b.md", "# P1\nOwn.\n## C\ny\n# P2\n"}},
         {"b.md:2:1: error: text under a level-2 heading of the second top item: there every "
          "level-2 heading is a menu and has no text of its own; put the text under a level-3 "
          "heading",
          "b.md:5:1: error: under the second top item every level-2 heading is a menu, and this "
          "one has no level-3 heading under it: its menu would be empty; give it level-3 "
          "headings"}},
        {"no heading and no title, a missing file, the source itself",
         {{"a.md", "# T\n{{#chapters b.md}}\n{{#chapters none.md}}\n\n{{#chapters a.md}}\n"},
          {"b.md", "Text.\n"}},
         {"a.md:1:1: error: this level-1 heading has no level-2 heading under it: its menu "
          "would be empty",
          "a.md:2:1: error: the file \"b.md\" has no heading to make chapters of, and no "
          "title: include it under a heading of its own with {{#include}}",
          "a.md:3:1: error: the included file \"none.md\" does not exist",
          "a.md:5:1: error: the included file \"a.md\" would include itself without end: a.md "
          "includes a.md"}},
        {"a \"#\" in a chapter, one too long, and a hundred of them",
         {{"a.md", "# T\n{{#chapters b.md}}\n"},
          {"b.md",
           "# C#0\nx\n# A heading far too long to fit into the fifty-nine characters a menu item "
           "shows\nx\n" +
               many}},
         {"b.md:1:1: error: the heading holds \"#\", which ends an item's text in the "
          "catalogue: write it otherwise",
          "b.md:199:1: error: this heading's items go past the 99 a menu takes (parts of long "
          "sections count as items): split the menu",
          "b.md:3:1: warning: the heading is 78 characters and an item shows 59: shortened to "
          "\"A heading far too long to fit into the fifty-nine\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Messages(c.files), c.messages);
    }
}

// An mdBook summary's lists of links are the menus: the top-level items (and links in
// paragraphs of their own) the top menu, their nested items the menus' items, a third level
// in the second top item; a menu's own page is its chapters, or, where it has nested items,
// its first leaf. Parts, drafts and links out of the book are left out, each with a warning.
TEST_F(Books, ASummaryMakesTheMenus) {
    const Files book = {
        {"book/intro.md", "# Introduction\n\nWelcome.\n"},
        {"book/tools/editors.md", "# Editors\nPick one.\n"},
        {"book/tools/vi.md", "Modes.\n"},
        {"book/tools/shells.md", "## sh\nOld.\n## bash\nNew.\n"},
        {"book/guide/index.md", "Start here.\n"},
        {"book/guide/install.md", "Run make.\n"},
        {"book/guide/use it.md", "Type.\n"},
        {"book/ref.md", "Lookup.\n"},
    };
    const std::string summary =
        "# Summary\n\n[Introduction](intro.md)\n\n- [Tools]()\n  - [Editors](tools/editors.md)\n"
        "    - [vi](tools/vi.md)\n  - [Shells](tools/shells.md)\n- [Guide](guide/index.md)\n"
        "  - [Install](guide/install.md)\n  - [Use](guide/use%20it.md#top)\n"
        "- [Reference](ref.md)\n\n---\n\n# Appendix\n\n- [Draft]()\n- [Site](https://x.org/)\n";
    const std::string katalog =
        DosLines({"Introduction",     "Tools",     "Guide",       "Reference", "=010000",
                  "Introduction#t01", "=020000",   "Editors",     "Shells",    "=020100",
                  "Editors#t0201",    "vi#t0201",  "=020200",     "sh#t0202",  "bash#t0202",
                  "=030000",          "Guide#t03", "Install#t03", "Use#t03",   "=040000",
                  "Reference#t04",    "="});
    for (const std::string name : {"book/SUMMARY.md", "book/contents.md"}) {
        SCOPED_TRACE(name);
        Files files = book;
        files.emplace_back(name, summary);
        EXPECT_EQ(MessagesOf(files, name),
                  (std::vector<std::string>{
                      name + ":16:1: warning: a part title: catbrowse's menus have no level for "
                             "parts, so it is left out, and its chapters follow those before "
                             "them in the top menu",
                      name + ":18:3: warning: a draft chapter, a link with no page: left out",
                      name + ":19:3: warning: a link out of the book, to \"https://x.org/\": "
                             "catmake reads no address; left out",
                      "catmake: 0 errors, 3 warnings, 0 notes"}));
        EXPECT_EQ(Slurp("katalog.txt"), katalog);
        EXPECT_EQ(Slurp("t01.txt"), DosLines({"=1=", "Welcome.", "="}));
        EXPECT_EQ(Slurp("t0201.txt"), DosLines({"=1=", "Editors", "\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
                                                "", "Pick one.", "=2=", "Modes.", "="}));
        EXPECT_EQ(Slurp("t0202.txt"), DosLines({"=1=", "Old.", "=2=", "New.", "="}));
        EXPECT_EQ(Slurp("t03.txt"),
                  DosLines({"=1=", "Start here.", "=2=", "Run make.", "=3=", "Type.", "="}));
        EXPECT_EQ(Slurp("t04.txt"), DosLines({"=1=", "Lookup.", "="}));
        EXPECT_EQ(CheckedBy("out"), "catcheck: 0 errors, 0 warnings, 0 notes");
    }
}

// A summary's faults are said at its own lines: an item nested deeper than the menus go, a
// page that is missing; a summary that links to nothing makes no catalogue.
TEST_F(Books, ASummarysFaultsAreSaidAtItsLines) {
    struct Case {
        std::string name;
        std::string summary;
        std::vector<std::string> messages;
    };
    const std::string deep =
        "error: an item nested this deep: catbrowse has a third menu level under the second top "
        "item only, so a list nests two deep, or three in the second top item; move it up a "
        "level";
    // A menu whose page cannot be read has no items.
    const std::string empty =
        "error: under the second top item every level-2 heading is a menu, and this one has no "
        "level-3 heading under it: its menu would be empty; give it level-3 headings";
    const Case cases[] = {
        {"nested too deep, and missing pages",
         "- [A](a.md)\n  - [B](a.md)\n    - [C](a.md)\n- [D](d.md)\n  - [E](a.md)\n"
         "    - [F](a.md)\n      - [G](a.md)\n  - [H](none.md)\n",
         {"SUMMARY.md:3:7: " + deep,
          "SUMMARY.md:4:1: error: the included file \"d.md\" does not exist",
          "SUMMARY.md:4:3: " + empty, "SUMMARY.md:7:9: " + deep,
          "SUMMARY.md:8:1: error: the included file \"none.md\" does not exist",
          "SUMMARY.md:8:5: " + empty}},
        {"links in one paragraph, each at its own line",
         "[A](a.md)\n[B](b.md)\n",
         {"SUMMARY.md:2:1: error: the included file \"b.md\" does not exist",
          "SUMMARY.md:2:1: error: this level-1 heading has no level-2 heading under it: its "
          "menu would be empty"}},
        {"no page",
         "# Summary\n\n- [Draft]()\n",
         {"SUMMARY.md:1:1: error: the summary links to no page: a catalogue needs at least one "
          "top item",
          "SUMMARY.md:3:3: warning: a draft chapter, a link with no page: left out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> messages =
            MessagesOf({{"SUMMARY.md", c.summary}, {"a.md", "Text.\n"}}, "SUMMARY.md");
        messages.pop_back();
        EXPECT_EQ(messages, c.messages);
    }
}

// A folder tree: its folders are the top menu and its pages the leaves, titled by their first
// heading, a title of front matter or their name; an index orders a folder's items and titles
// it, and is a page where it holds text of its own; the tree's own pages make a first top item,
// and the second top item's own pages a first menu. Hidden files, other files, folders without
// pages and the catalogue written into the tree are passed over, so a second run reads what
// the first did.
TEST_F(Books, AFolderTreeMakesTheMenus) {
    Clear();
    const Files files = {
        {"docs/README.md",
         "# My book\n\nRead me first.\n\n- [Tools](tools/)\n- [Setup](./setup/index.md)\n"},
        {"docs/NOTES.txt", "plain notes\n"},
        {"docs/.hidden.md", "# Hidden\n"},
        {"docs/picture.png", "PNG"},
        {"docs/setup/index.md", "- [b](b.md)\n"},
        {"docs/setup/a.md", "# First\nText a.\n## Sub\nMore.\n"},
        {"docs/setup/b.md", "---\ntitle: Second\n---\nNo heading.\n"},
        {"docs/setup/news.md", "# 1.1\nFix.\n# 1.0\nFirst.\n"},
        {"docs/tools/README.md", "# Tools\n"},
        {"docs/tools/x.md", "Own page.\n"},
        {"docs/tools/editors/vi.md", "# vi\nModes.\n"},
        {"docs/tools/editors/nano.txt", "Keys.\n"},
        {"docs/tools/empty/image.png", "PNG"},
    };
    for (const auto& [name, bytes] : files) WriteFile(name, bytes);
    const std::string katalog =
        DosLines({"General", "Tools", "setup", "=010000", "My book#t01", "NOTES#t01", "=020000",
                  "General", "editors", "=020100", "x#t0201", "=020200", "nano#t0202", "vi#t0202",
                  "=030000", "Second#t03", "First#t03", "1.1#t03", "="});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const testsupport::Outcome outcome =
            testsupport::RunTool(catmake::RunCatmake, "catmake", {"-o", "docs/out", "docs"});
        EXPECT_EQ(testsupport::LinesOf(outcome.err),
                  std::vector<std::string>{
                      "catmake: 0 errors, 0 warnings, 0 notes in 11 files; written"});
        EXPECT_EQ(Slurp("katalog.txt", "docs/out/"), katalog);
        EXPECT_EQ(CheckedBy("docs/out"), "catcheck: 0 errors, 0 warnings, 0 notes");
    }
    EXPECT_EQ(Slurp("t01.txt", "docs/out/"),
              DosLines({"=1=", "Read me first.", "", "\xF9 Tools <tools/>",
                        "\xF9 Setup <./setup/index.md>", "=2=", "plain notes", "="}));
    EXPECT_EQ(Slurp("t0202.txt", "docs/out/"), DosLines({"=1=", "Keys.", "=2=", "Modes.", "="}));
    EXPECT_EQ(Slurp("t03.txt", "docs/out/"),
              DosLines({"=1=", "No heading.",  "=2=", "Text a.", "",
                        "Sub", "\xCD\xCD\xCD", "",    "More.",   "=3=",
                        "1.1", "\xCD\xCD\xCD", "",    "Fix.",    "",
                        "1.0", "\xCD\xCD\xCD", "",    "First.",  "="}));
}

// A tree's faults: a folder of pages deeper than the menus go, said at the folder; a tree with
// no page.
TEST_F(Books, ATreesFaultsAreSaidAtItsFolders) {
    const std::string deep =
        ":1: error: a folder this deep: catbrowse has a third menu level under the second top "
        "item only, so a folder of the tree holds folders, and a folder in the second top "
        "item's folder holds folders, but no other; move its pages up a folder";
    struct Case {
        std::string name;
        Files files;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"too deep, where pages are",
         {{"t/a/in/x.md", "x"},
          {"t/a/pictures/p.png", "PNG"},
          {"t/b/in/y.md", "y"},
          {"t/b/in/deeper/z.md", "z"},
          {"t/b/in/examples/e.c", "int e;"}},
         {"t/a/in/" + std::string(deep), "t/b/in/deeper/" + std::string(deep),
          "catmake: 2 errors, 0 warnings, 0 notes"}},
        {"no page",
         {{"t/a.png", "PNG"}},
         {"t/:1: error: the folder holds no page and no folder of pages that catmake reads: a "
          "catalogue needs at least one top item",
          "catmake: 1 error, 0 warnings, 0 notes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessagesOf(c.files, "t"), c.messages);
    }
}

// A real NEWS file of this machine, where one is: its releases are items, and the catalogue
// passes catcheck.
TEST_F(Books, ARealNewsFileGivesItsReleasesAsChapters) {
    const char* const candidates[] = {"/usr/share/doc/man-db/NEWS.md.gz",
                                      "/usr/share/doc/libpipeline1/NEWS.md.gz",
                                      "/usr/share/doc/polkitd/NEWS.md.gz"};
    std::string news;
    for (const char* candidate : candidates) {
        if (std::filesystem::exists(candidate)) {
            news = candidate;
            break;
        }
    }
    if (news.empty()) GTEST_SKIP() << "no NEWS.md.gz here";
    SCOPED_TRACE(news);
    Messages({{"a.md", "# Releases\n{{#chapters " + news + "}}\n"}});
    const std::vector<std::string> items = testsupport::LinesOf(Slurp("katalog.txt"));
    EXPECT_GT(items.size(), 6u);  // the top item, its list's start and end, and releases
    EXPECT_EQ(CheckedBy("out"), "catcheck: 0 errors, 0 warnings, 0 notes");
}

}  // namespace
