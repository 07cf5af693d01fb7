// tests/catfind/catfind_test.cpp: catfind's output on small catalogues, as a table of cases.
#include "catfind/catfind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/topic.h"
#include "catfind/sections.h"
#include "catfind/walk.h"
#include "tests/support/test_support.h"
#include "ui/viewer.h"

using namespace std::literals;
using testsupport::DosLines;
using testsupport::Outcome;
using testsupport::Times;

namespace {

// Runs catfind in this process through RunTool and hands back its output, its error text and its
// exit code. The last argument is false in every run, and the --color test below expects plain
// text for it.
Outcome Find(std::vector<std::string> arguments) {
    const auto run = [](int argc, char** argv, std::ostream& out, std::ostream& err) {
        return catfind::RunCatfind(argc, argv, out, err, false);
    };
    return testsupport::RunTool(run, "catfind", std::move(arguments));
}

using Files = std::vector<std::pair<std::string, std::string>>;

// One row of a table. A row that expects hits and no complaint can stop after `out`; one that
// expects no hit gives code 1, and one that expects an error gives code 2 and the whole error
// text.
struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string out;
    int code = 0;
    std::string err = "";
};

// Three levels; under top item 2, "Old letters" opens section 1 of office.txt as "Letters"
// does; the empty list under "Empty" leads on through its item 1, whose slot the top list
// leaves naming office on a reader's way there from the start: only that way counts, never
// what the walk of another list left there.
const Files Small = {
    {"katalog.txt",
     DosLines({"Office#office", "Tools", "Empty", "=010000", "Letters#office", "Invoices#office",
               "=020000", "Editors", "Archivers", "=020100", "Small editor#edit", "=020200",
               "Old letters#office", "=030000", "="})},
    {"office.txt", DosLines({"=1=", "Dear Sir", "Yours, a.b*c(d)", "=2=", "Invoice 12", "="})},
    {"edit.txt", DosLines({"=1= Editors", "Editors edit text", "="})},
};

// The tests name their files without a directory and mostly run catfind without DIR, so they
// depend on the process standing in the scratch directory.
class Catfind : public testsupport::ScratchDirectory {
protected:
    // Empties the directory before writing, so no file of an earlier catalogue can answer for one
    // the new catalogue lacks. remove_all also takes away directories such as the dir.txt one test
    // makes.
    void Write(const Files& files) {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::filesystem::remove_all(entry.path());
        }
        for (const auto& [name, bytes] : files) WriteFile(name, bytes);
    }
    // Writes the files once and runs every case on them, so a case must leave them as they are.
    // Output is compared whole, which fixes the order of the hits as well as their text. The
    // checks are EXPECTs: a failing case is named by its trace and the next ones still run.
    void RunCases(const Files& files, const std::vector<Case>& cases) {
        Write(files);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Outcome outcome = Find(c.arguments);
            EXPECT_EQ(outcome.out, c.out);
            EXPECT_EQ(outcome.err, c.err);
            EXPECT_EQ(outcome.code, c.code);
            // Later cases look for katalog.txt in the working directory, so a run that left the
            // process elsewhere would spoil those after it.
            EXPECT_EQ(std::filesystem::current_path(), directory);
        }
    }
};

