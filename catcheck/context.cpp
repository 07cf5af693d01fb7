// catcheck/context.cpp: runs of lines, and the topic files' first look.
#include "catcheck/context.h"

namespace catcheck {

int Run::Take(const ScannedLine& line, int capacity) {
    CountUp(taken);
    // taken already includes this line, so with a capacity of 99 the 100th line is the first to go
    // into past.
    if (taken > capacity) past.Add(line.line);
    if (!IsBlank(line.text.View())) {
        // Must be done before the line is added, as content is no longer empty after that.
        if (content.Empty()) firstContent = line.text.View();
        content.Add(line.line);
    }
    return taken;
}

void Run::Lose(const ScannedLine& line) {
    // taken is not raised, because the list rule never takes this line; CheckRunEnd adds it to the
    // count when it holds text.
    lostLine = line.line;
    lostText = !IsBlank(line.text.View());
    if (!lostText) return;
    if (content.Empty()) firstContent = line.text.View();
    content.Add(line.line);
}

std::string NeverShownPhrase(const Run& run) {
    const bool one = run.content.count == 1;
    return ", so the " + (one ? std::string("line") : Counted(run.content.count, "line")) +
           " under it (" + LinesPhrase(run.content) + (one ? ", " : ", the first ") +
           Quoted(run.firstContent) + ") " + (one ? "is" : "are") + " never shown";
}

void CheckRunEnd(Report& report, std::string_view file, const Run& run, int capacity,
                 const RunWords& words) {
    // The lost line counts as one the author meant. With 99 lines taken, a capacity of 99 and text
    // in the lost line, meant is 100 and the hidden line is the lost one.
    const int meant = run.taken + (run.lostText ? 1 : 0);
    if (meant > capacity) {
        LineSet hidden = run.past;
        if (run.lostText) hidden.Add(run.lostLine);
        AddFinding(report, file, hidden.First(), Severity::Warning,
                   words.title + " has " + std::to_string(meant) + " " + std::string(words.unit) +
                       "s; the " + std::string(words.shower) + " shows only the first " +
                       std::to_string(capacity) + ", so " + LinesPhrase(hidden) + " are not shown");
    } else if (run.lostText) {
        // Here the line would fit, so a closing "=" is enough to have it shown. Past the capacity
        // it would not help, hence the other message above.
        AddFinding(report, file, run.lostLine, Severity::Warning,
                   words.title +
                       " runs to the end of the file without a closing \"=\" line, and "
                       "catbrowse never takes the file's last line as " +
                       std::string(words.takenAs) +
                       ": this line is not shown; end the file with a line \"=\"");
    }
}

TopicFileState& TopicFile(Context& context, const std::string& file) {
    // Only the first call for a name tries to open the file. The reference stays valid when more
    // topics are added, since a map does not move its elements.
    const auto [known, added] = context.topics.try_emplace(file);
    if (added) known->second.openFailure = OpenFailure(file);
    return known->second;
}

void NameTopic(Context& context, const std::string& file, int section) {
    // insert tells whether the name is new, so each file is listed once, in the order in which it
    // was first named.
    if (context.named.insert(file).second) context.namedFiles.push_back(file);
    context.mayShow.insert({file, section});
}

}  // namespace catcheck
