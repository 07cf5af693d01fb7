#include "platform/terminal/key_decode.h"

#include <gtest/gtest.h>

#include <climits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace std::literals;
using platform::DecodedKeys;
using platform::KeyDecoder;

namespace {

constexpr int LongSilence = 1000;

void AppendKeys(std::string& to, const DecodedKeys& keys) {
    for (int i = 0; i < keys.count; ++i) to.push_back(static_cast<char>(keys.bytes[i]));
}

std::string Feed(KeyDecoder& decoder, std::string_view bytes) {
    std::string keys;
    for (char byte : bytes) AppendKeys(keys, FeedByte(decoder, static_cast<std::uint8_t>(byte)));
    return keys;
}

// Every byte, then a long silence: the ReadKey bytes of it all.
std::string DecodeAll(std::string_view bytes) {
    KeyDecoder decoder;
    std::string keys = Feed(decoder, bytes);
    AppendKeys(keys, FeedSilence(decoder, LongSilence));
    EXPECT_EQ(SilenceNeeded(decoder), -1);
    return keys;
}

// The bytes in two reads with 10 ms between them, then Enter.
std::string DecodeSplitThenEnter(std::string_view bytes, std::size_t cut) {
    KeyDecoder decoder;
    std::string keys = Feed(decoder, bytes.substr(0, cut));
    AppendKeys(keys, FeedSilence(decoder, 10));
    keys += Feed(decoder, bytes.substr(cut));
    keys += Feed(decoder, "\r");
    AppendKeys(keys, FeedSilence(decoder, LongSilence));
    return keys;
}

struct Case {
    std::string_view bytes, keys;
};

// Each case alone, and followed by a letter: a sequence that ended early or late would turn the
// letter into a final byte or leave part of itself behind.
void ExpectDecodes(std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(DecodeAll(c.bytes), c.keys);
        EXPECT_EQ(DecodeAll(std::string(c.bytes) + "x"), std::string(c.keys) + "x");
    }
}

constexpr Case PlainByteCases[] = {
    {"a", "a"},
    {"Z", "Z"},
    {"\r", "\r"},
    {" ", " "},
    {"\t", "\t"},
    // Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-V, Ctrl-Z, Ctrl-\ and DEL are plain bytes too
    {"\x03", "\x03"},
    {"\x13", "\x13"},
    {"\x11", "\x11"},
    {"\x16", "\x16"},
    {"\x1a", "\x1a"},
    {"\x1c", "\x1c"},
    {"\x7f", "\x7f"},
    {"[A", "[A"},
    {"OA", "OA"},
    {"~", "~"},
    {"\x80\xff", "\x80\xff"},  // code page 437 characters as they are
    {"\x9b[A", "\x9b[A"},      // 8-bit CSI, SS3 and ST are characters too
    {"\x8fOA\x9c", "\x8fOA\x9c"},
    {"\0"sv, ""},  // Ctrl-Space: no character, and no lone 00h
    {"a\0\0b"sv, "ab"},
};

constexpr Case CursorKeyCases[] = {
    // CSI, and SS3 in application cursor mode
    {"\x1b[A", "\0\x48"sv},
    {"\x1b[B", "\0\x50"sv},
    {"\x1b[C", "\0\x4d"sv},
    {"\x1b[D", "\0\x4b"sv},
    {"\x1bOA", "\0\x48"sv},
    {"\x1bOB", "\0\x50"sv},
    {"\x1bOC", "\0\x4d"sv},
    {"\x1bOD", "\0\x4b"sv},
    {"\x1b[H", "\0\x47"sv},
    {"\x1b[F", "\0\x4f"sv},
    {"\x1bOH", "\0\x47"sv},
    {"\x1bOF", "\0\x4f"sv},
    // VT220 numbers, and rxvt's 7 and 8
    {"\x1b[1~", "\0\x47"sv},
    {"\x1b[7~", "\0\x47"sv},
    {"\x1b[4~", "\0\x4f"sv},
    {"\x1b[8~", "\0\x4f"sv},
    {"\x1b[2~", "\0\x52"sv},
    {"\x1b[3~", "\0\x53"sv},
    {"\x1b[5~", "\0\x49"sv},
    {"\x1b[6~", "\0\x51"sv},
    // modifier 1 is none, and empty parameters take their defaults
    {"\x1b[1;1A", "\0\x48"sv},
    {"\x1b[;B", "\0\x50"sv},
    {"\x1b[3;~", "\0\x53"sv},
    {"\x1b[0002~", "\0\x52"sv},
    // Shift+Tab, and the application keypad
    {"\x1b[Z", "\0\x0f"sv},
    {"\x1bOM", "\r"},
    {"\x1bOp", "0"},
    {"\x1bOy", "9"},
    {"\x1bOj", "*"},
    {"\x1bOo", "/"},
};