TEST_F(Catfind, PrintsEachHitUnderEveryPathThatLeadsToIt) {
    // The keys can be followed on Small: Invoices is Enter for Office, Down to its second item,
    // Enter; Small editor is Down to Tools, then Enter for Tools, Editors and the leaf. In the -wF
    // case the "a" before ".b*c" is a word character, so the match is no whole word. With -m1 and
    // "[rs]", Invoices is missing because "Invoice 12" has neither letter.
    RunCases(
        Small,
        {
            {"a section under three paths, one of them an empty menu's item",
             {"Dear"},
             "Office > Letters:1:  Dear Sir\n"
             "Tools > Archivers > Old letters:1:  Dear Sir\n"
             "Empty > :1:  Dear Sir\n"},
            {"the third level", {"edit"}, "Tools > Editors > Small editor:1:  Editors edit text\n"},
            {"-F takes metacharacters as they are",
             {"-F", "a.b*c("},
             "Office > Letters:2:  Yours, a.b*c(d)\n"
             "Tools > Archivers > Old letters:2:  Yours, a.b*c(d)\n"
             "Empty > :2:  Yours, a.b*c(d)\n"},
            {"without -F they are an expression, here a bad one",
             {"b*c("},
             "",
             2,
             "catfind: bad pattern \"b*c(\": missing closing parenthesis at offset 4\n"},
            {"-w: a whole word",
             {"-w", "Sir"},
             "Office > Letters:1:  Dear Sir\n"
             "Tools > Archivers > Old letters:1:  Dear Sir\n"
             "Empty > :1:  Dear Sir\n"},
            {"-w: part of a word is no hit", {"-w", "Si"}, "", 1},
            {"-w with -F", {"-wF", ".b*c"}, "", 1},
            {"-c: every leaf, as grep -c gives every file",
             {"-c", "[er]"},
             "Office > Letters:2\nOffice > Invoices:1\nTools > Editors > Small editor:1\n"
             "Tools > Archivers > Old letters:2\nEmpty > :2\n"},
            {"-c -m 1",
             {"-c", "-m", "1", "[er]"},
             "Office > Letters:1\nOffice > Invoices:1\nTools > Editors > Small editor:1\n"
             "Tools > Archivers > Old letters:1\nEmpty > :1\n"},
            {"-l with the keys that open each leaf",
             {"-l", "--keys", "Invoice|edit"},
             "Office > Invoices:Enter Down Enter\n"
             "Tools > Editors > Small editor:Down Enter Enter Enter\n"},
            {"-m 1: the first hit of each leaf",
             {"-m1", "[rs]"},
             "Office > Letters:1:  Dear Sir\n"
             "Tools > Editors > Small editor:1:  Editors edit text\n"
             "Tools > Archivers > Old letters:1:  Dear Sir\nEmpty > :1:  Dear Sir\n"},
            {"-q finds and says nothing", {"-q", "Invoice"}, "", 0},
            {"-q finds nothing", {"-q", "nowhere"}, "", 1},
            {"-i",
             {"-i", "dear sir"},
             "Office > Letters:1:  Dear Sir\n"
             "Tools > Archivers > Old letters:1:  Dear Sir\n"
             "Empty > :1:  Dear Sir\n"},
            {"a usage error",
             {"-m", "x", "a"},
             "",
             2,
             "catfind: -m wants a number of lines, not 'x'\n"
             "usage: catfind [OPTIONS] PATTERN [DIR]\n"
             "Try 'catfind --help' for more information.\n"},
        });
    // Each section once: office's two, edit's one, however many leaves open them.
    Find({"e"});
    // Five leaves lead to only three different pairs of file and section: office 1, office 2 and
    // edit 1.
    EXPECT_EQ(catfind::Reads().sections, 3);
    Find({"-F", "Dear"});  // edit.txt lacks the string: looked through, no section read
    // Both sections of office.txt are read, though only the first holds "Dear": the look for the
    // literal rules out whole files, not sections. Two rather than five also shows that the counts
    // start afresh with each run.
    EXPECT_EQ(catfind::Reads().sections, 2);
}

// An empty menu's item 1 opens the file its slot names on a reader's way there from the top,
// whatever lists the walk loaded before: here no slot 1 was ever named on that way.
TEST_F(Catfind, AnEmptyMenusItemOpensWhatAFreshStartLeaves) {
    // A copy, because Small is shared by other tests.
    Files files = Small;
    // Replaces only katalog.txt, the first entry; office.txt and edit.txt stay. "Office" now has
    // no "#office", so on the way from the top list to "Empty" nothing names a file for slot 1,
    // even though the walk has been through "Letters#office" before.
    files[0].second = DosLines({"Office", "Tools", "Empty", "=010000", "Letters#office", "=020000",
                                "Editors", "=020100", "Small editor#edit", "=030000", "="});
    // The empty name shows as ".txt" in the message. The code is 2 although a hit was printed: a
    // leaf that could not be read outweighs the hits.
    RunCases(files, {{"the slot of another way forgotten",
                      {"Dear"},
                      "Office > Letters:1:  Dear Sir\n",
                      2,
                      "catfind: Empty > : topic file \".txt\" does not exist\n"}});
}

