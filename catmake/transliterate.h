// catmake/transliterate.h: what ICU knows that code page 437 needs: the script of a character,
// text of another script in Latin letters, and the names of characters. Owns the one
// transliterator of the run and the table of Han's readings; cp437.cpp alone asks them.
#pragma once

#include <string>
#include <string_view>

namespace catmake {

// The transliterator text of another script goes through, as ICU names its steps.
// Any-Latin takes Cyrillic by ISO 9 and Greek by its classical scheme, both of which write
// their letters with marks code page 437 lacks: "Щука" would be "Ŝuka", then "Suka". The BGN
// schemes spell those sounds in plain letters ("Shchuka", "Elliniká"), so they go first: for
// Ukrainian's own letters, for the Russian alphabet (Ukrainian words in it read well enough),
// and for Greek. Every other script, and Cyrillic letters of other languages, is Any-Latin's.
// The leading Any-Null keeps the first filter to its own step rather than to the whole; the
// closing NFC puts the marks ICU writes apart back on their letters, where the code page may
// have the letter with the mark ("Elliniká").
inline constexpr char TransliteratorChain[] =
    "Any-Null;"
    "[\\u0404\\u0406\\u0407\\u0490\\u0454\\u0456\\u0457\\u0491] Ukrainian-Latin/BGN;"
    "[\\u0401\\u0410-\\u044F\\u0451] Russian-Latin/BGN;"
    "Greek-Latin/BGN;"
    "Any-Latin;"
    "Any-NFC";

// ICU's code for the script a character is of (its UScriptCode).
int ScriptOf(char32_t c);
// A script that Latin letters stand in for: not Latin, nor the scripts of the characters that
// every script shares (digits, punctuation, symbols) or takes from the one before (marks).
bool IsOtherScript(int script);
bool IsGreek(int script);
// A character of no script of its own that goes on the word it stands in: a mark, or a letter
// every script shares, such as the kana's prolonged sound mark "ー".
// script is ScriptOf(c).
bool TakesScriptBefore(char32_t c, int script);
// Han and the kana are written without spaces between words.
bool IsWrittenWithoutSpaces(int script);
// The script's name as Unicode has it: "Hangul", "Cyrillic", "Han".
std::string ScriptName(int script);

// A run of text of one script in Latin letters, in UTF-8, still with the marks and letters
// that code page 437 may lack ("Malʹchik", "zhōng wén"). Text ICU has no Latin for comes back
// as it is, and so does all of it if ICU cannot make its transliterator.
std::string Transliterated(std::string_view utf8, int script);
// The same through TransliteratorChain as ICU makes it, which Transliterated takes only for
// words its own steps do not cover: for a test that holds the two to the same letters.
std::string TransliteratedByChain(std::string_view utf8);
// Whether Transliterated takes the word through the steps that make_han_readings took from
// the chain as catmake was built (every character of it of their alphabet) and not the chain.
bool HasOwnSteps(std::string_view utf8, int script);

// c's name in the Unicode character database, in capitals: "GRINNING FACE". Empty where it
// has none: controls, private use, code points not assigned.
std::string CharacterName(char32_t c);

}  // namespace catmake
