// catmake/messages.cpp: ordering and printing.
#include "catmake/messages.h"

#include <algorithm>
#include <iterator>

#include "catcheck/report.h"

namespace catmake {

namespace {
constexpr std::string_view SeverityNames[] = {"error", "warning", "note"};
}  // namespace

void Messages::Add(std::string_view file, int line, int column, Severity severity,
                   std::string text) {
    auto known = std::find(files.begin(), files.end(), file);
    if (known == files.end()) known = files.insert(files.end(), std::string(file));
    Message message;
    message.fileOrder = static_cast<int>(known - files.begin());
    message.line = line;
    message.column = column;
    message.sequence = static_cast<int>(list.size());
    message.severity = severity;
    message.text = std::move(text);
    list.push_back(std::move(message));
}

int Messages::Count(Severity severity) const {
    return static_cast<int>(std::count_if(
        list.begin(), list.end(), [severity](const Message& m) { return m.severity == severity; }));
}

void PrintMessages(const Messages& messages, std::ostream& out) {
    std::vector<const Message*> sorted;
    std::transform(messages.list.begin(), messages.list.end(), std::back_inserter(sorted),
                   [](const Message& message) { return &message; });
    std::sort(sorted.begin(), sorted.end(), [](const Message* a, const Message* b) {
        if (a->fileOrder != b->fileOrder) return a->fileOrder < b->fileOrder;
        if (a->line != b->line) return a->line < b->line;
        if (a->column != b->column) return a->column < b->column;
        return a->sequence < b->sequence;
    });
    for (const Message* message : sorted) {
        out << catcheck::Printable(messages.files[message->fileOrder]) << ':' << message->line
            << ':' << message->column << ": " << SeverityNames[static_cast<int>(message->severity)]
            << ": " << catcheck::Printable(message->text) << '\n';
    }
    out << "catmake: " << catcheck::Counted(messages.Count(Severity::Error), "error") << ", "
        << catcheck::Counted(messages.Count(Severity::Warning), "warning") << ", "
        << catcheck::Counted(messages.Count(Severity::Note), "note") << '\n';
}

}  // namespace catmake
