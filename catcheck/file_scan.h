// catcheck/file_scan.h: one reading of a file. Its lines come through catbrowse's own reader
// and list rule (platform::ReadLine, catalogue::ReadListLine); its bytes are looked at once on
// their way to the reader, block by block, for what the lines hide: how the lines end, a 1Ah
// before the end, a byte order mark, text in another encoding. Memory stays bounded whatever
// the file holds. One file is read at a time.
//
// The reader ends a line at CR alone, an editor at LF too, so after an LF without CR the two
// counts part. Lines carry the editor's numbers: that is where the author goes to fix them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "authoring/file_open.h"
#include "catcheck/report.h"
#include "platform/text_file.h"

namespace catcheck {

// A file that is no regular file, a pipe, a device or a socket: catbrowse reads it as it
// comes, and may wait on it for ever; catcheck never reads it.
using authoring::NotRegularFile;
// 0 when the name opens as a regular file, or the system error number of the failure, or
// NotRegularFile. Opening never waits.
using authoring::FailurePhrase;  // "does not exist", "is a directory", ...
using authoring::OpenFailure;
// What catbrowse's error stop would give for that failure: 2 for a missing file, and so on.
int StopNumberFor(int systemError);
// What choosing an item that opens such a file does to catbrowse: "ends catbrowse with error
// 2", or for a file that is no regular file, that it may hold catbrowse.
std::string StopPhrase(int systemError);

// A word of the text, for a finding to show: the first bytes between two spaces.
struct Sample {
    int line = 0;  // the first line that holds such text; 0: none
    std::string word;
    int lines = 0;  // lines that hold such text
    int lastLine = 0;
    bool taking = false;  // the word is still being read
};

// What the bytes held, once the file is read to its end.
struct ByteFacts {
    std::uint64_t size = 0;      // the physical size
    std::uint64_t dataSize = 0;  // the bytes before the first 1Ah: all that the reader sees
    int ctrlZLine = 0;           // the line of a 1Ah that ends the data early; 0: none
    bool hasCr = false;          // some line ends in CR, so the file reads as more than one line
    bool hasLf = false;
    LineSet bareLf;      // lines that end in an LF without a CR before it
    int crCrLfLine = 0;  // the first line that ends in CR CR LF; 0: none
    bool byteOrderMark = false;
    bool utf8 = true;     // every byte from 80h up belongs to a well-formed UTF-8 character
    Sample nonAscii;      // the first byte from 80h up
    Sample latin;         // a byte C0h-FFh right after an ASCII letter, as Latin-1 writes "é"
    int readFailure = 0;  // errno of a read that failed before the end; 0: none
};

// One line as the reader gives it.
struct ScannedLine {
    platform::Line text;  // the first 255 characters
    int line = 0;         // the editor's number of the line it begins on
    bool taken = false;   // the list rule takes it: it neither begins with "=" nor is the last
};

// Opens the named file for one reading: 0, or what OpenFailure gives.
int BeginScan(const std::string& name);
// The next line; false when the data has ended.
bool ScanLine(ScannedLine& line);
// Reads what is left, closes the file and gives what its bytes held.
ByteFacts EndScan();

enum class FileRole { Catalogue, Topic };
// Reports the line ends, a 1Ah, a byte order mark, a failed read, and text in UTF-8 or
// Latin-1. False when the lines cannot be worth checking one by one: the file reads as one
// line, or every line end is doubled.
bool CheckBytes(const ByteFacts& facts, std::string_view file, FileRole role, Report& report);

}  // namespace catcheck
