// tests/authoring/file_open_test.cpp: what the tools say of a file they cannot read, and that
// opening never waits on a pipe or a device.
#include "authoring/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace authoring {
namespace {

class FileOpen : public testsupport::ScratchDirectory {};

TEST_F(FileOpen, SaysWhatKeepsAFileFromBeingRead) {
    WriteFile("plain.txt", "text");
    std::filesystem::create_directory("folder");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);  // no writer: a blocking open would wait for ever
    struct Case {
        std::string name, phrase;
    };
    const Case cases[] = {
        {"missing.txt", "does not exist"},
        {"nowhere/missing.txt", "is in a directory that does not exist"},
        {"plain.txt/missing.txt", "is in a directory that does not exist"},
        {std::string("plain.txt\0x", 11), "does not exist"},  // not plain.txt
        {"folder", "is a directory"},
        {"pipe",
         "is no regular file but a pipe, a device or a socket, which catmake does not read"},
        {"/dev/null",
         "is no regular file but a pipe, a device or a socket, which catmake does not "
         "read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        int failure = 0;
        std::uint64_t size = 0;
        EXPECT_EQ(OpenRegularFile(c.name, failure, size), -1);
        EXPECT_EQ(FailurePhrase(failure, "catmake"), c.phrase);
        EXPECT_EQ(OpenFailure(c.name), failure);
    }
}

TEST_F(FileOpen, GivesARegularFileReadyToRead) {
    WriteFile("plain.txt", "text");
    int failure = -2;
    std::uint64_t size = 0;
    const int fd = OpenRegularFile("plain.txt", failure, size);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(failure, 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);  // opened without waiting, read as usual
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
    EXPECT_EQ(OpenFailure("plain.txt"), 0);
}

}  // namespace
}  // namespace authoring
