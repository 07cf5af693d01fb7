// catmake/links.cpp: the places of the documents, and a link's address resolved to one.
#include "catmake/links.h"

#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "catmake/source.h"

namespace catmake {

namespace {

std::map<std::string, std::string> places;  // by the file's path, made lexically normal
std::string folder;                         // of the document being laid out
// While watched for: a link laid out before any leaf showed its file, and a leaf shows it now.
bool watching = false;
std::set<std::string> missed;  // the files of such links, made lexically normal
bool missedPlace = false;

std::string Normal(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

// "https:", "mailto:", "file:": a scheme is letters, digits, "+", "-" or "." before a ":",
// and a path holds no such ":" before its first "/".
bool HasScheme(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    return address.substr(0, colon).find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") ==
           std::string_view::npos;
}

}  // namespace

void ForgetDocumentPlaces() {
    places.clear();
    folder.clear();
    watching = false;
    missed.clear();
    missedPlace = false;
}

void NoteDocumentPlace(const std::string& path, std::string menuPath) {
    const auto [at, added] = places.emplace(Normal(path), std::move(menuPath));
    if (added && missed.contains(at->first)) missedPlace = true;
}

void WatchForLaterPlaces() { watching = true; }

bool MissedALaterPlace() { return missedPlace; }

std::string EnterDocumentFolder(std::string entered) {
    return std::exchange(folder, std::move(entered));
}

std::string PlaceOfLink(std::string_view address) {
    if (address.empty() || address.front() == '#' || HasScheme(address)) return "";
    const std::string_view path = address.substr(0, address.find_first_of("#?"));
    if (path.empty() || (places.empty() && !watching)) return "";
    std::string normal = Normal(JoinPath(folder, path));
    const auto place = places.find(normal);
    if (place != places.end()) return place->second;
    if (watching) missed.insert(std::move(normal));
    return "";
}

}  // namespace catmake
