// catmake/plain_text.cpp: plain text laid out. Each line is first taken as written (tabs
// expanded, code page 437 bytes, a byte a column), then sorted: blank, laid out by hand, or a
// line of a paragraph. Only a paragraph wider than the viewer is refilled: a narrower one is
// shown as its author broke it, whatever the reason for each break, and a line laid out by
// hand is never joined to another, as its columns and line breaks are its meaning.
#include "catmake/plain_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "catmake/layout.h"
#include "catmake/written.h"

namespace catmake {

namespace {

constexpr std::string_view PlainLineEnds = "\r\n\f";  // a form feed, a page break, too
constexpr std::size_t Width = TextWidth;
// The most an indent keeps of its columns: the words keep MinimumWidth beside it.
constexpr std::size_t DeepestIndent = Width - MinimumWidth;
constexpr char Escape = '\x1B';
constexpr char Backspace = '\b';
// Characters that code and diagrams are made of, and prose seldom: a line of more than a fifth
// of them is taken as laid out by hand.
constexpr std::string_view Symbols = "{}[]<>/\\|_=+*#@$%^&~`";
// A line whose words begin with one of these is a command or code: "$ make", "# apt install",
// "{", "| a | b |".
constexpr std::string_view CodeStarts = "$%#{}|+\\";

bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == '\f'; }
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the escape sequence at text[at], an ESC: a control sequence (ESC [, its
// parameters and intermediates, a final byte; SGR's final byte is "m"), an operating system
// command (ESC ], up to BEL or ESC \: a hyperlink, say), or ESC, intermediates and a final
// byte. A sequence cut short by a line end ends there, and the line end stays.
std::size_t EscapeLength(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    const auto within = [&](unsigned char low, unsigned char high) {
        return end < text.size() && static_cast<unsigned char>(text[end]) >= low &&
               static_cast<unsigned char>(text[end]) <= high;
    };
    if (end < text.size() && text[end] == '[') {
        ++end;
        while (within(0x30, 0x3F)) ++end;
        while (within(0x20, 0x2F)) ++end;
        if (within(0x40, 0x7E)) ++end;
    } else if (end < text.size() && text[end] == ']') {
        while (end < text.size() && !IsLineEnd(text[end]) && text[end] != '\a' &&
               text[end] != Escape) {
            ++end;
        }
        if (end < text.size() && text[end] == '\a') {
            ++end;
        } else if (text.substr(end, 2) == "\x1B\\") {
            end += 2;
        }
    } else {
        while (within(0x20, 0x2F)) ++end;
        if (within(0x30, 0x7E)) ++end;
    }
    return end - at;
}

// The character that begins at text[at], in UTF-8: its lead byte and the continuation bytes
// after it.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && IsContinuationByte(text[end])) ++end;
    return end - at;
}

bool HasBoxCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xB0 && byte <= 0xDF;  // box drawing, shades and blocks
    });
}

// A line that is one character over and over after its indent: "-----", "═════", "*****".
bool IsRule(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    return text.size() >= 4 && std::isalnum(static_cast<unsigned char>(text[0])) == 0 &&
           text.find_first_not_of(text[0]) == std::string_view::npos;
}

// A line as written, and what the layout takes it for.
struct WrittenLine {
    std::string text;        // code page 437 bytes, no spaces at the end
    int line = 0;            // the file's line it stands on
    std::size_t indent = 0;  // spaces before the first word
    std::size_t body = 0;    // where the words begin: after the indent and a list's marker
    bool marked = false;     // begins with a list's marker
    bool byHand = false;     // laid out by hand: kept as written
};