constexpr Case FunctionKeyCases[] = {
    // SS3, VT220 numbers and the Linux console for F1-F5
    {"\x1bOP", "\0\x3b"sv},
    {"\x1bOQ", "\0\x3c"sv},
    {"\x1bOR", "\0\x3d"sv},
    {"\x1bOS", "\0\x3e"sv},
    {"\x1b[11~", "\0\x3b"sv},
    {"\x1b[12~", "\0\x3c"sv},
    {"\x1b[13~", "\0\x3d"sv},
    {"\x1b[14~", "\0\x3e"sv},
    {"\x1b[15~", "\0\x3f"sv},
    {"\x1b[[A", "\0\x3b"sv},
    {"\x1b[[B", "\0\x3c"sv},
    {"\x1b[[C", "\0\x3d"sv},
    {"\x1b[[D", "\0\x3e"sv},
    {"\x1b[[E", "\0\x3f"sv},
    // F6-F12
    {"\x1b[17~", "\0\x40"sv},
    {"\x1b[18~", "\0\x41"sv},
    {"\x1b[19~", "\0\x42"sv},
    {"\x1b[20~", "\0\x43"sv},
    {"\x1b[21~", "\0\x44"sv},
    {"\x1b[23~", "\0\x85"sv},
    {"\x1b[24~", "\0\x86"sv},
    // the gaps between the numbers, and past the Linux console's letters
    {"\x1b[10~", ""},
    {"\x1b[16~", ""},
    {"\x1b[22~", ""},
    {"\x1b[[F", ""},
    {"\x1b[[a", ""},
};

// xterm's forms of every key with Shift (2), Alt (3) and Ctrl (5), and the PC codes they give.
struct ModifiedKey {
    std::string_view prefix, final;  // the sequence is prefix, modifier digit, final
    std::string_view plain, shift, alt, ctrl;
};

constexpr ModifiedKey ModifiedKeys[] = {
    {"\x1b[1;", "A", "\0\x48"sv, "", "\0\x98"sv, "\0\x8d"sv},
    {"\x1b[1;", "B", "\0\x50"sv, "", "\0\xa0"sv, "\0\x91"sv},
    {"\x1b[1;", "D", "\0\x4b"sv, "", "\0\x9b"sv, "\0\x73"sv},
    {"\x1b[1;", "C", "\0\x4d"sv, "", "\0\x9d"sv, "\0\x74"sv},
    {"\x1b[1;", "H", "\0\x47"sv, "", "\0\x97"sv, "\0\x77"sv},
    {"\x1b[1;", "F", "\0\x4f"sv, "", "\0\x9f"sv, "\0\x75"sv},
    {"\x1b[5;", "~", "\0\x49"sv, "", "\0\x99"sv, "\0\x84"sv},
    {"\x1b[6;", "~", "\0\x51"sv, "", "\0\xa1"sv, "\0\x76"sv},
    {"\x1b[2;", "~", "\0\x52"sv, "", "\0\xa2"sv, "\0\x92"sv},
    {"\x1b[3;", "~", "\0\x53"sv, "", "\0\xa3"sv, "\0\x93"sv},
    {"\x1b[1;", "P", "\0\x3b"sv, "\0\x54"sv, "\0\x68"sv, "\0\x5e"sv},
    {"\x1b[1;", "Q", "\0\x3c"sv, "\0\x55"sv, "\0\x69"sv, "\0\x5f"sv},
    {"\x1bO", "R", "\0\x3d"sv, "\0\x56"sv, "\0\x6a"sv, "\0\x60"sv},
    {"\x1b[1;", "S", "\0\x3e"sv, "\0\x57"sv, "\0\x6b"sv, "\0\x61"sv},
    {"\x1b[15;", "~", "\0\x3f"sv, "\0\x58"sv, "\0\x6c"sv, "\0\x62"sv},
    {"\x1b[17;", "~", "\0\x40"sv, "\0\x59"sv, "\0\x6d"sv, "\0\x63"sv},
    {"\x1b[18;", "~", "\0\x41"sv, "\0\x5a"sv, "\0\x6e"sv, "\0\x64"sv},
    {"\x1b[19;", "~", "\0\x42"sv, "\0\x5b"sv, "\0\x6f"sv, "\0\x65"sv},
    {"\x1b[20;", "~", "\0\x43"sv, "\0\x5c"sv, "\0\x70"sv, "\0\x66"sv},
    {"\x1b[21;", "~", "\0\x44"sv, "\0\x5d"sv, "\0\x71"sv, "\0\x67"sv},
    {"\x1b[23;", "~", "\0\x85"sv, "\0\x87"sv, "\0\x8b"sv, "\0\x89"sv},
    {"\x1b[24;", "~", "\0\x86"sv, "\0\x88"sv, "\0\x8c"sv, "\0\x8a"sv},
    {"\x1bO", "A", "\0\x48"sv, "", "\0\x98"sv, "\0\x8d"sv},  // SS3 5A and the like
    {"\x1bO", "P", "\0\x3b"sv, "\0\x54"sv, "\0\x68"sv, "\0\x5e"sv},
    {"\x1b[", "A", "\0\x48"sv, "", "\0\x98"sv, "\0\x8d"sv},  // old xterm: CSI 5A
    {"\x1b[1;", "Z", "", "", "", ""},                        // only plain Shift+Tab is known
};

