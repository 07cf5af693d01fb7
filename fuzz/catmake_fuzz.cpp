// fuzz/catmake_fuzz.cpp: any Markdown source, with a Markdown and a plain text file it may
// include, built into a catalogue by catmake in-process; a crash, a sanitizer report or a
// hang is a finding, and so is an exit code other than 0, 1 or 2, a run that leaves the
// caller's directory elsewhere or touches the sources, and a written catalogue without its
// katalog.txt.
//
// Input: parts split by fuzz::SplitParts; the names after the markers are labels only. The
// first part is the source in/main.md, the second in/a.md, the third in/b.txt; more are
// dropped. Each input gets fresh directories, and catmake runs as
// "catmake -o out in/main.md" with its messages thrown away.
//
// Bounded, so that no input costs more than a second or two under the sanitizers and no path
// leaves the scratch directory; an input outside the bounds is rejected (-1), never run:
//  - at most MaxInput bytes in all; run.sh gives the same -max_len. Some costs grow faster
//    than the input, within catmake's own bounds, and a small input keeps them far below the
//    timeout, so that a hang is a new fault: a table has at most 35 columns and Debian's
//    cmark-gfm gives every row all of them, laid out a cell a line when too wide for the
//    viewer; a paragraph holds at most 1,000 "[", each of which cmark-gfm looks back over.
//  - main.md and a.md hold "{{#include " at most MaxIncludes times each, each followed,
//    after spaces, by "main.md", "a.md" or "b.txt", spaces and "}}". Every include line the
//    tool takes is among these, so its path is one of the three or one that begins with a
//    name no file in in/ has: never an absolute path, one outside in/ or a compressed file.
//    A file that includes itself, at once or through the other, is an error at the include;
//    without a loop the includes go two deep, so an input is read at most MaxIncludes^2
//    times over. b.txt is plain text, whose include lines are text.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "catmake/catmake.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

constexpr std::size_t MaxInput = 2048;
constexpr int MaxIncludes = 8;
constexpr std::string_view IncludeStart = "{{#include ";
constexpr const char* SourceFiles[] = {"in/main.md", "in/a.md", "in/b.txt"};

std::string_view SkipSpaces(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// Whether every "{{#include " in text names one of the files, and there are at most
// MaxIncludes.
bool IncludesOnlyTheParts(std::string_view text) {
    int count = 0;
    for (std::size_t at = text.find(IncludeStart); at != std::string_view::npos;
         at = text.find(IncludeStart, at + 1)) {
        if (++count > MaxIncludes) return false;
        std::string_view rest = SkipSpaces(text.substr(at + IncludeStart.size()));
        if (fuzz::StartsWith(rest, "main.md")) {
            rest.remove_prefix(7);
        } else if (fuzz::StartsWith(rest, "a.md")) {
            rest.remove_prefix(4);
        } else if (fuzz::StartsWith(rest, "b.txt")) {
            rest.remove_prefix(5);
        } else {
            return false;
        }
        if (!fuzz::StartsWith(SkipSpaces(rest), "}}")) return false;
    }
    return true;
}

bool IsFile(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool HasSize(const char* path, std::size_t size) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::size_t>(info.st_size) == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterScratchDirectory();
    static const std::string home = fuzz::WorkingDirectory();
    if (size > MaxInput) return -1;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<fuzz::Part> parts = fuzz::SplitParts(input);
    if (!IncludesOnlyTheParts(parts[0].bytes)) return -1;
    if (parts.size() > 1 && !IncludesOnlyTheParts(parts[1].bytes)) return -1;

    fuzz::MakeEmptyDirectory("in");
    fuzz::MakeEmptyDirectory("out");
    const std::size_t files = std::min(parts.size(), std::size(SourceFiles));
    for (std::size_t i = 0; i < files; ++i) fuzz::WriteScratchFile(SourceFiles[i], parts[i].bytes);

    fuzz::NullBuffer discard;
    std::ostream out(&discard);
    std::ostream err(&discard);
    char program[] = "catmake";
    char option[] = "-o";
    char directory[] = "out";
    char source[] = "in/main.md";
    char* argv[] = {program, option, directory, source, nullptr};
    const int code = catmake::RunCatmake(4, argv, out, err);

    Check(code >= 0 && code <= 2, "exit 0, 1 or 2");
    Check(fuzz::WorkingDirectory() == home, "catmake stays in the caller's directory");
    for (std::size_t i = 0; i < files; ++i) {
        Check(HasSize(SourceFiles[i], parts[i].bytes.size()), "the sources are left as they were");
    }
    Check(code == 2 || IsFile("out/katalog.txt"), "a written catalogue has its katalog.txt");
    return 0;
}
