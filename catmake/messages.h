// catmake/messages.h: what catmake says, and the messages every file it reads may get: the
// characters code page 437 lacks, and, at the include line, the bytes that a compressed file
// holds past its data. catmake says what it has to say as catcheck does,
// "FILE:LINE:COL: error|warning|note: ...": error, nothing is written; warning, the catalogue
// is written but shows something otherwise than the source; note, it shows as the source
// says, in a form worth knowing.
#pragma once

#include <string_view>

#include "authoring/report.h"
#include "catmake/source.h"

namespace catmake {

using Messages = authoring::Report;
using authoring::Severity;

// The characters of the file that code page 437 lacks, one message a kind (a script, symbols
// named, "?", typographic stand-ins...) where the first of them stands, with their count and
// what the first is written as; the bytes that are no UTF-8 likewise. Typographic stand-ins
// and invisible characters are notes, the rest warnings. The include lines of a Markdown file
// are no text of it: the file each names shows in its place.
void ReportReplacements(const SourceFile& file, Messages& messages);

// What an include line says of the file it read, beyond its text: bytes after its compressed
// data, which gzip reads past with a warning. from and line are the include line's place.
void ReportReading(const SourceFile& included, std::string_view from, int line, Messages& messages);

}  // namespace catmake
