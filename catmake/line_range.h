// catmake/line_range.h: the lines of a file an include line asks for, as mdBook writes them
// after the path: "a.rs:2" is line 2 alone, "a.rs::10" lines 1 to 10, "a.rs:2:" line 2 to the
// end, "a.rs:2:10" lines 2 to 10, counted from 1 and both ends included.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "catmake/source.h"

namespace catmake {

constexpr int ToTheEnd = std::numeric_limits<int>::max();

struct LineRange {
    bool given = false;  // false: the whole file
    int first = 1;
    int last = ToTheEnd;
};

// Takes a range off the end of an include's path. A path whose end is no range of at least one
// number ("notes:", "a.rs:anchor") stands as written: it names a file.
LineRange SplitLineRange(std::string& path);

// The range in messages: "2", "2:", "1:10", "2:10".
std::string RangeText(const LineRange& range);

// What of a range is wrong as written ("0" for a line, an end before its start), or empty.
std::string RangeFault(const LineRange& range);

// The file's lines, counted as SourceFile counts them: a last line end begins no line.
int LineCount(const SourceFile& file);

// Keeps the range's lines of the file: the lines before it become spaces, their line ends
// kept, so that every kept line has its own number and column, and the text after it is cut.
void KeepLines(SourceFile& file, const LineRange& range);

}  // namespace catmake
