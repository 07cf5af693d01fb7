// catfind/pattern.cpp: PCRE2, with its JIT where the machine has one.
#include "catfind/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace catfind {

namespace {
pcre2_code* code = nullptr;
pcre2_match_data* matchData = nullptr;  // made once for the run: no allocation per line
bool jit = false;
Literal literal;
std::vector<pcre2_code*> literalCodes;  // each literal, for raw bytes
std::vector<bool> literalJit;           // whether the JIT compiled it
pcre2_match_data* literalData = nullptr;

constexpr std::size_t ScanBlockSize = std::size_t{128} * 1024;

bool IsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsLiteralByte(char c) { return c > ' ' && c < '\x7f'; }

std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x80 && !IsAsciiAlphanumeric(c)) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// For -F: its longest run of literal bytes; any match holds the whole string.
std::string LongestRun(std::string_view text) {
    std::string_view best;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && !IsLiteralByte(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && IsLiteralByte(text[at])) ++at;
        if (at - start > best.size()) best = text.substr(start, at - start);
    }
    return std::string(best);
}

// The words of literal text an expression begins with, each in every match: its first
// characters up to the first that is no literal (a bracket, a dot, a group, an escape of a
// letter), the last of them left out where a quantifier that allows none follows it. None
// where a "|" outside brackets may make another branch match, or where the expression begins
// with a group or an option setting.
std::vector<std::string> LeadingWords(std::string_view pattern) {
    int depth = 0;
    bool bracket = false;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        if (c == '\\') {
            ++at;
        } else if (bracket) {
            bracket = c != ']';
        } else if (c == '[') {
            bracket = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == '|' && depth <= 0) {
            return {};
        }
    }
    std::string run;
    std::size_t at = 0;
    for (; at < pattern.size(); ++at) {
        const char c = pattern[at];
        if (c == '\\' && at + 1 < pattern.size() &&
            static_cast<unsigned char>(pattern[at + 1]) < 0x80 &&
            !IsAsciiAlphanumeric(pattern[at + 1]) && pattern[at + 1] != ' ') {
            run += pattern[++at];
        } else if (IsAsciiAlphanumeric(c) || c == ' ') {
            run += c;
        } else {
            break;
        }
    }
    const bool optional = at < pattern.size() && std::strchr("*?{", pattern[at]) != nullptr;
    if (optional && !run.empty()) run.pop_back();
    std::vector<std::string> words;
    for (std::size_t from = 0; from < run.size();) {
        while (from < run.size() && !IsLiteralByte(run[from])) ++from;
        std::size_t to = from;
        while (to < run.size() && IsLiteralByte(run[to])) ++to;
        if (to - from >= 2) words.emplace_back(run.substr(from, to - from));
        from = to;
    }
    return words;
}

void ReleaseAll() {
    pcre2_match_data_free(matchData);
    pcre2_code_free(code);
    pcre2_match_data_free(literalData);
    for (pcre2_code* literalCode : literalCodes) pcre2_code_free(literalCode);
    literalCodes.clear();
    literalJit.clear();
    matchData = literalData = nullptr;
    code = nullptr;
    literal = Literal{};
}

// PCRE2's first and last code units that every match holds, where they are literal bytes.
std::vector<std::string> RequiredCodeUnits() {
    std::vector<std::string> units;
    for (const auto& [type, unit] : {std::pair{PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT},
                                     std::pair{PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT}}) {
        std::uint32_t kind = 0, value = 0;
        if (pcre2_pattern_info(code, type, &kind) != 0 || kind != 1) continue;
        if (pcre2_pattern_info(code, unit, &value) != 0 || value > 0x7F) continue;
        const std::string byte(1, static_cast<char>(value));
        if (IsLiteralByte(byte[0]) && (units.empty() || units[0] != byte)) units.push_back(byte);
    }
    return units;
}

// Each literal as a pattern of its own, without UTF, for raw bytes: PCRE2's JIT looks for a
// string several times faster than memmem, with SIMD where the machine has it.
bool CompileLiterals() {
    const std::uint32_t flags = literal.caseless ? PCRE2_CASELESS : 0;
    for (const std::string& text : literal.texts) {
        const std::string source = Escaped(text);
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()),
                                             source.size(), flags, &error, &offset, nullptr);
        if (compiled == nullptr) return false;
        literalCodes.push_back(compiled);
        // The interpreter where the JIT fails.
        literalJit.push_back(pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0);
    }
    literalData = pcre2_match_data_create(1, nullptr);
    return literalData != nullptr;
}

// Where literal index first occurs in bytes; bytes.size() when it does not.
std::size_t LiteralAt(std::size_t index, std::string_view bytes) {
    const std::string& text = literal.texts[index];
    if (!literal.caseless && text.size() == 1) {  // one byte: memchr, faster than a match
        const void* found = std::memchr(bytes.data(), text[0], bytes.size());
        return found != nullptr
                   ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                   : bytes.size();
    }
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(bytes.data());
    const int found = literalJit[index] ? pcre2_jit_match(literalCodes[index], subject,
                                                          bytes.size(), 0, 0, literalData, nullptr)
                                        : pcre2_match(literalCodes[index], subject, bytes.size(), 0,
                                                      0, literalData, nullptr);
    return found >= 0 ? pcre2_get_ovector_pointer(literalData)[0] : bytes.size();
}
}  // namespace

