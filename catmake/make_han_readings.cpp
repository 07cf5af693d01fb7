// catmake/make_han_readings.cpp: writes catmake/han_readings.h as catmake is built: ICU's
// Han-Latin reading of every Han character it has one for, in pinyin with its tone marks, and
// for the other scripts catmake meets most the steps that catmake's transliterator takes on a
// word of them, as rules and normalizations.
//
// ICU compiles Han-Latin's rules when a program first asks for them, some 160 ms at the first
// Han of every catmake run; taken once here, they cost a table lookup a character. Han-Latin
// reads a few words otherwise than their characters one by one ("重庆" is "chóng qìng", "重"
// alone "zhòng"); the table reads each character alone, as the rest of Han-Latin does.
//
// Every other script's transliterator is made by name, and the first name a run asks for
// costs some 13 ms before any rule is compiled: ICU then registers the 700-odd names it knows.
// A transliterator made from rules alone skips that, and compiles in well under a millisecond.
// So the transliterator catmake uses (TransliteratorChain) is taken apart here into what it
// does to a word of each script: the rules of each step, the normalization steps between them
// and the characters each step touches, as ICU has them. Any-Latin's step is the script's own
// transliterator, which is what Any-Latin takes for a word of one script. catmake runs those
// steps itself on a word whose every character is of the script's letters here (Alphabets),
// and the chain on any other; a test holds the two to the same letters for every character of
// those alphabets, every pair and many longer words.
//
//     make_han_readings OUTPUT
#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/uscript.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "transliterate.h"  // the chain; catmake/ is this file's folder

namespace {

// The scripts whose words take the steps, and their letters (and the marks that go on them),
// as ranges of code points. A word with a character outside them takes the whole chain.
struct Alphabet {
    UScriptCode script;
    std::vector<std::pair<UChar32, UChar32>> ranges;
};
const std::vector<Alphabet>& Alphabets() {
    static const std::vector<Alphabet> alphabets = {
        {USCRIPT_HANGUL, {{0xAC00, 0xD7A3}}},
        {USCRIPT_CYRILLIC, {{0x0401, 0x0401}, {0x0410, 0x044F}, {0x0451, 0x0451}}},
        {USCRIPT_GREEK,
         {{0x0386, 0x0386},
          {0x0388, 0x038A},
          {0x038C, 0x038C},
          {0x038E, 0x03A1},
          {0x03A3, 0x03CE}}},
        {USCRIPT_HEBREW, {{0x05D0, 0x05EA}}},
        {USCRIPT_ARABIC, {{0x0621, 0x063A}, {0x0641, 0x064A}}},
        {USCRIPT_HIRAGANA, {{0x3041, 0x3096}, {0x309D, 0x309E}}},
        {USCRIPT_KATAKANA, {{0x30A1, 0x30FA}, {0x30FC, 0x30FE}}},
    };
    return alphabets;
}

enum class Kind { Group, Script, Rules, Nfc, Nfd, Nfkc, Nfkd };
constexpr const char* KindNames[] = {"Group", "Script", "Rules", "Nfc", "Nfd", "Nfkc", "Nfkd"};

struct Step {
    Kind kind = Kind::Group;
    int filter = -1;  // into the filters, or none
    int rules = -1;   // into the rules, for Kind::Rules
    int script = -1;  // for Kind::Script
    std::vector<int> children;
};

struct Tables {
    std::vector<Step> steps;
    std::vector<std::string> filters;
    std::vector<std::string> rules;
    std::string failure;  // the first part that cannot be taken apart
};

std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

int Intern(std::vector<std::string>& list, const std::string& text) {
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k] == text) return static_cast<int>(k);
    }
    list.push_back(text);
    return static_cast<int>(list.size()) - 1;
}

