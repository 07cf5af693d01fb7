#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using namespace std::literals;
using platform::AtEnd;
using platform::OpenText;
using platform::ReadLine;
using testsupport::EndCodeOf;

namespace {

platform::TextFile file;  // 128 KiB: too big for the stack of a test
platform::TextFile other;

class TextFileTest : public testsupport::ScratchDirectory {
protected:
    void TearDown() override {
        platform::CloseText(file);
        ScratchDirectory::TearDown();
    }

    // Every line up to the end of the data, then three more reads that must all be empty.
    std::vector<std::string> ReadAll(std::string_view bytes) {
        WriteFile("f.txt", bytes);
        OpenText(file, "f.txt");
        std::vector<std::string> lines;
        while (!AtEnd(file)) lines.emplace_back(ReadLine(file).View());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadLine(file).View(), "");
        EXPECT_TRUE(AtEnd(file));
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, LinesEndAtCrAndTakeOneLfWithThem) {
    struct Case {
        std::string_view name, bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n"sv, {"a", "b"}},
        {"no final line end", "a\r\nb"sv, {"a", "b"}},
        {"CR alone", "a\rb\r"sv, {"a", "b"}},
        {"CR CR LF: an empty line", "a\r\r\nb"sv, {"a", "", "b"}},
        {"CR LF LF: the second LF starts the next line", "a\r\n\nb\r\n"sv, {"a", "\nb"}},
        {"LF alone is a character", "a\nb\nc"sv, {"a\nb\nc"}},
        {"empty lines", "\r\n\r\n"sv, {"", ""}},
        {"empty file", ""sv, {}},
        {"NUL and high bytes", "a\0b\xff\r\n"sv, {"a\0b\xff"s}},
        {"1Ah ends the data",
         "a\r\nb\x1a"
         "c\r\nd\r\n"sv,
         {"a", "b"}},
        {"1Ah first",
         "\x1a"
         "a\r\n"sv,
         {}},
        {"1Ah right after CR: the line is whole", "a\r\x1a\n"sv, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.bytes), c.lines);
    }
}

TEST_F(TextFileTest, LongLinesKeepTheirFirst255Characters) {
    const std::string head(255, 'h');
    const std::string megabytes = head + std::string(3'000'000, 't');
    struct Case {
        std::string name, bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"256 characters", head + "x\r\nnext\r\n", {head, "next"}},
        {"megabytes, across many blocks", megabytes + "\r\nnext\r\n", {head, "next"}},
        {"megabytes without any CR", megabytes, {head}},
        {"exactly 255", head + "\r\n", {head}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.bytes), c.lines);
    }
}