std::string ModifiedSequence(const ModifiedKey& key, int modifier) {
    return std::string(key.prefix) + std::to_string(modifier) + std::string(key.final);
}

constexpr Case ModifiedKeyCases[] = {
    // rxvt: Shift+ and Ctrl+cursor keys
    {"\x1b[a", ""},
    {"\x1b[b", ""},
    {"\x1b[c", ""},
    {"\x1b[d", ""},
    {"\x1bOa", "\0\x8d"sv},
    {"\x1bOb", "\0\x91"sv},
    {"\x1bOc", "\0\x74"sv},
    {"\x1bOd", "\0\x73"sv},
    // rxvt: "^" is Ctrl, "$" Shift, "@" Ctrl+Shift
    {"\x1b[7^", "\0\x77"sv},
    {"\x1b[8^", "\0\x75"sv},
    {"\x1b[5^", "\0\x84"sv},
    {"\x1b[6^", "\0\x76"sv},
    {"\x1b[2^", "\0\x92"sv},
    {"\x1b[3^", "\0\x93"sv},
    {"\x1b[11^", "\0\x5e"sv},
    {"\x1b[21^", "\0\x67"sv},
    {"\x1b[23^", "\0\x89"sv},
    {"\x1b[24^", "\0\x8a"sv},
    {"\x1b[23$", "\0\x87"sv},
    {"\x1b[24$", "\0\x88"sv},
    {"\x1b[11$", "\0\x54"sv},
    {"\x1b[2$", ""},  // Shift+Ins and Shift+Home: no PC code of their own
    {"\x1b[7$", ""},
    {"\x1b[2@", ""},
    {"\x1b[23@", ""},
    {"\x1b[11@", ""},
    // rxvt and the Linux console: F13-F20 for Shift+F3..F10
    {"\x1b[25~", "\0\x56"sv},
    {"\x1b[26~", "\0\x57"sv},
    {"\x1b[28~", "\0\x58"sv},
    {"\x1b[29~", "\0\x59"sv},
    {"\x1b[31~", "\0\x5a"sv},
    {"\x1b[32~", "\0\x5b"sv},
    {"\x1b[33~", "\0\x5c"sv},
    {"\x1b[34~", "\0\x5d"sv},
    {"\x1b[25^", ""},  // and Ctrl on top
    {"\x1b[34;5~", ""},
    {"\x1b[27~", ""},
    {"\x1b[30~", ""},
    {"\x1b[1;5R", ""},  // Ctrl+F3, or the cursor at row 1, column 5: taken for the report
    // parameters that fit no key
    {"\x1b[2;5A", ""},
    {"\x1b[1;2;5A", ""},
    {"\x1b[21;5;1~", ""},
    {"\x1b[1:5A", ""},
    {"\x1b[>1;5A", ""},
    {"\x1b[1;5 A", ""},
    {"\x1b[5;5^", ""},
    {"\x1bO2M", ""},  // keypad keys take no modifier
    {"\x1bO5p", ""},
    {"\x1b[99999999999;5~", ""},
};

