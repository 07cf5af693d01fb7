// platform/terminal/key_decode.cpp: the key sequences of terminals, mapped to PC keyboard codes.
// Sequences read here, by the terminals that send them:
//   CSI A-D, SS3 A-D         cursor keys (xterm normal and application cursor mode, all)
//   CSI H/F, SS3 H/F         Home, End (xterm)
//   CSI 1~ 4~, CSI 7~ 8~     Home, End (VT220, Linux console, PuTTY, tmux, screen; rxvt)
//   CSI 2~ 3~ 5~ 6~          Ins, Del, PgUp, PgDn (all)
//   SS3 P-S, CSI 11~-15~     F1-F4, F1-F5 (xterm; rxvt, PuTTY)
//   CSI [A-E                 F1-F5 (Linux console)
//   CSI 17~-21~, 23~ 24~     F6-F10, F11 F12 (all)
//   CSI 25~-34~              F13-F20: Shift+F3..F10 (rxvt, Linux console)
//   CSI 1;mX, CSI n;m~, SS3 mX, CSI mX   modifier m = 1 + Shift 1, Alt 2, Ctrl 4 (xterm, tmux)
//   CSI a-d, SS3 a-d         Shift+ and Ctrl+cursor keys (rxvt)
//   CSI n$, CSI n^, CSI n@   Shift+, Ctrl+, Ctrl+Shift+ key n (rxvt)
//   CSI Z                    Shift+Tab (xterm and most others)
//   SS3 M, SS3 j-y           application keypad: Enter and * + , - . / 0-9 (xterm, PuTTY)
//   CSI 0n, CSI 3n           the terminal's status, answering the terminal layer: no key,
//                            and counted inside a paste too, as a terminal answers regardless
// Swallowed whole: every other CSI and SS3 sequence (cursor position, device attribute and
// mode reports, focus, SGR mouse, a stray paste end CSI 201~), the X10 mouse report CSI M and
// three raw bytes, OSC, DCS, APC, PM and SOS strings, and bracketed pastes: CSI 200~, the
// pasted text whatever it holds, and CSI 201~.
#include "platform/terminal/key_decode.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace platform {

