// catmake/includes.h: a leaf's text laid out, each include line replaced by the file it
// names, relative to the folder of the file that names it: a name ending in ".md" or
// ".markdown" is Markdown, laid out as its blocks (its include lines read in turn, 8 files
// deep at most), any other file plain text shown as written; ".gz" is read through zlib.
// Every message about an included file's text points into that file.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "catmake/messages.h"
#include "catmake/render.h"
#include "catmake/source.h"

struct cmark_node;

namespace catmake {

// What one run keeps while it reads a source and the files it includes.
struct Reading {
    Messages& messages;
    std::set<std::string> scanned;  // files whose characters were looked at
};

// The replacement messages of a file, the first time the run reads it.
void ReportCharactersOnce(Reading& reading, const SourceFile& file);

// Appends blocks of file, top-level blocks of its parse, to lines.
void RenderText(Reading& reading, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                Lines& lines);

}  // namespace catmake