void ReleasePattern() { ReleaseAll(); }

std::string PatternSource(std::string_view pattern, const PatternOptions& options) {
    std::string source = options.fixed ? Escaped(pattern) : std::string(pattern);
    if (options.words) source = "(?<!\\w)(?:" + source + ")(?!\\w)";
    return source;
}

bool CompilePattern(std::string_view pattern, const PatternOptions& options, std::string& error) {
    ReleaseAll();
    const std::string source = PatternSource(pattern, options);
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (options.caseless) flags |= PCRE2_CASELESS;
    int number = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), flags, &number,
                         &offset, nullptr);
    if (code == nullptr) {
        std::array<PCRE2_UCHAR, 256> message{};
        pcre2_get_error_message(number, message.data(), message.size());
        // The offset is in the pattern as typed: -F and -w add to it.
        std::size_t typed = offset;
        if (options.words) typed = typed >= 10 ? typed - 10 : 0;
        if (options.fixed) typed = std::min(typed, pattern.size());
        error = std::string(reinterpret_cast<const char*>(message.data())) + " at offset " +
                std::to_string(std::min(typed, pattern.size()));
        return false;
    }
    // Without a JIT (a machine PCRE2 has none for, or one that forbids executable memory) the
    // interpreter matches the same.
    jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    matchData = pcre2_match_data_create_from_pattern(code, nullptr);
    if (options.fixed) {
        if (std::string run = LongestRun(pattern); !run.empty()) literal.texts.push_back(run);
    } else {
        literal.texts = LeadingWords(pattern);
        // A code unit that a word holds already is looked for with the word.
        for (std::string& unit : RequiredCodeUnits()) {
            const bool held = std::any_of(
                literal.texts.begin(), literal.texts.end(),
                [&](const std::string& word) { return word.find(unit) != std::string::npos; });
            if (!held) literal.texts.push_back(std::move(unit));
        }
    }
    // PCRE2 does not say whether its code units are caseless, and an expression may turn
    // caseless within itself ("(?i)z", "(?i:z)"): the letters of one that sets options are
    // looked for in either case.
    literal.caseless =
        options.caseless || (!options.fixed && pattern.find("(?") != std::string_view::npos);
    if (!CompileLiterals()) literal = Literal{};
    for (std::size_t i = 1; i < literal.texts.size(); ++i) {
        if (literal.texts[i].size() > literal.texts[literal.sought].size()) literal.sought = i;
    }
    // Its bytes are the same in the file and in the decoded line, as a match's are, and no
    // case or word rule adds to them.
    literal.isMatch = options.fixed && !options.caseless && !options.words &&
                      literal.texts.size() == 1 && literal.texts[0] == pattern;
    return matchData != nullptr;
}

const Literal& RequiredLiteral() { return literal; }

bool LineHoldsOtherLiterals(std::string_view line) {
    for (std::size_t index = 0; index < literal.texts.size(); ++index) {
        if (index == literal.sought) continue;
        const std::string& text = literal.texts[index];
        if (!literal.caseless) {
            if (line.find(text) == std::string_view::npos) return false;
            continue;
        }
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        const auto same = [&](char a, char b) { return lower(a) == lower(b); };
        if (std::search(line.begin(), line.end(), text.begin(), text.end(), same) == line.end()) {
            return false;
        }
    }
    return true;
}

std::size_t FindLiteral(std::string_view bytes) {
    return literal.texts.empty() ? bytes.size() : LiteralAt(literal.sought, bytes);
}

bool MatchesLine(std::string_view subject) {
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    // The lines are the decoder's own UTF-8: no need to check them again.
    const int found =
        jit ? pcre2_jit_match(code, bytes, subject.size(), 0, PCRE2_NO_UTF_CHECK, matchData,
                              nullptr)
            : pcre2_match(code, bytes, subject.size(), 0, PCRE2_NO_UTF_CHECK, matchData, nullptr);
    return found >= 0;
}

bool NextMatch(std::string_view subject, std::size_t from, std::size_t& start, std::size_t& end) {
    if (from > subject.size()) return false;
    const int found = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                  subject.size(), from, PCRE2_NO_UTF_CHECK, matchData, nullptr);
    if (found < 0) return false;
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(matchData);
    start = vector[0];
    end = vector[1];
    return true;
}

bool LiteralInFile(int fd) {
    if (literal.texts.empty()) return true;
    // The block keeps the last bytes of the one before, so a literal across two reads is found.
    static std::array<char, ScanBlockSize> block;
    std::size_t keep = 0;
    for (const std::string& text : literal.texts) keep = std::max(keep, text.size() - 1);
    std::vector<bool> found(literal.texts.size(), false);
    std::size_t missing = found.size();
    std::size_t kept = 0;
    for (;;) {
        ssize_t count;
        do {
            count = read(fd, block.data() + kept, block.size() - kept);
        } while (count < 0 && errno == EINTR);
        if (count < 0) return true;
        if (count == 0) return false;
        const std::size_t filled = kept + static_cast<std::size_t>(count);
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (found[i] || LiteralAt(i, {block.data(), filled}) == filled) continue;
            found[i] = true;
            if (--missing == 0) return true;
        }
        kept = std::min(keep, filled);
        std::memmove(block.data(), block.data() + filled - kept, kept);
    }
}

}  // namespace catfind
