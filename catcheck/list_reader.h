// catcheck/list_reader.h: the lists of the catalogue and the sections of topic files, line by
// line and numbered, read with catbrowse's own reader and list rule (platform::ReadLine,
// catalogue::ReadListLine), so that catcheck sees every line exactly as catbrowse does.
// Numbers here are the reader's: one ReadLine, one line. FileFacts turns them into an editor's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace catcheck {

struct NumberedLine {
    int line = 0;  // 0: no such line
    std::string text;
};

// The top list, or a key line and the list after it; for a topic file, a section.
struct ListRun {
    NumberedLine head;                // the key line; none for the top list
    std::vector<NumberedLine> items;  // every line the list rule takes, past 99 or 520 too
    NumberedLine lost;  // the file's last line, which the list ran into and which is never taken
};

struct CatalogueRuns {
    std::vector<ListRun> runs;  // the top list, then one run for each line that begins with "="
    int lineCount = 0;
};

// Every line of the catalogue file "katalog.txt" in the current directory, as runs.
CatalogueRuns ReadCatalogueRuns();

struct Section {
    bool found = false;
    ListRun run;        // head: the first line that begins with the key
    int lineCount = 0;  // lines read up to the section's end
};

// Section n of the named topic file: the first line that begins with TopicKey(n), and the
// lines after it up to the next that begins with "=".
Section ReadSection(const std::string& name, int n);

}  // namespace catcheck
