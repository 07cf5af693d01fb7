// catmake/catmake.h: builds a catalogue from Markdown. Reads SOURCE (UTF-8; LF, CR LF or CR
// line ends) and the files it includes, and writes katalog.txt and its topic files into DIR:
// menus from the headings, sections laid out to the viewer's 70 columns, text in code page
// 437. Its catalogue is always one that catbrowse shows as the source says.
#pragma once

#include <ostream>

namespace catmake {

// The whole program: catmake [--help] [--version] [-o DIR] SOURCE, where SOURCE is a Markdown
// source, an mdBook summary or a folder tree (book.h). Messages and the summary go
// to err, help and version to out. Gives the exit code: 0 when the catalogue was written with
// nothing to warn of, 1 when it was written with warnings, 2 when nothing was written.
int RunCatmake(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace catmake
