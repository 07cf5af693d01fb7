// catcheck/topic_check.h: the topic files the walk opens, each read once, and the sections its
// leaves show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "catcheck/context.h"

namespace catcheck {

// The name catbrowse opens for a slot: the slot and ".txt".
std::string TopicFileName(const std::string& slotName);

// The leaf on catalogue line leafLine opens section n of the file that slotName names: a file
// that does not open is reported at the leaf; the section is checked with its file.
void CheckLeafTopic(Context& context, int leafLine, int n, const std::string& slotName);

// A digest of the lines the viewer shows, in order, each given as the text of at most 70
// characters it shows, padded with spaces to 70 or not. It lets tests hold a section as read
// here against what LoadTopic gives.
constexpr std::uint64_t ShownDigestStart = 14695981039346656037u;
std::uint64_t AddShownLine(std::uint64_t digest, std::string_view text);

// One section as the viewer would get it.
struct SectionRead {
    Run run;
    LineSet longLines;  // shown lines longer than the viewer's 70 characters
    std::string firstLong;
    std::array<LineSet, std::size(OddBytes)> odd;  // shown lines that hold each odd byte
    std::uint64_t digest = ShownDigestStart;       // of the lines the viewer shows, in order
};

struct TopicRead {
    std::array<std::optional<SectionRead>, 100> sections;  // [n]: the first key line of n
    ByteFacts facts;
    bool usable = false;
};

// Reads the topic file once, reporting what no section shows: the lines a line that begins
// with "=" cuts from a section, and those under a second key line for the same section.
void ReadTopic(Context& context, const std::string& file, TopicRead& read);

// Reads a file that some leaf may open, once, and checks the sections its leaves show.
void CheckTopicFile(Context& context, const std::string& file);

// For a file that does not open: a file of the directory it was likely meant to be, as a
// clause to add to the finding ("; there is \"Edit.txt\", ..."), or nothing.
std::string NearMissHint(const Context& context, const std::string& file);

}  // namespace catcheck
