// catmake/messages.h: what a run has to say, the way compilers say it, so that editors and CI
// pick it up: "FILE:LINE:COL: error|warning|note: message", sorted by file and line, then a
// summary line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace catmake {

// error: nothing is written. warning: the catalogue is written, but shows something otherwise
// than the source. note: shows as the source says, in a form worth knowing.
enum class Severity { Error, Warning, Note };

struct Message {
    int fileOrder = 0;  // the order in which the files were first named
    int line = 0;
    int column = 0;
    int sequence = 0;  // keeps messages at one place in the order they were made
    Severity severity = Severity::Note;
    std::string text;
};

struct Messages {
    std::vector<std::string> files;
    std::vector<Message> list;

    void Add(std::string_view file, int line, int column, Severity severity, std::string text);
    int Count(Severity severity) const;
};

// Every message, by file, line and column, then "catmake: 1 error, 2 warnings, 0 notes".
// Names and texts go out with every control byte escaped.
void PrintMessages(const Messages& messages, std::ostream& out);

}  // namespace catmake