namespace {

constexpr std::uint8_t EscByte = 0x1b;
constexpr std::uint8_t BelByte = 0x07;
// A bracketed paste: the start mark, then the pasted text up to the end mark.
constexpr std::string_view PasteStart = "\x1b[200~";
constexpr std::string_view PasteEnd = "\x1b[201~";
// The answers to the status request, ready and in trouble, as a paste may hold them.
constexpr std::string_view AnswerMarks[] = {"\x1b[0n", "\x1b[3n"};

// clang-format off
// The keys without a character, in the column order of ScanCodeTable.
enum Key : int {
    Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, KeyCount
};
// clang-format on

// xterm's modifier parameter is 1 plus the sum of these; 8 (Meta) and up have no PC meaning.
constexpr int ShiftBit = 1;
constexpr int AltBit = 2;
constexpr int CtrlBit = 4;

// Scan codes by modifier row: none, Shift, Alt, Ctrl. A 0 is a combination without a code of
// its own on the PC (Shift+Up reads as Up there); such a key is swallowed rather than passed
// on as the plain key, so that no modified key acts as Up, Down or F10.
// clang-format off
constexpr std::array<std::array<std::uint8_t, KeyCount>, 4> ScanCodeTable = {{
    // Up  Down  Left  Right Home  End   PgUp  PgDn  Ins   Del
    // F1  F2    F3    F4    F5    F6    F7    F8    F9    F10   F11   F12
    {{0x48, 0x50, 0x4b, 0x4d, 0x47, 0x4f, 0x49, 0x51, 0x52, 0x53,
      0x3b, 0x3c, 0x3d, 0x3e, 0x3f, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86}},
    {{0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x87, 0x88}},
    {{0x98, 0xa0, 0x9b, 0x9d, 0x97, 0x9f, 0x99, 0xa1, 0xa2, 0xa3,
      0x68, 0x69, 0x6a, 0x6b, 0x6c, 0x6d, 0x6e, 0x6f, 0x70, 0x71, 0x8b, 0x8c}},
    {{0x8d, 0x91, 0x73, 0x74, 0x77, 0x75, 0x84, 0x76, 0x92, 0x93,
      0x5e, 0x5f, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8a}},
}};
// clang-format on

constexpr std::uint8_t ShiftTabScanCode = 0x0f;

// A key named by a sequence's final byte, or by its number before "~", "$", "^" or "@",
// with the modifiers the name itself carries.
struct KeyName {
    int code = 0;  // the final byte or the number
    Key key = Up;
    int modifiers = 0;
};

constexpr KeyName NumberedKeyTable[] = {
    {1, Home},
    {2, Insert},
    {3, Delete},
    {4, End},
    {5, PageUp},
    {6, PageDown},
    {7, Home},
    {8, End},  // 7 and 8: rxvt
    {11, F1},
    {12, F2},
    {13, F3},
    {14, F4},
    {15, F5},
    {17, F6},
    {18, F7},
    {19, F8},
    {20, F9},
    {21, F10},
    {23, F11},
    {24, F12},
    // F13-F20 are what rxvt and the Linux console send for Shift+F3..F10
    {25, F3, ShiftBit},
    {26, F4, ShiftBit},
    {28, F5, ShiftBit},
    {29, F6, ShiftBit},
    {31, F7, ShiftBit},
    {32, F8, ShiftBit},
    {33, F9, ShiftBit},
    {34, F10, ShiftBit},
};

// Final bytes that name a key after CSI and after SS3 alike.
constexpr KeyName FinalKeyTable[] = {
    {'A', Up},  {'B', Down}, {'C', Right}, {'D', Left}, {'H', Home},
    {'F', End}, {'P', F1},   {'Q', F2},    {'S', F4},
};
// rxvt's a-d: Shift+ a cursor key after CSI, Ctrl+ after SS3.
constexpr std::array<Key, 4> LowerFinalKeys = {Up, Down, Right, Left};

template <std::size_t Size>
const KeyName* FindKeyName(const KeyName (&table)[Size], int code) {
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [code](const KeyName& name) { return name.code == code; });
    return found == std::end(table) ? nullptr : found;
}

// The key a final byte names after CSI (ss3 false) or SS3; code 0 for none. R is F3 only after
// SS3: CSI 1;2R is both Shift+F3 and a cursor position report, and is taken for the report.
KeyName FindFinalKey(std::uint8_t finalByte, bool ss3) {
    if (finalByte >= 'a' && finalByte <= 'd') {
        return {finalByte, LowerFinalKeys[finalByte - 'a'], ss3 ? CtrlBit : ShiftBit};
    }
    if (finalByte == 'R') return ss3 ? KeyName{finalByte, F3} : KeyName{};
    const KeyName* name = FindKeyName(FinalKeyTable, finalByte);
    return name != nullptr ? *name : KeyName{};
}

// The numbers between a sequence's introducer and its final byte, for the two-number keys.
struct Parameters {
    bool isPlain = true;  // only digits and at most one ";"
    int count = 0;
    std::array<int, 2> values{-1, -1};  // -1: left empty
};

constexpr int ParameterLimit = 9999;  // a longer number means nothing here and must not overflow

Parameters ReadParameters(const KeyDecoder& decoder) {
    Parameters parameters;
    if (decoder.length > 2) parameters.count = 1;
    for (int i = 2; i < decoder.length && parameters.isPlain; ++i) {
        const std::uint8_t byte = decoder.bytes[i];
        int& value = parameters.values[parameters.count - 1];
        if (byte == ';' && parameters.count < 2) {
            ++parameters.count;
        } else if (byte >= '0' && byte <= '9') {
            value = std::min(std::max(value, 0) * 10 + (byte - '0'), ParameterLimit);
        } else {
            parameters.isPlain = false;
        }
    }
    return parameters;
}

