// catmake/output.h: an outline as catalogue files, and their writing. One topic file a menu,
// named from the menu's place after a generation letter: "t01" for the list under top item 1,
// "t0204" for the third-level list under top item 2, item 4; section n for item n. Every line
// ends in CR LF, and every list and section is followed by a line that begins with "=".
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "catmake/outline.h"

namespace catmake {

struct OutputFile {
    std::string name;  // within the directory
    std::string bytes;
};

// A rebuild writes its topic files under the letter the catalogue in place does not use, so
// that katalog.txt, renamed into place last, is the one moment the catalogue changes; then it
// comes back to the first letter by links and a second katalog.txt. So a first build and a
// rebuild give the same names.
constexpr char FirstGeneration = 't';
constexpr char SecondGeneration = 'u';

// katalog.txt first, then the topic files, their names beginning with generation.
std::vector<OutputFile> CatalogueFiles(const Outline& outline, char generation = FirstGeneration);

// Whether stem (a topic file's name without ".txt") is one that CatalogueFiles gives under
// either letter: "t01" to "t99" but "t02", and "t0201" to "t0299".
bool IsGeneratedName(std::string_view stem);

enum class WriteResult {
    NothingWritten,    // the catalogue in the directory is as it was
    Written,           // the new catalogue is in place, and nothing of the old is left
    WrittenWithFault,  // the new catalogue is in place, with a fault after the switch
};

// Writes the outline's catalogue into directory (made when missing, its parents too), where
// it replaces the one there whole or not at all, even when the run is killed:
// - a lock (flock on the directory) keeps a second run waiting, with a line to notes;
// - files a killed run left are removed first: its hidden temporaries (".catmake-..."), and
//   the topic files its journal (".catmake-journal") lists that katalog.txt does not name;
// - catmake's files are katalog.txt and the files it names that IsGeneratedName takes, and
//   those: any other file where a new file goes, or a file read as one of sources where one
//   is replaced or removed, is a failure naming it before anything is written;
// - the topic files go to temporaries, synced, then to names the catalogue in place does not
//   use; katalog.txt is renamed over the old one last, and then the old topic files go;
//   under the second letter the new files are then linked under the first, a katalog.txt
//   that names those renamed into place, and the second names go (where the file system
//   has no hard links the catalogue stays under the second letter).
// - a record (".catmake-record") keeps the size and a digest of every file of the catalogue
//   written: a file an earlier run wrote and nobody changed since is catmake's, where no
//   katalog.txt names it any more: replaced where a new file goes, and with clean removed
//   once the new catalogue is in place. A file changed since is the author's.
// Signals that end the program are held back meanwhile. failure says what went wrong and
// what is left; empty when nothing did.
WriteResult WriteCatalogue(const std::string& directory, const Outline& outline,
                           const std::vector<std::string>& sources, bool clean, std::ostream& notes,
                           std::string& failure);

}  // namespace catmake
