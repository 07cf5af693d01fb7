// catmake/table.cpp: tables laid out as columns or as stacked fields.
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
// than the table has columns has empty ones.
struct Table {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> widths;  // the widest cell of each column
    std::vector<char> alignments;     // 'l', 'r', 'c', or 0 for none
};

Table ReadTable(cmark_node* table, FootnoteList& footnotes) {
    const std::size_t columns = cmark_gfm_extensions_get_table_columns(table);
    const std::uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(table);
    Table read;
    read.widths.assign(columns, 0);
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
            Gather(cell, Inlines::Shown, utf8, {&footnotes, nullptr});
            std::replace(utf8.begin(), utf8.end(), '\n', ' ');
            cells[c] = ToCp437(utf8);
            read.widths[c] = std::max(read.widths[c], cells[c].size());
        }
    }
    return read;
}

// The width of each column in at most width, the widest narrowed first to share what is left
// evenly; empty when a narrowed column would keep fewer than MinimumColumn.
std::vector<std::size_t> FitColumns(const std::vector<std::size_t>& widths, std::size_t width) {
    const std::size_t count = widths.size();
    const std::size_t separators = CellSeparator.size() * (count - 1);
    const std::size_t total = std::accumulate(widths.begin(), widths.end(), separators);
    if (total <= width) return widths;
    if (separators >= width) return {};
    std::vector<std::size_t> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    std::size_t left = width - separators;
    std::size_t kept = 0;  // the narrowest columns keep their width
    while (kept < count && sorted[kept] * (count - kept) <= left) left -= sorted[kept++];
    const std::size_t cap = left / (count - kept);
    if (cap < MinimumColumn) return {};
    std::size_t extra = left % (count - kept);
    std::vector<std::size_t> fitted = widths;
    for (std::size_t& column : fitted) {
        if (column <= cap) continue;
        column = cap + (extra > 0 ? 1 : 0);
        extra -= extra > 0 ? 1 : 0;
    }
    return fitted;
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
}  // namespace

void LayOutTable(cmark_node* node, std::size_t width, Lines& out, FootnoteList& footnotes) {
    const Table table = ReadTable(node, footnotes);
    if (table.rows.empty() || table.widths.empty()) return;
    const std::vector<std::size_t> widths = FitColumns(table.widths, width);
    if (widths.empty()) {
        AppendStacked(table, width, out);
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
}

}  // namespace catmake
