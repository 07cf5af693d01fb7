// catmake/markdown.cpp: the parser and its include lines. cmark-gfm finds them as it reads
// the blocks, so that which lines belong to a paragraph at the top level is decided by the
// parser itself, once, and the paragraph around an include is parsed with the rest.
#include "catmake/markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <unordered_map>
#include <vector>

namespace catmake {

namespace {
constexpr std::string_view IncludeStart = "{{#include ";
constexpr std::string_view IncludeEnd = "}}";

// The parser's memory, an arena of our own: cmark-gfm's own arena aborts when calloc fails,
// and a run out of memory is to end as any failed run does, with a message and exit 2. So a
// failed allocation throws std::bad_alloc, which RunCatmake catches; cmark-gfm is built with
// unwind tables, and no document parsed in the run is used again. Every allocation is zeroed
// (the chunks come from calloc and are never reused: a release frees them), carries its size
// in a header for realloc, and is never freed alone.
constexpr std::size_t ChunkBytes = std::size_t{4} << 20;
constexpr std::size_t Header = 8;  // the size, and the alignment of every allocation

struct Chunk {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
};
struct Arena {
    std::size_t chunkBytes = ChunkBytes;  // the next chunk's, at least
    std::vector<Chunk> chunks;
    char* lastAllocation = nullptr;  // where realloc may grow in place, at the end of the last
                                     // chunk
};
// Two arenas: what the run keeps (the documents of a plan, the headings of its menus), and the
// pieces of a source parsed one after another (ParsePiece), each let go before the next.
Arena lasting;
Arena passing;

void* Allocate(Arena& arena, std::size_t count, std::size_t size) {
    if (size != 0 && count > (SIZE_MAX - 2 * Header) / size) throw std::bad_alloc();
    const std::size_t need = (count * size + 2 * Header - 1) / Header * Header;
    std::vector<Chunk>& chunks = arena.chunks;
    if (chunks.empty() || chunks.back().size - chunks.back().used < need) {
        const std::size_t bytes = std::max(arena.chunkBytes, need);
        arena.chunkBytes = std::min(2 * arena.chunkBytes, ChunkBytes);
        chunks.reserve(chunks.size() + 1);
        char* fresh = static_cast<char*>(std::calloc(1, bytes));
        if (fresh == nullptr) throw std::bad_alloc();
        chunks.push_back({fresh, bytes, 0});
    }
    Chunk& chunk = chunks.back();
    char* block = chunk.bytes + chunk.used;
    chunk.used += need;
    std::memcpy(block, &need, sizeof need);
    arena.lastAllocation = block;
    return block + Header;
}

void* Reallocate(Arena& arena, void* pointer, std::size_t size) {
    if (pointer == nullptr) return Allocate(arena, 1, size);
    char* block = static_cast<char*>(pointer) - Header;
    std::size_t had = 0;
    std::memcpy(&had, block, sizeof had);
    if (size + Header <= had) return pointer;
    const std::size_t need = (size + 2 * Header - 1) / Header * Header;
    Chunk& last = arena.chunks.back();
    if (block == arena.lastAllocation && block + need <= last.bytes + last.size) {
        last.used += need - had;
        std::memcpy(block, &need, sizeof need);
        return pointer;
    }
    void* moved = Allocate(arena, 1, size);
    std::memcpy(moved, pointer, had - Header);
    return moved;
}

// Whether the node was allocated in the arena.
bool IsInArena(const Arena& arena, const void* node) {
    const char* at = static_cast<const char*>(node);
    return std::any_of(arena.chunks.begin(), arena.chunks.end(), [at](const Chunk& chunk) {
        return at >= chunk.bytes && at < chunk.bytes + chunk.size;
    });
}

void Release(Arena& arena) {
    for (const Chunk& chunk : arena.chunks) std::free(chunk.bytes);
    arena.chunks.clear();
    arena.lastAllocation = nullptr;
}

void* LastingAllocate(std::size_t count, std::size_t size) {
    return Allocate(lasting, count, size);
}
void* LastingReallocate(void* pointer, std::size_t size) {
    return Reallocate(lasting, pointer, size);
}
void* PassingAllocate(std::size_t count, std::size_t size) {
    return Allocate(passing, count, size);
}
void* PassingReallocate(void* pointer, std::size_t size) {
    return Reallocate(passing, pointer, size);
}
void ArenaFree(void*) {}

cmark_mem lastingMemory = {LastingAllocate, LastingReallocate, ArenaFree};

// Documents of a plan, each in an arena of its own while it is parsed, so that each is freed
// once its leaves are laid out (ReleaseDocument). What is allocated for their nodes after the
// parse (cmark's iterators) goes to the lasting arena.
constexpr std::size_t OwnChunkBytes = std::size_t{64} << 10;  // a small page costs little
std::unordered_map<const cmark_node*, Arena> own;
Arena* parsingInto = &lasting;

void* OwnAllocate(std::size_t count, std::size_t size) {
    return Allocate(*parsingInto, count, size);
}
void* OwnReallocate(void* pointer, std::size_t size) {
    return Reallocate(*parsingInto, pointer, size);
}
cmark_mem ownMemory = {OwnAllocate, OwnReallocate, ArenaFree};
cmark_mem passingMemory = {PassingAllocate, PassingReallocate, ArenaFree};

// The source line of each line of a document parsed from pieces of its file, by the document;
// a document not here was parsed from its file whole.
std::unordered_map<const cmark_node*, std::vector<int>> lineMaps;

int SourceLineOf(cmark_node* node, int line) {
    if (line <= 0) return line;  // no line
    while (cmark_node_parent(node) != nullptr) node = cmark_node_parent(node);
    const auto found = lineMaps.find(node);
    if (found == lineMaps.end() || found->second.empty()) return line;
    const std::vector<int>& map = found->second;
    return map[static_cast<std::size_t>(std::clamp(line, 1, static_cast<int>(map.size())) - 1)];
}

cmark_syntax_extension* includeLines = nullptr;
cmark_node_type includeLineType = CMARK_NODE_NONE;

// Whether the line the parser is at would be a line of a paragraph at the top level. parent
// is the innermost block the line continues: the document, a paragraph at the top level, or
// a list at the top level whose last item the line does not continue. Even then the line may
// be a lazy continuation of a paragraph inside a list or a quote, the last of the document's
// last blocks, while that paragraph is open. cmark gives a block its end column when it closes
// it, and a paragraph's last line is never empty: an open paragraph's end column is still 0.
bool IsTopLevelLine(cmark_node* parent) {
    const cmark_node_type type = cmark_node_get_type(parent);
    if (type != CMARK_NODE_DOCUMENT) {
        cmark_node* above = cmark_node_parent(parent);
        if (type != CMARK_NODE_PARAGRAPH && type != CMARK_NODE_LIST) return false;
        if (above == nullptr || cmark_node_get_type(above) != CMARK_NODE_DOCUMENT) return false;
        if (type == CMARK_NODE_PARAGRAPH) return true;
    }
    cmark_node* last = parent;
    while (cmark_node_last_child(last) != nullptr) last = cmark_node_last_child(last);
    return last == parent || cmark_node_get_type(last) != CMARK_NODE_PARAGRAPH ||
           cmark_node_get_end_column(last) != 0;
}

// The path of an include alone on the line the parser is at, from where the parser is in it.
// Most lines are told by their first character, before anything is searched.
std::optional<std::string> PathAt(cmark_parser* parser, const unsigned char* input, int length) {
    const int first = cmark_parser_get_first_nonspace(parser);
    if (first >= length || input[first] != IncludeStart.front()) return std::nullopt;
    std::string_view line(reinterpret_cast<const char*>(input), static_cast<std::size_t>(length));
    line.remove_prefix(static_cast<std::size_t>(cmark_parser_get_offset(parser)));
    while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
    return IncludePath(line);
}

// The path goes into the block, one a line, and the rest of the line is taken: no other
// block is made of it.
void TakeLine(cmark_parser* parser, cmark_node* block, const std::string& path,
              unsigned char* input, int length) {
    std::string paths = cmark_node_get_string_content(block);
    paths += path;
    paths += '\n';
    cmark_node_set_string_content(block, paths.c_str());
    cmark_parser_advance_offset(parser, reinterpret_cast<const char*>(input),
                                length - 1 - cmark_parser_get_offset(parser), 0);
}

// Called for a line where no block of Markdown's own begins; input is the whole line.
cmark_node* OpenIncludeLine(cmark_syntax_extension* extension, int /*indented*/,
                            cmark_parser* parser, cmark_node* parent, unsigned char* input,
                            int length) {
    if (cmark_node_get_type(parent) == includeLineType) return nullptr;
    const std::optional<std::string> path = PathAt(parser, input, length);
    if (!path || !IsTopLevelLine(parent)) return nullptr;
    cmark_node* block = cmark_parser_add_child(parser, parent, includeLineType,
                                               cmark_parser_get_first_nonspace(parser) + 1);
    cmark_node_set_syntax_extension(block, extension);
    TakeLine(parser, block, *path, input, length);
    return block;
}

// Include lines one after another make one block, as they would have made one paragraph
// (the next one indented too); any other line ends it.
int MatchIncludeLine(cmark_syntax_extension*, cmark_parser* parser, unsigned char* input,
                     int length, cmark_node* block) {
    const std::optional<std::string> path = PathAt(parser, input, length);
    if (!path) return 0;
    TakeLine(parser, block, *path, input, length);
    return 1;
}

const char* IncludeLineName(cmark_syntax_extension*, cmark_node*) { return "include_line"; }

cmark_syntax_extension* IncludeLines() {
    if (includeLines == nullptr) {
        includeLineType = cmark_syntax_extension_add_node(0);
        includeLines = cmark_syntax_extension_new("include_line");
        cmark_syntax_extension_set_open_block_func(includeLines, OpenIncludeLine);
        cmark_syntax_extension_set_match_block_func(includeLines, MatchIncludeLine);
        cmark_syntax_extension_set_get_type_string_func(includeLines, IncludeLineName);
    }
    return includeLines;
}
}  // namespace

namespace {
// A bare address reads the same as text and as a link, so the autolink extension would only
// cost time.
cmark_node* Parse(std::string_view text, cmark_mem* memory) {
    cmark_gfm_core_extensions_ensure_registered();
    // Footnotes cost cmark-gfm two walks over the whole document, some 15% of a parse of the
    // Markdown of /usr/share/doc; a text without "[^" has none.
    const int options =
        text.find("[^") != std::string_view::npos ? CMARK_OPT_FOOTNOTES : CMARK_OPT_DEFAULT;
    cmark_parser* parser = cmark_parser_new_with_mem(options, memory);
    // Include lines first: the table extension takes every line of a paragraph as its own,
    // as a table's heading or not, and the extensions after it never see them.
    cmark_parser_attach_syntax_extension(parser, IncludeLines());
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser, extension);
        }
    }
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* document = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    return document;
}
}  // namespace