// A filter as the ranges it holds. ICU builds a set named by a property ("[:Katakana:]") by
// looking at every range of characters the property might change at, some 3 million
// instructions a set at each run; ranges it reads at once. (Not so in rules: there the same
// set stands in many rules, and ICU builds a property's set faster than it reads its ranges.)
std::string RangesOf(const icu::UnicodeSet& set) {
    icu::UnicodeSet ranges;
    ranges.addAll(set);  // built by hand: it keeps no pattern to give back
    icu::UnicodeString pattern;
    ranges.toPattern(pattern, true);
    return Utf8(pattern);
}

std::string FilterOf(const icu::Transliterator& t) {
    const icu::UnicodeFilter* filter = t.getFilter();
    if (filter == nullptr) return {};
    // A transliterator's filter is a UnicodeSet whenever ICU makes it from rules or an ID.
    return RangesOf(*static_cast<const icu::UnicodeSet*>(filter));
}

// The rules with each set named by a property ("[:L:]", "[:Lowercase:]") made once, as a
// variable the rules name: ICU builds such a set by looking at every range of characters the
// property might change at, some 2 million instructions, and the rules as ICU gives them back
// name [:L:] in 19 places and [:M:] in 34. (Written as its ranges instead, a set costs more
// to read than to build.)
std::string WithPropertiesOnce(const std::string& rules) {
    std::map<std::string, std::string> variables;  // "[:L:]" -> "$catmakeProperty1"
    std::string body;
    for (std::size_t at = 0; at < rules.size();) {
        const std::size_t colon = rules.find("[:", at);
        const std::size_t end = colon == std::string::npos ? colon : rules.find(":]", colon + 2);
        if (end == std::string::npos) {
            body.append(rules, at, std::string::npos);
            break;
        }
        const std::string name = rules.substr(colon, end + 2 - colon);
        auto [found, isNew] = variables.try_emplace(name);
        if (isNew) found->second = "$catmakeProperty" + std::to_string(variables.size());
        body.append(rules, at, colon - at);
        body += found->second;
        at = end + 2;
    }
    std::string out;
    for (const auto& [name, variable] : variables) {
        out.append(variable).append(" = ").append(name).append(";\n");
    }
    return out + body;
}

// "::NFD;" or "::nfkd(nfc);": the forward name, in lower case; empty for rules.
std::string IdStep(const std::string& rules) {
    if (rules.rfind("::", 0) != 0 || rules.find("::", 2) != std::string::npos) return {};
    std::string name = rules.substr(2, rules.find_first_of("(;") - 2);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

int Walk(const icu::Transliterator& t, UScriptCode script, Tables& tables);

int Add(Tables& tables, Step step) {
    tables.steps.push_back(std::move(step));
    return static_cast<int>(tables.steps.size()) - 1;
}

// One step that no other is made of.
int Leaf(const icu::Transliterator& t, UScriptCode script, Tables& tables) {
    const std::string filter = FilterOf(t);
    icu::UnicodeString text;
    t.toRules(text, true);
    std::string rules = Utf8(text);
    const std::string header = "::" + filter + ";";
    if (!filter.empty() && rules.rfind(header, 0) == 0) {
        rules.erase(0, header.size());
        rules.erase(0, rules.find_first_not_of('\n'));
    }
    Step step;
    step.filter = filter.empty() ? -1 : Intern(tables.filters, filter);
    if (rules.find("::") == std::string::npos) {
        step.kind = Kind::Rules;
        step.rules = Intern(tables.rules, WithPropertiesOnce(rules));
        return Add(tables, step);
    }
    const std::string name = IdStep(rules);
    if (name == "null" || name == "any-null") return -1;
    static const std::map<std::string, Kind> normalizations = {
        {"nfc", Kind::Nfc},   {"any-nfc", Kind::Nfc}, {"nfd", Kind::Nfd},
        {"nfkc", Kind::Nfkc}, {"nfkd", Kind::Nfkd},   {"any-nfd", Kind::Nfd}};
    if (const auto found = normalizations.find(name); found != normalizations.end()) {
        step.kind = found->second;
        return Add(tables, step);
    }
    if (name == "any-latin") {
        // Any-Latin takes a word of one script, with the marks and shared characters in it,
        // through that script's own transliterator.
        UErrorCode status = U_ZERO_ERROR;
        const std::string id = std::string(uscript_getName(script)) + "-Latin";
        const std::unique_ptr<icu::Transliterator> own(icu::Transliterator::createInstance(
            icu::UnicodeString(id.c_str(), -1, US_INV), UTRANS_FORWARD, status));
        if (U_FAILURE(status) || own == nullptr) {
            tables.failure = "no " + id;
            return -1;
        }
        step.kind = Kind::Script;
        step.script = script;
        const int child = Walk(*own, script, tables);
        if (child < 0) return -1;
        step.children = {child};
        return Add(tables, step);
    }
    if (tables.failure.empty()) tables.failure = "a step " + rules;
    return -1;
}

int Walk(const icu::Transliterator& t, UScriptCode script, Tables& tables) {
    const int count = t.countElements();
    if (count <= 1) return Leaf(t, script, tables);
    std::vector<int> children;
    for (int k = 0; k < count; ++k) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Transliterator& element = t.getElement(k, status);
        if (U_FAILURE(status)) {
            tables.failure = "an element that ICU does not give";
            return -1;
        }
        if (const int child = Walk(element, script, tables); child >= 0) children.push_back(child);
    }
    Step group;
    const std::string filter = FilterOf(t);
    group.filter = filter.empty() ? -1 : Intern(tables.filters, filter);
    group.children = std::move(children);
    return Add(tables, group);
}

