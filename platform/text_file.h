// platform/text_file.h: DOS text files, read line by line.
// A line ends at CR; one LF right after the CR belongs to the line end, any other LF is an
// ordinary character. 1Ah or the physical end ends the data, after which every ReadLine gives
// an empty line. Any failure of the file system ends the program through ErrorStop with the
// DOS error number.
#pragma once

#include <array>
#include <cstddef>

#include "platform/text.h"

namespace platform {

constexpr std::size_t TextFileBlockSize = std::size_t{128} * 1024;

// Reads up to size bytes of the open file fd into block, as read() does: the count, 0 at the
// end, or -1 with errno set. Plain read() unless the one who opened the file gives its own: a
// checker that must see every byte once, and that reports a failure rather than stop.
using BlockReader = std::ptrdiff_t (*)(int fd, char* block, std::size_t size);

// One file being read. The block is read with a single read() and scanned with memchr.
struct TextFile {
    int fd = -1;
    std::size_t next = 0;          // first unread byte of the block
    std::size_t end = 0;           // end of the data in the block
    bool dataEnded = false;        // nothing more comes from the file: its end or a 1Ah was reached
    BlockReader reader = nullptr;  // nullptr: read()
    std::array<char, TextFileBlockSize> block;
};

using Line = Text<TextCapacity>;

// Opens the named file for reading from its first byte; an open file is closed first.
// A plain name is looked up in the current directory.
void OpenText(TextFile& file, std::string_view name);
// Reads the lines of fd, a file the caller opened, its blocks through reader; an open file is
// closed first. CloseText closes fd.
void ReadTextFrom(TextFile& file, int fd, BlockReader reader);
// The characters up to the next CR, the first 255 of them; the rest of a longer line is
// skipped, then the CR and one LF after it.
Line ReadLine(TextFile& file);
// The same line into line, whose bytes past its length are left as they were: for a reader of
// millions of lines (catfind), which would otherwise clear 255 bytes for each.
void ReadLineInto(TextFile& file, Line& line);
// Reads lines until one whose first characters equal prefix, and takes that line too. False
// when the data ends first. The same as a loop of ReadLine, without copying every line: it
// jumps with memchr from one "=" to the next, so that a list at the end of a catalogue of
// hundreds of megabytes is found at memory speed (bench/catalogue_scan measures it against
// grep; tests/fuzz_regressions and a randomized test hold it to the ReadLine loop).
bool SkipToLineStartingWith(TextFile& file, std::string_view prefix);
// True when no characters remain before the end of the data.
bool AtEnd(TextFile& file);
// For a reader that looks through many lines at once rather than one by one (catfind): the
// rest of the block up to the start of its last line. Each line in it is whole, ends in it with
// its CR and the LF after that, and has more data after it, so ReadLine would give it unchanged
// and AtEnd would be false after it. Empty when the block holds fewer than two line ends. The
// reader takes the bytes it is done with, whole lines, by moving file.next past them.
std::string_view WholeLines(const TextFile& file);
// In whole lines: where the line that holds the character at `at` begins, and where the line
// after the one that holds it begins.
std::size_t LineStartAt(std::string_view lines, std::size_t at);
std::size_t NextLineStart(std::string_view lines, std::size_t at);
// In whole lines: whether a line begins at `at`.
bool StartsLine(std::string_view lines, std::size_t at);
// Nothing for a file that is not open.
void CloseText(TextFile& file);

// The system error for a name that open() found missing: ENOTDIR when its directory part is
// missing too, which DOS calls "path not found", else ENOENT.
int MissingFileError(const char* path);

// What keeps a file that open() gave from being read as text: 0, the system error of
// fstat, or EISDIR for a directory.
int OpenedFileError(int fd);

// The DOS error number for a system error number.
int DosErrorNumber(int systemError);

}  // namespace platform