// The modifier bits of xterm's modifier parameter; -1 for a value that is none.
int ModifierBits(int parameter) {
    if (parameter == -1) return 0;
    return parameter >= 1 && parameter <= 16 ? parameter - 1 : -1;
}

// A key with a final-byte name takes "m", "1;m" or nothing; -1 for anything else.
int FinalKeyModifiers(const Parameters& parameters) {
    if (!parameters.isPlain) return -1;
    if (parameters.count == 0) return 0;
    if (parameters.count == 1) return ModifierBits(parameters.values[0]);
    if (parameters.values[0] != -1 && parameters.values[0] != 1) return -1;
    return ModifierBits(parameters.values[1]);
}

void AddByte(DecodedKeys& keys, std::uint8_t byte) { keys.bytes[keys.count++] = byte; }

void AddKey(DecodedKeys& keys, Key key, int modifiers) {
    int row = -1;
    switch (modifiers) {
        case 0:
            row = 0;
            break;
        case ShiftBit:
            row = 1;
            break;
        case AltBit:
            row = 2;
            break;
        case CtrlBit:
            row = 3;
            break;
        default:
            return;  // two modifiers at once, or Meta: no PC code
    }
    const std::uint8_t scanCode = ScanCodeTable[row][key];
    if (scanCode == 0) return;
    AddByte(keys, 0x00);
    AddByte(keys, scanCode);
}

void ReturnToGround(KeyDecoder& decoder) {
    decoder.state = KeyDecodeState::Ground;
    decoder.length = 0;
}

void Begin(KeyDecoder& decoder, KeyDecodeState state) {
    decoder.state = state;
    decoder.length = 1;
    decoder.bytes[0] = EscByte;
}

// Takes a byte of a key sequence that is not its last; a sequence that reaches its capacity
// this way is no key, and the rest of it is swallowed.
void Collect(KeyDecoder& decoder, std::uint8_t byte) {
    if (decoder.length + 1 >= KeySequenceCapacity) {
        decoder.state = KeyDecodeState::Overlong;
        return;
    }
    decoder.bytes[decoder.length++] = byte;
}

void DecodeGroundByte(KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t byte) {
    if (byte == EscByte) {
        Begin(decoder, KeyDecodeState::Escape);
    } else if (byte != 0x00) {  // NUL (Ctrl-Space) has no PC character; 00h would start a scan code
        AddByte(keys, byte);
    }
}

void DecodeAfterEscape(KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t byte) {
    KeyDecodeState next = KeyDecodeState::Ground;
    switch (byte) {
        case '[':
            next = KeyDecodeState::Csi;
            break;
        case 'O':
            next = KeyDecodeState::Ss3;
            break;
        case ']':
            next = KeyDecodeState::OscString;
            break;
        case 'P':
        case '_':
        case '^':
        case 'X':
            next = KeyDecodeState::ControlString;
            break;
        default:  // the ESC was the Esc key, quickly followed by another
            AddByte(keys, EscByte);
            ReturnToGround(decoder);
            DecodeGroundByte(decoder, keys, byte);
            return;
    }
    decoder.state = next;
    decoder.bytes[decoder.length++] = byte;
}

// A byte that cannot be in the sequence: what was collected is dropped and the byte read anew,
// so that a broken sequence does not take the key after it.
void AbandonFor(KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t byte) {
    ReturnToGround(decoder);
    DecodeGroundByte(decoder, keys, byte);
}

