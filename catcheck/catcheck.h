// catcheck/catcheck.h: a checker for catalogue authors. It reads DIR/katalog.txt and every topic
// file its leaves open with catbrowse's own reader and loaders, and reports, one finding a line,
// what catbrowse would show otherwise than the author most likely meant. It never writes a file.
#pragma once

#include <ostream>
#include <string>

#include "authoring/report.h"

namespace catcheck {

// The whole program: catcheck [--help] [--version] [DIR]. Findings and the summary go to out,
// usage and failures to err. Gives the exit code: 0 when nothing but notes was found, 1 for
// errors or warnings, 2 when the check could not run. Changes into DIR while it runs and back.
int RunCatcheck(int argc, char** argv, std::ostream& out, std::ostream& err);

// The check alone, for a tool that refuses what catcheck finds wrong: the findings of DIR go
// to report, a failure to run to err ("catcheck: ..."). Gives 0 when the check ran whole, 1
// when the directory could not be listed (files that no item opens were not looked for) and 2
// when it could not run (report is left alone). Changes into DIR while it runs and back.
int CheckDirectory(const std::string& directory, authoring::Report& report, std::ostream& err);

}  // namespace catcheck
