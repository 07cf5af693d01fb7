// tests/catmake/messages_test.cpp: what catmake says of the characters and bytes it reads: the
// characters it replaces, one line a kind where the first of them shows, with their count, in
// a message line that reads as written; an include line, which shows the file it names and not
// itself, draws none; a compressed include is read as gzip reads it.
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

// One message a kind of replacement and file: a script, letters, symbols in near forms or by
// name, "?", bytes of no UTF-8 (warnings, for the text reads otherwise than written), and
// typographic stand-ins and invisible characters (notes: it reads as meant). Each stands
// where the first of its kind does, with the count of them all and how the first is written.
TEST_F(Messages, GiveEachKindOnceWithItsCountAndFirstPlace) {
    RunCases({
        {"every kind",
         {{"a.md", Head + "\xEC\x95\x88\xEB\x85\x95 \xE2\x80\x94 \xD0\x9C\xD0\xB8\xD1\x80 "
                          "\xEC\x84\xB8\xEA\xB3\x84\xE2\x80\xA6\n"  // 안녕 — Мир 세계…
                          "\xC4\x93 \xC2\xBE \xF0\x9F\x98\x80 \xEE\x80\x80 \xE2\x80\x8B "
                          "x\xCC\x81 \xE9.\n"}},  // ē ¾ 😀 U+E000 U+200B
         {"a.md:3:1: warning: 4 Hangul characters transliterated, the first here: "
          "\"\xEC\x95\x88\xEB\x85\x95\" as \"annyeong\"",
          "a.md:3:4: note: 2 typographic characters written in plain form, the first here: "
          "\"\xE2\x80\x94\" as \"-\"",
          "a.md:3:6: warning: 3 Cyrillic characters transliterated, the first here: "
          "\"\xD0\x9C\xD0\xB8\xD1\x80\" as \"Mir\"",
          "a.md:4:1: warning: 1 letter code page 437 lacks written as the nearest it has, the "
          "first here: \"\xC4\x93\" as \"e\"",
          "a.md:4:3: warning: 1 symbol code page 437 lacks written in near forms, the first "
          "here: \"\xC2\xBE\" as \"3/4\"",
          "a.md:4:5: warning: 1 character without a form in code page 437 written by Unicode "
          "name, the first here: \"\xF0\x9F\x98\x80\" as \"[GRINNING FACE]\"",
          "a.md:4:7: warning: 1 character without a form in code page 437 written as \"?\", the "
          "first here: U+E000",
          "a.md:4:9: note: 1 invisible character left out, the first here: U+200B (ZERO WIDTH "
          "SPACE)",
          "a.md:4:12: warning: 1 mark code page 437 cannot put on the letter before left out, "
          "the first here: U+0301 (COMBINING ACUTE ACCENT)",
          "a.md:4:14: warning: 1 byte of no UTF-8 written as \"?\", the first here: E9h (is the "
          "file in another encoding, such as Latin-1?)"}},
        {"thousands, grouped",
         {{"a.md", Head +
                       [] {
                           std::string words;
                           for (int k = 0; k < 400; ++k)
                               words += "\xD0\x9C\xD0\xB8\xD1\x80 ";  // Мир
                           return words + "\n";
                       }()}},
         {"a.md:3:1: warning: 1,200 Cyrillic characters transliterated, the first here: "
          "\"\xD0\x9C\xD0\xB8\xD1\x80\" as \"Mir\""}},
        {"each file its own, included or not",
         {{"a.md", Head + "\xEC\x95\x88 \xE2\x80\x93\n{{#include b.txt}}\n\xEB\x85\x95\n"},
          {"b.txt", "\xEC\x84\xB8\xEA\xB3\x84 \xEC\x84\xB8\n"}},
         {"a.md:3:1: warning: 2 Hangul characters transliterated, the first here: "
          "\"\xEC\x95\x88\" as \"an\"",
          "a.md:3:3: note: 1 typographic character written in plain form, the first here: "
          "\"\xE2\x80\x93\" as \"-\"",
          "b.txt:1:1: warning: 3 Hangul characters transliterated, the first here: "
          "\"\xEC\x84\xB8\xEA\xB3\x84\" as \"segye\""}},
    });
}

std::string Lacks(std::string_view place, std::string_view letter) {
    return std::string(place) +
           ": warning: 1 letter code page 437 lacks written as the nearest it has, the first "
           "here: \"" +
           std::string(letter) + "\" as \"e\"";
}

// A character that would turn the rest of its line around, break it or hide in it is named
// by its escape or its code, in its own message and in a file's name alike.
TEST_F(Messages, NameTheControlsOfDirectionAndFormatByTheirEscapes) {
    RunCases({
        {"in the text",
         {{"a.md", Head + "A \xE2\x80\xAE turn, a \xE2\x80\xA8 break, a \xEF\xBB\xBF mark.\n"}},
         {"a.md:3:3: note: 2 invisible characters left out, the first here: U+202E "
          "(RIGHT-TO-LEFT OVERRIDE)",
          "a.md:3:13: note: 1 typographic character written in plain form, the first here: "
          "\"\\u{2028}\" as \" \""}},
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
         {Lacks("a.md:4:4", "\xC4\x93")}},
        {"an include line of included Markdown",
         {{"a.md", Head + "{{#include part.md}}\n"}, {"part.md", include + "\n"}, {name, "p\n"}},
         {}},
        {"an include line of included plain text, which shows",
         {{"a.md", Head + "{{#include notes.txt}}\n"}, {"notes.txt", include + "\n"}},
         {Lacks("notes.txt:1:12", "\xC4\x93")}},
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