void DecodeCsiKey(const KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t finalByte) {
    const Parameters parameters = ReadParameters(decoder);
    if (finalByte == '~' || finalByte == '$' || finalByte == '^' || finalByte == '@') {
        if (!parameters.isPlain || parameters.values[0] == -1) return;
        const KeyName* name = FindKeyName(NumberedKeyTable, parameters.values[0]);
        if (name == nullptr) return;
        int modifiers = 0;
        if (finalByte == '~') {
            modifiers = ModifierBits(parameters.values[1]);
        } else if (parameters.count == 1) {
            modifiers = finalByte == '$'   ? ShiftBit
                        : finalByte == '^' ? CtrlBit
                                           : CtrlBit | ShiftBit;
        } else {
            return;
        }
        if (modifiers >= 0) AddKey(keys, name->key, name->modifiers | modifiers);
        return;
    }
    // The answer to the terminal layer's status request: ready (0) or in trouble (3).
    if (finalByte == 'n' && parameters.isPlain && parameters.count == 1 &&
        (parameters.values[0] == 0 || parameters.values[0] == 3)) {
        ++keys.answers;
        return;
    }
    if (finalByte == 'Z' && parameters.count == 0) {
        AddByte(keys, 0x00);
        AddByte(keys, ShiftTabScanCode);
        return;
    }
    const KeyName name = FindFinalKey(finalByte, false);
    const int modifiers = FinalKeyModifiers(parameters);
    if (name.code != 0 && modifiers >= 0) AddKey(keys, name.key, name.modifiers | modifiers);
}

void DecodeSs3Key(const KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t finalByte) {
    const Parameters parameters = ReadParameters(decoder);
    // The application keypad sends each key's character plus 40h: SS3 M is Enter, SS3 p is 0.
    if (parameters.count == 0 && (finalByte == 'M' || (finalByte >= 'j' && finalByte <= 'y'))) {
        AddByte(keys, static_cast<std::uint8_t>(finalByte - 0x40));
        return;
    }
    const KeyName name = FindFinalKey(finalByte, true);
    const int modifiers = FinalKeyModifiers(parameters);
    if (name.code != 0 && modifiers >= 0) AddKey(keys, name.key, name.modifiers | modifiers);
}

bool IsAllDigits(const KeyDecoder& decoder) {
    return std::all_of(decoder.bytes.begin() + 2, decoder.bytes.begin() + decoder.length,
                       [](std::uint8_t byte) { return byte >= '0' && byte <= '9'; });
}

// The sequence so far and its final byte are the start mark exactly.
bool IsPasteStart(const KeyDecoder& decoder, std::uint8_t finalByte) {
    return decoder.length + 1 == static_cast<int>(PasteStart.size()) &&
           finalByte == PasteStart.back() &&
           std::equal(decoder.bytes.begin(), decoder.bytes.begin() + decoder.length,
                      PasteStart.begin());
}

void DecodeCsiByte(KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t byte) {
    if (IsPasteStart(decoder, byte)) {
        decoder.state = KeyDecodeState::Paste;
        decoder.length = 0;
        decoder.pasteIdle = 0;
        decoder.pasteRun = static_cast<int>(PasteStart.size());
    } else if (decoder.length == 2 && byte == '[') {
        decoder.state = KeyDecodeState::LinuxKey;
        Collect(decoder, byte);
    } else if (decoder.length == 2 && byte == 'M') {
        decoder.state = KeyDecodeState::MouseReport;
        Collect(decoder, byte);
    } else if ((byte >= 0x40 && byte <= 0x7e) ||
               (byte == '$' && decoder.length > 2 && IsAllDigits(decoder))) {
        // rxvt ends Shift+key with "$"; after anything but a bare number "$" is an
        // intermediate, as in the mode report CSI ? 1;2$y
        DecodeCsiKey(decoder, keys, byte);
        ReturnToGround(decoder);
    } else if (byte >= 0x20 && byte <= 0x3f) {
        Collect(decoder, byte);
    } else {
        AbandonFor(decoder, keys, byte);
    }
}

void DecodeLinuxKeyByte(KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t byte) {
    if (byte < 0x20 || byte > 0x7e) {
        AbandonFor(decoder, keys, byte);
        return;
    }
    if (byte >= 'A' && byte <= 'E') AddKey(keys, static_cast<Key>(F1 + (byte - 'A')), 0);
    ReturnToGround(decoder);
}

void DecodeSs3Byte(KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t byte) {
    if (byte >= 0x30 && byte <= 0x3f) {
        Collect(decoder, byte);
    } else if (byte >= 0x20 && byte <= 0x7e) {
        DecodeSs3Key(decoder, keys, byte);
        ReturnToGround(decoder);
    } else {
        AbandonFor(decoder, keys, byte);
    }
}

