// catweb/catweb.h: a publisher for catalogues. It checks DIR/katalog.txt as catcheck does and
// writes a folder that shows it in a web page: catbrowse itself, built for the page, the
// catalogue's files, and the text of its sections for a search by catfind's rules.
#pragma once

#include <ostream>

namespace catweb {

// The whole program: catweb [-o DIR] [CATALOGUE_DIR]. The closing line goes to out, the
// check's findings and failures to err. Gives the exit code: 0 when the page was written, 1
// when it was written with warnings, 2 when nothing (or not all of it) was written.
int RunCatweb(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace catweb
