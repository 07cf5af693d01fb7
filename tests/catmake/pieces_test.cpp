// tests/catmake/pieces_test.cpp: a source parsed a piece at a time makes the catalogue and the
// messages that it makes parsed whole, whatever crosses from one piece to another.
#include "catmake/pieces.h"

#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "catmake/markdown.h"
#include "catmake/outline.h"
#include "catmake/source.h"
#include "tests/support/test_support.h"

namespace {

// Each case here is text held in memory: SourceOf splits it into lines, Built turns it into one
// printed string, and the tests compare that string for a piece size of 1 with the one for 0. A
// size of 1 ends a piece at every heading that may end one, so the most can cross between pieces;
// 0 leaves the source whole. PieceStarts goes below the outline and reads the pieces themselves,
// to show where they are cut.
catmake::SourceFile SourceOf(std::string text) {
    catmake::SourceFile file;
    file.path = "doc.md";
    file.text = std::move(text);
    file.lineStarts.assign(1, 0);
    for (std::size_t at = 0; at < file.text.size(); ++at) {
        // CR LF is one line end: the step onto the LF keeps the pair from adding two starts.
        // "a\r\nb" gives 0 and 3, while a lone CR or LF gives the offset right after itself. A
        // text that ends in a line end gets a last start equal to its size.
        if (file.text[at] == '\r' && at + 1 < file.text.size() && file.text[at + 1] == '\n') ++at;
        if (file.text[at] == '\r' || file.text[at] == '\n') file.lineStarts.push_back(at + 1);
    }
    return file;
}

// Walks depth first, an entry's own lines before its items, so text moved from one entry to
// another changes the string as surely as text lost.
void Describe(const catmake::Entry& entry, std::string& into) {
    into += "[" + entry.text + "]\n";
    for (const std::string& line : entry.lines) into += line + "\n";
    for (const catmake::Entry& item : entry.items) Describe(item, into);
}

// The outline and every message, in print.
std::string Built(const std::string& text, std::size_t pieceBytes) {
    const catmake::SourceFile source = SourceOf(text);
    catmake::Messages messages;
    catmake::Outline outline;
    catmake::BuildOutline(source, outline, messages, pieceBytes);
    std::string built;
    // Outline and messages go into one string, so a single comparison catches a difference in
    // either, the order of the messages included.
    for (const catmake::Entry& top : outline.top) Describe(top, built);
    std::ostringstream said;
    authoring::PrintRankedFindings(messages, "catmake", true, said);
    return built + said.str();
}

// Where each piece begins, a piece at every heading that may end one.
std::vector<int> PieceStarts(const std::string& text) {
    const catmake::SourceFile source = SourceOf(text);
    catmake::PieceReader reader = catmake::StartPieces(source, 1);
    std::vector<int> starts;
    for (catmake::Piece piece; catmake::ReadPiece(reader, piece);) {
        // The line is taken before ReleasePieces, while the piece's document is still in use. It
        // counts from the start of the source, not of the piece.
        starts.push_back(catmake::StartLine(cmark_node_first_child(piece.document)));
        catmake::ReleasePieces();
    }
    // Called once, after the loop has read the last piece; ReleasePieces is the call made for each
    // piece.
    catmake::ReleaseDocuments();
    return starts;
}

TEST(Pieces, MakeWhatTheWholeSourceMakes) {
    const std::string wide(80, 'w');
    // Each text makes one leaf depend on another. In the first, "twice" is defined in both leaves,
    // and Markdown takes the first definition: a parser that saw only the second leaf would link
    // to second.md instead of first.md. "ÄRGER" is defined later as "ärger", so labels must match
    // across pieces with case folded beyond ASCII.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a link defined in a later leaf, and a label defined twice",
         "# Top\n## One\nSee [the guide][Guide] and [twice].\n\n[twice]: first.md\n"
         "## Two\n[guide]: https://example.org/guide\n  \"Its title\"\n\n[twice]: second.md\n"
         "Also [twice] and [ÄRGER].\n## Three\n[ärger]:\n  under.md\n"},
        {"footnotes cited in one leaf and defined in another, a label defined twice",
         "# Top\n## One\nA claim.[^n] Another.[^same]\n\n[^same]: The first one.\n"
         "## Two\nAgain.[^same]\n\n[^same]: The second one, never shown.\n## Notes\n"
         "[^n]: A note of two paragraphs,\nthe second line lazy.\n\n    Indented on.\n"},
        {"heading marks in code, an HTML block and a list item",
         "# Top\n## One\n```sh\n# a comment\n## another\n```\n<div>\n# inside the block\n"
         "</div>\n\n- an item\n\n  # a heading of the item\n## Two\ntext\n"},
        {"setext headings, CR LF and CR line ends",
         "Top\r\n===\r\n\r\nOne\r\n---\r\ntext\r\n# Next\r## Leaf\rits text\r"},
        {"messages at the lines of later leaves, and of the shape",
         "# Empty top\n# Top\n## One\ntext\n## " + wide + "\n```\n" + wide +
             "\n```\n# Menus\n## Own text\nno screen shows it\n### Leaf\n" + wide + " =x\n"},
        {"a title of front matter over a first level-2 heading",
         "---\ntitle: The Book\n---\n## One\ntext[^a]\n## Two\n[^a]: a note\n### Astray\nmore\n"
         "# Second\n## Menu\n### Leaf\nx\n"},
        {"a menu's own text that begins with a definition",
         "# First\n## Leaf\nx\n# Second\n## Menu\n[d]: https://example.org\nown text\n"
         "### A\nsee [d]\n"},
        {"the third menu level under the second top item",
         "# First\n## Leaf\ntext\n# Second\n## Menu\nits own text\n### A\na\n### B\nb\n"
         "## Other menu\n### C\n=c\n# Third\n## D\nd\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole source sets the standard, so a change of layout or wording needs no new
        // expected text here.
        EXPECT_EQ(Built(c.text, 1), Built(c.text, 0));
    }
}