constexpr Case SwallowedCases[] = {
    {"\x1b[12;40R", ""},  // cursor position reports
    {"\x1b[1;1R", ""},
    {"\x1b[?12;40R", ""},
    {"\x1b[?62;22c", ""},     // primary device attributes
    {"\x1b[>41;367;0c", ""},  // secondary device attributes
    {"\x1b[?2004;1$y", ""},   // DEC private mode report
    {"\x1b[4;2$y", ""},       // ANSI mode report: "$" after ";" is no rxvt ending
    {"\x1b[I", ""},           // focus in, focus out
    {"\x1b[O", ""},
    {"\x1b[201~", ""},      // a paste's end mark with no paste: an unknown key
    {"\x1b[8;25;80t", ""},  // window size report
    {"\x1b[?1u", ""},       // keyboard protocol report
    {"\x1b[0n", ""},        // status report
    {"\x1b[<0;12;5M", ""},  // SGR mouse press and release
    {"\x1b[<0;12;5m", ""},
    {"\x1b[M !!", ""},  // X10 mouse: three raw bytes, whatever they look like
    {"\x1b[M\x1b[A", ""},
    {"\x1b[M\0\r\xff"sv, ""},
    {"\x1b[99~", ""},  // unknown keys and finals
    {"\x1b[E", ""},    // keypad 5
    {"\x1b[G", ""},
    {"\x1b[1;2X", ""},
    {"\x1b[ q", ""},
    {"\x1b[\x7e", ""},
    {"\x1b[1[", ""},  // "[" begins the Linux console's form only right after CSI
    {"\x1bOE", ""},
    {"\x1bOX", ""},
    {"\x1bO ", ""},
    {"\x1bOz", ""},
    {"\x1bO1;5\x7e", ""},
    {"\x1b]11;rgb:0000/0000/0000\x07", ""},  // OSC, ended by BEL or by ST
    {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\", ""},
    {"\x1b]52;c;YWJj\x1b\\", ""},
    {"\x1b]l\xe2\x80\x9ctitle\xe2\x80\x9d\x1b\\", ""},  // 9Ch in UTF-8 text does not end it
    {"\x1b]0;\r\x03[A\x07", ""},                        // in a string, controls are text
    {"\x1b]\x1b\\", ""},
    {"\x1bP1$r0m\x1b\\", ""},         // DCS: DECRQSS reply
    {"\x1bP>|xterm(367)\x1b\\", ""},  // DCS: XTVERSION
    {"\x1bPxy\x07zw\x1b\\", ""},      // BEL ends only an OSC
    {"\x1b_Gi=1;OK\x1b\\", ""},       // APC
    {"\x1b^privacy\x1b\\", ""},       // PM
    {"\x1bXstart\x07of\x1b\\", ""},   // SOS
};

// The Esc key, told from the ESC that begins a sequence by what comes right after it.
constexpr Case EscapeCases[] = {
    {"\x1b", "\x1b"},
    {"\x1b\x1b", "\x1b\x1b"},
    {"\x1b\x1b\x1b", "\x1b\x1b\x1b"},
    {"\x1b\r", "\x1b\r"},  // tmux: a quick Esc, Enter
    {"\x1bx", "\x1bx"},
    {"\x1bz", "\x1bz"},
    {"\x1b\\", "\x1b\\"},  // ST ends only a string
    {"\x1b\x7f", "\x1b\x7f"},
    {"\x1b\xc3", "\x1b\xc3"},
    {"\x1b\0"sv, "\x1b"},
    {"\x1b\x1b[B", "\x1b\0\x50"sv},  // Esc, then Down
    {"\x1b\x1bOP", "\x1b\0\x3b"sv},
    // an ESC breaks a sequence off and begins anew
    {"\x1b[\x1b", "\x1b"},
    {"\x1b[1;5\x1b[B", "\0\x50"sv},
    {"\x1bO\x1bOA", "\0\x48"sv},
    {"\x1b[[\x1b[[B", "\0\x3c"sv},
    {"\x1b]0;t\x1b", "\x1b"},
    {"\x1b]0;t\x1bx", "\x1bx"},
    {"\x1b]0;t\x1b[A", "\0\x48"sv},
    {"\x1bP1\x1b\x1b\\", "\x1b\x1b\\"},
    // a byte that cannot be in the sequence breaks it off and is read on its own
    {"\x1b[1;5\r", "\r"},
    {"\x1b[\x03", "\x03"},
    {"\x1bO\x7f", "\x7f"},
    {"\x1b[[\t", "\t"},
    {"\x1b[[\x7f", "\x7f"},
    {"\x1b[2\xe9", "\xe9"},
    {"\x1b[1;5\0A"sv, "A"},
};

// Bracketed pastes: nothing comes out of one, whatever it holds, and it ends only at the exact
// end mark.
constexpr Case PasteCases[] = {
    {"\x1b[200~\x1b[201~", ""},
    {"\x1b[200~ab\x1b[201~", ""},
    {"\x1b[200~one\rtwo\nthree\r\n\t\x03\0\x7f\xff\x1b[201~"sv, ""},
    {"\x1b[200~\x1b\x1b[B\x1bOP\x1b]0;x\a\x1bP1\x1b\\\x1b[M\x1b[201;5~\x1b[201~", ""},
    {"\x1b[200~a\x1b[200~b\x1b[201~c", "c"},  // a start mark inside is text
    // a byte that breaks a partial end mark is matched anew
    {"\x1b[200~\x1b[20\x1b[201~", ""},
    {"\x1b[200~\x1b[201\x1b[201~", ""},
    {"\x1b[200~\x1b\x1b[201~", ""},
    {"\x1b[200~\x1b[2011~\x1b[201~", ""},
    {"\x1b[200~\x1b[\x1b[201~", ""},
    // and after the end mark, keys as ever
    {"\x1b[200~x\x1b[201~\x1b[B", "\0\x50"sv},
    {"\x1b[200~x\x1b[201~\x1b", "\x1b"},
    {"\x1b[200~x\x1b[201~\x1b[200~y\x1b[201~\r", "\r"},
    // not a start mark: swallowed as an unknown key, and what follows is keys
    {"\x1b[200;5~", ""},
    {"\x1b[?200~", ""},
};

constexpr std::span<const Case> AllCaseTables[] = {
    PlainByteCases, CursorKeyCases, FunctionKeyCases, ModifiedKeyCases,
    SwallowedCases, EscapeCases,    PasteCases,
};

TEST(KeyDecode, PassesCharacterBytesThrough) {
    ExpectDecodes(PlainByteCases);
    for (int byte = 0x01; byte <= 0xff; ++byte) {
        if (byte == 0x1b) continue;
        SCOPED_TRACE(byte);
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(DecodeAll(one), one);
    }
}

TEST(KeyDecode, ReadsCursorAndEditKeysInEveryForm) { ExpectDecodes(CursorKeyCases); }

TEST(KeyDecode, ReadsFunctionKeysInEveryForm) { ExpectDecodes(FunctionKeyCases); }

TEST(KeyDecode, GivesModifiedKeysTheirPcCodes) {
    for (const ModifiedKey& key : ModifiedKeys) {
        const std::string_view expected[] = {key.plain, key.shift, key.alt, key.ctrl};
        const int modifiers[] = {1, 2, 3, 5};
        for (int i = 0; i < 4; ++i) {
            const std::string bytes = ModifiedSequence(key, modifiers[i]);
            SCOPED_TRACE(testing::PrintToString(bytes));
            EXPECT_EQ(DecodeAll(bytes), expected[i]);
        }
    }
    ExpectDecodes(ModifiedKeyCases);
}

TEST(KeyDecode, NoModifiedKeyActsAsAPlainOne) {
    // Every modifier value but 1 (none): never the plain key, never Up, Down or F10.
    const int modifiers[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 16, 17, 99, 10000};
    for (const ModifiedKey& key : ModifiedKeys) {
        for (int modifier : modifiers) {
            const std::string bytes = ModifiedSequence(key, modifier);
            SCOPED_TRACE(testing::PrintToString(bytes));
            const std::string keys = DecodeAll(bytes);
            if (!key.plain.empty()) {
                EXPECT_NE(keys, key.plain);
            }
            EXPECT_NE(keys, "\0\x44"sv);
            EXPECT_NE(keys, "\0\x48"sv);
            EXPECT_NE(keys, "\0\x50"sv);
            if (modifier != 2 && modifier != 3 && modifier != 5) {
                EXPECT_EQ(keys, "");
            }
        }
    }
}

TEST(KeyDecode, SwallowsRepliesStringsAndUnknownSequences) { ExpectDecodes(SwallowedCases); }

TEST(KeyDecode, TellsTheEscKeyFromTheStartOfASequence) { ExpectDecodes(EscapeCases); }

// The terminal's answers to the status request are counted and give no key, inside a paste
// too; other reports ending in "n" are swallowed uncounted.
TEST(KeyDecode, CountsStatusAnswersApartFromKeys) {
    struct AnswerCase {
        std::string_view bytes;
        std::string_view keys;
        int answers;
    };
    static constexpr AnswerCase cases[] = {
        {"\x1b[0n", "", 1},
        {"\x1b[3n", "", 1},
        {"\x1b[B\x1b[0n\x1b[B", "\0\x50\0\x50"sv, 1},
        {"\x1b[0n\x1b[0n", "", 2},
        {"\x1b[5n\x1b[6n\x1b[?0n\x1b[0;1n\x1b[n\x1bO0n", "", 0},
        // a terminal answers whatever it is pasting: the answer is counted, the paste goes on
        {"\x1b[200~\x1b[0n\x1b[201~", "", 1},
        {"\x1b[200~ab\x1b[0n\rc\x1b[3n\x1b[201~x", "x", 2},
        {"\x1b[200~\x1b[0\x1b[0n\x1b[20\x1b[201~", "", 1},  // broken marks are text
        {"\x1b[200~\x1b[0m\x1b[?0n\x1b[201~", "", 0},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        KeyDecoder decoder;
        std::string keys;
        int answers = 0;
        for (char byte : c.bytes) {
            const DecodedKeys decoded = FeedByte(decoder, static_cast<std::uint8_t>(byte));
            AppendKeys(keys, decoded);
            answers += decoded.answers;
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(answers, c.answers);
    }
}

TEST(KeyDecode, SwallowsBracketedPastesWhole) {
    ExpectDecodes(PasteCases);
    // 1 MB of lines full of sequences and broken end marks: no length cap ends it early.
    std::string paste = "\x1b[200~";
    while (paste.size() < 1024 * 1024) paste += "text\r\n\x1b[B\x1b[20\x1b[201\x1b]0;x\a\x1b";
    EXPECT_EQ(DecodeAll(paste + "\x1b[201~\x1b[B"), "\0\x50"sv);
}

TEST(KeyDecode, KeepsEveryKeyAcrossSplitReads) {
    for (std::span<const Case> cases : AllCaseTables) {
        for (const Case& c : cases) {
            for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
                SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + " cut at " +
                             std::to_string(cut));
                EXPECT_EQ(DecodeSplitThenEnter(c.bytes, cut), std::string(c.keys) + "\r");
            }
        }
    }
}

