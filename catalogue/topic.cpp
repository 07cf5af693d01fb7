// catalogue/topic.cpp: topic sections.
#include "catalogue/topic.h"

#include <charconv>

#include "catalogue/menu_list.h"
#include "platform/text_file.h"

namespace catalogue {

namespace {
// Loads one numbered section of a topic file as indented, padded lines. NameTopicFile must set the
// name before LoadTopic, and it stays in force for later loads; a section ends by the same
// ReadListLine rule as a menu list.
TopicTextData topicText;
platform::Text<platform::TextCapacity> topicFileName;
platform::TextFile topicFile;  // stays open until the next load closes it
}  // namespace

const TopicTextData& TopicText = topicText;

platform::Text<3> TopicKey(int n) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    platform::Text<3> key = platform::MakeText<3>("=");
    platform::AppendText(key, {digits, static_cast<std::size_t>(end - digits)});
    // The key is matched against a line's beginning, so a bare "=7" would also stop at "=70". With
    // n = 12 the key already has three characters.
    if (key.length == 2) platform::AppendText(key, "=");
    return key;
}

void NameTopicFile(std::string_view name) { platform::SetText(topicFileName, name); }

int LoadTopic(int n) {
    platform::CloseText(topicFile);
    platform::OpenText(topicFile, topicFileName.View());
    int count = 0;
    const bool found = platform::SkipToLineStartingWith(topicFile, TopicKey(n).View());
    platform::Line line;
    while (found && count < TopicLineCapacity && ReadListLine(topicFile, line)) {
        TopicLine& entry = topicText.lines[++count];
        platform::SetText(entry, "  ");
        platform::AppendText(entry, line.View().substr(0, TopicTextWidth));
        // A 10-character line gets 60 spaces after its indent: 2 + 10 + 60 = 72.
        platform::AppendText(entry, Spaces(TopicLineWidth - entry.length).View());
    }
    topicText.count = count;
    return count;
}

}  // namespace catalogue
