// platform/terminal/key_decode.h: turns the bytes a terminal sends into the keys of a PC keyboard.
// A KeyDecoder holds one input's unfinished sequence; only FeedByte and FeedSilence change it.
// No I/O and no clock: the caller reads the terminal and tells the decoder about silence.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// An ESC followed by this many ms of silence is the Esc key. A terminal writes a whole
// sequence at once, so its bytes come far closer together than a person types. So is a
// string's start (ESC P, X, ], ^ or _) with nothing after it: that is Alt+P ... Alt+_, which
// is Esc and then the key.
constexpr int EscapeKeySilence = 50;
// A started sequence that hears nothing for this many ms is abandoned and its bytes dropped.
constexpr int AbandonSilence = 500;
// A key sequence that has not ended by its 32nd byte (its ESC counted) is no key: the rest of
// it is swallowed to its final byte. A string (OSC, DCS, APC, PM, SOS) is swallowed to its end
// however long. Either is bounded by AbandonSilence, so a broken reply cannot eat keys for ever.
constexpr int KeySequenceCapacity = 32;
// Silence ending an unended paste: long, as a link may pause mid-paste and pasted keys open menus.
// Only bytes that come as a paste comes start the count again: a run of more than PasteRunBytes
// bytes, each read within PasteRunGapMs of the last. A key typed by hand is a few bytes, and
// keys come further apart than that even held down, so they never keep an unended paste open.
constexpr int PasteSilence = 2000;
constexpr int PasteRunBytes = 8;
constexpr int PasteRunGapMs = 20;
// While the terminal owes an answer to a status request, a lone ESC may be its first byte,
// the rest held up on the link: the Esc key waits for the rest as long as the caller says
// (ExpectAnswer), never less than EscapeKeySilence and never more than AnswerEscapeCapMs.
constexpr int AnswerEscapeCapMs = 1000;

enum class KeyDecodeState : std::uint8_t {
    Ground,         // between keys
    Escape,         // an ESC, and nothing after it yet
    Csi,            // ESC [ and the parameter and intermediate bytes so far
    LinuxKey,       // ESC [ [: the Linux console's F1-F5, one byte to come
    MouseReport,    // ESC [ M: an X10 mouse report, three raw bytes to come
    Ss3,            // ESC O and the digits so far
    Overlong,       // a key sequence past its capacity: swallowed to its final byte
    OscString,      // ESC ]: ends at BEL or at ESC backslash
    ControlString,  // ESC P, ESC _, ESC ^, ESC X: end at ESC backslash only
    StringEscape,   // an ESC that ended a string: a backslash after it is swallowed
    Paste,          // after ESC [ 200 ~: every byte swallowed up to ESC [ 201 ~
};

// A fresh KeyDecoder is in the ground state. Only key_decode.cpp writes its fields.
struct KeyDecoder {
    KeyDecodeState state = KeyDecodeState::Ground;
    int length = 0;      // bytes of the current sequence so far, its ESC counted; in a paste,
                         // the bytes of the end mark ESC [ 201 ~ matched so far; in a
                         // string, 2 until its body begins and 3 after
    int silence = 0;     // ms of silence since the last byte
    int pasteIdle = 0;   // in a paste: ms since bytes last came as a paste comes
    int pasteRun = 0;    // in a paste: bytes read since the last gap of over PasteRunGapMs
    int answerWait = 0;  // ms a lone ESC waits while an answer is owed; 0: none is owed
    std::array<std::uint8_t, KeySequenceCapacity> bytes{};  // a key sequence's bytes so far
};

// The bytes ReadKey gives for what was decoded: a character code (Esc 1Bh, Enter 0Dh), or 00h
// and the scan code of a key without a character. No bytes: nothing yet, or all swallowed.
// answers: the terminal's answers to a status request (CSI 5n) among them, which are no keys.
struct DecodedKeys {
    int count = 0;
    std::array<std::uint8_t, 4> bytes{};
    int answers = 0;
};

DecodedKeys FeedByte(KeyDecoder& decoder, std::uint8_t byte);
// Adds milliseconds of silence to what has passed since the last byte: calls add up, and a
// byte starts the count again. Zero or less changes nothing.
DecodedKeys FeedSilence(KeyDecoder& decoder, int milliseconds);
// The time since the caller last told the decoder of time, just before the bytes of a read are
// fed: it counts toward an unended paste's silence, and a long one begins a new run.
void NoteInputGap(KeyDecoder& decoder, int milliseconds);
// Whether an answer to a status request is owed, and if so how long a lone ESC waits for the
// rest of it (0: none owed); kept within EscapeKeySilence and AnswerEscapeCapMs.
void ExpectAnswer(KeyDecoder& decoder, int milliseconds);
// How many bytes of a status answer (ESC [ 0 n, ESC [ 3 n) the decoder holds, 0 to 3: the
// rest of it is still to come.
int AnswerBytesHeld(const KeyDecoder& decoder);
// The further silence in ms after which FeedSilence gives the Esc key or drops a sequence or a
// paste; -1 when nothing is pending, so the caller may wait for the next byte without a timeout.
int SilenceNeeded(const KeyDecoder& decoder);

}  // namespace platform
