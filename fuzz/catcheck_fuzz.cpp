// fuzz/catcheck_fuzz.cpp: any catalogue and topic files, checked by catcheck in-process; a
// crash, a sanitizer report or a hang is a finding, and so is a run that leaves the caller's
// directory elsewhere, writes a file or says the check could not run.
//
// Input: parts split by fuzz::SplitParts. The first part is katalog.txt; each later one,
// "%%%NAME" LF BYTES, is the topic file NAME.txt. NAME keeps its first 8 bytes, so that there
// are files whose names are longer than an item's 6, with "/" and NUL made "_" so that
// every file lands in the catalogue's directory; an empty NAME is ".txt", which an item
// with an empty name opens. A part named "katalog" is dropped, and the parts past the fourth
// topic file too. A later part of the same name replaces the earlier. The files are written
// into a fresh directory for each input, and catcheck is run on it as "catcheck cat" with
// its report and messages thrown away. An item's file name may hold "/", as it may for
// catbrowse; catcheck only reads, so such an input at most looks for a file elsewhere.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "catalogue/menu_list.h"
#include "catcheck/catcheck.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

constexpr const char* Directory = "cat";
constexpr std::size_t NameLength = 8;
constexpr std::size_t TopicFileCapacity = 4;

std::set<std::string> FilesOf(const char* directory) {
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        names.insert(entry->path().filename().string());
    }
    Check(!error, "the catalogue's directory can be listed");
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterScratchDirectory();
    static const std::string home = fuzz::WorkingDirectory();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<fuzz::Part> parts = fuzz::SplitParts(input);

    fuzz::MakeEmptyDirectory(Directory);
    std::set<std::string> written =
        fuzz::WriteCatalogueParts(parts, Directory, TopicFileCapacity, NameLength);
    written.insert(std::string(catalogue::CatalogueFileName));

    fuzz::NullBuffer discard;
    std::ostream out(&discard);
    std::ostream err(&discard);
    char program[] = "catcheck";
    char directory[] = "cat";
    char* argv[] = {program, directory, nullptr};
    const int code = catcheck::RunCatcheck(2, argv, out, err);

    Check(code == 0 || code == 1, "a catalogue that is there is checked: exit 0 or 1");
    Check(fuzz::WorkingDirectory() == home, "catcheck goes back to the caller's directory");
    Check(FilesOf(Directory) == written, "catcheck writes no file");
    return 0;
}
