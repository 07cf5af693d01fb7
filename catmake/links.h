// catmake/links.h: links between the documents of one catalogue. A link whose address names a
// file that a leaf of the catalogue shows reads "text (see Menu > Item)": the reader finds it
// by the menus, where an address would lead nowhere on this screen. The places are noted from
// the plan before any text is laid out, so that a link may lead forward as well as back; the
// folder of the document being laid out resolves the relative addresses in it.
#pragma once

#include <string>
#include <string_view>

namespace catmake {

// Forgets every place: a run begins with none.
void ForgetDocumentPlaces();

// The file at path is shown by the leaf at menuPath ("Guide > Install", UTF-8); the first leaf
// noted for a file is its place.
void NoteDocumentPlace(const std::string& path, std::string menuPath);

// Places noted as the leaves are laid out, one after another, rather than all first: from
// now on until ForgetDocumentPlaces, MissedALaterPlace says whether a link was laid out
// without the place of its file that a later leaf gave, and the text must be laid out again.
void WatchForLaterPlaces();
bool MissedALaterPlace();

// The folder of the document whose text is laid out from now on, with its "/" ("" for the
// current one); gives the one before, to be put back after it.
std::string EnterDocumentFolder(std::string entered);

// The menu path of the leaf that shows the file a link's address names, relative to the
// document being laid out ("install.md", "../guide/install.md#usage"); empty for an address
// with a scheme ("https:", "mailto:"), an anchor of the same document, or a file no leaf shows.
std::string PlaceOfLink(std::string_view address);

}  // namespace catmake