// Bytes (or, when there are none, that much silence), then what comes out and how much more
// silence the decoder waits for.
struct Step {
    std::string bytes;
    int silence;
    std::string_view keys;
    int needed;
};

struct Script {
    std::string_view name;
    std::vector<Step> steps;
};

void ExpectScripts(std::span<const Script> scripts) {
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        KeyDecoder decoder;
        for (std::size_t i = 0; i < script.steps.size(); ++i) {
            const Step& step = script.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i);
            std::string keys;
            if (step.bytes.empty()) {
                AppendKeys(keys, FeedSilence(decoder, step.silence));
            } else {
                keys = Feed(decoder, step.bytes);
            }
            EXPECT_EQ(keys, step.keys);
            EXPECT_EQ(SilenceNeeded(decoder), step.needed);
        }
    }
}

TEST(KeyDecode, TakesALoneEscForTheEscKeyAfter50msOfSilence) {
    const Script scripts[] = {
        {"ground waits forever", {{"", 0, "", -1}, {"", LongSilence, "", -1}, {"a", 0, "a", -1}}},
        {"lone ESC", {{"\x1b", 0, "", 50}, {"", 49, "", 1}, {"", 1, "\x1b", -1}}},
        {"silences add up",
         {{"\x1b", 0, "", 50},
          {"", 20, "", 30},
          {"", 0, "", 30},
          {"", -5, "", 30},
          {"", 29, "", 1},
          {"", 30, "\x1b", -1}}},
        {"a byte restarts the wait",
         {{"\x1b", 0, "", 50},
          {"", 40, "", 10},
          {"[", 0, "", 500},
          {"", 40, "", 460},
          {"1", 0, "", 500},
          {"", 499, "", 1},
          {"~", 0, "\0\x47"sv, -1}}},
        {"ESC ESC",
         {{"\x1b", 0, "", 50},
          {"", 40, "", 10},
          {"\x1b", 0, "\x1b", 50},
          {"", 40, "", 10},
          {"", 10, "\x1b", -1}}},
        {"any silence", {{"\x1b", 0, "", 50}, {"", 10, "", 40}, {"", INT_MAX, "\x1b", -1}}},
        {"after a string", {{"\x1b]0;t", 0, "", 500}, {"\x1b", 0, "", 50}, {"\\", 0, "", -1}}},
        {"in a mouse report ESC is a raw byte",
         {{"\x1b[M", 0, "", 500}, {" !", 0, "", 500}, {"\x1b", 0, "", -1}}},
    };
    ExpectScripts(scripts);
}