// 1 to 3 digits, a letter, or a roman numeral in small or capital letters: "12", "b", "iv".
bool IsEnumerator(std::string_view word) {
    const auto all = [&](auto test) { return std::all_of(word.begin(), word.end(), test); };
    if (word.empty()) return false;
    if (word.size() <= 3 && all([](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return true;
    if (word.size() == 1) return std::isalpha(static_cast<unsigned char>(word[0])) != 0;
    return word.size() <= 5 &&
           (all([](char c) {
                return std::string_view("ivxlc").find(c) != std::string_view::npos;
            }) ||
            all([](char c) {
                return std::string_view("IVXLC").find(c) != std::string_view::npos;
            }));
}

// "-", "*", "+", "o", a bullet, "1.", "b)", "(iv)", "[12]": what begins an item of a list.
bool IsListMarker(std::string_view word) {
    static constexpr std::string_view bullets[] = {"-", "*", "+", "o", "\xF9", "\xFA", "\xFE"};
    if (std::find(std::begin(bullets), std::end(bullets), word) != std::end(bullets)) return true;
    if (word.size() >= 3 && ((word.front() == '(' && word.back() == ')') ||
                             (word.front() == '[' && word.back() == ']'))) {
        return IsEnumerator(word.substr(1, word.size() - 2));
    }
    return word.size() >= 2 && (word.back() == '.' || word.back() == ')') &&
           IsEnumerator(word.substr(0, word.size() - 1));
}

// Whether text ends a sentence: ".", "!", "?", ":" or ";", a closing bracket or quote after it
// or not. Two spaces after a sentence are a typist's habit, not a column.
bool EndsSentence(std::string_view text) {
    while (!text.empty() && std::string_view(")]\"'").find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return !text.empty() && std::string_view(".!?:;").find(text.back()) != std::string_view::npos;
}

// Whether the words of a line (from its body on) were laid out by hand: runs of spaces that
// part columns, box characters, rules and leaders (four of a kind), a command, a table's
// bar, a note in brackets, or more symbols than prose has.
bool IsLaidByHand(std::string_view text, std::size_t body) {
    const std::string_view words = text.substr(body);
    if (words.empty()) return false;
    if (CodeStarts.find(words.front()) != std::string_view::npos || words.starts_with("//") ||
        words.starts_with("/*") || words.back() == '|') {
        return true;
    }
    // A note in brackets on a line of its own, as NEWS files give "[bug introduced in 9.0]"
    if (words.front() == '[' && words.back() == ']') return true;
    std::size_t symbols = 0;
    std::size_t shown = 0;
    if (HasBoxCharacters(words)) return true;
    for (std::size_t at = 0; at < words.size(); ++at) {
        const auto byte = static_cast<unsigned char>(words[at]);
        if (byte == ' ') {
            const std::size_t run = std::min(words.find_first_not_of(' ', at), words.size()) - at;
            if (run >= 3 || (run == 2 && !EndsSentence(words.substr(0, at)))) return true;
            at += run - 1;
            continue;
        }
        ++shown;
        if (Symbols.find(words[at]) != std::string_view::npos) ++symbols;
        if (byte < 0x80 && std::isalnum(byte) == 0 && at + 4 <= words.size() &&
            words[at + 1] == words[at] && words[at + 2] == words[at] &&
            words[at + 3] == words[at]) {
            return true;  // four of a kind: a rule, an arrow, a leader of dots
        }
    }
    return symbols * 5 > shown;
}

WrittenLine Sort(std::string text, int line) {
    WrittenLine written;
    written.text = std::move(text);
    written.line = line;
    if (written.text.empty()) return written;
    written.indent = written.text.find_first_not_of(' ');
    written.body = written.indent;
    const std::size_t wordEnd =
        std::min(written.text.find(' ', written.indent), written.text.size());
    if (IsListMarker(
            std::string_view(written.text).substr(written.indent, wordEnd - written.indent))) {
        written.marked = true;
        written.body = std::min(written.text.find_first_not_of(' ', wordEnd), written.text.size());
    }
    written.byHand = IsLaidByHand(written.text, written.body);
    return written;
}

// Lines after a line that ends in ":" and a blank line, indented deeper than its words, are
// an example it brings in (a command, code, a sample notice), as READMEs and
// reStructuredText's "::" have them: laid out by hand, up to the next line indented no deeper
// than the line that brought them in. A list's item is never one.
void MarkExamples(std::vector<WrittenLine>& lines) {
    const WrittenLine* last = nullptr;  // the last line with words
    bool blankSince = false;
    std::size_t example = std::string::npos;  // while an example runs, the indent it is under
    for (WrittenLine& line : lines) {
        if (line.text.empty()) {
            blankSince = true;
            continue;
        }
        if (example != std::string::npos && line.indent > example) {
            line.byHand = true;
            continue;
        }
        example = std::string::npos;
        if (last != nullptr && blankSince && last->text.back() == ':' && !line.marked &&
            line.indent > last->body) {
            example = last->body;
            line.byHand = true;
            continue;
        }
        last = &line;
        blankSince = false;
    }
}

std::size_t Widest(const std::vector<WrittenLine>& lines, std::size_t begin, std::size_t end) {
    std::size_t widest = 0;
    for (std::size_t k = begin; k < end; ++k) widest = std::max(widest, lines[k].text.size());
    return widest;
}

std::size_t FirstWordLength(const WrittenLine& line) {
    return std::min(line.text.find(' ', line.indent), line.text.size()) - line.indent;
}

// Whether the second line of a paragraph may follow its first: flush with it, indented less (the
// first line's indent, 8 columns at most), or more, where a word of the first line begins (a
// hanging indent, as under a list's marker or after "Note:").
bool FollowsFirst(const WrittenLine& first, const WrittenLine& second) {
    if (second.indent <= first.indent) return first.indent - second.indent <= TabStop;
    return second.indent < first.text.size() && first.text[second.indent] != ' ' &&
           first.text[second.indent - 1] == ' ';
}

// Where the paragraph that begins at lines[begin] ends: its second line follows its first,
// every line after has the second's indent, and each break is one a filling editor makes, the
// next line's first word too long for the line before. A break where that word would have fit
// well within the paragraph's width (its lines' median, so that one long line does not make
// every other break look short) was the author's choice (an address, a verse, a title), and
// ends the paragraph there. A new item of a list, a line laid out by hand and a blank line end
// it too.
std::size_t ParagraphEnd(const std::vector<WrittenLine>& lines, std::size_t begin) {
    const auto joins = [&](std::size_t k) {
        return k < lines.size() && !lines[k].text.empty() && !lines[k].byHand && !lines[k].marked;
    };
    std::size_t end = begin + 1;
    if (joins(end) && FollowsFirst(lines[begin], lines[end])) {
        const std::size_t rest = lines[end].indent;
        while (joins(end) && lines[end].indent == rest) ++end;
    }
    std::vector<std::size_t> widths;
    for (std::size_t k = begin; k < end; ++k) widths.push_back(lines[k].text.size());
    const auto middle = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2);
    std::nth_element(widths.begin(), middle, widths.end());
    // Fillers that look ahead (GNU fmt's, TeX's) leave lines a fifth shorter than the widest.
    const std::size_t reach = *middle - *middle / 5;
    for (std::size_t k = begin + 1; k < end; ++k) {
        if (lines[k - 1].text.size() + 1 + FirstWordLength(lines[k]) <= reach) return k;
    }
    return end;
}

// The words of a paragraph, each with the line it stands on and the spaces it had before it
// (two after a sentence where the paragraph is typed so, one otherwise).
struct Word {
    std::string_view text;
    int line = 0;
    std::size_t gap = 1;
};

std::vector<Word> WordsOf(const std::vector<WrittenLine>& lines, std::size_t begin, std::size_t end,
                          std::size_t from) {
    bool doubled = false;  // two spaces after a sentence, as on a typewriter
    for (std::size_t k = begin; k < end && !doubled; ++k) {
        doubled = lines[k].text.find("  ", lines[k].indent) != std::string::npos;
    }
    std::vector<Word> words;
    for (std::size_t k = begin; k < end; ++k) {
        const std::string_view text = lines[k].text;
        std::size_t at = k == begin ? from : lines[k].indent;
        std::size_t gap = !words.empty() && doubled && EndsSentence(words.back().text) ? 2 : 1;
        while (at < text.size()) {
            const std::size_t wordEnd = std::min(text.find(' ', at), text.size());
            words.push_back({text.substr(at, wordEnd - at), lines[k].line, gap});
            at = std::min(text.find_first_not_of(' ', wordEnd), text.size());
            gap = at - wordEnd >= 2 ? 2 : 1;
        }
    }
    return words;
}

// The paragraph lines[begin, end) filled to the width: its first line keeps its indent and a
// list's marker as written, the rest take the second line's indent (a paragraph of one line
// the indent of its words). A word wider than a line is cut at the width.
void Refill(const std::vector<WrittenLine>& lines, std::size_t begin, std::size_t end, Lines& out,
            std::vector<int>& lineOf) {
    const WrittenLine& first = lines[begin];
    std::size_t from = first.body;
    std::string line = first.text.substr(0, from);
    if (line.size() > DeepestIndent) {  // the marker goes with the words
        from = first.indent;
        line.assign(std::min(first.indent, DeepestIndent), ' ');
    }
    std::size_t hang = end - begin > 1 ? lines[begin + 1].indent : from;
    hang = std::min(hang, DeepestIndent);
    int lineNumber = first.line;
    bool holdsWords = false;
    const std::size_t begun = out.size();
    const auto push = [&] {
        TrimEnd(line);
        out.push_back(std::move(line));
        lineOf.push_back(lineNumber);
        line.assign(hang, ' ');
        holdsWords = false;
    };
    for (const Word& word : WordsOf(lines, begin, end, from)) {
        if (holdsWords && line.size() + word.gap + word.text.size() <= Width) {
            line.append(word.gap, ' ');
            line += word.text;
            continue;
        }
        if (holdsWords) push();
        lineNumber = word.line;
        std::string_view rest = word.text;
        while (line.size() + rest.size() > Width) {
            const std::size_t room = Width - line.size();
            line += rest.substr(0, room);
            rest.remove_prefix(room);
            push();
        }
        line += rest;
        holdsWords = true;
    }
    if (holdsWords || out.size() == begun) push();  // a marker alone is a line too
}

// A line laid out by hand, kept as written; one wider than the width broken after its last
// space that fits (else at the width), the rest on the next lines after the line's indent and
// ContinuationMark, so that a reader sees that they go on from the line before.
void WrapByHand(const WrittenLine& written, Lines& out, std::vector<int>& lineOf) {
    // A picture keeps its first columns in place: cut at the width, not at a space.
    const bool picture = HasBoxCharacters(written.text);
    const std::string prefix =
        std::string(std::min(written.indent, DeepestIndent - ContinuationMark.size()), ' ') +
        std::string(ContinuationMark);
    std::string_view rest = written.text;
    std::size_t width = Width;
    std::string_view before;  // the first piece has no mark
    while (rest.size() > width) {
        std::size_t cut = rest.rfind(' ', width);
        const bool atSpace = !picture && cut != std::string_view::npos && cut > 0 &&
                             rest.find_first_not_of(' ') < cut;
        if (!atSpace) cut = width;
        std::string line = std::string(before) + std::string(rest.substr(0, cut));
        TrimEnd(line);
        out.push_back(std::move(line));
        lineOf.push_back(written.line);
        rest.remove_prefix(cut);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        before = prefix;
        width = Width - prefix.size();
    }
    out.push_back(std::string(before) + std::string(rest));
    lineOf.push_back(written.line);
}

}  // namespace

std::string DropAttributes(std::string_view utf8) {
    if (utf8.find_first_of("\b\x1B") == std::string_view::npos) return std::string(utf8);
    std::string plain;
    plain.reserve(utf8.size());
    std::size_t lineStart = 0;  // in plain: a backspace goes back no further
    for (std::size_t at = 0; at < utf8.size();) {
        const char c = utf8[at];
        if (c == Escape) {
            at += EscapeLength(utf8, at);
            continue;
        }
        if (c != Backspace) {
            plain += c;
            ++at;
            if (IsLineEnd(c)) lineStart = plain.size();
            continue;
        }
        ++at;
        if (plain.size() == lineStart) continue;  // nothing to strike over
        if (at >= utf8.size() || IsLineEnd(utf8[at]) || utf8[at] == Backspace ||
            utf8[at] == Escape) {
            continue;  // the character before stays
        }
        // The character before struck over by the one after: "c BS c" is bold c, "_ BS c"
        // and "c BS _" underlined c; any other pair shows the second, as a terminal would.
        std::size_t before = plain.size() - 1;
        while (before > lineStart && IsContinuationByte(plain[before])) --before;
        const std::size_t length = CharacterLength(utf8, at);
        const std::string_view struck = utf8.substr(at, length);
        at += length;
        if (struck == "_") continue;
        plain.erase(before);
        plain += struck;
    }
    return plain;
}

void DropAttributes(SourceFile& file) {
    if (file.text.find_first_of("\b\x1B") == std::string::npos) return;
    file.text = DropAttributes(file.text);
    file.lineStarts.assign(1, 0);  // no line end was taken away: only their places moved
    const std::string_view text = file.text;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        if (text[at] == '\r' || text[at] == '\n') file.lineStarts.push_back(at + 1);
    }
}

void RenderPlainText(std::string_view utf8, Lines& lines, RenderNotes& notes, int sourceLine) {
    Lines written;
    std::vector<int> writtenLineOf;
    LayOutText(DropAttributes(utf8), PlainLineEnds, std::string_view::npos, written,
               &writtenLineOf);
    std::vector<WrittenLine> sorted;
    sorted.reserve(written.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        sorted.push_back(Sort(std::move(written[k]), writtenLineOf[k]));
    }
    MarkExamples(sorted);
    Lines laid;
    std::vector<int> lineOf;
    for (std::size_t k = 0; k < sorted.size();) {
        const WrittenLine& line = sorted[k];
        if (IsRule(line.text) && line.text.size() > Width) {
            laid.push_back(line.text.substr(0, Width));  // a rule: its length means nothing
            lineOf.push_back(line.line);
            ++k;
        } else if (line.text.empty() || (line.byHand && line.text.size() <= Width)) {
            laid.push_back(line.text);
            lineOf.push_back(line.line);
            ++k;
        } else if (line.byHand) {
            WrapByHand(line, laid, lineOf);
            ++k;
        } else {
            const std::size_t end = ParagraphEnd(sorted, k);
            if (Widest(sorted, k, end) > Width) {
                Refill(sorted, k, end, laid, lineOf);
            } else {
                for (std::size_t j = k; j < end; ++j) {
                    laid.push_back(sorted[j].text);
                    lineOf.push_back(sorted[j].line);
                }
            }
            k = end;
        }
    }
    AppendBlock(laid, lines, notes, sourceLine, &lineOf);
}

}  // namespace catmake
