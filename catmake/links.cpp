// catmake/links.cpp: the places of the documents, and a link's address resolved to one.
#include "catmake/links.h"

#include <filesystem>
#include <map>
#include <utility>

#include "catmake/source.h"

namespace catmake {

namespace {

std::map<std::string, std::string> places;  // by the file's path, made lexically normal
std::string folder;                         // of the document being laid out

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
}

void NoteDocumentPlace(const std::string& path, std::string menuPath) {
    places.emplace(Normal(path), std::move(menuPath));
}

std::string EnterDocumentFolder(std::string entered) {
    return std::exchange(folder, std::move(entered));
}

std::string PlaceOfLink(std::string_view address) {
    if (address.empty() || address.front() == '#' || HasScheme(address)) return "";
    const std::string_view path = address.substr(0, address.find_first_of("#?"));
    if (path.empty() || places.empty()) return "";
    const auto place = places.find(Normal(JoinPath(folder, path)));
    return place != places.end() ? place->second : "";
}

}  // namespace catmake
