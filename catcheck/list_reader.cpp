// catcheck/list_reader.cpp: the runs of lines.
#include "catcheck/list_reader.h"

#include "catalogue/menu_list.h"
#include "catalogue/topic.h"
#include "platform/text_file.h"

namespace catcheck {

namespace {
platform::TextFile scanFile;  // 128 KiB of block: one, kept for the whole run

// Reads the lines of one list or section from the reader's position, counting them in lineNo.
// Gives the line that closed it, one that begins with "=", or no line when the file ended.
NumberedLine ReadRun(int& lineNo, ListRun& run) {
    for (;;) {
        if (platform::AtEnd(scanFile)) return {};
        ++lineNo;
        platform::Line line;
        const bool taken = catalogue::ReadListLine(scanFile, line);
        NumberedLine numbered{lineNo, std::string(line.View())};
        if (taken) {
            run.items.push_back(std::move(numbered));
            continue;
        }
        // Not taken: a line that begins with "=", or the file's last line.
        if (catalogue::BeginsWithEquals(line.View())) return numbered;
        run.lost = std::move(numbered);
        return {};
    }
}
}  // namespace

CatalogueRuns ReadCatalogueRuns() {
    CatalogueRuns read;
    platform::OpenText(scanFile, catalogue::CatalogueFileName);
    int lineNo = 0;
    ListRun top;
    NumberedLine next = ReadRun(lineNo, top);
    read.runs.push_back(std::move(top));
    while (next.line != 0) {
        ListRun run;
        run.head = std::move(next);
        next = ReadRun(lineNo, run);
        read.runs.push_back(std::move(run));
    }
    read.lineCount = lineNo;
    platform::CloseText(scanFile);
    return read;
}

Section ReadSection(const std::string& name, int n) {
    Section section;
    platform::OpenText(scanFile, name);
    const platform::Text<3> key = catalogue::TopicKey(n);
    int lineNo = 0;
    while (!platform::AtEnd(scanFile)) {
        ++lineNo;
        const platform::Line line = platform::ReadLine(scanFile);
        if (line.View().substr(0, key.View().size()) != key.View()) continue;
        section.found = true;
        section.run.head = {lineNo, std::string(line.View())};
        ReadRun(lineNo, section.run);
        break;
    }
    section.lineCount = lineNo;
    platform::CloseText(scanFile);
    return section;
}

}  // namespace catcheck