// The rest of an overlong key sequence: parameter and intermediate bytes go on, a final byte
// ends it, anything else was never part of it.
void DecodeOverlongByte(KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t byte) {
    if (byte >= 0x40 && byte <= 0x7e) {
        ReturnToGround(decoder);
    } else if (byte < 0x20 || byte > 0x3f) {
        AbandonFor(decoder, keys, byte);
    }
}

// String bytes are neither kept nor counted. An ESC always ends the string: either it begins
// ST (ESC backslash), or the string was broken and the ESC begins what comes next.
void DecodeStringByte(KeyDecoder& decoder, std::uint8_t byte) {
    decoder.length = 3;  // the string's body has begun: it is no Alt+key now
    if (byte == EscByte) {
        Begin(decoder, KeyDecodeState::StringEscape);
    } else if (byte == BelByte && decoder.state == KeyDecodeState::OscString) {
        ReturnToGround(decoder);
    }
}

// Whether the bytes held and then byte begin mark (a paste's end, or an answer).
bool ContinuesMark(const KeyDecoder& decoder, std::string_view mark, std::uint8_t byte) {
    const auto length = static_cast<std::size_t>(decoder.length);
    return length < mark.size() && static_cast<std::uint8_t>(mark[length]) == byte &&
           std::equal(decoder.bytes.begin(), decoder.bytes.begin() + decoder.length, mark.begin());
}

// Pasted bytes are neither kept nor counted, only matched against the end mark and the answers
// (which a terminal sends whatever it is pasting). ESC is only a mark's first byte, so a byte
// that breaks a partial mark is either an ESC, beginning one anew, or text.
void DecodePasteByte(KeyDecoder& decoder, DecodedKeys& keys, std::uint8_t byte) {
    if (++decoder.pasteRun > PasteRunBytes) decoder.pasteIdle = 0;
    bool continues = ContinuesMark(decoder, PasteEnd, byte);
    for (std::string_view answer : AnswerMarks)
        continues = continues || ContinuesMark(decoder, answer, byte);
    if (!continues) {
        decoder.length = 0;
        if (byte == EscByte) decoder.bytes[decoder.length++] = byte;
        return;
    }
    decoder.bytes[decoder.length++] = byte;
    const std::string_view held(reinterpret_cast<const char*>(decoder.bytes.data()),
                                static_cast<std::size_t>(decoder.length));
    if (held == PasteEnd) {
        ReturnToGround(decoder);
    } else if (held == AnswerMarks[0] || held == AnswerMarks[1]) {
        ++keys.answers;
        decoder.length = 0;
    }
}

bool IsLoneEscape(KeyDecodeState state) {
    return state == KeyDecodeState::Escape || state == KeyDecodeState::StringEscape;
}

// ESC and a string's introducer (P, X, ], ^ or _) with nothing after them yet. A terminal
// sends a string in one burst, so silence here means a person pressed Alt with that key.
bool IsBareStringStart(const KeyDecoder& decoder) {
    return (decoder.state == KeyDecodeState::OscString ||
            decoder.state == KeyDecodeState::ControlString) &&
           decoder.length == 2;
}

// The bytes held are the start of an answer to the status request.
int HeldAnswerBytes(const KeyDecoder& decoder) {
    if (decoder.state != KeyDecodeState::Escape && decoder.state != KeyDecodeState::StringEscape &&
        decoder.state != KeyDecodeState::Csi) {
        return 0;
    }
    for (std::string_view answer : AnswerMarks) {
        const auto length = static_cast<std::size_t>(decoder.length);
        if (length < answer.size() &&
            std::equal(decoder.bytes.begin(), decoder.bytes.begin() + decoder.length,
                       answer.begin())) {
            return decoder.length;
        }
    }
    return 0;
}

