// catcheck/report.h: the findings and their wording, the tools' shared ones from authoring/,
// under the names catcheck's checks use; and the one phrase of catbrowse's reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "authoring/report.h"
#include "authoring/text.h"

namespace catcheck {

constexpr std::string_view ProgramName = "catcheck";  // begins its lines, and names it in phrases

using authoring::AddFinding;
using authoring::Count;
using authoring::Counted;
using authoring::CountsPhrase;
using authoring::CountUp;
using authoring::FoundProblems;
using authoring::IsBlank;
using authoring::LineSet;
using authoring::LinesPhrase;
using authoring::MergeFindings;
using authoring::NameFile;
using authoring::Printable;
using authoring::PrintFindings;
using authoring::PrintReport;
using authoring::Quoted;
using authoring::QuotedRaw;
using authoring::Report;
using authoring::Severity;

// The length of a line as the reader gave it: "80"; "at least 255" for a line it had to cut.
std::string CharactersPhrase(std::size_t length);

}  // namespace catcheck