// Alt+P, Alt+X, Alt+], Alt+^ and Alt+_ send what begins a string; silence before the string's
// body makes them Esc and the key, and the keys typed after them stay keys.
TEST(KeyDecode, TakesAStringStartHeardAloneForAltAndItsKey) {
    const Script scripts[] = {
        {"Alt+P", {{"\x1bP", 0, "", 50}, {"", 49, "", 1}, {"", 1, "\x1bP", -1}}},
        {"Alt+X", {{"\x1bX", 0, "", 50}, {"", 50, "\x1bX", -1}, {"ab", 0, "ab", -1}}},
        {"Alt+]", {{"\x1b]", 0, "", 50}, {"", 60, "\x1b]", -1}, {"\x1b", 0, "", 50}}},
        {"Alt+^", {{"\x1b^", 0, "", 50}, {"", 50, "\x1b^", -1}, {"\r", 0, "\r", -1}}},
        {"Alt+_", {{"\x1b_", 0, "", 50}, {"", 50, "\x1b_", -1}, {"q", 0, "q", -1}}},
        {"after a string's end",
         {{"\x1b]0;t\x1b", 0, "", 50}, {"]", 0, "", 50}, {"", 50, "\x1b]", -1}}},
        {"a body byte makes it a string, swallowed to its end",
         {{"\x1bP1", 0, "", 500},
          {"", 60, "", 440},
          {"$r0m", 0, "", 500},
          {"\x1b\\", 0, "", -1},
          {"x", 0, "x", -1}}},
        {"a string split after its start within a burst",
         {{"\x1b_", 0, "", 50}, {"", 10, "", 40}, {"Gi=1\x1b\\", 0, "", -1}}},
    };
    ExpectScripts(scripts);
}

