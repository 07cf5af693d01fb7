// tests/catmake/messages_test.cpp: what catmake says of the characters and bytes it reads: a
// character it replaces is named once, where it shows, in a message line that reads as
// written; an include line, which shows the file it names and not itself, draws none; a
// compressed include is read as gzip reads it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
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

struct Case {
    std::string name;
    Files files;
    std::vector<std::string> messages;
};

// Every source begins with a leaf, so that its text starts on line 3.
const std::string Head = "# T\n## A\n";

class Messages : public testsupport::ScratchDirectory {
protected:
    // The messages of a run on a.md, the summary left out.
    std::vector<std::string> Run(const Files& files) {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::filesystem::remove_all(entry.path());
        }
        for (const auto& [name, bytes] : files) WriteFile(name, bytes);
        return catmaketest::MessagesOfRunOnA();
    }

    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Run(c.files), c.messages);
        }
    }

    static std::string Slurp(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // text as one gzip member, as gzip writes it.
    std::string Gzip(std::string_view text) {
        WriteFile("member", text);
        EXPECT_EQ(std::system("gzip -9n member"), 0);
        std::string member = Slurp("member.gz");
        std::filesystem::remove("member.gz");
        return member;
    }
};

std::string Replaced(std::string_view place, std::string_view character, std::string_view code,
                     std::string_view written) {
    return std::string(place) + ": warning: the character " + std::string(character) + " (U+" +
           std::string(code) + ") is not in code page 437: " + std::string(written);
}

// A character that would turn the rest of its line around, break it or hide in it is named
// by its escape, in its own message and in a file's name alike.
TEST_F(Messages, NameTheControlsOfDirectionAndFormatByTheirEscapes) {
    RunCases({
        {"in the text",
         {{"a.md", Head + "A \xE2\x80\xAE turn, a \xE2\x80\xA8 break, a \xEF\xBB\xBF mark.\n"}},
         {Replaced("a.md:3:3", "\\u{202e}", "202E", "left out"),
          Replaced("a.md:3:13", "\\u{2028}", "2028", "written as a space instead"),
          Replaced("a.md:3:24", "\\u{feff}", "FEFF", "left out")}},
        {"in the name of a file",
         {{"a.md", Head + "{{#include gone\xE2\x80\xAE.txt}}\n"}},
         {"a.md:3:1: error: the included file \"gone\\u{202e}.txt\" does not exist"}},
    });
}

// An include line shows the file it names, never itself, so a character of its path that
// code page 437 lacks is written nowhere: only the text that shows is counted. Included plain
// text is shown as written, include lines too.
TEST_F(Messages, CountOnlyTheCharactersThatShow) {
    const std::string name = "\xC4\x93.txt";  // "ē", which code page 437 lacks
    const std::string include = "{{#include " + name + "}}";
    RunCases({
        {"an include line", {{"a.md", Head + include + "\n"}, {name, "plain\n"}}, {}},
        {"include lines in a run, indented, CR LF, CR",
         {{"a.md", Head + "  " + include + " \r\n" + include + "\r" + include + "\n"},
          {name, "plain\n"}},
         {}},
        {"the character in the text after it",
         {{"a.md", Head + include + "\r\nAn \xC4\x93.\r\n"}, {name, "plain\n"}},
         {Replaced("a.md:4:4", "\xC4\x93", "0113", "written as e instead")}},
        {"an include line of included Markdown",
         {{"a.md", Head + "{{#include part.md}}\n"}, {"part.md", include + "\n"}, {name, "p\n"}},
         {}},
        {"an include line of included plain text, which shows",
         {{"a.md", Head + "{{#include notes.txt}}\n"}, {"notes.txt", include + "\n"}},
         {Replaced("notes.txt:1:12", "\xC4\x93", "0113", "written as e instead")}},
    });
}

// gzip reads members one after the other and ignores what follows the last of them; zeros,
// a tape's or a disk's padding, without a word. A member cut short is no gzip data.
TEST_F(Messages, ReadCompressedIncludesAsGzipDoes) {
    const std::string members = Gzip("one\n") + Gzip("two\n");
    const std::string include = Head + "{{#include part.txt.gz}}\n";
    const std::string both = DosLines({"=1=", "one", "two", "="});
    struct GzipCase {
        std::string name, compressed;
        std::vector<std::string> messages;
        std::string section;  // empty: nothing written
    };
    const GzipCase cases[] = {
        {"two members", members, {}, both},
        {"bytes after the last member",
         members + "junk\n",
         {"a.md:3:1: warning: the included file \"part.txt.gz\" has 5 bytes after its "
          "compressed data: ignored, as gzip does"},
         both},
        {"zeros after the last member", members + std::string(512, '\0'), {}, both},
        {"a member cut short after the first",
         members + Gzip("three\n").substr(0, 12),
         {"a.md:3:1: error: the included file \"part.txt.gz\" is not valid gzip data"},
         ""},
    };
    for (const GzipCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run({{"a.md", include}, {"part.txt.gz", c.compressed}}), c.messages);
        EXPECT_EQ(Slurp("out/t01.txt"), c.section);
    }
}

// catmake's "─" (C4h) and its accents (82h, 81h) stand in pairs that a check which let ASCII
// pass inside a UTF-8 character would take for UTF-8: the two programs, as built, agree that
// the catalogue is clean.
TEST_F(Messages, CatalogueOfBoxesAndAccentsPassesCatcheck) {
    WriteFile("a.md",
              "# Menu\n## Caf\xC3\xA9\n| a |\n|---|\n| b |\n\n"
              "Caf\xC3\xA9 and \xE2\x94\x80 then \xC3\xBC.\n");
    const auto run = [](const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    };
    ASSERT_EQ(run("'" CATMAKE_BINARY "' -o out a.md 2>made"), 0) << Slurp("made");
    EXPECT_EQ(Slurp("out/t01.txt"),
              DosLines({"=1=", "a", "\xC4", "b", "", "Caf\x82 and \xC4 then \x81.", "="}));
    EXPECT_EQ(run("'" CATCHECK_BINARY "' out >checked"), 0);
    EXPECT_EQ(Slurp("checked"), "catcheck: 0 errors, 0 warnings, 0 notes in 2 files\n");
}

}  // namespace
