// catalogue/topic.h: reads one numbered section of a topic file.
// Owns TopicText: LoadTopic overwrites it, the viewer only reads it. At most one topic file is
// open at any time.
#pragma once

#include <array>
#include <string_view>

#include "platform/text.h"

namespace catalogue {

constexpr int TopicLineCapacity = 520;  // lines taken from one section
constexpr int TopicTextWidth = 70;      // characters of a file line that are shown
constexpr int TopicLineWidth = 72;      // two spaces, then the 70
constexpr int TopicLineTextCapacity = 75;

using TopicLine = platform::Text<TopicLineTextCapacity>;

struct TopicTextData {
    int count = 0;
    std::array<TopicLine, TopicLineCapacity + 1> lines;  // lines[1..520]; past count: stale
};
extern const TopicTextData& TopicText;

// "=" and the digits of n, and one more "=" when n has a single digit: "=7=", "=12".
platform::Text<3> TopicKey(int n);

// The name the next LoadTopic opens, passed to the file system as it stands: a plain name is
// found in the current directory, a name with a directory part there.
void NameTopicFile(std::string_view name);

// Closes the previous topic file, opens the named one and reads section n (1..99) into
// TopicText; gives its line count. A section that no line starts is empty.
int LoadTopic(int n);

}  // namespace catalogue
