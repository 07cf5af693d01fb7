/*
 * Holds a checker of menu catalogues to its exact words and exit codes. Most tests fill an emptied
 * scratch directory with katalog.txt and topic files, run the checker in process and compare the
 * findings, the closing summary and the code: 0 for notes at most, 1 for a warning or an error, 2
 * when it could not do its work. Others start the built program through a shell, to see redirected
 * output, a memory limit and output that cannot be written. A randomised test compares the
 * checker's reading with LoadMenuList and LoadTopic, which leave their results in globals that
 * must be read before the next load.
 */
#include "catcheck/catcheck.h"
#include "catcheck/catalogue_read.h"
#include "catcheck/topic_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "authoring/text.h"
#include "catalogue/menu_list.h"
#include "catalogue/topic.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::DosLines;
using testsupport::LinesOf;
using testsupport::Outcome;
using testsupport::Times;

namespace {

// Without arguments the tool checks the current directory, which in the Catcheck fixture is the
// scratch directory the test has just filled.
Outcome Check(std::vector<std::string> arguments = {}) {
    return testsupport::RunTool(catcheck::RunCatcheck, "catcheck", std::move(arguments));
}

// A file of n sections, "=1=" to "=n=", each one line, closed by "=".
std::string Sections(int n) {
    std::string bytes;
    for (int i = 1; i <= n; ++i) {
        bytes += (i < 10 ? "=" + std::to_string(i) + "=" : "=" + std::to_string(i)) + "\r\n";
        bytes += "text " + std::to_string(i) + "\r\n";
    }
    return bytes + "=\r\n";
}

using Files = std::vector<std::pair<std::string, std::string>>;

// One catalogue and what the checker must print for it. File names are relative to the scratch
// directory and may hold a directory, as "sub/a.txt" does. The output is compared line by line, so
// the findings must stand in the order in which the checker prints them, and the summary must be
// the last entry.
struct Case {
    std::string name;
    Files files;
    std::vector<std::string> output;  // findings, then the summary
};

// Gives each test a scratch directory and a table runner. Tests create files by relative name and
// run the checker on the current directory, so the process has to be in the scratch directory
// whenever a case starts; RunCases verifies after each run that it still is.
class Catcheck : public testsupport::ScratchDirectory {
protected:
    // Empties the scratch directory for the next case; the test stays in it.
    void Clear() {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::filesystem::remove_all(entry.path());
        }
    }
    void Write(const Files& files) {
        for (const auto& [name, bytes] : files) WriteFile(name, bytes);
    }
    // Starts each case from an empty directory, so that no topic file of the case before can turn
    // up as a file that no item opens or hide a missing one. The checks are EXPECTs, so one
    // failing case does not keep the later ones from running, and the trace names the case that
    // failed.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Clear();
            Write(c.files);
            const Outcome outcome = Check();
            EXPECT_EQ(LinesOf(outcome.out), c.output);
            EXPECT_EQ(outcome.err, "");
            // Derives the exit code from the expected output, so that a case need not state it. A
            // single line is the summary alone. Otherwise the summary decides: "catcheck: 0
            // errors, 0 warnings, 2 notes in 2 files" gives 0, while "catcheck: 0 errors, 1
            // warning, 0 notes in 2 files" does not have the prefix and gives 1.
            const bool onlyNotes = c.output.size() <= 1 ||
                                   c.output.back().starts_with("catcheck: 0 errors, 0 warnings");
            EXPECT_EQ(outcome.code, onlyNotes ? 0 : 1);
            // The checker can be told to enter another directory. If it did not come back, the
            // relative names in the rest of the test would point elsewhere.
            EXPECT_EQ(std::filesystem::current_path(), directory);
        }
    }
};

// One section with one short line: what an item at position 1 needs. Cases use it where the topic
// file itself must not draw a finding. An item at position 2 that named it would draw one, as
// there is no "=2=".
const std::string OneTopic = DosLines({"=1=", "Dear Sir", "="});

TEST_F(Catcheck, ACleanCatalogueGivesOnlyTheSummary) {
    // Each case sits right at an edge where nothing is lost. Text of 59, a name of 6 and a topic
    // line of 70 characters just fit; elsewhere 60, 7 and 71 draw warnings. "=990000 spare" is a
    // list that no menu opens, but only a blank line stands under it, so there is nothing to
    // report. The 1Ah at the very end has no bytes after it that could go unread.
    const std::vector<Case> cases = {
        {"the small catalogue",
         {{"katalog.txt", DosLines({"Office", "Tools", "=010000", "Letters#office",
                                    "Invoices#office", "=020000", "Editors", "Archivers", "=020100",
                                    "Small editor#edit", "=020200", "Packer#arch", "="})},
          {"office.txt", DosLines({"=1=", "Letters", "=2=", "Invoices", "="})},
          {"edit.txt", OneTopic},
          {"arch.txt", OneTopic}},
         {"catcheck: 0 errors, 0 warnings, 0 notes in 4 files"}},
        {"text after keys, closing lines, blank lines between lists, 1Ah at the very end",
         {{"katalog.txt",
           DosLines({"Office", "=010000 Office", "Letters#office", "=", "", "=990000 spare", ""}) +
               "\x1a"},
          {"office.txt", DosLines({"=1= Letters", "",
                                   "\x81"
                                   "ber \xCD\xCD\xCD",
                                   "=2="})}},
         {"catcheck: 0 errors, 0 warnings, 0 notes in 2 files"}},
        {"exactly 59 characters of text, 6 of name, 70 of topic line",
         {{"katalog.txt", DosLines({"Office", "=010000", Times("x", 59) + "#abcdef", "="})},
          {"abcdef.txt", DosLines({"=1=", Times("y", 70), "="})}},
         {"catcheck: 0 errors, 0 warnings, 0 notes in 2 files"}},
    };
    RunCases(cases);
}