// A string as a C++ literal: bytes outside printable ASCII, quotes and backslashes in octal.
std::string Literal(const std::string& text) {
    std::ostringstream out;
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
            out << c;
        } else {
            out << '\\' << std::oct << std::setw(3) << std::setfill('0') << static_cast<int>(byte)
                << std::dec;
        }
    }
    out << '"';
    return out.str();
}

bool WriteHan(std::ostream& out) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> han(icu::Transliterator::createInstance(
        icu::UnicodeString("Han-Latin", -1, US_INV), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        std::cerr << "make_han_readings: ICU has no Han-Latin: " << u_errorName(status) << "\n";
        return false;
    }
    std::map<std::string, int> syllables;  // each reading once, numbered in order
    std::vector<std::pair<UChar32, std::string>> readings;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        UErrorCode scriptStatus = U_ZERO_ERROR;
        if (uscript_getScript(c, &scriptStatus) != USCRIPT_HAN) continue;
        icu::UnicodeString text(c);
        han->transliterate(text);
        if (text == icu::UnicodeString(c)) continue;  // no reading
        std::string reading = Utf8(text);
        syllables.emplace(reading, 0);
        readings.emplace_back(c, reading);
    }
    int number = 0;
    for (auto& [reading, index] : syllables) index = number++;
    out << "namespace han {\n\n"
           "struct Reading {\n    char32_t character;\n    std::uint16_t syllable;\n};\n\n"
           "inline constexpr std::string_view Syllables[] = {\n";
    for (const auto& [reading, index] : syllables) out << "    \"" << reading << "\",\n";
    out << "};\n\n// By character, for a binary search.\ninline constexpr Reading Readings[] = {\n";
    for (const auto& [c, reading] : readings) {
        out << "    {0x" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << c
            << std::dec << ", " << syllables.at(reading) << "},\n";
    }
    out << "};\n\n}  // namespace han\n\n";
    return true;
}

