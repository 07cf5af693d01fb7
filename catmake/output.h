// catmake/output.h: an outline as catalogue files, and their writing. One topic file a menu,
// named from the menu's place: "t01" for the list under top item 1, "t0204" for the
// third-level list under top item 2, item 4; section n for item n. Every line ends in CR LF,
// and every list and section is followed by a line that begins with "=".
#pragma once

#include <string>
#include <vector>

#include "catmake/outline.h"

namespace catmake {

struct OutputFile {
    std::string name;  // within the directory
    std::string bytes;
};

// katalog.txt first, then the topic files.
std::vector<OutputFile> CatalogueFiles(const Outline& outline);

// Writes the files into directory (made when missing, its parents too), each under a
// temporary name first, then renamed into place, with the signals that would end the program
// held back meanwhile: a failed or interrupted run leaves the catalogue that was there whole.
// Nothing else in the directory is touched. False with what failed.
bool WriteFiles(const std::string& directory, const std::vector<OutputFile>& files,
                std::string& failure);

}  // namespace catmake
