// catfind/catfind.h: a search for readers of a catalogue. It walks DIR/katalog.txt as catbrowse
// does, reads each section its leaves open with the browser's own loaders and their limits,
// and prints the lines that match a pattern with the menu path that leads to them, as grep
// prints lines with their file's name. It never writes a file.
#pragma once

#include <ostream>

namespace catfind {

// The whole program: catfind [OPTIONS] PATTERN [DIR]. Hits go to out, messages to err.
// terminal: out is a terminal that shows colours, for --color=auto. Gives the exit code:
// 0 when a line was found, 1 when none was, 2 after an error (but 0 with -q once found).
// Changes into DIR while it runs and back.
int RunCatfind(int argc, char** argv, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace catfind
