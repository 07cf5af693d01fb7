// catmake/plain_text.cpp: plain text laid out as written.
#include "catmake/plain_text.h"

#include <vector>

#include "catmake/written.h"

namespace catmake {

namespace {

constexpr std::string_view PlainLineEnds = "\r\n\f";  // a form feed, a page break, too

}  // namespace

void RenderPlainText(std::string_view utf8, Lines& lines, RenderNotes& notes, int sourceLine) {
    Lines laid;
    std::vector<int> lineOf;
    LayOutText(utf8, PlainLineEnds, TextWidth, laid, &lineOf);
    AppendBlock(laid, lines, notes, sourceLine, &lineOf);
}

}  // namespace catmake