// Text that is in the file but that the viewer would not show must give no hit: lines past 520 of
// a section, columns past 70, what follows a "=" line, key lines, and the file's last line.
TEST_F(Catfind, FindsOnlyWhatTheViewerShows) {
    std::vector<std::string> long_section{"=1="};
    for (int i = 1; i <= 600; ++i) long_section.push_back("line " + std::to_string(i));
    long_section.push_back("=2=");
    // The "a" stands in column 70, the last one shown. So "xa" is found in this line while "abc"
    // is not.
    long_section.push_back(Times("x", 69) + "abc");  // "bc" past column 70
    long_section.push_back("=cut here");
    long_section.push_back("after the cut");
    // Section 3 holds nothing but the file's last line, so it counts 0 even for a pattern that its
    // text would match.
    long_section.push_back("=3=");
    long_section.push_back("last line, never taken");
    std::string topic;
    for (const std::string& line : long_section) topic += line + "\r\n";
    // Takes off the final CR LF, so the last line ends with the file itself.
    topic.resize(topic.size() - 2);
    RunCases(
        {{"katalog.txt", DosLines({"Top", "=010000", "One#t", "Two#t", "Three#t", "="})},
         {"t.txt", topic}},
        {
            {"line 520 is shown, 521 is not", {"line 52[01]$"}, "Top > One:520:  line 520\n"},
            {"the first 70 characters", {"-c", "xa"}, "Top > One:0\nTop > Two:1\nTop > Three:0\n"},
            {"past column 70", {"abc"}, "", 1},
            {"after a \"=\" cut", {"after the cut"}, "", 1},
            {"the file's last line", {"never"}, "", 1},
            {"the key line is no text", {"cut|=2="}, "", 1},
            {"a hit low in a long section: Downs up to the last screen",
             {"--keys", "^line (1|30|510)$"},
             "Top > One:1:Enter Enter:  line 1\n"
             "Top > One:30:Enter Enter " +
                 Times("Down ", 28) + "Down:  line 30\n" + "Top > One:510:Enter Enter " +
                 Times("Down ", 498) + "Down:  line 510\n"},
        });
}

// Menu titles and topic text are both decoded to UTF-8 before they are matched or printed, so
// patterns are written in UTF-8 and the paths come out readable too.
TEST_F(Catfind, MatchesTheTextDecodedFromCodePage437) {
    // The literals are split before "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one: "\xE1e" would be a single, too large escape. "\x94ln" needs no
    // split, since "l" is no hex digit.
    RunCases(
        {{"katalog.txt", DosLines({"Gr\x81\xE1"
                                   "e",
                                   "=010000",
                                   "Stra\xE1"
                                   "e#t",
                                   "="})},
         {"t.txt", DosLines({"=1=",
                             "Gr\x81\xE1"
                             "e aus K\x94ln",
                             "\xC9\xCD\xCD\xBB", "="})}},
        {
            {"UTF-8 finds the code page's bytes", {"Grüße"}, "Grüße > Straße:1:  Grüße aus Köln\n"},
            {"case matters without -i", {"grÜße"}, "", 1},
            {"Unicode case folding with -i",
             {"-i", "grÜße aus KÖLN"},
             "Grüße > Straße:1:  Grüße aus Köln\n"},
            {"-F with -i", {"-iF", "KÖLN"}, "Grüße > Straße:1:  Grüße aus Köln\n"},
            {"box drawing", {"╔═+╗"}, "Grüße > Straße:2:  ╔══╗\n"},
            {"\\w knows letters beyond ASCII",
             {"-w", "Gr\\w+e"},
             "Grüße > Straße:1:  Grüße aus Köln\n"},
        });
}

