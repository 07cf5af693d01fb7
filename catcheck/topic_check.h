// catcheck/topic_check.h: the topic file and section that a leaf opens.
#pragma once

#include <string>

#include "catcheck/context.h"

namespace catcheck {

// The name catbrowse opens for a slot: the slot and ".txt".
std::string TopicFileName(const std::string& slotName);

// What is known of the file, read once; the file's own byte findings are made on the first call.
const TopicFileState& TopicFile(Context& context, const std::string& file);

// The leaf on catalogue line leafLine (an editor's number) opens section n of the file that
// slotName names. Reports a missing file or section at the leaf, and what the section shows
// wrong in the topic file, once for each file and section.
void CheckLeafTopic(Context& context, int leafLine, int n, const std::string& slotName);

// For a file that does not open: a file of the directory it was likely meant to be, as a
// clause to add to the finding ("; there is \"Edit.txt\", ..."), or nothing.
std::string NearMissHint(const std::string& file);

}  // namespace catcheck