cmark_node* ParseMarkdown(std::string_view text) { return Parse(text, &lastingMemory); }

cmark_node* ParseDocument(std::string_view text) {
    Arena arena;
    arena.chunkBytes = OwnChunkBytes;
    parsingInto = &arena;
    struct Back {
        ~Back() { parsingInto = &lasting; }  // a failed allocation throws through the parse
    } const back;
    cmark_node* document = nullptr;
    try {
        document = Parse(text, &ownMemory);
    } catch (...) {
        Release(arena);
        throw;
    }
    own.emplace(document, std::move(arena));
    return document;
}

void ReleaseDocument(cmark_node* document) {
    const auto found = own.find(document);
    if (found == own.end()) return;
    Release(found->second);
    own.erase(found);
}

cmark_node* ParseLines(std::string_view text, std::vector<int> sourceLines, bool toLast) {
    cmark_node* document = Parse(text, toLast ? &lastingMemory : &passingMemory);
    lineMaps[document] = std::move(sourceLines);
    return document;
}

cmark_node* ParseAbove(std::string_view text, ArenaMark& mark) {
    mark = {passing.chunks.size(), passing.chunks.empty() ? 0 : passing.chunks.back().used};
    return Parse(text, &passingMemory);
}

void ReleaseTo(const ArenaMark& mark) {
    std::vector<Chunk>& chunks = passing.chunks;
    for (std::size_t k = mark.chunks; k < chunks.size(); ++k) std::free(chunks[k].bytes);
    chunks.resize(std::min(chunks.size(), mark.chunks));
    if (!chunks.empty()) {
        Chunk& last = chunks.back();
        std::memset(last.bytes + mark.used, 0, last.used - mark.used);  // zeroed, as calloc's
        last.used = mark.used;
    }
    passing.lastAllocation = nullptr;
}