// Titles go through the same replacement as text, since paths are printed as well. Each control
// byte becomes one visible character, so an escape sequence arrives as plain text that a terminal
// does not act on.
TEST_F(Catfind, NoByteOfAFileReachesTheTerminal) {
    // The sv suffix keeps the zero byte and what follows it; a plain literal would end there when
    // made into a string. The zero byte shows as a blank, hence two blanks before "end". The LF
    // without a CR does not end the line but shows as a picture within it.
    RunCases({{"katalog.txt", DosLines({"Top\x1b]0;title\x07", "=010000", "Leaf\x1b[2J#t", "="})},
              {"t.txt", DosLines({"=1=",
                                  "a\x1b[31mred\x07 \nbell\x9b"
                                  "2J\x7f\x01\x00 end"sv,
                                  "="})}},
             {
                 {"controls as their pictures",
                  {"red"},
                  "Top←]0;title• > Leaf←[2J:1:  a←[31mred• ◙bell¢2J⌂☺  end\n"},
             });
}

// Each coloured piece is wrapped by itself: a colour and an erase to the line's end before it, a
// reset and another erase after it. Path, separator, line number and match have a colour each; the
// keys and the rest of the line have none.
TEST_F(Catfind, ColoursAsGnuGrep) {
    Write(Small);
    const Outcome outcome = Find({"--color=always", "--keys", "-i", "i"});
    const std::string path = "\x1b[35m\x1b[KOffice > Invoices\x1b[m\x1b[K";
    const std::string separator = "\x1b[36m\x1b[K:\x1b[m\x1b[K";
    const std::string match = "\x1b[01;31m\x1b[KI\x1b[m\x1b[K";
    const std::string lines = "\x1b[32m\x1b[K1\x1b[m\x1b[K";
    const std::string first = "Office > Letters";
    // Looked for within the output rather than compared with all of it, because "i" with -i also
    // hits other leaves, such as "Dear Sir". Both the "I" and the "i" of "Invoice" must be
    // coloured, each as a match of its own.
    EXPECT_NE(
        outcome.out.find(path + separator + lines + separator + "Enter Down Enter" + separator +
                         "  " + match + "nvo\x1b[01;31m\x1b[Ki\x1b[m\x1b[Kce 12\n"),
        std::string::npos)
        << outcome.out;
    const Outcome count = Find({"--color=always", "-c", "Invoice"});
    // Only the first line is compared. Letters has no "Invoice", yet -c lists it with 0, and the
    // count itself carries no colour.
    EXPECT_EQ(count.out.substr(0, count.out.find('\n') + 1),
              "\x1b[35m\x1b[KOffice > Letters\x1b[m\x1b[K\x1b[36m\x1b[K:\x1b[m\x1b[K0\n");
    const Outcome never = Find({"--color=never", "Invoice"});
    EXPECT_EQ(never.out, "Office > Invoices:1:  Invoice 12\n");
    const Outcome automatic = Find({"--color", "Invoice"});  // the test's output is no terminal
    EXPECT_EQ(automatic.out, never.out);
}

