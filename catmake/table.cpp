// catmake/table.cpp: tables laid out as columns or as stacked fields, the addresses of their
// links in notes under them: an address is one long word, which would widen its column or
// break in it.
#include "catmake/table.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "catmake/cp437.h"
#include "catmake/layout.h"

namespace catmake {

namespace {
constexpr std::string_view CellSeparator = " \xB3 ";        // │
constexpr std::string_view RuleSeparator = "\xC4\xC5\xC4";  // ─┼─
constexpr std::size_t MinimumColumn = 8;                    // a narrowed column keeps this many

// A table's cells as code page 437 text, the header row first; a row that has fewer cells
// than the table has columns has empty ones. The addresses of its links are notes under it.
struct Table {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> widths;  // the widest cell of each column
    std::vector<std::size_t> words;   // the widest word of each column
    std::vector<char> alignments;     // 'l', 'r', 'c', or 0 for none
    AddressNotes addresses;
};

std::size_t WidestWord(std::string_view text) {
    std::size_t widest = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        widest = std::max(widest, end - at);
        at = end + 1;
    }
    return widest;
}

Table ReadTable(cmark_node* table, FootnoteList& footnotes) {
    const std::size_t columns = cmark_gfm_extensions_get_table_columns(table);
    const std::uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(table);
    Table read;
    read.widths.assign(columns, 0);
    read.words.assign(columns, 0);
    read.alignments.assign(columns, 0);
    for (std::size_t c = 0; alignments != nullptr && c < columns; ++c) {
        read.alignments[c] = static_cast<char>(alignments[c]);
    }
    std::string utf8;
    for (cmark_node* row = cmark_node_first_child(table); row != nullptr;
         row = cmark_node_next(row)) {
        std::vector<std::string>& cells = read.rows.emplace_back(columns);
        std::size_t c = 0;
        for (cmark_node* cell = cmark_node_first_child(row); cell != nullptr && c < columns;
             cell = cmark_node_next(cell), ++c) {
            utf8.clear();
            Gather(cell, Inlines::Shown, utf8, {&footnotes, &read.addresses});
            std::replace(utf8.begin(), utf8.end(), '\n', ' ');
            cells[c] = ToCp437(utf8);
            read.widths[c] = std::max(read.widths[c], cells[c].size());
            read.words[c] = std::max(read.words[c], WidestWord(cells[c]));
        }
    }
    return read;
}

// Each column's width between its low and high, at the cap if that lies between them, the
// cap the largest that keeps the sum within room; the columns the cap would widen by one more
// take what it leaves, the first first. The sum of the lows is within room.
std::vector<std::size_t> ShareOut(const std::vector<std::size_t>& low,
                                  const std::vector<std::size_t>& high, std::size_t room) {
    const auto widthsAt = [&](std::size_t cap) {
        std::vector<std::size_t> widths(low.size());
        for (std::size_t c = 0; c < low.size(); ++c) {
            widths[c] = std::max(low[c], std::min(high[c], cap));
        }
        return widths;
    };
    const auto sumAt = [&](std::size_t cap) {
        const std::vector<std::size_t> widths = widthsAt(cap);
        return std::accumulate(widths.begin(), widths.end(), std::size_t{0});
    };
    std::size_t fits = 0;  // the cap is in [fits, past)
    std::size_t past = *std::max_element(high.begin(), high.end()) + 1;
    while (past - fits > 1) {
        const std::size_t middle = fits + (past - fits) / 2;
        if (sumAt(middle) <= room) {
            fits = middle;
        } else {
            past = middle;
        }
    }
    std::vector<std::size_t> widths = widthsAt(fits);
    std::size_t left = room - std::min(room, sumAt(fits));
    for (std::size_t c = 0; c < widths.size() && left > 0; ++c) {
        if (low[c] <= fits && fits < high[c]) {
            ++widths[c];
            --left;
        }
    }
    return widths;
}

// The width of each column in at most width. A column wider than its share is narrowed, but
// never below its widest word, so that no word breaks, nor below MinimumColumn; the columns
// narrowed share what the others leave evenly. When the widest words cannot all be kept, the
// columns that hold them are narrowed below them, the widest first. Empty when a narrowed
// column would keep fewer than MinimumColumn: the table is stacked.
std::vector<std::size_t> FitColumns(const Table& table, std::size_t width) {
    const std::vector<std::size_t>& widths = table.widths;
    const std::size_t count = widths.size();
    const std::size_t separators = CellSeparator.size() * (count - 1);
    const std::size_t total = std::accumulate(widths.begin(), widths.end(), separators);
    if (total <= width) return widths;
    if (separators >= width) return {};
    const std::size_t room = width - separators;
    std::vector<std::size_t> least(count);  // no column narrower
    std::vector<std::size_t> whole(count);  // no word broken
    for (std::size_t c = 0; c < count; ++c) {
        least[c] = std::min(widths[c], MinimumColumn);
        whole[c] = std::max(least[c], table.words[c]);
    }
    if (std::accumulate(whole.begin(), whole.end(), std::size_t{0}) <= room) {
        return ShareOut(whole, widths, room);
    }
    if (std::accumulate(least.begin(), least.end(), std::size_t{0}) > room) return {};
    return ShareOut(least, whole, room);
}

void AppendCell(std::string& line, std::string_view text, std::size_t width, char alignment) {
    const std::size_t space = width - text.size();
    const std::size_t before = alignment == 'r' ? space : alignment == 'c' ? space / 2 : 0;
    line.append(before, ' ');
    line += text;
    line.append(space - before, ' ');
}

// A row takes as many lines as its tallest cell; a cell wider than its column is filled
// within it.
void AppendRow(const Table& table, const std::vector<std::string>& cells,
               const std::vector<std::size_t>& widths, Lines& out) {
    std::vector<Lines> filled(cells.size());
    std::size_t height = 1;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (cells[c].size() > widths[c]) Fill(cells[c], widths[c], filled[c]);
        height = std::max(height, filled[c].size());
    }
    const auto lineOf = [&](std::size_t c, std::size_t h) -> std::string_view {
        if (cells[c].size() <= widths[c]) return h == 0 ? cells[c] : std::string_view();
        return h < filled[c].size() ? filled[c][h] : std::string_view();
    };
    for (std::size_t h = 0; h < height; ++h) {
        std::string line;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) line += CellSeparator;
            AppendCell(line, lineOf(c, h), widths[c], table.alignments[c]);
        }
        TrimEnd(line);
        out.push_back(std::move(line));
    }
}