void ReleasePieces() {
    for (auto at = lineMaps.begin(); at != lineMaps.end();) {
        at = IsInArena(passing, at->first) ? lineMaps.erase(at) : std::next(at);
    }
    Release(passing);
}

int StartLine(cmark_node* node) { return SourceLineOf(node, cmark_node_get_start_line(node)); }
int EndLine(cmark_node* node) { return SourceLineOf(node, cmark_node_get_end_line(node)); }

namespace {
// The cells of a table's delimiter row ("|---|:-:|"), inside quotes and items too; 0 for any
// other line.
int DelimiterCells(std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of(" \t>"), line.size()));
    if (line.find_first_not_of("-:| \t") != std::string_view::npos) return 0;
    if (line.find('|') == std::string_view::npos) return 0;
    int cells = 0;
    bool dash = false;
    for (const char c : line) {
        if (c == '-') dash = true;
        if (c != '|') continue;
        cells += dash ? 1 : 0;
        dash = false;
    }
    return cells + (dash ? 1 : 0);
}

// The fence a line opens or closes: "```" or "~~~" and on, after at most three spaces.
std::string_view FenceOf(std::string_view line) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos || at > 3) return {};
    line.remove_prefix(at);
    if (!line.starts_with("```") && !line.starts_with("~~~")) return {};
    return line.substr(0, line.find_first_not_of(line.front()));
}