bool WriteSteps(std::ostream& out) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> chain(icu::Transliterator::createInstance(
        icu::UnicodeString(catmake::TransliteratorChain, -1, US_INV), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || chain == nullptr) {
        // catmake then fails to make it too, and writes other scripts as they stand.
        std::cerr << "make_han_readings: ICU cannot make the chain: " << u_errorName(status)
                  << "; no steps written\n";
    }
    Tables tables;
    struct Taken {
        UScriptCode script;
        int step;
        int firstRange;
        int ranges;
    };
    std::vector<Taken> taken;
    std::vector<std::pair<UChar32, UChar32>> ranges;
    for (const Alphabet& alphabet : Alphabets()) {
        if (chain == nullptr) break;
        Tables attempt = tables;
        const int step = Walk(*chain, alphabet.script, attempt);
        if (step < 0 || !attempt.failure.empty()) {
            // That script's words take the chain: slower, the same letters.
            std::cerr << "make_han_readings: " << uscript_getName(alphabet.script)
                      << " takes the chain: " << attempt.failure << "\n";
            continue;
        }
        tables = std::move(attempt);
        taken.push_back({alphabet.script, step, static_cast<int>(ranges.size()),
                         static_cast<int>(alphabet.ranges.size())});
        ranges.insert(ranges.end(), alphabet.ranges.begin(), alphabet.ranges.end());
    }
    out << "namespace steps {\n\n"
           "// Script: a group over the characters of its script and those of none (marks,\n"
           "// shared characters), as Any-Latin takes a word of one script.\n"
           "enum class Kind : unsigned char { Group, Script, Rules, Nfc, Nfd, Nfkc, Nfkd };\n\n"
           "// A group's children are Children[first] to Children[first + count - 1].\n"
           "struct Step {\n    Kind kind;\n    std::int16_t filter;  // into Filters; -1 for "
           "none\n    std::int16_t rules;   // into Rules, for Kind::Rules\n"
           "    std::int16_t script;  // a UScriptCode, for Kind::Script\n"
           "    std::int16_t first;\n    std::int16_t count;\n};\n\n"
           "struct Range {\n    char32_t first;\n    char32_t last;\n};\n\n"
           "struct Script {\n    int script;  // a UScriptCode\n    std::int16_t step;\n"
           "    std::int16_t firstRange;\n    std::int16_t ranges;\n};\n\n";
    out << "inline constexpr std::string_view Filters[] = {\n";
    for (const std::string& filter : tables.filters) out << "    " << Literal(filter) << ",\n";
    out << "    \"\"};\n\ninline constexpr std::string_view Rules[] = {\n";
    for (const std::string& rules : tables.rules) out << "    " << Literal(rules) << ",\n";
    out << "    \"\"};\n\ninline constexpr Step Steps[] = {\n";
    std::vector<int> children;
    for (const Step& step : tables.steps) {
        out << "    {Kind::" << KindNames[static_cast<int>(step.kind)] << ", " << step.filter
            << ", " << step.rules << ", " << step.script << ", " << children.size() << ", "
            << step.children.size() << "},\n";
        children.insert(children.end(), step.children.begin(), step.children.end());
    }
    out << "    {Kind::Group, -1, -1, -1, 0, 0},  // none: so that no table is empty\n"
           "};\n\ninline constexpr std::int16_t Children[] = {\n   ";
    for (const int child : children) out << " " << child << ",";
    out << " -1};\n\ninline constexpr Range Ranges[] = {\n";
    for (const auto& [first, last] : ranges) {
        out << "    {0x" << std::hex << std::uppercase << first << ", 0x" << last << std::dec
            << "},\n";
    }
    out << "    {1, 0},  // none\n};\n\ninline constexpr Script Scripts[] = {\n";
    for (const Taken& script : taken) {
        out << "    {" << static_cast<int>(script.script) << ", " << script.step << ", "
            << script.firstRange << ", " << script.ranges << "},  // "
            << uscript_getName(script.script) << "\n";
    }
    out << "    {-1, 0, 0, 0},  // none: no script's code is -1\n};\n\n}  // namespace steps\n\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_han_readings OUTPUT\n";
        return 2;
    }
    std::ostringstream text;
    text << "// catmake/han_readings.h: made by make_han_readings from ICU's Han-Latin and the\n"
            "// transliterators of other scripts as catmake is built; not to be edited.\n"
            "#pragma once\n\n#include <cstdint>\n#include <string_view>\n\n"
            "namespace catmake {\n\n";
    if (!WriteHan(text) || !WriteSteps(text)) return 1;
    text << "}  // namespace catmake\n";
    std::ofstream out(argv[1], std::ios::binary);
    out << text.str();
    out.close();
    return out ? 0 : 1;
}
