// catmake/includes.h: a leaf's text laid out, each include line replaced by the file it
// names, relative to the folder of the file that names it: a name ending in ".md" or
// ".markdown" is Markdown, laid out as its blocks (its include lines read in turn, 8 files
// deep at most), a manual page laid out by groff, any other file plain text (refilled where
// wider than the viewer, lines laid out by hand kept); ".gz" is read through zlib.
// Every message about an included file's text points into that file. A file that includes
// itself, at any depth, is an error at the include, and so is an include past the run's
// bounds: IncludeCapacity includes, ReadCapacity bytes, and the lines the leaf's menu has
// room for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "catmake/front_matter.h"
#include "catmake/messages.h"
#include "catmake/render.h"
#include "catmake/source.h"
#include "catmake/split.h"

struct cmark_node;

namespace catmake {

// Includes one run reads, each time a file is included counted: 50,000. A full catalogue has
// 19,503 leaves (98 menus of 99, and the second top item's 99 menus of 99), so two or three
// includes a leaf fit; a file that includes another many times over, as a tree that fans out
// under the depth limit, ends here after a second or so, not hours later.
constexpr int IncludeCapacity = 50'000;

// A file as the system knows it, however its path was written.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What one run keeps while it reads a source and the files it includes.
struct Reading {
    Messages& messages;
    std::set<std::string> scanned;         // files whose characters were looked at
    std::size_t bytes = 0;                 // read so far, the source's too: at most ReadCapacity
    int includes = 0;                      // read so far: at most IncludeCapacity
    std::vector<std::string> chain;        // the files being read, the source first
    std::vector<FileIdentity> chainFiles;  // the same files, as the system knows them
    std::size_t cells = 0;                 // table cells parsed so far: at most TableCellCapacity
    std::size_t marks = 0;                 // marks of inline Markdown: at most MarkCapacity
    std::size_t lineRoom = SIZE_MAX;       // lines the leaf being laid out may take
    bool full = false;  // the catalogue cannot take what was read: reading stopped, and said
    std::set<std::string> excerpts;  // line ranges of files whose characters were looked at
};

// Whether the file's text parses at a cost in proportion to its size (FindCostlyText); an
// error at the place where it does not, and reading stops.
bool IsCheapToParse(Reading& reading, const SourceFile& file);

// The run's reading begins with the source: its bytes counted, the first of the chain.
void BeginReading(Reading& reading, const SourceFile& source);

// The replacement messages of a file, the first time the run reads it.
void ReportCharactersOnce(Reading& reading, const SourceFile& file);

// Reads the file an include at line of from names, relative to from's folder, as an include
// line does: checked against the files on the way to it and the run's bounds, counted, only
// the lines of a range after its path kept (line_range.h), its front matter taken off when
// it is Markdown (given to front when asked for), and its characters reported once. False,
// said at the include, when it cannot be included. depth: how many files deep from is.
bool ReadIncluded(Reading& reading, const SourceFile& from, int line, const std::string& path,
                  int depth, SourceFile& included, FrontMatter* front = nullptr);

// Appends blocks of file, top-level blocks of its parse, to lines, and where each block
// begins to breaks, an included file's blocks among them.
void RenderText(Reading& reading, const SourceFile& file, const std::vector<cmark_node*>& blocks,
                Lines& lines, Breaks& breaks);

}  // namespace catmake