TEST_F(TextFileTest, LineEndsAndEndMarksAcrossBlockBoundaries) {
    constexpr std::size_t block = platform::TextFileBlockSize;
    // A first line that fills the block up to the byte at offset `at`.
    auto filler = [](std::size_t at) { return std::string(at, 'f'); };
    const std::string head(255, 'f');
    struct Case {
        std::string name, bytes;
        Lines lines;
    };
    const Case cases[] = {
        {"CR last in a block, LF first in the next", filler(block - 1) + "\r\nb\r\n", {head, "b"}},
        {"CR LF split, then a second LF", filler(block - 1) + "\r\n\nb\r\n", {head, "\nb"}},
        {"CR last in the file", filler(block - 1) + "\r", {head}},
        {"1Ah first in the second block",
         filler(block - 2) + "\r\n\x1a"
                             "x\r\n",
         {head}},
        {"short line right before the boundary",
         filler(block - 5) + "\r\nab\r\ncd\r\n",
         {head, "ab", "cd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.bytes), c.lines);
    }
}

// The fast search must find exactly the line a loop of ReadLine finds, and leave the reader
// exactly where that loop leaves it: checked on random files that cross block boundaries.
TEST_F(TextFileTest, SkipToLineStartingWithAgreesWithReadingLineByLine) {
    constexpr std::size_t block = platform::TextFileBlockSize;
    std::mt19937 random(7);
    // Filler full of near misses: "=" everywhere, line ends of every kind, "=k" at line starts.
    const std::string_view alphabet = "==\r\r\r\n\nkkx";
    const std::string_view prefixes[] = {"=kk=", "=kxk", "k=kk"};
    // The one real match goes near a block boundary, after a separator that may or may not
    // end a line.
    const std::string_view separators[] = {"\r", "\r\n", "\n", "x", "\r\n\n", "\r\r\n"};
    const std::size_t places[] = {block - 6, block - 3, block - 2,     block - 1,
                                  block,     block + 1, 2 * block - 2, 100};
    for (int round = 0; round < 200; ++round) {
        const std::string_view prefix = prefixes[round % 3];
        std::string bytes(block * 2 + random() % 64, 'x');
        for (char& c : bytes) {
            if (random() % 3 == 0) c = alphabet[random() % alphabet.size()];
        }
        const std::string_view separator = separators[random() % std::size(separators)];
        const std::size_t place = places[random() % std::size(places)];
        bytes.replace(place - separator.size(), separator.size(), separator);
        bytes.replace(place, prefix.size(), prefix);
        SCOPED_TRACE(testing::Message() << "round " << round << ", prefix " << prefix);
        WriteFile("f.txt", bytes);
        OpenText(file, "f.txt");
        OpenText(other, "f.txt");
        bool slowFound = false;
        for (;;) {
            if (ReadLine(other).View().substr(0, prefix.size()) == prefix) {
                slowFound = true;
                break;
            }
            if (AtEnd(other)) break;
        }
        EXPECT_EQ(platform::SkipToLineStartingWith(file, prefix), slowFound);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadLine(file).View(), ReadLine(other).View());
        EXPECT_EQ(AtEnd(file), AtEnd(other));
        platform::CloseText(other);
    }
}

TEST_F(TextFileTest, OpeningAgainStartsOverAtTheFirstLine) {
    WriteFile("f.txt", "one\r\ntwo\r\n");
    OpenText(file, "f.txt");
    EXPECT_EQ(ReadLine(file).View(), "one");
    OpenText(file, "f.txt");
    EXPECT_EQ(ReadLine(file).View(), "one");
    platform::CloseText(file);
    platform::CloseText(file);  // closing a closed file does nothing
    EXPECT_TRUE(AtEnd(file));
    EXPECT_EQ(ReadLine(file).View(), "");
}

TEST_F(TextFileTest, FailuresStopWithTheDosErrorNumber) {
    WriteFile("plain.txt", "x\r\n");
    std::filesystem::create_directory("folder.txt");
    std::filesystem::create_symlink("gone.txt", "dangling.txt");
    std::filesystem::create_symlink("loop2.txt", "loop1.txt");
    std::filesystem::create_symlink("loop1.txt", "loop2.txt");
    struct Case {
        std::string name;
        int error;
    };
    const Case cases[] = {
        {"missing.txt", 2},
        {"dangling.txt", 2},
        {"nowhere/missing.txt", 3},  // the directory part is missing too
        {"plain.txt/x.txt", 3},      // a file used as a directory
        {"loop1.txt", 3},
        {"folder.txt", 5},  // a directory is not a text file
        {"folder.txt/missing.txt", 2},
        {"plain\0.txt"s, 2},  // a NUL must not cut the name short and open "plain"
        {".txt", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(EndCodeOf([&] { OpenText(file, c.name); }), c.error);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.substr(0, 17), "Runtime error " + std::string(c.error < 10 ? "00" : "") +
                                         std::to_string(c.error));
    }
}

TEST_F(TextFileTest, AFileWithoutReadAccessStopsWith5) {
    WriteFile("secret.txt", "x\r\n");
    chmod("secret.txt", 0);
    // Access rights do not bind root, so the check runs as an unprivileged user, in a child
    // whose standard output comes back through a pipe.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (dup2(out[1], STDOUT_FILENO) < 0) _exit(101);
        close(out[0]);
        close(out[1]);
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        const int code = EndCodeOf([] { OpenText(file, "secret.txt"); });
        _exit(code);
    }
    close(out[1]);
    std::string written;
    char chunk[256];
    ssize_t n;
    while ((n = read(out[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) written.append(chunk, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_EQ(written.substr(0, 18), "Runtime error 005 ");
}

}  // namespace
