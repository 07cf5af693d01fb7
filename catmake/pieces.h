// catmake/pieces.h: a long source parsed a piece at a time, so that the parser holds one
// piece's nodes at once rather than the whole source's (some 16 bytes a byte of text). A piece
// ends where a heading of level 1 to 3 begins at the top level: there every block before it
// is closed, and the text after it parses as a document of its own would. What cmark-gfm
// resolves across the whole document comes with each piece: the first definition, anywhere
// in the source, of each link label and footnote label the piece names, its lines put before
// the piece's text (after it for the first piece, where the piece's own definitions are the
// first). Every node gives the line of the source it stands on (StartLine).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "catmake/source.h"

struct cmark_node;

namespace catmake {

// Text a piece holds at least, where a heading lets it end: 512 KiB, some 8 MB in the parser.
constexpr std::size_t PieceBytes = std::size_t{512} << 10;

struct Definition {
    int first = 0;  // lines of the source
    int last = 0;
};

struct PieceReader {
    const SourceFile& source;
    std::size_t pieceBytes = PieceBytes;
    std::vector<int> splits;  // lines that may begin a heading of level 1 to 3, rising
    std::unordered_map<std::string, Definition> links;  // the first definition of each label
    std::unordered_map<std::string, Definition> notes;  // of each footnote's label
    std::size_t split = 0;                              // the next of splits to look at
    int line = 1;                                       // where the next piece begins
    int tops = 0;  // level-1 headings before it: a level 3 ends a piece under the second alone
    bool titled = false;  // a title of front matter may be a top item: no level 3 ends a piece
};

// The lines where a piece may end and the definitions, found line by line outside code
// between fences.
PieceReader StartPieces(const SourceFile& source, std::size_t pieceBytes);

struct Piece {
    cmark_node* document = nullptr;  // lives until ReleasePieces
    int first = 0;                   // lines of the document, as cmark numbers them, that are
    int last = 0;                    // the piece's own text
};

// Parses the next piece; false after the last.
bool ReadPiece(PieceReader& reader, Piece& piece);

// Whether a top-level block of the piece's document is of its own text: not the heading that
// begins the next piece, nor a definition given with it.
bool IsOwnBlock(const Piece& piece, cmark_node* block);

// Lines first to last of the source parsed again as a document that lasts until
// ReleaseDocuments, with the definitions they name: a heading of the menus outlives its piece.
cmark_node* LastingText(const PieceReader& reader, int first, int last);

}  // namespace catmake