// Whether the line begins a list item: "-", "+", "*" or up to nine digits and "." or ")",
// then a space or the line's end, after quote marks and spaces.
bool BeginsItem(std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of(" \t>"), line.size()));
    std::size_t digits = 0;
    while (digits < line.size() && digits < 9 && line[digits] >= '0' && line[digits] <= '9') {
        ++digits;
    }
    const std::string_view marks = digits > 0 ? ".)" : "-+*";
    if (line.size() <= digits || marks.find(line[digits]) == std::string_view::npos) return false;
    return line.size() == digits + 1 || line[digits + 1] == ' ' || line[digits + 1] == '\t';
}

constexpr std::array<bool, 256> Marks = [] {
    std::array<bool, 256> marks{};
    for (const char c : std::string_view("[*_`<!&\\~")) marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();
bool IsMark(char c) { return Marks[static_cast<unsigned char>(c)]; }

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}
}  // namespace

CostlyText FindCostlyText(std::string_view text, std::size_t cellRoom, std::size_t markRoom) {
    CostlyText found;
    std::string_view fence;  // the fence the code is in, or empty
    int paragraph = 0;       // its first line, or 0 after a blank line
    std::size_t brackets = 0;
    int tableLine = 0;  // the delimiter row of the table the line may be a row of
    std::size_t columns = 0;
    int number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!fence.empty()) {
            const std::string_view close = FenceOf(line);
            if (close.size() >= fence.size() && close.front() == fence.front() &&
                IsBlank(line.substr(line.find(close) + close.size()))) {
                fence = {};
            }
            continue;
        }
        if (IsBlank(line)) {
            paragraph = 0;
            brackets = 0;
            tableLine = 0;
            continue;
        }
        fence = FenceOf(line);
        if (!fence.empty()) continue;
        // A heading is a paragraph of its own line; a list item, and each row of a table,
        // begin one.
        const bool heading =
            line.find_first_not_of(' ') <= 3 && line[line.find_first_not_of(' ')] == '#';
        if (paragraph == 0 || heading || tableLine != 0 || BeginsItem(line)) {
            paragraph = number;
            brackets = 0;
        }
        brackets += static_cast<std::size_t>(std::count(line.begin(), line.end(), '['));
        if (brackets > static_cast<std::size_t>(BracketCapacity)) {
            found.line = paragraph;
            found.why = "the paragraph holds more than " + std::to_string(BracketCapacity) +
                        " \"[\", which the parser would take seconds over: give it blank "
                        "lines, or put code between fences";
            return found;
        }
        found.marks += static_cast<std::size_t>(std::count_if(line.begin(), line.end(), IsMark));
        if (found.marks > markRoom) {
            found.line = number;
            found.why = "the run's text goes past the " + std::to_string(MarkCapacity) +
                        " marks of inline Markdown (\"[\", \"*\", \"_\", \"`\", \"<\", \"!\", "
                        "\"&\", \"\\\", \"~\") that catmake parses, a node or more each: put code "
                        "between fences, or split the catalogue";
            return found;
        }
        if (heading) paragraph = 0;
        const int cells = DelimiterCells(line);
        if (cells > TableColumnCapacity) {
            found.line = number;
            found.why = "a table of " + std::to_string(cells) + " columns, and a screen shows " +
                        std::to_string(TableColumnCapacity) + " at most: split it";
            return found;
        }
        if (cells > 0) {
            tableLine = number;
            columns = static_cast<std::size_t>(cells);
            found.cells += 2 * columns;  // the heading and this row
        } else if (tableLine != 0) {
            found.cells += columns;
        }
        if (found.cells > cellRoom) {
            found.line = tableLine;
            found.why = "the table's cells, rows times columns, take the run past the " +
                        std::to_string(TableCellCapacity) +
                        " cells catmake lays out: shorten the tables";
            return found;
        }
    }
    return found;
}

bool IsIncludeLine(cmark_node* block) {
    return includeLines != nullptr && cmark_node_get_type(block) == includeLineType;
}

std::vector<std::string> IncludeLinePaths(cmark_node* block) {
    std::vector<std::string> paths;
    const char* content = IsIncludeLine(block) ? cmark_node_get_string_content(block) : nullptr;
    for (std::string_view rest = content != nullptr ? content : ""; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        paths.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return paths;
}

std::optional<std::string> IncludePath(std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    line = line.substr(0, line.find_last_not_of(" \t") + 1);
    if (!line.starts_with(IncludeStart) || !line.ends_with(IncludeEnd)) return std::nullopt;
    line = line.substr(IncludeStart.size(), line.size() - IncludeStart.size() - IncludeEnd.size());
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    line = line.substr(0, line.find_last_not_of(' ') + 1);
    if (line.empty()) return std::nullopt;
    return std::string(line);
}

void ReleaseDocuments() {
    for (auto& [document, arena] : own) Release(arena);
    own.clear();
    lineMaps.clear();
    Release(lasting);
    Release(passing);
}

}  // namespace catmake