// The silence after which a pending state gives up: the Esc key, a dropped paste, or a dropped
// sequence. While an answer is owed, what may be its start waits for the rest a while longer.
int SilenceLimit(const KeyDecoder& decoder) {
    if (decoder.state == KeyDecodeState::Paste) return PasteSilence;
    int limit = IsLoneEscape(decoder.state) || IsBareStringStart(decoder) ? EscapeKeySilence
                                                                          : AbandonSilence;
    if (decoder.answerWait > 0 && HeldAnswerBytes(decoder) > 0) {
        limit = std::max(limit, decoder.answerWait);
    }
    return limit;
}

// What the pending state has heard of silence: a paste counts from its last run of bytes.
int SilenceHeard(const KeyDecoder& decoder) {
    return decoder.state == KeyDecodeState::Paste ? decoder.pasteIdle : decoder.silence;
}

}  // namespace

DecodedKeys FeedByte(KeyDecoder& decoder, std::uint8_t byte) {
    DecodedKeys keys;
    decoder.silence = 0;
    switch (decoder.state) {
        case KeyDecodeState::Ground:
            DecodeGroundByte(decoder, keys, byte);
            break;
        case KeyDecodeState::StringEscape:
            if (byte == '\\') {
                ReturnToGround(decoder);
                break;
            }
            DecodeAfterEscape(decoder, keys, byte);
            break;
        case KeyDecodeState::Escape:
            DecodeAfterEscape(decoder, keys, byte);
            break;
        case KeyDecodeState::Csi:
            DecodeCsiByte(decoder, keys, byte);
            break;
        case KeyDecodeState::LinuxKey:
            DecodeLinuxKeyByte(decoder, keys, byte);
            break;
        case KeyDecodeState::MouseReport:  // button, column, row: any bytes at all
            if (++decoder.length == 6) ReturnToGround(decoder);
            break;
        case KeyDecodeState::Ss3:
            DecodeSs3Byte(decoder, keys, byte);
            break;
        case KeyDecodeState::Overlong:
            DecodeOverlongByte(decoder, keys, byte);
            break;
        case KeyDecodeState::OscString:
        case KeyDecodeState::ControlString:
            DecodeStringByte(decoder, byte);
            break;
        case KeyDecodeState::Paste:
            DecodePasteByte(decoder, keys, byte);
            break;
    }
    return keys;
}

DecodedKeys FeedSilence(KeyDecoder& decoder, int milliseconds) {
    DecodedKeys keys;
    if (decoder.state == KeyDecodeState::Ground || milliseconds <= 0) return keys;
    // Silence past the longest limit changes nothing; counting no more of it, the sum cannot
    // overflow.
    decoder.silence += std::min(milliseconds, PasteSilence);
    decoder.pasteIdle += std::min(milliseconds, PasteSilence);
    if (SilenceHeard(decoder) >= SilenceLimit(decoder)) {
        if (IsLoneEscape(decoder.state)) AddByte(keys, EscByte);
        if (IsBareStringStart(decoder)) {
            AddByte(keys, EscByte);
            AddByte(keys, decoder.bytes[1]);
        }
        ReturnToGround(decoder);
    }
    return keys;
}

void NoteInputGap(KeyDecoder& decoder, int milliseconds) {
    if (milliseconds > PasteRunGapMs) decoder.pasteRun = 0;
    if (decoder.state != KeyDecodeState::Paste || milliseconds <= 0) return;
    // Time that passed while bytes waited unread counts for a paste, which is not a key
    // sequence cut in two: keys typed by hand after an unended paste are keys once it is over.
    decoder.pasteIdle += std::min(milliseconds, PasteSilence);
    if (decoder.pasteIdle >= PasteSilence) ReturnToGround(decoder);
}

void ExpectAnswer(KeyDecoder& decoder, int milliseconds) {
    decoder.answerWait =
        milliseconds <= 0 ? 0 : std::clamp(milliseconds, EscapeKeySilence, AnswerEscapeCapMs);
}

int AnswerBytesHeld(const KeyDecoder& decoder) { return HeldAnswerBytes(decoder); }

int SilenceNeeded(const KeyDecoder& decoder) {
    if (decoder.state == KeyDecodeState::Ground) return -1;
    return SilenceLimit(decoder) - SilenceHeard(decoder);
}

}  // namespace platform
