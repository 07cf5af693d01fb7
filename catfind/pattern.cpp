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
pcre2_code* literalCode = nullptr;  // the caseless literal, without UTF, for raw file bytes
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

void Release() {
    pcre2_match_data_free(matchData);
    pcre2_code_free(code);
    pcre2_match_data_free(literalData);
    pcre2_code_free(literalCode);
    matchData = literalData = nullptr;
    code = literalCode = nullptr;
    literal = Literal{};
}

// PCRE2's first or last code unit that every match holds, where it is a literal byte.
std::string RequiredCodeUnit() {
    for (const auto& [type, unit] :
         {std::pair{PCRE2_INFO_LASTCODETYPE, PCRE2_INFO_LASTCODEUNIT},
          std::pair{PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT}}) {
        std::uint32_t kind = 0, value = 0;
        if (pcre2_pattern_info(code, type, &kind) != 0 || kind != 1) continue;
        if (pcre2_pattern_info(code, unit, &value) != 0 || value > 0x7F) continue;
        const char byte = static_cast<char>(value);
        if (IsLiteralByte(byte)) return std::string(1, byte);
    }
    return {};
}

bool CompileLiteral() {
    if (literal.text.empty() || !literal.caseless) return true;
    const std::string source = Escaped(literal.text);
    int error = 0;
    PCRE2_SIZE offset = 0;
    literalCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                PCRE2_CASELESS, &error, &offset, nullptr);
    if (literalCode == nullptr) return false;
    pcre2_jit_compile(literalCode, PCRE2_JIT_COMPLETE);  // the interpreter where it fails
    literalData = pcre2_match_data_create_from_pattern(literalCode, nullptr);
    return literalData != nullptr;
}

bool FindLiteral(std::string_view bytes) {
    if (!literal.caseless) {
        return memmem(bytes.data(), bytes.size(), literal.text.data(), literal.text.size()) !=
               nullptr;
    }
    return pcre2_match(literalCode, reinterpret_cast<PCRE2_SPTR>(bytes.data()), bytes.size(), 0, 0,
                       literalData, nullptr) >= 0;
}
}  // namespace

std::string PatternSource(std::string_view pattern, const PatternOptions& options) {
    std::string source = options.fixed ? Escaped(pattern) : std::string(pattern);
    if (options.words) source = "(?<!\\w)(?:" + source + ")(?!\\w)";
    return source;
}

bool CompilePattern(std::string_view pattern, const PatternOptions& options, std::string& error) {
    Release();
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
        literal.text = LongestRun(pattern);
    } else {
        literal.text = RequiredCodeUnit();
    }
    literal.caseless = options.caseless;
    if (!CompileLiteral()) literal = Literal{};
    return matchData != nullptr;
}

const Literal& RequiredLiteral() { return literal; }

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
    if (literal.text.empty()) return true;
    // The block keeps the last bytes of the one before, so a literal across two reads is found.
    static std::array<char, ScanBlockSize> block;
    const std::size_t keep = literal.text.size() - 1;
    std::size_t kept = 0;
    for (;;) {
        ssize_t count;
        do {
            count = read(fd, block.data() + kept, block.size() - kept);
        } while (count < 0 && errno == EINTR);
        if (count < 0) return true;
        if (count == 0) return false;
        const std::size_t filled = kept + static_cast<std::size_t>(count);
        if (FindLiteral({block.data(), filled})) return true;
        kept = std::min(keep, filled);
        std::memmove(block.data(), block.data() + filled - kept, kept);
    }
}

}  // namespace catfind
