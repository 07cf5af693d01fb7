// catfind/sections.h: topic sections as LoadTopic gives them, read through the browser's own
// line reader (ReadLine, ReadListLine's rules), but without reading a file from its start for
// every section as LoadTopic does: a file of 99 sections would be read 50 times over. For each
// file it keeps where the first key line of each section ends and how far the file has been
// looked through for keys, and goes on from there or seeks back. Owns the topic file being
// read and what is known of the last few; one file is open at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace catfind {

// Takes each line of the section: its number, 1..520, and its first 70 characters, what the
// viewer shows of it.
using LineSink = void (*)(void* context, int number, std::string_view shown);

struct SectionRead {
    int count = 0;         // the lines taken, as LoadTopic counts them
    int failure = 0;       // the file does not open: OpenRegularFile's failure
    int readFailure = 0;   // errno of a read that failed: the lines before it were taken
    bool skipped = false;  // the pattern's literal is nowhere in the file: nothing was read
};

// Reads section n (1..99) of the topic file as catbrowse names it (the slot and ".txt",
// relative to the current directory). With filter, a file that does not hold the pattern's
// required literal is looked through once, and its sections are skipped; in one that does,
// the sought literal (FindLiteral's) is looked for in the file's blocks, and only the lines
// whose shown text holds it reach the sink.
SectionRead ReadSection(const std::string& file, int n, bool filter, LineSink sink, void* context);

// What ReadSection has done since the last ForgetTopicFiles.
struct ReadCounts {
    int sections = 0;         // sections read, skipped ones not counted
    int opens = 0;            // topic files opened
    std::uint64_t bytes = 0;  // bytes the line reader took from topic files
};
const ReadCounts& Reads();

// Closes the open file; what is known of the files and the counts stay.
void CloseTopicFile();
// Closes the open file, forgets what is known of every file, and sets the counts to 0.
void ForgetTopicFiles();

}  // namespace catfind