// For catbrowse a CR ends a line and an LF right after it belongs to that line end; an LF alone
// does not end a line, and 1Ah ends the data. So the same bytes can be other lines to catbrowse
// than to an editor. The findings must be worded by what catbrowse makes of the file, but numbered
// so that the user finds the place.
TEST_F(Catcheck, FindsLineEndsThatTheReaderTakesOtherwise) {
    // The advice gives the same file when it is followed twice.
    const std::string UnixToDos =
        "convert it with unix2dos, or with sed -i 's/\\r*$/\\r/' FILE, which leaves one CR at "
        "the end of every line however often it runs";
    const std::vector<Case> cases = {
        // The topic files' line ends are checked all the same: one round fixes them all.
        {"LF line ends: the catalogue is one line",
         {{"katalog.txt", "Office\n=010000\nLetters#office\n=\n"},
          {"office.txt", "=1=\nDear Sir\n=\n"}},
         {"katalog.txt:1: error: the lines end in LF alone, with no CR anywhere: catbrowse reads "
          "the whole file as one line and shows an empty top menu; " +
              UnixToDos,
          "office.txt:1: error: the lines end in LF alone, with no CR anywhere: catbrowse reads "
          "the whole file as one line and finds none of its sections; " +
              UnixToDos,
          "catcheck: 2 errors, 0 warnings, 0 notes in 2 files"}},
        {"LF line ends in a topic file",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#office", "="})},
          {"office.txt", "=1=\nDear Sir\n=\n"}},
         {"office.txt:1: error: the lines end in LF alone, with no CR anywhere: catbrowse reads "
          "the whole file as one line and finds none of its sections; " +
              UnixToDos,
          "catcheck: 1 error, 0 warnings, 0 notes in 2 files"}},
        {"one LF without CR joins two items; later lines are numbered as an editor shows them",
         {{"katalog.txt",
           "Office\r\n=010000\r\nA#a\r\nB#a\nC#a\r\n" + Times("x", 60) + "#a\r\n=\r\n"},
          {"a.txt", Sections(3)}},
         {"katalog.txt:4: warning: the line ends in LF alone, without CR: catbrowse reads it and "
          "the next line as one line, and on the screen the LF moves the rest down a row; end it "
          "with CR LF",
          "katalog.txt:4: error: topic file \"a\\x0aC#a.txt\" does not exist: choosing this item "
          "ends catbrowse with error 2",
          "katalog.txt:6: warning: item text is 60 characters; the menu shows only the first 59: "
          "\"" +
              Times("x", 59) + "\"",
          "a.txt:3: note: no item shows section \"=2=\": an item at position 2 of a menu that "
          "opens this file would show it",
          "catcheck: 1 error, 2 warnings, 1 note in 2 files"}},
        {"several LFs without CR in a topic section",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#office", "="})},
          {"office.txt", "=1=\r\none\ntwo\nthree\r\nfour\r\nfive\nsix\r\n=\n"}},
         {"office.txt:2: warning: 3 lines end in LF alone, without CR (lines 2-3, 6): catbrowse "
          "reads each of them and the line after it as one line, and on the screen the LF moves "
          "the rest down a row; " +
              UnixToDos,
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        // Named once for the file, not as a blank entry on every line.
        {"CR CR LF: a CR added twice",
         {{"katalog.txt", "Office\r\r\n=010000\r\r\nLetters#office\r\r\n=\r\r\n"},
          {"office.txt", OneTopic}},
         {"katalog.txt:1: error: lines end in CR CR LF, as after adding CR twice: catbrowse reads "
          "an empty line after each of them, so every menu shows blank entries and items open "
          "other sections than meant; " +
              UnixToDos,
          "catcheck: 1 error, 0 warnings, 0 notes in 2 files"}},
        {"every line end fault at once, each named once",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#office", "="})},
          {"office.txt", "=1=\r\r\nDear Sir\nYours\r\r\nA\nB\r\n=\r\n\x1a\r\n"}},
         {"office.txt:1: error: lines end in CR CR LF, as after adding CR twice: catbrowse reads "
          "an empty line after each of them, so sections show blank lines and items open other "
          "sections than meant; convert it with unix2dos, or with sed -i 's/\\r*$/\\r/' FILE, "
          "which leaves one CR at the end of every line however often it runs",
          "office.txt:3: warning: 2 lines end in LF alone, without CR (lines 3, 6): catbrowse "
          "reads each of them and the line after it as one line, and on the screen the LF moves "
          "the rest down a row; convert it with unix2dos, or with sed -i 's/\\r*$/\\r/' FILE, "
          "which leaves one CR at the end of every line however often it runs",
          "office.txt:9: warning: byte 1Ah ends the file's data here: catbrowse reads none of the "
          "2 bytes after it; remove the 1Ah",
          "catcheck: 1 error, 2 warnings, 0 notes in 2 files"}},
        {"1Ah before the end: the data ends there",
         {{"katalog.txt",
           DosLines({"Office", "=010000", "Letters#office", "="}) + "\x1a=020000\r\nB\r\n"},
          {"office.txt", OneTopic}},
         {"katalog.txt:5: warning: byte 1Ah ends the file's data here: catbrowse reads none of "
          "the 12 bytes after it; remove the 1Ah",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"1Ah cuts a list short",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#office"}) + "\x1a=\r\n"},
          {"office.txt", OneTopic}},
         {"katalog.txt:2: warning: list \"=010000\" is empty: top item 1 opens an empty menu",
          "katalog.txt:2: error: the menu of list \"=010000\" is empty, and Enter or Space there "
          "chooses position 1, which has no \"#\", and no list sets slot 1 before it, so catbrowse "
          "opens \".txt\", which does not exist: choosing this item ends catbrowse with error 2",
          "katalog.txt:3: warning: list \"=010000\" runs to the end of the file without a closing "
          "\"=\" line, and catbrowse never takes the file's last line as an item: this line is not "
          "shown; end the file with a line \"=\"",
          "katalog.txt:4: warning: byte 1Ah ends the file's data here: catbrowse reads none of the "
          "3 bytes after it; remove the 1Ah",
          "office.txt:1: note: no item opens this file",
          "catcheck: 1 error, 3 warnings, 1 note in 1 file"}},
        {"a byte order mark",
         {{"katalog.txt", "\xEF\xBB\xBF" + DosLines({"Office", "=010000", "Letters#office", "="})},
          {"office.txt", OneTopic}},
         {"katalog.txt:1: warning: the file begins with a UTF-8 byte order mark (EF BB BF): "
          "catbrowse takes it as the first line's first characters, \"∩╗┐\"; save the file "
          "without it",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"UTF-8 text",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#office", "="})},
          {"office.txt", DosLines({"=1=", "Dear Sir", "Viele Grüße", "und tschüß", "="})}},
         {"office.txt:3: warning: the file is written in UTF-8 (2 lines with non-ASCII letters, "
          "the first here): catbrowse shows each byte as its code page 437 glyph, so \"Grüße\" "
          "shows as \"Gr├╝├ƒe\"; save it in code page 437 with iconv -f UTF-8 -t CP437 FILE "
          ">NEW, which stops at the first character code page 437 lacks (a dash, a curly quote) "
          "and says where, so that nothing is lost: replace those first; or build the catalogue "
          "from Markdown with catmake, which writes each character as its nearest form and names "
          "each it replaces",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
    };
    RunCases(cases);
}

// Covers lists that are missing, empty, too long or not closed, and items whose text or name is
// cut. An empty menu does not stop the walk: Enter or Space there still chooses position 1. That
// is why one missing list can give several findings, one for each further menu the walk reaches.
TEST_F(Catcheck, FindsListsThatShowOtherwiseThanWritten) {
    std::string hundredAndOne = "Office\r\n=010000\r\n";
    for (int i = 1; i <= 101; ++i) hundredAndOne += "Item " + std::to_string(i) + "#a\r\n";
    hundredAndOne += "=\r\n";
    const std::string office = "Office\r\n=010000\r\nLetters#office\r\n";
    const std::vector<Case> cases = {
        {"an empty catalogue",
         {{"katalog.txt", ""}},
         {"katalog.txt:1: error: the file is empty, so catbrowse shows an empty top menu; Enter or "
          "Space there opens list \"=010000\" as top item 1 would",
          "katalog.txt:1: warning: Enter or Space in the empty menu of the top list opens it as "
          "top item 1 would, but no line carries \"=010000\", so that menu is empty too; add a "
          "line \"=010000\" followed by its items",
          "katalog.txt:1: error: the menu of list \"=010000\" is empty, and Enter or Space there "
          "chooses position 1, which has no \"#\", and no list sets slot 1 before it, so catbrowse "
          "opens \".txt\", which does not exist: choosing this item ends catbrowse with error 2",
          "catcheck: 2 errors, 1 warning, 0 notes in 1 file"}},
        {"the first line begins with =",
         {{"katalog.txt", DosLines({"=010000", "Letters#office", "="})}},
         {"katalog.txt:1: error: the first line begins with \"=\", so the top list has no items "
          "and catbrowse shows an empty top menu; Enter or Space there opens list \"=010000\" as "
          "top item 1 would; the top items come before the first \"=\" line",
          "katalog.txt:2: error: topic file \"office.txt\" does not exist: choosing this item ends "
          "catbrowse with error 2",
          "catcheck: 2 errors, 0 warnings, 0 notes in 1 file"}},
        {"a top list of one line that is the last",
         {{"katalog.txt", DosLines({"Office"})}},
         {"katalog.txt:1: error: the top menu is empty: catbrowse never takes the file's last line "
          "as an item, so this line is not shown; Enter or Space there opens list \"=010000\" as "
          "top item 1 would; end the list with a line \"=\"",
          "katalog.txt:1: warning: Enter or Space in the empty menu of the top list opens it as "
          "top item 1 would, but no line carries \"=010000\", so that menu is empty too; add a "
          "line \"=010000\" followed by its items",
          "katalog.txt:1: error: the menu of list \"=010000\" is empty, and Enter or Space there "
          "chooses position 1, which has no \"#\", and no list sets slot 1 before it, so catbrowse "
          "opens \".txt\", which does not exist: choosing this item ends catbrowse with error 2",
          "catcheck: 2 errors, 1 warning, 0 notes in 1 file"}},
        {"a top item without its list",
         {{"katalog.txt", DosLines({"Office", "Misc", "=010000", "Letters#office", "="})},
          {"office.txt", OneTopic}},
         {"katalog.txt:2: warning: top item 2 has no list \"=020000\": its menu is empty; add a "
          "line \"=020000\" followed by its items",
          "katalog.txt:2: warning: Enter or Space in the empty menu of list \"=020000\" opens it "
          "as item 1 under top item 2 would, but no line carries \"=020100\", so that menu is "
          "empty too; add a line \"=020100\" followed by its items",
          "katalog.txt:2: error: the menu of list \"=020100\" is empty, and Enter or Space there "
          "chooses position 1, which has no \"#\", so the file it opens depends on what was "
          "browsed before: slot 1 may hold \"office\" (line 4), or nothing, which opens \".txt\"; "
          "\".txt\" does not exist, so choosing this item can end catbrowse with error 2",
          "catcheck: 1 error, 2 warnings, 0 notes in 2 files"}},
        {"under top item 2, an item without its third-level list",
         {{"katalog.txt", DosLines({"Office", "Tools", "=010000", "Letters#office", "=020000",
                                    "Editors", "Archivers", "=020100", "Small editor#edit", "="})},
          {"office.txt", OneTopic},
          {"edit.txt", OneTopic}},
         {"katalog.txt:7: warning: item 2 under top item 2 has no list \"=020200\": its menu is "
          "empty; add a line \"=020200\" followed by its items",
          "katalog.txt:7: error: the menu of list \"=020200\" is empty, and Enter or Space there "
          "chooses position 1, which has no \"#\", so the file it opens depends on what was "
          "browsed before: slot 1 may hold \"office\" (line 4), \"edit\" (line 9), or nothing, "
          "which opens \".txt\"; \".txt\" does not exist, so choosing this item can end catbrowse "
          "with error 2",
          "catcheck: 1 error, 1 warning, 0 notes in 3 files"}},
        {"an empty list",
         {{"katalog.txt", DosLines({"Office", "=010000", "="})}},
         {"katalog.txt:2: warning: list \"=010000\" is empty: top item 1 opens an empty menu",
          "katalog.txt:2: error: the menu of list \"=010000\" is empty, and Enter or Space there "
          "chooses position 1, which has no \"#\", and no list sets slot 1 before it, so catbrowse "
          "opens \".txt\", which does not exist: choosing this item ends catbrowse with error 2",
          "catcheck: 1 error, 1 warning, 0 notes in 1 file"}},
        {"the last list runs to the end of the file",
         {{"katalog.txt", office + DosLines({"Invoices#office"})},
          {"office.txt", DosLines({"=1=", "Letters", "=2=", "Invoices", "="})}},
         {"katalog.txt:4: warning: list \"=010000\" runs to the end of the file without a closing "
          "\"=\" line, and catbrowse never takes the file's last line as an item: this line is not "
          "shown; end the file with a line \"=\"",
          "office.txt:3: note: no item shows section \"=2=\": an item at position 2 of a menu that "
          "opens this file would show it",
          "catcheck: 0 errors, 1 warning, 1 note in 2 files"}},
        {"more than 99 items",
         {{"katalog.txt", hundredAndOne}, {"a.txt", Sections(99)}},
         {"katalog.txt:102: warning: list \"=010000\" has 101 items; the menu shows only the "
          "first 99, so lines 102-103 are not shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"item text over 59 characters",
         {{"katalog.txt", office + DosLines({Times("abcd", 16) + "#office", "="})},
          {"office.txt", Sections(2)}},
         {"katalog.txt:4: warning: item text is 64 characters; the menu shows only the first 59: "
          "\"" +
              Times("abcd", 14) + "abc\"",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"a file name over 6 characters",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#letters", "="})},
          {"letter.txt", OneTopic}},
         {"katalog.txt:3: warning: file name \"letters\" is 7 characters; catbrowse keeps only "
          "the first 6 and opens \"letter.txt\"",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"an empty line in a list",
         {{"katalog.txt", office + DosLines({"", "="})}, {"office.txt", OneTopic}},
         {"katalog.txt:4: warning: the line is blank, so the menu shows a blank entry at position "
          "2; remove the line if it only spaces the lists apart",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"control bytes and a tab in an item",
         {{"katalog.txt", office + DosLines({"Ring\x07 me\tnow#office", "="})},
          {"office.txt", Sections(2)}},
         {"katalog.txt:4: warning: item text holds byte 07h (bell), which rings the bell and "
          "shows nothing",
          "katalog.txt:4: warning: item text holds a tab, which shows as the glyph \"○\", not as "
          "spaces",
          "catcheck: 0 errors, 2 warnings, 0 notes in 2 files"}},
    };
    // For the long item, 16 times "abcd" is 64 characters; the 59 shown are 14 times "abcd", 56
    // characters, and "abc". In the case of 101 items a.txt has 99 sections, one for each shown
    // position, so that only the surplus items are reported.
    RunCases(cases);
}

// Lines under a key that no menu opens are lost without a trace on the screen, so each such key
// must be named with the reason and with the lines it hides. One wording is expected for one
// hidden line, with its text, and another for several, with the range and the first text.
TEST_F(Catcheck, FindsListsThatNoMenuReaches) {
    // Top items 1 and 2; under top item 2 one item, with its third-level list.
    const std::string base = DosLines({"Office", "Tools", "=010000", "Letters#office", "=020000",
                                       "Editors", "=020100", "Small editor#edit"});
    const Files topics = {{"office.txt", OneTopic}, {"edit.txt", OneTopic}};
    const auto with = [&](std::string_view lines) {
        Files files = topics;
        files.push_back({"katalog.txt", base + std::string(lines) + "=\r\n"});
        return files;
    };
    const std::string summary = "catcheck: 0 errors, 1 warning, 0 notes in 3 files";
    // A key is "=" and three pairs of digits: the top item, the item under it, and a last pair
    // that is 00 in the keys the menus build. Pairs count from 01. "=020200" would be item 2 under
    // top item 2, but "=020000" has one item only, so it stays unreachable. "=010100" has a valid
    // form and fails for another reason: below top item 1 the items open topics, not menus.
    const std::vector<Case> cases = {
        {"a second key line for the same list",
         with("=010000\r\nMore#office\r\n"),
         {"katalog.txt:9: warning: a second key line for list \"=010000\": catbrowse uses only the "
          "first, on line 3, so the line under it (line 10, \"More#office\") is never shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 3 files"}},
        {"a list beyond the top items",
         with("=030000\r\nA#a\r\nB#b\r\n"),
         {"katalog.txt:9: warning: no menu opens list \"=030000\": the top menu has 2 items, so "
          "the 2 lines under it (lines 10-11, the first \"A#a\") are never shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 3 files"}},
        {"a third pair that is not 00",
         with("=020101\r\nDeep#deep\r\n"),
         {"katalog.txt:9: warning: no menu opens list \"=020101\": the walk builds every key with "
          "\"00\" at its end, as there is no fourth menu level, so the line under it (line 10, "
          "\"Deep#deep\") is never shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 3 files"}},
        {"a third-level list under a top item other than 2",
         with("=010100\r\nDeep#deep\r\n"),
         {"katalog.txt:9: warning: no menu opens list \"=010100\": only top item 2 has third-level "
          "menus; under top item 1 the second-level items open topics, so the line under it (line "
          "10, \"Deep#deep\") is never shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 3 files"}},
        {"a third-level list beyond the items of =020000",
         with("=020200\r\nDeep#deep\r\n"),
         {"katalog.txt:9: warning: no menu opens list \"=020200\": list \"=020000\" has 1 item, so "
          "the line under it (line 10, \"Deep#deep\") is never shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 3 files"}},
        {"a key of position 00",
         with("=000000\r\nDeep#deep\r\n"),
         {"katalog.txt:9: warning: no menu opens list \"=000000\": top items are numbered from 01, "
          "so the line under it (line 10, \"Deep#deep\") is never shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 3 files"}},
        {"a key that is not six digits",
         with("=1= Intro\r\nDeep#deep\r\n"),
         {"katalog.txt:9: warning: \"=1= Intro\" is no list key (a key is \"=\" and six digits, "
          "such as \"=010000\"), so the line under it (line 10, \"Deep#deep\") is never shown; "
          "begin the line with a space if it is an item's text",
          "catcheck: 0 errors, 1 warning, 0 notes in 3 files"}},
        {"lines after a closing line",
         with("=\r\nStray#stray\r\n"),
         {"katalog.txt:9: warning: this line closes the list above and starts none (a list key is "
          "\"=\" and six digits, such as \"=010000\"), so the line under it (line 10, "
          "\"Stray#stray\") is never shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 3 files"}},
    };
    RunCases(cases);
}

// An item's position selects a slot that holds a topic file name. Reading a list writes the slots
// of its items that have a "#" and leaves the others alone, so a leaf without "#" opens the name
// that an earlier list left there. "Letters" and "Letters#" therefore differ: the first keeps the
// old name, the second sets an empty one, which gives ".txt".
TEST_F(Catcheck, FollowsTheSlotOfALeafWithoutAHash) {
    const std::vector<Case> cases = {
        {"no list sets the slot: \".txt\"",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters", "="})}},
         {"katalog.txt:3: error: item has no \"#\", and no list sets slot 1 before it, so "
          "catbrowse opens \".txt\", which does not exist: choosing this item ends catbrowse "
          "with error 2; add \"#\" and the file name",
          "catcheck: 1 error, 0 warnings, 0 notes in 1 file"}},
        {"no list sets the slot, and \".txt\" exists",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters", "="})}, {".txt", OneTopic}},
         {"katalog.txt:3: warning: item has no \"#\", and no list sets slot 1 before it, so "
          "catbrowse opens \".txt\"; add \"#\" and the file name",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"\"#\" and no name",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#", "="})}},
         {"katalog.txt:3: error: the item's \"#\" is followed by no file name, so catbrowse opens "
          "\".txt\", which does not exist: choosing this item ends catbrowse with error 2",
          "catcheck: 1 error, 0 warnings, 0 notes in 1 file"}},
        {"the top item always sets it",
         {{"katalog.txt", DosLines({"Office#office", "=010000", "Letters", "="})},
          {"office.txt", OneTopic}},
         {"katalog.txt:1: note: top items open menus, not topic files: the \"#\" only leaves "
          "\"office\" in slot 1, for the leaves at position 1 that have no \"#\" of their own",
          "katalog.txt:3: note: item has no \"#\": slot 1 always holds \"office\" when this menu "
          "shows (line 1 puts it there), so it opens \"office.txt\"; add \"#office\" to say so",
          "catcheck: 0 errors, 0 warnings, 2 notes in 2 files"}},
        {"it depends on what was browsed before, \".txt\" among them",
         {{"katalog.txt",
           DosLines({"Office", "Tools", "Misc", "=010000", "Letters#office", "=020000", "Editors",
                     "=020100", "Small editor#edit", "=030000", "Stray", "="})},
          {"office.txt", OneTopic},
          {"edit.txt", OneTopic}},
         {"katalog.txt:11: error: item has no \"#\", so the file it opens depends on what was "
          "browsed before: slot 1 may hold \"office\" (line 5), \"edit\" (line 9), or nothing, "
          "which opens \".txt\"; \".txt\" does not exist, so choosing this item can end "
          "catbrowse with error 2; add \"#\" and the file name",
          "catcheck: 1 error, 0 warnings, 0 notes in 3 files"}},
        {"under top item 2: the top item or another third-level list",
         {{"katalog.txt",
           DosLines({"Office#office", "Tools", "=010000", "Letters#office", "=020000", "Editors",
                     "Archivers", "=020100", "Small editor#edit", "=020200", "Packer", "="})},
          {"office.txt", OneTopic},
          {"edit.txt", OneTopic}},
         {"katalog.txt:1: note: top items open menus, not topic files: the \"#\" only leaves "
          "\"office\" in slot 1, for the leaves at position 1 that have no \"#\" of their own",
          "katalog.txt:11: warning: item has no \"#\", so the file it opens depends on what was "
          "browsed before: slot 1 may hold \"office\" (line 1) or \"edit\" (line 9); add \"#\" "
          "and the file name",
          "catcheck: 0 errors, 1 warning, 1 note in 3 files"}},
    };
    // The severity follows from what can happen. It is an error if the leaf can end catbrowse, a
    // warning if the name is uncertain or is ".txt" but a file is there for each possible name,
    // and a note if the slot always holds one name whose file exists.
    RunCases(cases);
}

// A menu of no items still gives item 1 for Enter or Space: the walk goes on through it.
TEST_F(Catcheck, FollowsTheWalkThroughEmptyMenus) {
    const std::vector<Case> cases = {
        {"an empty top menu leads to the list of top item 1",
         {{"katalog.txt", DosLines({"=010000", "Alpha#al", "Beta#be", "="})}, {"al.txt", OneTopic}},
         {"katalog.txt:1: error: the first line begins with \"=\", so the top list has no items "
          "and catbrowse shows an empty top menu; Enter or Space there opens list \"=010000\" as "
          "top item 1 would; the top items come before the first \"=\" line",
          "katalog.txt:3: error: topic file \"be.txt\" does not exist: choosing this item ends "
          "catbrowse with error 2",
          "catcheck: 2 errors, 0 warnings, 0 notes in 2 files"}},
        {"an empty list under top item 2 leads to the third-level list of its item 1",
         {{"katalog.txt", DosLines({"Office", "Tools", "=010000", "Letters#office", "=020000",
                                    "=020100", "Small editor#edit", "="})},
          {"office.txt", OneTopic},
          {"edit.txt", OneTopic}},
         {"katalog.txt:5: warning: list \"=020000\" is empty: top item 2 opens an empty menu",
          "catcheck: 0 errors, 1 warning, 0 notes in 3 files"}},
        {"an empty third-level list opens what slot 1 holds",
         {{"katalog.txt", DosLines({"Office#office", "Tools", "=010000", "Letters#office",
                                    "=020000", "=020100", "="})},
          {"office.txt", OneTopic}},
         {"katalog.txt:1: note: top items open menus, not topic files: the \"#\" only leaves "
          "\"office\" in slot 1, for the leaves at position 1 that have no \"#\" of their own",
          "katalog.txt:5: warning: list \"=020000\" is empty: top item 2 opens an empty menu",
          "katalog.txt:6: warning: list \"=020100\" is empty: Enter or Space in the empty menu of "
          "list \"=020000\" opens it as item 1 under top item 2 would, and finds no items",
          "katalog.txt:6: note: the menu of list \"=020100\" is empty, and Enter or Space there "
          "chooses position 1, which has no \"#\": slot 1 always holds \"office\" when this menu "
          "shows (line 1 puts it there), so it opens \"office.txt\"",
          "katalog.txt:6: note: this item shows section \"=1=\" of \"office.txt\", as the item on "
          "line 4 does: the two show the same text",
          "catcheck: 0 errors, 2 warnings, 3 notes in 2 files"}},
    };
    RunCases(cases);
}

// Lines that no walk shows, and text in an encoding the screen does not speak.
TEST_F(Catcheck, FindsTextThatNoItemShows) {
    // One item at position 1, so only section 1 of office.txt is ever shown. The cases change the
    // topic file alone, and whatever else it holds has to be reported as not shown or as text in
    // another encoding.
    const std::string letters = DosLines({"Office", "=010000", "Letters#office", "="});
    const std::vector<Case> cases = {
        {"a second key line for a section",
         {{"katalog.txt", letters},
          {"office.txt", DosLines({"=1=", "Dear Sir", "=1= again", "Old text", "More", "="})}},
         {"office.txt:3: warning: a second key line for section \"=1=\": catbrowse shows only the "
          "first, on line 1, so the 2 lines under it (lines 4-5, the first \"Old text\") are never "
          "shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"sections that no item reaches",
         {{"katalog.txt", letters},
          {"office.txt", DosLines({"=1=", "One", "=2=", "Two", "=3=", "=12", "Twelve", "="})}},
         {"office.txt:3: note: no item shows sections \"=2=\" and \"=12\" (lines 3, 6): an item at "
          "position n of a menu that opens this file shows section n",
          "catcheck: 0 errors, 0 warnings, 1 note in 2 files"}},
        {"Latin-1 text",
         {{"katalog.txt", letters},
          {"office.txt", DosLines({"=1=", "Dear Sir", "caf\xE9 and cr\xE8me", "na\xEFve", "="})}},
         {"office.txt:3: note: the text looks like Latin-1 or Windows-1252, not code page 437 (2 "
          "lines, the first here): catbrowse shows each byte as its code page 437 glyph, so "
          "\"café\" shows as \"cafΘ\"; if it is, convert it with iconv -f "
          "WINDOWS-1252 -t CP437 FILE >NEW, which stops at the first character code page 437 lacks "
          "and says where, so that nothing is lost",
          "catcheck: 0 errors, 0 warnings, 1 note in 2 files"}},
        // A UTF-8 lead, ASCII, then a continuation byte: no UTF-8, as the ASCII cuts it short.
        {"Latin-1 text that a loose UTF-8 check would pass",
         {{"katalog.txt", letters},
          {"office.txt", DosLines({"=1=", "S\xC3O PAULO \xA9 1999", "="})}},
         {"office.txt:2: note: the text looks like Latin-1 or Windows-1252, not code page 437 (1 "
          "line, the first here): catbrowse shows each byte as its code page 437 glyph, so "
          "\"SÃO\" shows as \"S├O\"; if it is, convert it with iconv -f "
          "WINDOWS-1252 -t CP437 FILE >NEW, which stops at the first character code page 437 lacks "
          "and says where, so that nothing is lost",
          "catcheck: 0 errors, 0 warnings, 1 note in 2 files"}},
        // Code page 437 letters, box pieces and Greek letters: none of them looks like Latin-1.
        {"code page 437 text",
         {{"katalog.txt", letters},
          {"office.txt", DosLines({"=1=",
                                   "Stra\xE1"
                                   "e, K\x94ln, \x82t\x82",
                                   "Name \xCD\xCD\xCD", "\xC9\xCD\xBB 5 \xE6s, \xE0 \xE3", "="})}},
         {"catcheck: 0 errors, 0 warnings, 0 notes in 2 files"}},
    };
    // The difficulty of the last case is that the same bytes are letters in both encodings: E1h is
    // "ß" in code page 437 but "á" in Latin-1. The checker has to tell them apart by more than a
    // byte above 7Fh, or German text written correctly would draw a note.
    RunCases(cases);
}

// Follows each leaf to its topic file and section: whether the file can be opened, whether the
// section is there, where it ends and what of its text the viewer cuts or shows as a glyph.
// Findings about a missing file or section stand on the item's line in katalog.txt, findings about
// the text on the line of the topic file.
TEST_F(Catcheck, FindsWhatALeafShowsWrong) {
    const std::string letters = DosLines({"Office", "=010000", "Letters#office", "="});
    std::string long520 = "=1=\r\n";
    for (int i = 1; i <= 522; ++i) long520 += "line " + std::to_string(i) + "\r\n";
    long520 += "=\r\n";
    // The number of files in the summary covers katalog.txt and the topic files that items open. A
    // missing file or a directory does not count, and neither does a file that is only named
    // because no item opens it: the last case has three such .txt candidates besides katalog.txt,
    // yet says 2 files. README has no ".txt" and is passed over.
    const std::vector<Case> cases = {
        {"a missing topic file",
         {{"katalog.txt", letters}},
         {"katalog.txt:3: error: topic file \"office.txt\" does not exist: choosing this item "
          "ends catbrowse with error 2",
          "catcheck: 1 error, 0 warnings, 0 notes in 1 file"}},
        {"a missing topic file, with one of another case",
         {{"katalog.txt", letters}, {"Office.txt", OneTopic}},
         {"katalog.txt:3: error: topic file \"office.txt\" does not exist: choosing this item "
          "ends catbrowse with error 2; there is \"Office.txt\": file names are matched with "
          "their case",
          "Office.txt:1: note: no item opens this file",
          "catcheck: 1 error, 0 warnings, 1 note in 1 file"}},
        {"a missing topic file, with one without the spaces of the name",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters# memo ", "="})},
          {"memo.txt", OneTopic}},
         {"katalog.txt:3: error: topic file \" memo .txt\" does not exist: choosing this item "
          "ends catbrowse with error 2; there is \"memo.txt\": the name holds spaces",
          "memo.txt:1: note: no item opens this file",
          "catcheck: 1 error, 0 warnings, 1 note in 1 file"}},
        {"a topic file in a directory of its own, named as the item names it",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#sub/a", "Memos#no/b", "="})},
          {"sub/a.txt", DosLines({"=1=", Times("0123456789", 8), "="})}},
         {"katalog.txt:4: error: topic file \"no/b.txt\" is in a directory that does not exist: "
          "choosing this item ends catbrowse with error 3",
          "sub/a.txt:2: warning: line is 80 characters; the viewer shows only the first 70: \"" +
              Times("0123456789", 7) + "\"",
          "catcheck: 1 error, 1 warning, 0 notes in 2 files"}},
        {"a topic file that is a directory",
         {{"katalog.txt", letters}, {"office.txt/x", ""}},
         {"katalog.txt:3: error: topic file \"office.txt\" is a directory: choosing this item "
          "ends catbrowse with error 5",
          "catcheck: 1 error, 0 warnings, 0 notes in 1 file"}},
        {"a missing section",
         {{"katalog.txt",
           DosLines({"Office", "=010000", "Letters#office", "Invoices#office", "="})},
          {"office.txt", DosLines({"=1=", "Letters", "=12", "Not two", "="})}},
         {"katalog.txt:4: warning: \"office.txt\" has no section \"=2=\" (no line begins with "
          "\"=2=\"): choosing this item shows an empty window",
          "office.txt:3: note: no item shows section \"=12\": an item at position 12 of a menu "
          "that opens this file would show it",
          "catcheck: 0 errors, 1 warning, 1 note in 2 files"}},
        {"an empty section",
         {{"katalog.txt", letters}, {"office.txt", DosLines({"=1=", "=2=", "Two", "="})}},
         {"office.txt:1: warning: section \"=1=\" is empty: choosing the item on line 3 of "
          "katalog.txt shows an empty window",
          "office.txt:2: note: no item shows section \"=2=\": an item at position 2 of a menu that "
          "opens this file would show it",
          "catcheck: 0 errors, 1 warning, 1 note in 2 files"}},
        {"the last section runs to the end of the file",
         {{"katalog.txt", letters}, {"office.txt", DosLines({"=1=", "Dear Sir", "Regards"})}},
         {"office.txt:3: warning: section \"=1=\" runs to the end of the file without a closing "
          "\"=\" line, and catbrowse never takes the file's last line as text: this line is not "
          "shown; end the file with a line \"=\"",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        // A Markdown underline or rule ends the section: the rest is never shown.
        {"a line of \"=\" under a title",
         {{"katalog.txt", DosLines({"Docs", "=010000", "Readme#rd", "="})},
          {"rd.txt", DosLines({"=1=", "Title", "=====", "more text", "="})}},
         {"rd.txt:3: warning: this line begins with \"=\", so section \"=1=\" ends here: 1 line "
          "of text after it, from \"more text\" on line 4, is never shown; begin this line with a "
          "space to "
          "keep it as text (catmake does so when it builds a catalogue from Markdown)",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"lines after a closing line, before the next section",
         {{"katalog.txt", letters},
          {"office.txt", DosLines({"=1=", "Dear Sir", "=", "old", "older", "=2=", "Two", "="})}},
         {"office.txt:3: warning: this line ends section \"=1=\", and the line after it begins no "
          "section: 2 lines of text after it, from \"old\" on line 4, are never shown",
          "office.txt:6: note: no item shows section \"=2=\": an item at position 2 of a menu that "
          "opens this file would show it",
          "catcheck: 0 errors, 1 warning, 1 note in 2 files"}},
        {"a rule that loses nothing",
         {{"katalog.txt", letters}, {"office.txt", DosLines({"=1=", "Dear Sir", "====", "="})}},
         {"catcheck: 0 errors, 0 warnings, 0 notes in 2 files"}},
        {"a section over 520 lines",
         {{"katalog.txt", letters}, {"office.txt", long520}},
         {"office.txt:522: warning: section \"=1=\" has 522 lines; the viewer shows only the "
          "first 520, so lines 522-523 are not shown",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"one text line over 70 characters",
         {{"katalog.txt", letters},
          {"office.txt", DosLines({"=1=", "Dear Sir", Times("0123456789", 8), "="})}},
         {"office.txt:3: warning: line is 80 characters; the viewer shows only the first 70: \"" +
              Times("0123456789", 7) + "\"",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"several text lines over 70 characters",
         {{"katalog.txt", letters},
          {"office.txt",
           DosLines({"=1=", Times("x", 71), Times("x", 300), "short", Times("x", 72), "="})}},
         {"office.txt:2: warning: 3 lines of section \"=1=\" are longer than 70 characters, and "
          "the viewer shows only the first 70 of each: lines 2-3, 5",
          "catcheck: 0 errors, 1 warning, 0 notes in 2 files"}},
        {"bell and backspace in the text, and past the 70th character",
         {{"katalog.txt", letters},
          {"office.txt", DosLines({"=1=", "Ring\x07", "Back\x08space", "bell\x07 again",
                                   Times("x", 70) + "\x08", "="})}},
         {"office.txt:2: warning: 2 lines of section \"=1=\" hold byte 07h (bell), which rings "
          "the bell and shows nothing: lines 2, 4",
          "office.txt:3: warning: line holds byte 08h (backspace), which moves back a column, so "
          "the next character covers the one before it",
          "office.txt:5: warning: line is 71 characters; the viewer shows only the first 70: \"" +
              Times("x", 70) + "\"",
          "catcheck: 0 errors, 3 warnings, 0 notes in 2 files"}},
        // A licence's form feeds, an escape, and the rest of the controls show as glyphs.
        {"form feeds, an escape and other control bytes in the text",
         {{"katalog.txt", letters},
          {"office.txt",
           DosLines({"=1=", "Page one\x0c", "\x0c", "Esc\x1b[1m", "Del\x7f", "Start\x01", "="})}},
         {"office.txt:2: warning: 2 lines of section \"=1=\" hold a form feed (0Ch), which "
          "shows as the glyph \"♀\", not as a new page: lines 2-3",
          "office.txt:4: warning: line holds an escape (1Bh), which shows as the glyph \"←\"",
          "office.txt:5: warning: 2 lines of section \"=1=\" hold a control byte (01h-1Fh or "
          "7Fh), which shows as its code page 437 glyph, not as the control it is: lines 5-6",
          "catcheck: 0 errors, 3 warnings, 0 notes in 2 files"}},
        {"two leaves show the same section",
         {{"katalog.txt",
           DosLines({"Office", "Tools", "Misc", "=010000", "Letters#office", "=020000", "Editors",
                     "=020100", "Small editor#edit", "=030000", "Notes#office", "="})},
          {"office.txt", OneTopic},
          {"edit.txt", OneTopic}},
         {"katalog.txt:11: note: this item shows section \"=1=\" of \"office.txt\", as the item "
          "on line 5 does: the two show the same text",
          "catcheck: 0 errors, 0 warnings, 1 note in 3 files"}},
        {"topic files that no item opens",
         {{"katalog.txt", letters},
          {"office.txt", OneTopic},
          {"notes.txt", OneTopic},
          {"longername.txt", OneTopic},
          {"README", "not a topic file"}},
         {"longername.txt:1: note: no item opens this file; its name has 10 characters before "
          "\".txt\", and an item's file name keeps only 6",
          "notes.txt:1: note: no item opens this file",
          "catcheck: 0 errors, 0 warnings, 2 notes in 2 files"}},
    };
    RunCases(cases);
}

// Checks options, the directory argument and which stream gets the answer. Bad usage and a
// directory that cannot be checked must give code 2 with the message on standard error and nothing
// on standard output, so that a script can tell them from findings.
TEST_F(Catcheck, CommandLine) {
    WriteFile("katalog.txt", DosLines({"Office", "=010000", "Letters#office", "="}));
    WriteFile("office.txt", OneTopic);
    // Left empty on purpose: "sub" can be entered but has no katalog.txt, which must be told apart
    // from "nowhere", which does not exist, and from office.txt, which is no directory.
    std::filesystem::create_directory("sub");
    // The two texts are the beginnings that standard output and standard error must have. An empty
    // one is stricter than it looks: that stream must then be empty, which the loop checks
    // separately.
    struct CommandCase {
        std::vector<std::string> arguments;
        int code;
        std::string outStart, errStart;
    };
    // Pairs that look alike test different things. "-h" before "--bogus" still prints the help
    // with code 0, so the options are answered in order. "sub" and "sub/" must give the same
    // message, with one slash in the path. CATCHECK_VERSION is a string literal that the compiler
    // joins with its neighbours.
    const CommandCase cases[] = {
        {{}, 0, "catcheck: 0 errors", ""},
        {{"."}, 0, "catcheck: 0 errors", ""},
        {{"--", "."}, 0, "catcheck: 0 errors", ""},
        {{"--help"}, 0, "usage: catcheck [--help] [--version] [DIR]\n\nChecks", ""},
        {{"-h", "--bogus"}, 0, "usage: catcheck", ""},
        {{"--version"}, 0, "catcheck " CATCHECK_VERSION "\n", ""},
        {{"-V"}, 0, "catcheck " CATCHECK_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "catcheck: unknown option '--bogus'\nusage: catcheck"},
        {{"-x", "."}, 2, "", "catcheck: unknown option '-x'\n"},
        {{".", "sub"}, 2, "", "catcheck: one directory at most, not 2\n"},
        {{"sub"}, 2, "", "catcheck: sub/katalog.txt does not exist\n"},
        {{"sub/"}, 2, "", "catcheck: sub/katalog.txt does not exist\n"},
        {{"nowhere"}, 2, "", "catcheck: cannot enter nowhere: No such file or directory\n"},
        {{"office.txt"}, 2, "", "catcheck: cannot enter office.txt: Not a directory\n"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = Check(c.arguments);
        EXPECT_EQ(outcome.code, c.code);
        // Compares a prefix only, so the usage text can grow without a change here. If the output
        // is shorter than the expected beginning, substr returns all of it and the comparison
        // fails. With an empty beginning the comparison holds for any output, which is why the two
        // conditions below are needed.
        EXPECT_EQ(outcome.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(outcome.err.substr(0, c.errStart.size()), c.errStart);
        if (c.outStart.empty()) {
            EXPECT_EQ(outcome.out, "");
        }
        if (c.errStart.empty()) {
            EXPECT_EQ(outcome.err, "");
        }
        // Checked after failures as well: a run that entered the directory and then stopped must
        // also have gone back.
        EXPECT_EQ(std::filesystem::current_path(), directory);
    }
    // Findings name the files as the catalogue names them, relative to DIR.
    WriteFile("other/katalog.txt", DosLines({"Office", "=010000", "="}));
    // The catalogue in "other" has an empty list and nothing that sets slot 1, so it gives one
    // warning and one error without needing a topic file. The office.txt in the scratch directory
    // must not matter, as the run looks in "other" alone.
    EXPECT_EQ(
        LinesOf(Check({"other"}).out),
        (std::vector<std::string>{
            "katalog.txt:2: warning: list \"=010000\" is empty: top item 1 opens an empty menu",
            "katalog.txt:2: error: the menu of list \"=010000\" is empty, and Enter or Space "
            "there chooses position 1, which has no \"#\", and no list sets slot 1 before it, "
            "so catbrowse opens \".txt\", which does not exist: choosing this item ends "
            "catbrowse with error 2",
            "catcheck: 1 error, 1 warning, 0 notes in 1 file"}));
    // The version is the exact line, nothing after it.
    EXPECT_EQ(Check({"--version"}).out, "catcheck " CATCHECK_VERSION "\n");
}

// A directory in place of the catalogue is a failure to run, with code 2 and not even a summary,
// because there is nothing to check. A directory in place of a topic file is different: it is a
// finding about the item that names it, with code 1.
TEST_F(Catcheck, AKatalogThatIsNoFileCannotBeChecked) {
    std::filesystem::create_directory("katalog.txt");
    const Outcome outcome = Check();
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "catcheck: katalog.txt is a directory\n");
}

// The program itself, as a shell or CI runs it: exit codes and where the output goes.
TEST_F(Catcheck, TheProgramsExitCodes) {
    // One run of the built program. The arguments are put into a shell command without quotes, so
    // they must be plain shell words; an empty string runs the program on the scratch directory.
    struct ProgramCase {
        std::string name;
        Files files;
        std::string arguments;
        int code;
    };
    // The first three cases mark the border between 0 and 1: a file that no item opens is only a
    // note and leaves the code at 0, while an empty list is a warning and raises it to 1. The last
    // case has a catalogue with findings, but the unknown option must win and give 2.
    const ProgramCase cases[] = {
        {"clean",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#office", "="})},
          {"office.txt", OneTopic}},
         "",
         0},
        {"notes only",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#office", "="})},
          {"office.txt", OneTopic},
          {"notes.txt", OneTopic}},
         "",
         0},
        {"a warning", {{"katalog.txt", DosLines({"Office", "=010000", "="})}}, "", 1},
        {"an error",
         {{"katalog.txt", DosLines({"Office", "=010000", "Letters#office", "="})}},
         "",
         1},
        {"no catalogue", {}, "", 2},
        {"an unknown option",
         {{"katalog.txt", DosLines({"Office", "=010000", "="})}},
         "--frobnicate",
         2},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Write(c.files);
        // The redirected output goes outside the scratch directory, so the directory under check
        // holds the files of the case and nothing else. The process id keeps test programs that
        // run at the same time from writing to the same names.
        const std::string output = (std::filesystem::path(testing::TempDir()) /
                                    ("catcheck_out_" + std::to_string(getpid())))
                                       .string();
        // Single quotes keep blanks in the paths from splitting them, so a path must not itself
        // hold a single quote. The two streams go to separate files because the checks below
        // depend on which of them was written to.
        const std::string command =
            "'" CATCHECK_BINARY "' " + c.arguments + " >'" + output + ".1' 2>'" + output + ".2'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not an exit code. WEXITSTATUS has a meaning only when
        // the shell ended normally, so the loop must not go on without this.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
        std::ifstream out(output + ".1"), err(output + ".2");
        const std::string outText{std::istreambuf_iterator<char>(out),
                                  std::istreambuf_iterator<char>()};
        const std::string errText{std::istreambuf_iterator<char>(err),
                                  std::istreambuf_iterator<char>()};
        // Findings and the summary on standard output; failures on standard error only.
        EXPECT_EQ(outText.empty(), c.code == 2);
        EXPECT_EQ(errText.empty(), c.code != 2);
        std::filesystem::remove(output + ".1");
        std::filesystem::remove(output + ".2");
    }
}

// A pipe with no writer or a device that never ends would hold a reader for ever: catcheck
// says what they are without reading them.
TEST_F(Catcheck, NeverWaitsOnAPipeOrADevice) {
    const std::string Catalogue = DosLines({"Office", "=010000", "Letters#pipe", "="});
    // Describes one special file. An empty device asks for a FIFO; otherwise the file becomes a
    // symbolic link to the device, so the checker must look at what the link leads to and not at
    // the link.
    struct DeviceCase {
        const char* name;
        std::string file;  // made a FIFO, or a link to a device
        std::string device;
        int code;
        std::string said;  // in the output or the error
    };
    const DeviceCase cases[] = {
        {"a catalogue that is a FIFO", "katalog.txt", "", 2, "katalog.txt is no regular file"},
        {"a catalogue that is /dev/zero", "katalog.txt", "/dev/zero", 2,
         "katalog.txt is no regular file"},
        {"a topic file that is a FIFO", "pipe.txt", "", 1,
         "katalog.txt:3: error: topic file \"pipe.txt\" is no regular file but a pipe, a "
         "device or a socket, which catcheck does not read: choosing this item holds "
         "catbrowse until the file gives data, maybe for ever (Ctrl-C leaves)"},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // In the first two cases the special file is katalog.txt itself and the name must stay
        // free: mkfifo and create_symlink both fail on a name that exists. Only the topic file
        // case needs an ordinary catalogue that leads to it.
        if (c.file != "katalog.txt") Write({{"katalog.txt", Catalogue}});
        if (c.device.empty()) {
            ASSERT_EQ(mkfifo(c.file.c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink(c.device, c.file);
        }
        // No process writes to the FIFO, so opening it for reading in the usual blocking way would
        // wait here without end. A regression shows as a test that hangs, not as a failed
        // comparison.
        const Outcome outcome = Check();
        EXPECT_EQ(outcome.code, c.code);
        // Searches both streams together, as the message is on standard error for a failed run and
        // on standard output for a finding. On failure the whole output is printed.
        EXPECT_NE((outcome.out + outcome.err).find(c.said), std::string::npos)
            << outcome.out << outcome.err;
    }
}

// Files are read in blocks, never whole: a catalogue or a topic file of 128 MB of zeros (one
// line, no CR) is checked within 32 MB of address space.
TEST_F(Catcheck, ReadsAnyFileInBoundedMemory) {
    // ulimit -v limits the address space a process reserves, not the memory it uses. A build with
    // sanitizers reserves far more than 32 MB before it reads anything, so the test could not tell
    // the checker's own use.
    if (getenv("CATBROWSE_SANITIZED") != nullptr) {
        GTEST_SKIP() << "the sanitizers reserve address space of their own";
    }
    struct HugeCase {
        const char* name;
        std::string huge;  // the file made 128 MB of zeros
        std::string said;
    };
    // A file of zeros has no CR, so it is one line, and that line is the last. As a topic file it
    // begins with no key, so section 1 is missing; as the catalogue its only line is never taken
    // as an item, so the top menu is empty. Either way a finding must come out, which shows that
    // the file was read to its end and not given up.
    const HugeCase cases[] = {
        {"a topic file", "big.txt", "\"big.txt\" has no section \"=1=\""},
        {"the catalogue", "katalog.txt", "katalog.txt:1: error: the top menu is empty"},
    };
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Write({{"katalog.txt", DosLines({"Office", "=010000", "Letters#big", "="})}});
        // When the huge file is katalog.txt, this replaces the catalogue written just before, so
        // that the case does not start with valid lines ahead of the zeros.
        WriteFile(c.huge, "");
        // Growing a file fills the new part with zeros. 128 << 20 is 134,217,728 bytes, four times
        // the address space allowed below, so a checker that held the whole file would not get
        // through.
        std::filesystem::resize_file(c.huge, std::uintmax_t{128} << 20);
        // The limit is given in units of 1024 bytes: 32768 of them are 32 MB. The parentheses
        // start a subshell, so the limit ends with it. The checker's code is written to a file
        // because the last command is the echo, and its success is all that std::system can
        // report. "out" and "status" are in the scratch directory but do not end in ".txt", so
        // they are not taken for topic files.
        const std::string command =
            "(ulimit -v 32768; '" CATCHECK_BINARY "' >out 2>&1; echo $? >status)";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream status("status"), out("out");
        // Not a code a program can end with, so an empty or missing status file fails the
        // comparison instead of passing by chance.
        int code = -1;
        status >> code;
        EXPECT_EQ(code, 1);
        const std::string said{std::istreambuf_iterator<char>(out),
                               std::istreambuf_iterator<char>()};
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// Output a shell or CI cannot take is a failure to run: a full disk, a reader that went away.
TEST_F(Catcheck, AReportThatCannotBeWrittenExitsWith2) {
    // A clean catalogue, so that without the write failure the code would be 0. A 2 can then come
    // only from the output that could not be written.
    Write({{"katalog.txt", DosLines({"Office", "=010000", "Letters#office", "="})},
           {"office.txt", OneTopic}});
    const std::string binary = "'" CATCHECK_BINARY "'";
    struct WriteCase {
        const char* name;
        std::string command;
    };
    // Writes to /dev/full fail for lack of space. In the pipe case "true" ends at once, and the
    // sleep gives it time to do so before the checker writes. The code must still be 2: had the
    // signal for a broken pipe killed the program, the shell would have recorded 128 plus the
    // signal's number. The pipeline itself returns the status of "true", so the real code has to
    // go through the file.
    const WriteCase cases[] = {
        {"a full disk", binary + " >/dev/full 2>/dev/null; echo $? >status"},
        {"--help to a full disk", binary + " --help >/dev/full 2>/dev/null; echo $? >status"},
        // The pipe's reader has ended before catcheck writes.
        {"a closed pipe", "(sleep 0.2; " + binary + " 2>/dev/null; echo $? >status) | true"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::system(c.command.c_str()), 0);
        std::ifstream status("status");
        int code = -1;
        status >> code;
        EXPECT_EQ(code, 2);
        // Removed so that the next command cannot pass on the code this one left behind.
        std::filesystem::remove("status");
    }
}

// Whatever the files and their names hold, nothing catcheck writes can steer the terminal that
// shows it: every control byte goes out as \xNN.
TEST_F(Catcheck, NoNameOrTextSteersTheTerminal) {
    // Some literals are split in two because a hex escape takes every hex digit that follows:
    // "\x1bc" written in one piece would be a single escape of three digits, not ESC and the
    // letter "c". The third name is two bytes of valid UTF-8 before "2J", so a check of single
    // bytes below 20h would miss it.
    const std::vector<std::string> names = {
        "\x1b"
        "c",             // full reset
        "\x1b]0;x\x07",  // the window's title
        "\xc2\x9b"
        "2J",  // CSI as a C1 control in UTF-8
        "\x9b"
        "2J",           // and as a raw byte
        "\x1b[?1049h",  // past six characters: cut, but still a name
    };
    std::string catalogue = "Office\r\n=010000\r\n";
    // Each name becomes a leaf with no topic file behind it, so each is printed in a finding about
    // a missing file. The last name has eight characters and is cut to six, so it also passes
    // through the wording for names that are too long.
    for (const std::string& name : names) catalogue += "Leaf#" + name + "\r\n";
    Files files = {{"katalog.txt", catalogue + "=\r\n"}};
    files.push_back({"\x1b[2J.txt", OneTopic});  // a file no item opens: named in a note
    Write(files);
    const Outcome outcome = Check();
    EXPECT_EQ(outcome.code, 1);
    for (const std::string& line : LinesOf(outcome.out + outcome.err)) {
        SCOPED_TRACE(line);
        // A line that Printable returns unchanged holds nothing it would have had to escape. Both
        // streams are checked, as a failure message could carry a name too.
        EXPECT_EQ(authoring::Printable(line), line);
    }
    // Shows that the names did reach the output in escaped form. Without it the loop above would
    // also pass if the checker left them out.
    EXPECT_NE(outcome.out.find("\\x1b"), std::string::npos);
}

// The sample catalogue that comes with catbrowse is an example to copy: it must pass clean.
TEST(CatcheckExamples, TheSampleCataloguePassesClean) {
    const std::string examples = CATBROWSE_SOURCE_DIR "/examples";
    // Checked first, so that a wrong source path shows as a missing sample and not as a puzzling
    // failure of the checker.
    ASSERT_TRUE(std::filesystem::exists(examples + "/katalog.txt"));
    const Outcome outcome = Check({examples});
    EXPECT_EQ(outcome.err, "");
    const std::vector<std::string> lines = LinesOf(outcome.out);
    ASSERT_EQ(lines.size(), 1u) << outcome.out;
    // The number of files is left open, so a topic file can be added to the sample without a
    // change here. The size check before it has to be an ASSERT, as front() needs at least one
    // line.
    EXPECT_TRUE(lines.front().starts_with("catcheck: 0 errors, 0 warnings, 0 notes in "))
        << lines.front();
    EXPECT_EQ(outcome.code, 0);
}

}  // namespace

namespace {

// The loaders that catcheck's one reading of the files is held against: catbrowse's own, or
// broken ones, to show that the comparison notices.
struct Loaders {
    // Loads the list whose key has the three pairs p1, p2 and p3, so 2, 1, 0 stands for "=020100"
    // and 0, 0, 0 for the top list. It returns the number of items and leaves their display lines
    // in MenuList and their names in FileNameTable.
    int (*list)(int p1, int p2, int p3);
    // Loads section n of the file last given to NameTopicFile, returns the number of lines and
    // leaves them in TopicText.
    int (*topic)(int n);
};
constexpr Loaders RealLoaders = {catalogue::LoadMenuList, catalogue::LoadTopic};

// Where a list as catcheck read it and LoadMenuList part: the count, the display lines, the
// slots; "" where they agree.
std::string ListDisagreement(const Loaders& loaders, int p1, int p2,
                             const std::optional<catcheck::ListRun>& read) {
    // Has to be a copy, and taken before the load. An item without "#" keeps the name that was in
    // its slot, and after the load that older state could no longer be told from what the list
    // wrote.
    const catalogue::FileNameSlots before = catalogue::FileNameTable;
    const int count = loaders.list(p1, p2, 0);
    const std::string where = "list " + std::to_string(p1) + "," + std::to_string(p2) + ": ";
    // A list that catcheck did not find is an empty optional and stands for 0 items, which is also
    // what the loader must return for a key that no line carries.
    const int expected = read.has_value() ? static_cast<int>(read->items.size()) : 0;
    // Returning here also protects the loop: past this point the count equals the size of items,
    // and if there is no list it is 0, so the optional is not dereferenced and no index runs past
    // the end.
    if (count != expected) {
        return where + std::to_string(count) + " items, read " + std::to_string(expected);
    }
    for (int i = 1; i <= count; ++i) {
        // The loaders number from 1 and the vector from 0, so item i is at i - 1.
        const catcheck::Item& item = read->items[i - 1];
        // Brings the text to the form of the display line: cut at the menu's width if it is
        // longer, filled with blanks if it is shorter. The item itself keeps its full text, which
        // the checker needs for its warning about the length.
        std::string shown = item.text.substr(0, catalogue::MenuLineWidth);
        shown.resize(catalogue::MenuLineWidth, ' ');
        // "Item#" has a hash and an empty name, so the slot must now be empty; "Item" has none, so
        // the slot must be as it was before the load. Comparing the names alone would mix up the
        // two.
        const std::string_view slot = item.hasHash ? item.slotName : before[i].View();
        if (catalogue::MenuList.display[i].View() != shown ||
            catalogue::FileNameTable[i].View() != slot) {
            return where + "item " + std::to_string(i);
        }
    }
    return "";
}

std::string TopicDisagreement(const Loaders& loaders, catcheck::Context& context,
                              const std::string& file) {
    // Read once for all sections, while the loader goes through the file again for each section
    // number. The comparison thus sets one pass that collects everything against 99 separate
    // searches.
    catcheck::TopicRead read;
    catcheck::ReadTopic(context, file, read);
    // Goes through all positions an item can have, not only the sections present, so a section
    // that the loader finds and catcheck does not is noticed as well.
    for (int n = 1; n <= catalogue::MenuItemCapacity; ++n) {
        catalogue::NameTopicFile(file);
        const int count = loaders.topic(n);
        // Unlike the items of a list, the sections are indexed by their own number, so there is no
        // shift by one here.
        const std::optional<catcheck::SectionRead>& section = read.sections[n];
        // The run counts every line the section has, while the loader stops at its capacity. A
        // section of 522 lines is therefore expected as 520; a missing one as 0.
        const int expected =
            section.has_value() ? std::min(section->run.taken, catalogue::TopicLineCapacity) : 0;
        // The text is compared through a digest built here from the loaded lines, from the same
        // start value as the one catcheck made, so the lines must be added in the same order. The
        // two blanks that the loader puts before each line are taken off first, as they are not in
        // the file.
        std::uint64_t digest = catcheck::ShownDigestStart;
        for (int i = 1; i <= count; ++i) {
            digest = catcheck::AddShownLine(digest, catalogue::TopicText.lines[i].View().substr(2));
        }
        // For a missing section there is no digest to compare, and a count of 0 is the whole
        // check.
        if (count != expected || (section.has_value() && digest != section->digest)) {
            return file + " section " + std::to_string(n) + ": " + std::to_string(count) +
                   " lines, read " + std::to_string(expected);
        }
    }
    return "";
}

// Where catcheck's reading of the catalogue and topic files in the current directory and the
// loaders part; "" where they agree on every list and section a key can name.
std::string Disagreement(const Loaders& loaders) {
    // Fresh for each call, so that nothing read in an earlier round or for other loaders can carry
    // over.
    catcheck::Context context;
    catcheck::CatalogueLists lists;
    catcheck::ReadCatalogue(context, lists);
    // The top list is a plain member, as a catalogue always has one even if it is empty, so it is
    // wrapped to fit the same parameter as the others.
    std::string found = ListDisagreement(loaders, 0, 0, std::optional(lists.top));
    // The loop conditions stop at the first difference, and its description is what the caller
    // sees. With broken loaders one difference is enough.
    for (int n = 1; found.empty() && n <= catalogue::MenuItemCapacity; ++n) {
        found = ListDisagreement(loaders, n, 0, lists.second[n]);
    }
    // The 2 is fixed because only top item 2 has a third menu level. Item m under it has the key
    // "=02", m in two digits, "00".
    for (int m = 1; found.empty() && m <= catalogue::MenuItemCapacity; ++m) {
        found = ListDisagreement(loaders, 2, m, lists.third[m]);
    }
    // The random catalogues also name files that are never written, so only these two can be
    // compared, and b.txt is left out of some rounds.
    for (const char* file : {"a.txt", "b.txt"}) {
        if (found.empty() && std::filesystem::exists(file)) {
            found = TopicDisagreement(loaders, context, file);
        }
    }
    return found;
}

// Catalogues and topic files of random lines, line ends and 1Ah bytes, now and then with a
// list or section at its capacity. Whatever they hold, catcheck reads every list and section
// as LoadMenuList and LoadTopic do, and its output is findings and a summary; loaders broken at
// the capacity are caught.
TEST_F(Catcheck, ReadsAsTheLoadersDoOnAnyFile) {
    // Chosen to hit the rules for keys and names: "=0100" is too short to be a list key, "=010000
    // again" is a key with text after it, "#abcdefgh" has no text and a name over six characters,
    // and "Item#a#b" has two hashes. Items without "#" make the slots carry over from list to
    // list.
    static constexpr std::string_view CatalogueLines[] = {
        "=010000",   "=020000",       "=020100",  "=020200", "=030000", "=",
        "=0100",     "=010000 again", "Item#a",   "Item#b",  "Item",    "",
        "#abcdefgh", "Item#",         "Item#a#b", "  "};
    // "=1" lacks the closing "=" of a one-digit key, so it ends a section without starting one,
    // unless a missing line end joins it to the next line.
    static constexpr std::string_view TopicLines[] = {"=1=", "=2=", "=3=",  "=", "text",
                                                      "",    "=12", "\x07", "=1"};
    // Half of the draws give a regular CR LF. The empty one joins a line to the next, and that way
    // can turn two entries of a table into a key or text that is in neither.
    static constexpr std::string_view LineEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", ""};
    // A fixed seed gives the same files in each run with the same library, so a round that fails
    // can be repeated. An extra draw anywhere below changes all the files after it.
    std::mt19937 random(20240601);
    const auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // The distribution includes both of its ends, hence the size minus one: with 16 entries the
    // indexes are 0 to 15.
    const auto pick = [&](const auto& table) {
        return table[static_cast<std::size_t>(number(0, static_cast<int>(std::size(table)) - 1))];
    };
    const auto file = [&](const auto& lines, int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) {
            bytes += pick(lines);
            bytes += pick(LineEnds);
            // One chance in 61 after each line. Since 1Ah ends the data, a higher rate would leave
            // most of a file unread and test little of it.
            if (number(0, 60) == 0) bytes += '\x1a';
        }
        return bytes;
    };
    // Some files hold a list or a section about as long as the loaders take.
    const auto longRun = [&](std::string_view key, std::string_view line, int capacity) {
        // Between two fewer and two more lines than the capacity: 97 to 101 for a list, 518 to 522
        // for a section. No closing line follows, so lines added after it can make the run longer
        // still.
        return std::string(key) + "\r\n" +
               Times(std::string(line) + "\r\n", capacity + number(-2, 2));
    };
    // Stops one item short of the full menu. It wraps the real loader and caps the returned count
    // only, so it differs just for lists of 99 items or more. The lambdas capture nothing, which
    // lets them stand in for the function pointers.
    const Loaders brokenLists = {
        [](int p1, int p2, int p3) { return std::min(catalogue::LoadMenuList(p1, p2, p3), 98); },
        catalogue::LoadTopic};
    // The same fault for topics: 519 instead of 520 lines, to be seen only in a section that is
    // filled to its capacity.
    const Loaders brokenTopics = {catalogue::LoadMenuList,
                                  [](int n) { return std::min(catalogue::LoadTopic(n), 519); }};
    int brokenCaught[2] = {0, 0};
    // The file name may not hold a colon, which is true of the names used here, and line numbers
    // start at 1. The words of a finding are left open, but it must be a single line.
    const std::regex FindingLine("[^:]+:[1-9][0-9]*: (error|warning|note): [^\n]+");
    const std::regex SummaryLine(
        "catcheck: [0-9]+ errors?, [0-9]+ warnings?, [0-9]+ notes? in [0-9]+ files?");
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Clear();
        // Rounds 9, 19 and so on up to 199, twenty in all. They are odd, so each of them also gets
        // the two top items below and the long list is one that a menu opens.
        const bool atCapacity = round % 10 == 9;
        // Most rounds start with two top items, so that the walk goes deeper than the top. A
        // list or section at its capacity comes first, before a 1Ah or a second key can hide it.
        std::string catalogue = round % 4 != 0 ? "Office\r\nTools\r\n" : "";
        // Every item names file "a" with the same text, so the list differs from a shorter one
        // only in its length, which is the property the capped loader gets wrong.
        if (atCapacity) catalogue += longRun("=010000", "Item#a", 99);
        catalogue += file(CatalogueLines, 4 + round % 40);
        WriteFile("katalog.txt", catalogue);
        std::string topic = atCapacity ? longRun("=2=", "text", 520) : "";
        topic += file(TopicLines, 2 + round % 30);
        WriteFile("a.txt", topic);
        // In every third round b.txt is missing, so items that name it lead to a file that does
        // not exist and the checker has to report that without failing.
        if (round % 3 != 0) WriteFile("b.txt", file(TopicLines, 2 + round % 20));
        EXPECT_EQ(Disagreement(RealLoaders), "");
        if (atCapacity) {
            // Compared only in the rounds at capacity, as shorter lists and sections cannot show a
            // cap one below the limit. A round may still fail to show it, when the random length
            // stays below, so catches are counted and not demanded each time.
            brokenCaught[0] += Disagreement(brokenLists).empty() ? 0 : 1;
            brokenCaught[1] += Disagreement(brokenTopics).empty() ? 0 : 1;
        }

        const Outcome outcome = Check();
        EXPECT_EQ(outcome.err, "");
        // Random content may give any findings, so 0 and 1 are both right. A 2 would mean that the
        // checker gave up on a catalogue that is there and can be read.
        EXPECT_NE(outcome.code, 2);
        const std::vector<std::string> lines = LinesOf(outcome.out);
        // An ASSERT, because back() below needs at least one line. The summary must come out
        // whatever the catalogue holds.
        ASSERT_FALSE(lines.empty());
        // Goes through all lines but the last, which is the summary. Written as i + 1 < size, it
        // involves no subtraction from an unsigned size.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            EXPECT_TRUE(std::regex_match(lines[i], FindingLine)) << lines[i];
        }
        EXPECT_TRUE(std::regex_match(lines.back(), SummaryLine)) << lines.back();
    }
    // Proves that the comparison can fail at all. If the random lists stopped reaching 99 items,
    // the agreement of the real loaders would say nothing about the capacity, and this check would
    // tell.
    EXPECT_GT(brokenCaught[0], 0) << "a list loader that stops at 98 items went unnoticed";
    EXPECT_GT(brokenCaught[1], 0) << "a topic loader that stops at 519 lines went unnoticed";
}

}  // namespace

namespace {

// catmake writes code page 437: a rule of "─" (C4h) and then "café" (82h for "é") is a UTF-8
// lead and, after ASCII, a continuation byte. The ASCII between them ends the character
// begun, so the file is no UTF-8 and draws no word.
TEST_F(Catcheck, CodePage437TextWithAsciiBetweenLeadAndContinuationIsNoUtf8) {
    const std::string letters = DosLines({"Office", "=010000", "Letters#office", "="});
    const std::string clean = "catcheck: 0 errors, 0 warnings, 0 notes in 2 files";
    // In UTF-8 the bytes after a lead must follow it directly. C4h needs one and meets a blank in
    // the first case and a CR in the second, so the 82h further on belongs to no character. F0h
    // needs three; the third case supplies exactly three, but after a blank, so a check that only
    // counts continuation bytes would accept it.
    const std::vector<Case> cases = {
        {"a rule, then an accent on the same line",
         {{"katalog.txt", letters}, {"office.txt", DosLines({"=1=", "\xC4 caf\x82", "="})}},
         {clean}},
        {"a rule, then an accent on the next line",
         {{"katalog.txt", letters}, {"office.txt", DosLines({"=1=", "\xC4", "caf\x82", "="})}},
         {clean}},
        {"a four-byte lead, a space, then three continuation bytes",
         {{"katalog.txt", letters}, {"office.txt", DosLines({"=1=", "\xF0 \x90\x80\x80", "="})}},
         {clean}},
    };
    RunCases(cases);
}

}  // namespace
