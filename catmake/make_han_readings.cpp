// catmake/make_han_readings.cpp: writes catmake/han_readings.h as catmake is built: ICU's
// Han-Latin reading of every Han character it has one for, in pinyin with its tone marks.
// ICU compiles Han-Latin's rules when a program first asks for them, some 160 ms at the first
// Han of every catmake run; taken once here, they cost a table lookup a character. Han-Latin
// reads a few words otherwise than their characters one by one ("重庆" is "chóng qìng", "重"
// alone "zhòng"); the table reads each character alone, as the rest of Han-Latin does.
//
//     make_han_readings OUTPUT
#include <unicode/translit.h>
#include <unicode/uscript.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_han_readings OUTPUT\n";
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> han(icu::Transliterator::createInstance(
        icu::UnicodeString("Han-Latin", -1, US_INV), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
        std::cerr << "make_han_readings: ICU has no Han-Latin: " << u_errorName(status) << "\n";
        return 1;
    }
    std::map<std::string, int> syllables;  // each reading once, numbered in order
    std::vector<std::pair<UChar32, std::string>> readings;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        UErrorCode scriptStatus = U_ZERO_ERROR;
        if (uscript_getScript(c, &scriptStatus) != USCRIPT_HAN) continue;
        icu::UnicodeString text(c);
        han->transliterate(text);
        if (text == icu::UnicodeString(c)) continue;  // no reading
        std::string reading;
        text.toUTF8String(reading);
        syllables.emplace(reading, 0);
        readings.emplace_back(c, reading);
    }
    int number = 0;
    for (auto& [reading, index] : syllables) index = number++;

    std::ofstream out(argv[1], std::ios::binary);
    out << "// catmake/han_readings.h: made by make_han_readings from ICU's Han-Latin as catmake\n"
           "// is built; not to be edited.\n"
           "#pragma once\n\n#include <cstdint>\n#include <string_view>\n\n"
           "namespace catmake::han {\n\n"
           "struct Reading {\n    char32_t character;\n    std::uint16_t syllable;\n};\n\n"
           "inline constexpr std::string_view Syllables[] = {\n";
    for (const auto& [reading, index] : syllables) out << "    \"" << reading << "\",\n";
    out << "};\n\n// By character, for a binary search.\ninline constexpr Reading Readings[] = {\n";
    for (const auto& [c, reading] : readings) {
        out << "    {0x" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << c
            << std::dec << ", " << syllables.at(reading) << "},\n";
    }
    out << "};\n\n}  // namespace catmake::han\n";
    out.close();
    return out ? 0 : 1;
}