// A leaf that cannot be read costs one message under its path, and the walk goes on to the next.
// "Here" comes after the four bad leaves, so its hit shows that none of them stopped the walk.
TEST_F(Catfind, ReportsWhatCannotBeReadAndGoesOn) {
    // A leaf's place in its list chooses the section: "Here" is the fifth item and opens section
    // 5, so here.txt needs five sections for the one hit.
    Write(
        {{"katalog.txt", DosLines({"Top", "=010000", "Gone#gone", "Folder#dir", "Pipe#fifo",
                                   "Zero#zero", "Here#here", "="})},
         {"here.txt", DosLines({"=1=", "x", "=2=", "x", "=3=", "x", "=4=", "x", "=5=", "x", "="})},
         {"dir.txt/x", ""}});
    // Opening a pipe to read normally waits for a writer, and none ever comes here: a catfind that
    // simply opened it would hang the test instead of failing it.
    ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
    // /dev/zero never ends, so reading it through would not end either. The expected message is
    // about a device, so it is the link's target that has to be judged, not the link.
    ASSERT_EQ(symlink("/dev/zero", "zero.txt"), 0);
    const std::string failures =
        "catfind: Top > Gone: topic file \"gone.txt\" does not exist\n"
        "catfind: Top > Folder: topic file \"dir.txt\" is a directory\n"
        "catfind: Top > Pipe: topic file \"fifo.txt\" is no regular file but a pipe, a device or "
        "a socket, which catfind does not read\n"
        "catfind: Top > Zero: topic file \"zero.txt\" is no regular file but a pipe, a device or "
        "a socket, which catfind does not read\n";
    struct Run {
        std::vector<std::string> arguments;
        std::string out;
        int code;
    };
    // With failures the code is 2 whether or not there are hits. The one exception is -q with a
    // hit, which gives 0.
    for (const Run& run : {Run{{"x"}, "Top > Here:1:  x\n", 2}, Run{{"-q", "x"}, "", 0},
                           Run{{"-c", "x"}, "Top > Here:1\n", 2}, Run{{"y"}, "", 2}}) {
        SCOPED_TRACE(run.arguments.front());
        const Outcome outcome = Find(run.arguments);
        EXPECT_EQ(outcome.out, run.out);
        EXPECT_EQ(outcome.err, failures);  // -q too: it keeps quiet only of hits
        EXPECT_EQ(outcome.code, run.code);
    }
    // `name` chooses what stands in place of katalog.txt; `message` leaves out the "catfind: "
    // prefix, so that the directory can be put between the two for the second run.
    struct Catalogue {
        std::string name;
        std::string message;
    };
    for (const Catalogue& c : {Catalogue{"missing", "katalog.txt does not exist"},
                               Catalogue{"directory", "katalog.txt is a directory"},
                               Catalogue{"fifo",
                                         "katalog.txt is no regular file but a pipe, a "
                                         "device or a socket, which catfind does not read"}}) {
        SCOPED_TRACE(c.name);
        // For "missing" this removal is the whole set-up. It also clears what the turn before
        // left, be it a file or a directory, and does not mind when there is nothing to remove.
        std::filesystem::remove_all("katalog.txt");
        if (c.name == "directory") std::filesystem::create_directory("katalog.txt");
        if (c.name == "fifo") {
            ASSERT_EQ(mkfifo("katalog.txt", 0644), 0);
        }
        const Outcome outcome = Find({"x"});
        EXPECT_EQ(outcome.err, "catfind: " + c.message + "\n");
        EXPECT_EQ(outcome.code, 2);
        // The same catalogue reached through DIR: the message puts DIR before the name as it was
        // given, and its closing slash is not doubled.
        const Outcome elsewhere = Find({"x", directory.string() + "/"});
        EXPECT_EQ(elsewhere.err, "catfind: " + directory.string() + "/" + c.message + "\n");
    }
}

// catfind keeps its own constant for the viewer's rows. Should the viewer's change alone, the keys
// printed by --keys would lead to the wrong place, so the two are held equal here.
TEST(CatfindKeys, CountOnTheViewersRows) {
    EXPECT_EQ(catfind::ViewerRows, ui::ViewerRows);
    struct Scroll {
        int line, count;
        int downs;
    };
    for (const Scroll c : {Scroll{1, 1, 0}, Scroll{21, 21, 0}, Scroll{22, 22, 1}, Scroll{5, 30, 4},
                           Scroll{30, 30, 9}, Scroll{520, 520, 499}}) {
        SCOPED_TRACE(testing::Message() << c.line << " of " << c.count);
        const std::string keys = catfind::ViewerKeys(c.line, c.count);
        // No Downs means an empty string, and that case must be kept apart, as Times would
        // otherwise be asked for -1 copies.
        EXPECT_EQ(keys, c.downs == 0 ? "" : Times("Down ", c.downs - 1) + "Down");
    }
}

}  // namespace

