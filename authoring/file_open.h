// authoring/file_open.h: opening a file that a tool is to read, and visiting the directory it is
// in. The open never waits, and only a regular file is read: a pipe without a writer, a terminal or
// a device that never ends would hold the tool for ever. Both tools word every failure with the
// same phrases.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace authoring {

// A file that is no regular file: a pipe, a device or a socket.
constexpr int NotRegularFile = -1;

// Opens the named file for reading: the descriptor of a regular file, which reads as usual
// (blocking) from then on, with its size; or -1 with the failure: the system error number
// (ENOENT, or ENOTDIR when a directory of the path is missing too; EISDIR for a directory),
// or NotRegularFile. A name that holds a NUL byte names no file.
int OpenRegularFile(const std::string& name, int& failure, std::uint64_t& size);
// 0 when the name opens as a regular file, or OpenRegularFile's failure.
int OpenFailure(const std::string& name);

// The failure as the rest of a sentence that begins with the file's name: "does not exist",
// "is a directory", "is no regular file but a pipe, a device or a socket, which catmake does
// not read", "cannot be read (permission denied)". program is the tool that says it.
std::string FailurePhrase(int failure, std::string_view program);

// catbrowse opens every file by a name relative to the current directory, so a tool that reads
// a catalogue as catbrowse does works inside DIR: a visit goes there, and gives the caller's
// directory back when it ends. failure is the system error of the chdir, 0 when it went.
struct DirectoryVisit {
    int home = -1;
    int failure = 0;
    explicit DirectoryVisit(const std::string& directory);
    ~DirectoryVisit();
    DirectoryVisit(const DirectoryVisit&) = delete;
    DirectoryVisit& operator=(const DirectoryVisit&) = delete;
};

}  // namespace authoring