TEST(KeyDecode, DropsSequencesAbandonedBySilence) {
    const Script scripts[] = {
        {"CSI", {{"\x1b[1;5", 0, "", 500}, {"", 499, "", 1}, {"", 1, "", -1}, {"A", 0, "A", -1}}},
        {"ESC [", {{"\x1b[", 0, "", 500}, {"", 500, "", -1}, {"B", 0, "B", -1}}},
        {"SS3", {{"\x1bO", 0, "", 500}, {"", 600, "", -1}, {"P", 0, "P", -1}}},
        {"Linux", {{"\x1b[[", 0, "", 500}, {"", 500, "", -1}, {"A", 0, "A", -1}}},
        {"mouse", {{"\x1b[M!", 0, "", 500}, {"", 500, "", -1}, {"!!", 0, "!!", -1}}},
        {"string",
         {{"\x1b]0;title", 0, "", 500},
          {"", 300, "", 200},
          {"x", 0, "", 500},
          {"", INT_MAX, "", -1},
          {"y\x07", 0, "y\x07", -1}}},
        {"DCS", {{"\x1bPq", 0, "", 500}, {"", 500, "", -1}, {"q", 0, "q", -1}}},
    };
    ExpectScripts(scripts);
}

TEST(KeyDecode, DropsAPasteWithoutItsEndMarkAfter2sOfSilence) {
    const Script scripts[] = {
        {"a run of bytes keeps it going",
         {{"\x1b[200~", 0, "", 2000},
          {"", 1999, "", 1},
          {"a\r", 0, "", 1},  // two more bytes of the run: no paste yet
          {"\x1b[B", 0, "", 2000},
          {"", 600, "", 1400},
          {"line\r\nline", 0, "", 2000},
          {"", 1999, "", 1},
          {"", 1, "", -1},
          {"\x1b[B", 0, "\0\x50"sv, -1}}},
        {"an ESC in it is no Esc key",
         {{"\x1b[200~a\x1b", 0, "", 2000}, {"", 50, "", 1950}, {"", INT_MAX, "", -1}}},
        {"a partial end mark is dropped with it",
         {{"\x1b[200~a\x1b[20", 0, "", 2000}, {"", 2000, "", -1}, {"1~", 0, "1~", -1}}},
    };
    ExpectScripts(scripts);
}

// A paste's bytes come in runs; keys typed by hand come a few bytes at a time, further apart
// than a run's bytes: they neither keep an unended paste open nor wait behind it for long.
// Each step: the gap before a read (ms since the decoder last heard of time), then its bytes.
TEST(KeyDecode, EndsAnUnendedPasteTwoSecondsAfterItsLastRun) {
    struct Read {
        int gap;
        std::string_view bytes, keys;
    };
    struct PasteCase {
        std::string_view name;
        std::vector<Read> reads;
    };
    const std::string_view down = "\x1b[B";
    std::vector<Read> byHand = {{0, "\x1b[200~pasted text\r", ""}};
    for (int k = 0; k < 6; ++k) byHand.push_back({300, down, ""});  // 1.8 s: still the paste
    for (int k = 0; k < 14; ++k) byHand.push_back({300, down, "\0\x50"sv});
    std::vector<Read> held = {{0, "\x1b[200~pasted text\r", ""}};
    // 33 ms a read: the 61st Down comes 2,013 ms after the paste's last run
    for (int k = 0; k < 70; ++k) held.push_back({33, down, k < 60 ? ""sv : "\0\x50"sv});
    std::vector<Read> serial = {{0, "\x1b[200~", ""}};
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 12; ++k) serial.push_back({round > 0 && k == 0 ? 1500 : 1, "a", ""});
    }
    serial.push_back({1500, down, ""});  // 1.5 s after the last run: still the paste
    serial.push_back({600, down, "\0\x50"sv});
    const PasteCase cases[] = {
        {"Downs by hand, 300 ms apart", byHand},
        {"a held Down, 33 ms apart", held},
        {"a slow link: runs 1.5 s apart keep it open",
         {{0, "\x1b[200~first part of it", ""},
          {1500, "second part of it", ""},
          {1500, "third part, then the end\x1b[201~", ""},
          {300, down, "\0\x50"sv}}},
        {"a serial line: a byte a read, 1 ms apart", serial},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "read " << i);
            NoteInputGap(decoder, c.reads[i].gap);
            EXPECT_EQ(Feed(decoder, c.reads[i].bytes), c.reads[i].keys);
        }
    }
}