namespace {

// The words an expression begins with pass over the lines without them, undecoded; no word is
// taken that a match may lack: an optional letter, a branch, a group or option at the start.
TEST_F(Catfind, AnExpressionsLeadingWordsPassOverNoLineItMatches) {
    // The lines are near misses of one another, so a literal taken too long or in the wrong case
    // would lose a hit, and one taken for the whole match would add one.
    const Files files = {
        {"katalog.txt", DosLines({"Top", "=010000", "Text#t", "="})},
        {"t.txt", DosLines({"=1=", "color", "colour", "ledger x audit", "only bar", "ac", "Ab.c",
                            "Abxc", "LEDGER", "="})},
    };
    // Builds the expected output from line numbers. The empty text at index 0 makes the index
    // equal the line number, so this list must stay in step with t.txt above.
    const auto lines = [](std::initializer_list<int> numbers) {
        const std::vector<std::string> text = {
            "", "color", "colour", "ledger x audit", "only bar", "ac", "Ab.c", "Abxc", "LEDGER"};
        std::string out;
        for (const int n : numbers)
            out += "Top > Text:" + std::to_string(n) + ":  " + text[n] + "\n";
        return out;
    };
    RunCases(files, {
                        {"an optional letter", {"colou?r"}, lines({1, 2})},
                        {"words, then a group", {"ledger [a-z]+ (audit|ledger)"}, lines({3})},
                        {"a branch", {"foo|bar"}, lines({4})},
                        {"a letter that may be none", {"ab*c"}, lines({5})},
                        {"an escaped dot", {"Ab\\.c"}, lines({6})},
                        {"-i", {"-i", "ledger"}, lines({3, 8})},
                        {"an option at the start", {"(?i)LEDGER"}, lines({3, 8})},
                        {"quantified at once", {"x{0}LEDGER"}, lines({8})},
                    });
}

// A file is passed over only when the literal is nowhere in its bytes: one that spans two of
// the look's blocks is found, in either case with -i.
TEST_F(Catfind, PassesOverOnlyFilesWithoutTheLiteral) {
    // The test aims at the end of the first block, counted from the file's start. With a different
    // block size in the reader it would still pass, but the word would no longer lie across two
    // blocks.
    constexpr std::size_t Block = 128 * 1024;
    std::string topic;
    int section = 0;
    // Starting at 500 makes the first line added open section 1.
    int lines = 500;
    // Starts a new section after every 500 lines, which keeps all of them under the 520 that are
    // shown; otherwise the word near the block's end could fall on a line that counts for nothing.
    const auto add = [&](const std::string& line) {
        if (lines == 500) {
            topic += catalogue::TopicKey(++section).View();
            topic += "\r\n";
            lines = 0;
        }
        topic += line + "\r\n";
        ++lines;
    };
    while (Block - topic.size() > 80) add(Times("x", 70));
    while (Block - topic.size() > 67) add("y");
    // At most 67 bytes are left here, so the lead is at most 65 and "zebra" still ends by column
    // 70. With 12 bytes left, for example, ten x's and "ze" fill the block and "bra" opens the
    // next.
    const std::size_t lead = Block - topic.size() - 2;  // "ze" before the block's end
    add(Times("x", static_cast<int>(lead)) + "zebra");
    // The file's last line is never taken, so this one is given up in place of the zebra line. It
    // also raises `lines` by one, which is why the expected number below is lines - 1.
    add("=");
    std::vector<std::string> catalogue{"Top", "=010000"};
    // Item i of the list opens section i, so one leaf is needed for each section written; the hit
    // belongs to the last.
    for (int i = 1; i <= section; ++i) catalogue.push_back("Part " + std::to_string(i) + "#t");
    catalogue.push_back("=");
    std::string katalog;
    for (const std::string& line : catalogue) katalog += line + "\r\n";
    const std::string hit = "Top > Part " + std::to_string(section) + ":" +
                            std::to_string(lines - 1) + ":  " + Times("x", static_cast<int>(lead)) +
                            "zebra\n";
    RunCases({{"katalog.txt", katalog}, {"t.txt", topic}},
             {
                 {"-F", {"-F", "zebra"}, hit},
                 {"-i -F", {"-iF", "ZEBRA"}, hit},
                 {"a regular expression's first and last letters", {"z[aeiou]b.a"}, hit},
                 {"-i, the same", {"-i", "Z[AEIOU]B.A"}, hit},
                 {"caseless within the expression", {"(?i)Z[aeiou]B.A"}, hit},
             });
}

// The literal is looked for in the file's blocks and lines are counted between its hits: every
// hit has the number and the text the viewer shows, after a line longer than the reader keeps,
// on both sides of a block's end that falls between a CR and its LF, up to line 520 and not
// past it, not after a "=" cut or in the cut's own line, with lines ending in CR alone and an
// LF within a line, a "=" after it no cut; and with the options that change which lines are hits or
// how many are given.
TEST_F(Catfind, TheLiteralsLookInTheBlocksFindsWhatTheViewerShows) {
    constexpr std::size_t Block = 128 * 1024;
    std::string topic = "=1=\r\n";
    int lines = 0;
    // Counts the lines of section 1 only; the sections after it are appended to the topic
    // directly.
    const auto add = [&](const std::string& line) {
        topic += line + "\r\n";
        ++lines;
    };
    add(Times("x", 300) + "zebra");  // past what the reader keeps of a line
    add("zebra after a long line");
    // No hit for "zebra" as written, but one with -i, and with -i -w too.
    add("Zebra ZEBRA");
    // A hit for the plain word but not with -w, since the "s" carries the word on.
    add("zebras");
    while (Block - topic.size() > 1000 + 200) add(Times("x", 1000));
    while (Block - topic.size() > 50 + 100) add(Times("x", 50));
    // Its CR the block's last byte, its LF the next block's first.
    const std::string across = "zebra across the block's end " + Times(".", 200);
    // The filling above leaves 99 to 150 bytes of the block, so this cut keeps 98 to 149
    // characters: always the full 70 that are shown, and never more than `across` has.
    add(across.substr(0, Block - 1 - topic.size()));
    const int acrossLine = lines;
    add("zebra after it");
    while (lines < 518) add("y");
    add("zebra 519");
    add("y");
    add("zebra 521");
    topic += "=2=\r\nzebra\r\n=zebra cut\r\nzebra after the cut\r\n";
    topic += "=3=\r\nzebra cr\rx\n=y\r\nzebra\n=lf\r\nzebra last\r\n=";
    // Makes sure that the filling really put the CR and its LF on either side of the block's end;
    // without that the test would prove less than it says.
    ASSERT_EQ(topic.substr(Block - 1, 2), "\r\n");
    ASSERT_LT(acrossLine, 500);
    const Files files = {
        {"katalog.txt", DosLines({"Top", "=010000", "One#t", "Two#t", "Three#t", "="})},
        {"t.txt", topic},
    };
    const std::string one = "Top > One:";
    const std::string hits =
        one + "2:  zebra after a long line\n" + one + "4:  zebras\n" + one +
        std::to_string(acrossLine) + ":  " + across.substr(0, 70) + "\n" + one +
        std::to_string(acrossLine + 1) + ":  zebra after it\n" + one + "519:  zebra 519\n" +
        "Top > Two:1:  zebra\nTop > Three:1:  zebra cr\nTop > Three:3:  zebra\u25D9=lf\n" +
        "Top > Three:4:  zebra last\n";
    RunCases(
        files,
        {
            {"an expression", {"zebra"}, hits},
            {"-F", {"-F", "zebra"}, hits},
            {"-c", {"-c", "zebr[a]"}, "Top > One:5\nTop > Two:1\nTop > Three:3\n"},
            {"-c -m 2", {"-c", "-m2", "-F", "zebra"}, "Top > One:2\nTop > Two:1\nTop > Three:2\n"},
            {"-i", {"-ic", "ZEBRA"}, "Top > One:6\nTop > Two:1\nTop > Three:3\n"},
            {"-w", {"-wc", "zebra"}, "Top > One:4\nTop > Two:1\nTop > Three:3\n"},
            {"-i -w -F", {"-iwcF", "ZEBRA"}, "Top > One:5\nTop > Two:1\nTop > Three:3\n"},
            {"line 521 is not shown", {"-F", "zebra 5"}, one + "519:  zebra 519\n"},
        });
}

}  // namespace
