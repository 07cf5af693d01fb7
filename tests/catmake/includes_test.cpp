// tests/catmake/includes_test.cpp: included files as catmake reads them: every message about
// an included file's text points into that file, however deep, and the text around an include
// line is laid out as any text of the leaf is.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/catmake/run_on_a.h"
#include "tests/support/test_support.h"

using testsupport::DosLines;

namespace {

using catmaketest::Files;

class Includes : public testsupport::ScratchDirectory {
protected:
    // The messages of a run on a.md, the summary left out.
    std::vector<std::string> Messages(const Files& files) {
        for (const auto& [name, bytes] : files) WriteFile(name, bytes);
        return catmaketest::MessagesOfRunOnA();
    }

    std::string Section() {
        std::ifstream in("out/t01.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

using catmaketest::At;
using catmaketest::Dash;
using catmaketest::Guard;

// Each place is the included file's own line and column, at every depth, in Markdown and in
// plain text; the include that fails is said at its own line in the file that names it.
TEST_F(Includes, MessagesPointIntoTheIncludedFile) {
    struct Case {
        std::string name;
        Files files;
        std::vector<std::string> messages;
    };
    const std::string head = "# T\n## A\nText.\n\n";
    const Case cases[] = {
        {"Markdown",
         {{"a.md", head + "{{#include inc/part.md}}\n"},
          {"inc/part.md",
           "Its text\nruns on.\n\n=a guarded line\n\nA \xE2\x80\x94 dash.\n\n"
           "- an item\n  {{#include x.txt}}\n"}},
         {At("inc/part.md:4:1", Guard), At("inc/part.md:6:3", Dash),
          "inc/part.md:8:1: warning: an include line inside a list, a quote or a table is shown "
          "as text: give it a line of its own in the leaf's text"}},
        {"plain text, its guarded line not its first",
         {{"a.md", head + "{{#include notes.txt}}\n"},
          {"notes.txt", "one\n\ntwo \xE2\x80\x94\r\nthree\f\n=four\n"}},
         {At("notes.txt:3:5", Dash), At("notes.txt:5:1", Guard)}},
        {"nested, the text around each include its own",
         {{"a.md", head + "{{#include inc/outer.md}}\n"},
          {"inc/outer.md", "Before,\n{{#include deeper/inner.md}}\n=after.\n"},
          {"inc/deeper/inner.md",
           "Inner \xE2\x80\x94\n\n  {{#include none.txt}}\n\n{{#include ../../notes.txt}}\n"},
          {"notes.txt", "\n=first\n"}},
         {"inc/deeper/inner.md:3:1: error: the included file \"inc/deeper/none.txt\" does not "
          "exist",
          At("inc/deeper/inner.md:1:7", Dash), At("inc/deeper/../../notes.txt:2:1", Guard),
          At("inc/outer.md:3:1", Guard)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Messages(c.files), c.messages);
    }
}

// The text around an include line is laid out as the leaf's other text: a paragraph cut by
// include lines, one indented too, is two paragraphs with the files between them, and its
// reference links are the document's; where the line stands in a list, a quote, a table or
// code, or continues an item's or a quote's paragraph without their marks, it stays text.
TEST_F(Includes, TextAroundAnIncludeIsLaidOutAsTheRest) {
    struct Case {
        std::string text;
        std::string section;
    };
    const Case cases[] = {
        {"Some *text*\nwrapped.\n{{#include x.txt}}\n    {{#include x.txt}}\nmore [ref]\ntext\n\n"
         "[ref]: /u\n",
         DosLines({"=1=", "Some text wrapped.", "", "included", "", "included", "",
                   "more ref </u> text", "="})},
        {"- one\n\n{{#include x.txt}}\n- two\n",
         DosLines({"=1=", "\xF9 one", "", "included", "", "\xF9 two", "="})},
        {"- one\n{{#include x.txt}}\n", DosLines({"=1=", "\xF9 one {{#include x.txt}}", "="})},
        {"> one\n{{#include x.txt}}\n", DosLines({"=1=", "\xB3 one {{#include x.txt}}", "="})},
        {"> one\n>\n{{#include x.txt}}\n", DosLines({"=1=", "\xB3 one", "", "included", "="})},
        {"```\n{{#include x.txt}}\n```\n\n    {{#include x.txt}}\n",
         DosLines({"=1=", "  {{#include x.txt}}", "", "  {{#include x.txt}}", "="})},
        {"| a |\n|---|\n{{#include x.txt}}\n",
         DosLines({"=1=", "a", testsupport::Times("\xC4", 18), "{{#include x.txt}}", "="})},
    };
    WriteFile("x.txt", "included\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        Messages({{"a.md", "# T\n## A\n" + c.text}});
        EXPECT_EQ(Section(), c.section);
    }
}

}  // namespace