// "Header: value", the value filled with a hanging indent under itself; a label too long to
// hang a value from stands on lines of its own, the value indented below it.
void AppendField(std::string_view header, std::string_view value, std::size_t width, Lines& out) {
    if (header.empty()) {
        Fill(value, width, out);
        return;
    }
    std::string label(header);
    label += ':';
    const bool hangs = label.size() + 1 + MinimumWidth <= width;
    const std::size_t indent = hangs ? label.size() + 1 : 2;
    if (!hangs) Fill(label, width, out);
    const std::size_t begin = out.size();
    Fill(value, width - indent, out);
    if (out.size() == begin) {
        if (hangs) out.push_back(std::move(label));
        return;
    }
    if (hangs) {
        label += ' ';
    } else {
        label.assign(indent, ' ');
    }
    PrefixLines(out, begin, label, indent);
}

// A table too wide even narrowed: each row a field a line, a blank line between rows. A
// table of only a header shows its cells.
void AppendStacked(const Table& table, std::size_t width, Lines& out) {
    const std::size_t begin = out.size();
    const std::vector<std::string>& header = table.rows.front();
    if (table.rows.size() == 1) {
        for (const std::string& cell : header) Fill(cell, width, out);
        return;
    }
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        Separate(out, begin);
        for (std::size_t c = 0; c < header.size(); ++c) {
            AppendField(header[c], table.rows[r][c], width, out);
        }
    }
}
// The addresses of the table's links (in UTF-8, as the cells were gathered), "[1] address" each,
// the numbers right-aligned, an address too long for a line cut as Fill cuts a word.
void AppendAddresses(const AddressNotes& notes, std::size_t width, Lines& out) {
    const std::vector<std::string>& addresses = notes.addresses;
    if (addresses.empty()) return;
    out.emplace_back();
    const std::size_t numberWidth = std::to_string(addresses.size()).size();
    for (std::size_t k = 0; k < addresses.size(); ++k) {
        const std::string number = std::to_string(k + 1);
        std::string marker(numberWidth - number.size(), ' ');
        marker += "[" + number + "] ";
        const std::size_t begin = out.size();
        Fill(ToCp437(addresses[k]), width - marker.size(), out);
        PrefixLines(out, begin, marker, marker.size());
    }
}
}  // namespace

void LayOutTable(cmark_node* node, std::size_t width, Lines& out, FootnoteList& footnotes) {
    const Table table = ReadTable(node, footnotes);
    if (table.rows.empty() || table.widths.empty()) return;
    const std::vector<std::size_t> widths = FitColumns(table, width);
    if (widths.empty()) {
        AppendStacked(table, width, out);
        AppendAddresses(table.addresses, width, out);
        return;
    }
    AppendRow(table, table.rows.front(), widths, out);
    std::string rule;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (c > 0) rule += RuleSeparator;
        rule.append(widths[c], Horizontal);
    }
    out.push_back(std::move(rule));
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        AppendRow(table, table.rows[r], widths, out);
    }
    AppendAddresses(table.addresses, width, out);
}

}  // namespace catmake
