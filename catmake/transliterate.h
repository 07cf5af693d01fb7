// catmake/transliterate.h: what ICU knows that code page 437 needs: the script of a character,
// text of another script in Latin letters, and the names of characters. Owns the one
// transliterator of the run and the table of Han's readings; cp437.cpp alone asks them.
#pragma once

#include <string>
#include <string_view>

namespace catmake {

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

// c's name in the Unicode character database, in capitals: "GRINNING FACE". Empty where it
// has none: controls, private use, code points not assigned.
std::string CharacterName(char32_t c);

}  // namespace catmake