// While an answer is owed, an ESC that may be its start waits for the rest as long as asked,
// within its bounds; without one owed, or once the bytes can be no answer, the usual waits.
TEST(KeyDecode, WaitsForTheRestOfAnOwedAnswerAfterItsEsc) {
    struct WaitCase {
        std::string_view name;
        int answerWait;  // given to ExpectAnswer
        std::string_view first;
        int needed;  // after the first bytes
        int held;    // of them, the start of an answer
        int silence;
        std::string_view rest, keys;
        int answers;
    };
    static constexpr WaitCase cases[] = {
        {"split after ESC by 300 ms", 600, "\x1b", 600, 1, 300, "[0n", "", 1},
        {"split after ESC [ 0", 600, "\x1b[0", 600, 3, 550, "n", "", 1},
        {"the Esc key, once the wait is over", 600, "\x1b", 600, 1, 600, "", "\x1b", 0},
        {"no answer owed", 0, "\x1b", 50, 1, 60, "[0n", "\x1b[0n", 0},
        {"at least the Esc key's silence", 10, "\x1b", 50, 1, 50, "", "\x1b", 0},
        {"at most a second", 60'000, "\x1b", 1000, 1, 1000, "[0n", "\x1b[0n", 0},
        {"a key sequence is no answer", 600, "\x1b[1", 500, 0, 500, "", "", 0},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        ExpectAnswer(decoder, c.answerWait);
        std::string keys = Feed(decoder, c.first);
        EXPECT_EQ(SilenceNeeded(decoder), c.needed);
        EXPECT_EQ(AnswerBytesHeld(decoder), c.held);
        AppendKeys(keys, FeedSilence(decoder, c.silence));
        int answers = 0;
        for (char byte : c.rest) {
            const DecodedKeys decoded = FeedByte(decoder, static_cast<std::uint8_t>(byte));
            AppendKeys(keys, decoded);
            answers += decoded.answers;
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(answers, c.answers);
    }
}

// A reply past the caps is no key, and none of it becomes keys: the rest is swallowed to its
// end, and silence ends what never ends.
TEST(KeyDecode, SwallowsSequencesThatOutgrowTheirCapsToTheirEnd) {
    const std::string csi = "\x1b[";
    const std::string ss3 = "\x1bO";
    const std::string osc = "\x1b]";
    const std::string dcs = "\x1bP";
    const std::string zeros(platform::KeySequenceCapacity, '0');
    const std::string text(6000, 'a');
    struct LongCase {
        std::string bytes, keys;
    };
    const LongCase cases[] = {
        {csi + zeros.substr(0, 26) + "1;5A", "\0\x8d"s},  // 32 bytes: still a key
        {csi + zeros.substr(0, 29) + "x", ""},            // the 32nd byte ends it
        {csi + zeros.substr(0, 30) + "x", ""},            // past it, its final byte still does
        {csi + zeros + zeros + ";1;2" + "A", ""},
        {csi + zeros.substr(0, 30) + "\x1b[B", "\0\x50"s},  // a control byte is not part of it
        {csi + zeros + "\r", "\r"},
        {ss3 + zeros.substr(0, 28) + "1P", "\0\x3b"s},
        {ss3 + zeros.substr(0, 29) + "1P", ""},
        {osc + text + "\x07", ""},  // 6,000 bytes and more: ended by BEL or ST, whatever they hold
        {osc + text + text + "\x1b\\", ""},
        {dcs + text + "\r" + text + "\x1b\\", ""},  // a CR in it is no Enter
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(DecodeAll(c.bytes), c.keys);
    }
    const Script scripts[] = {
        {"an overlong key sequence waits for its final byte",
         {{csi + zeros.substr(0, 30), 0, "", 500}, {"A", 0, "", -1}, {"A", 0, "A", -1}}},
        {"an overlong key sequence that never ends: silence ends it",
         {{csi + zeros + zeros, 0, "", 500}, {"", 500, "", -1}, {"A", 0, "A", -1}}},
        {"a long string waits for its end",
         {{dcs + text, 0, "", 500}, {"\x1b", 0, "", 50}, {"\\", 0, "", -1}, {"A", 0, "A", -1}}},
        {"a string that never ends: silence ends it",
         {{osc + text + "\r", 0, "", 500}, {"", 500, "", -1}, {"\r", 0, "\r", -1}}},
    };
    ExpectScripts(scripts);
}

}  // namespace
