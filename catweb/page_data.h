// catweb/page_data.h: the page's data scripts. The page loads them with <script> elements, which
// work from file:// as well as over HTTP, where a fetch of a file beside the page would not:
//
//   catalogue.js    globalThis.catbrowseCatalogue = {files: {"katalog.txt": "BASE64", ...}};
//                   every file the program may open, under the name it opens it by, its
//                   bytes exact (code page 437 text, CR LF line ends) in base64;
//   search-data.js  globalThis.catbrowseSearch = {sections: ["LINE\nLINE...", ...],
//                   viewerRows: 21, leaves: [["Menu > Item", "Down Enter", SECTION], ...]};
//                   each section the viewer can show, once, as its lines, decoded to UTF-8
//                   and joined by line feeds (line k of the viewer is the k-th); the viewer's
//                   text rows, for the keys that scroll a line into view (Down until the
//                   line is the top row or the last line the bottom one); and each leaf with
//                   its menu path, the keys that open it from the top menu and its section.
#pragma once

#include <string>
#include <string_view>

namespace catweb {

// Appends bytes in base64 (RFC 4648, with padding).
void AppendBase64(std::string& to, std::string_view bytes);

// Appends UTF-8 text as a JavaScript string literal in double quotes, JSON's escapes alone, so
// the line separators U+2028 and U+2029 are escaped too; bytes that are no UTF-8 become U+FFFD.
void AppendJsString(std::string& to, std::string_view text);

}  // namespace catweb