// A suite of its own, since GoogleTest does not let TEST and TEST_F share one name. The source
// stays in memory; only the files it includes are written to the scratch directory.
class IncludedPieces : public testsupport::ScratchDirectory {};

// A link leads to the leaf that shows its file, before or after it; what is said of included
// files and of the source's shape keeps its order of files.
TEST_F(IncludedPieces, MakeWhatTheWholeSourceMakes) {
    const std::string wide(80, 'w');
    // a.md brings in sub/c.md, so a leaf that includes a.md shows both files, and the links among
    // the three run forward and back between leaves.
    WriteFile("a.md", "Text of a, see [b](b.md).\n\n{{#include sub/c.md}}\n");
    WriteFile("sub/c.md", "```\n" + wide + "\n```\nBack to [a](../a.md).\n");
    WriteFile("b.md", "Text of b, see [a](a.md#top) and [c](sub/c.md).\n");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a link to a file a later leaf shows",
         "# Top\n## One\nSee [b](b.md).\n## Two\n"
         "{{#include a.md}}\n## Three\n{{#include b.md}}\n"},
        {"links to files earlier leaves show",
         "# Top\n## One\n{{#include a.md}}\n## Two\n"
         "{{#include b.md}}\n## Three\nSee [a](a.md).\n"},
        {"the shape said of after an included file",
         "# Top\n## One\n{{#include sub/c.md}}\n# Next\nno screen shows this\n## Two\n"
         "{{#include missing.md}}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Built(c.text, 1), Built(c.text, 0));
    }
}

TEST(Pieces, EndOnlyAtAHeadingOfTheTopLevel) {
    EXPECT_EQ(PieceStarts("# A\n## B\ntext\n# C\n## D\n"), (std::vector<int>{1, 2, 4, 5}));
    // In a fence, an HTML block and a list item the marks are no heading: one piece holds them.
    EXPECT_EQ(PieceStarts("# A\n```\n# x\n```\n<div>\n# y\n</div>\n\n- i\n\n  # z\n## B\n"),
              (std::vector<int>{1, 12}));
}

}  // namespace
