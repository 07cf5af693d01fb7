// fuzz/key_decode_fuzz.cpp: any stream of terminal bytes and silences through the key decoder.
//
// Input: every byte is fed as it is, except FFh, which takes the byte after it: FFh FFh feeds
// FFh, FFh n feeds n * 4 ms of silence.
//
// Checked after every call: a 00h comes out only as the first of a pair with a known scan code;
// SilenceNeeded is -1 exactly in the ground state and otherwise tells the exact silence that
// ends the wait; a sequence never outgrows its buffer; a byte inside a paste gives nothing.
// Over the whole stream: silences between
// bytes shorter than the Esc key's never change what comes out, and the silence calls add up;
// Up, Down and F10 come only from their unmodified forms; a long silence ends in the ground
// state.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/terminal/key_decode.h"

namespace {

using fuzz::Check;
using platform::DecodedKeys;
using platform::KeyDecoder;
using platform::KeyDecodeState;

constexpr std::uint8_t SilenceByte = 0xFF;
constexpr int SilenceUnit = 4;

// The second bytes of the PC's two-byte key codes that a terminal key can give: cursor and
// edit keys and F1-F12, plain, with Shift, Alt and Ctrl, and Shift+Tab.
constexpr std::uint8_t KnownScanCodes[] = {
    0x0f, 0x3b, 0x3c, 0x3d, 0x3e, 0x3f, 0x40, 0x41, 0x42, 0x43, 0x44, 0x47, 0x48, 0x49, 0x4b, 0x4d,
    0x4f, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e,
    0x5f, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x6b, 0x6c, 0x6d, 0x6e,
    0x6f, 0x70, 0x71, 0x73, 0x74, 0x75, 0x76, 0x77, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x8b,
    0x8c, 0x8d, 0x91, 0x92, 0x93, 0x97, 0x98, 0x99, 0x9b, 0x9d, 0x9f, 0xa0, 0xa1, 0xa2, 0xa3,
};

bool IsKnownScanCode(std::uint8_t code) {
    return std::find(std::begin(KnownScanCodes), std::end(KnownScanCodes), code) !=
           std::end(KnownScanCodes);
}

bool IsStringState(KeyDecodeState state) {
    return state == KeyDecodeState::OscString || state == KeyDecodeState::ControlString;
}

bool IsEscapeState(KeyDecodeState state) {
    return state == KeyDecodeState::Escape || state == KeyDecodeState::StringEscape;
}

void CheckKeys(const DecodedKeys& keys) {
    Check(keys.count >= 0 && keys.count <= static_cast<int>(keys.bytes.size()), "key count");
    for (int i = 0; i < keys.count; ++i) {
        if (keys.bytes[i] != 0x00) continue;
        Check(i + 1 < keys.count, "00h is followed by a scan code in the same call");
        Check(IsKnownScanCode(keys.bytes[i + 1]), "the scan code after 00h is a known one");
        ++i;
    }
}

void CheckDecoder(const KeyDecoder& decoder) {
    const int needed = platform::SilenceNeeded(decoder);
    if (decoder.state == KeyDecodeState::Ground) {
        Check(needed == -1, "nothing pending in the ground state");
        Check(decoder.length == 0, "no bytes kept in the ground state");
        return;
    }
    // 0 would have the caller poll without waiting while the silence it feeds changes nothing.
    Check(needed >= 1 && needed <= platform::PasteSilence, "a pending wait of 1..2000 ms");
    if (decoder.state == KeyDecodeState::Paste) {
        Check(decoder.length >= 0 && decoder.length < 6, "a partial end mark: ESC [ 2 0 1 at most");
    } else if (IsStringState(decoder.state)) {
        // 2 while only ESC and the introducer came, 3 once the body began: nothing else is kept.
        Check(decoder.length == 2 || decoder.length == 3, "a string keeps its introducer only");
    } else {
        Check(decoder.length >= 1 && decoder.length < platform::KeySequenceCapacity,
              "a key sequence fits its buffer");
    }
    // The wait is exact: a millisecond less changes nothing, the whole of it ends the wait.
    KeyDecoder shorter = decoder;
    const DecodedKeys early = platform::FeedSilence(shorter, needed - 1);
    Check(early.count == 0 && shorter.state == decoder.state, "less silence changes nothing");
    KeyDecoder enough = decoder;
    const DecodedKeys late = platform::FeedSilence(enough, needed);
    Check(enough.state == KeyDecodeState::Ground, "the whole wait ends in the ground state");
    if (IsEscapeState(decoder.state)) {
        Check(late.count == 1 && late.bytes[0] == 0x1b, "a lone ESC becomes the Esc key");
    } else if (IsStringState(decoder.state) && decoder.length == 2) {
        // ESC P, X, ], ^ or _ with nothing after them is Alt with that key: Esc, then the key.
        Check(late.count == 2 && late.bytes[0] == 0x1b && late.bytes[1] == decoder.bytes[1],
              "a string's start heard alone is Esc and the key");
    } else {
        Check(late.count == 0, "an abandoned sequence gives nothing");
    }
}

void Append(std::string& to, const DecodedKeys& keys) {
    to.append(reinterpret_cast<const char*>(keys.bytes.data()),
              static_cast<std::size_t>(keys.count));
}

// ESC, [ or O, digits with at most one ";", then final: every number empty or 1 (no modifier),
// and for "~" the first number is the key's.
bool IsUnmodifiedForm(std::string_view sequence, char final, int keyNumber) {
    if (sequence.size() < 3 || sequence[0] != '\x1b' || sequence.back() != final) return false;
    if (sequence[1] != '[' && !(sequence[1] == 'O' && keyNumber < 0)) return false;
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    std::array<int, 2> values{-1, -1};
    std::size_t count = 0;
    for (char c : parameters) {
        if (c == ';') {
            if (++count > 1) return false;
        } else if (c >= '0' && c <= '9') {
            int& value = values[count];
            value = std::min(std::max(value, 0) * 10 + (c - '0'), 10000);
        } else {
            return false;
        }
    }
    if (keyNumber >= 0) return values[0] == keyNumber && (values[1] == -1 || values[1] == 1);
    return (values[0] == -1 || values[0] == 1) && (values[1] == -1 || values[1] == 1);
}

// Up, Down and F10 move the selection and leave the program: a modified key must never pass
// for one of them.
void CheckPlainKeysOnly(const DecodedKeys& keys, std::string_view sequence) {
    for (int i = 0; i + 1 < keys.count; ++i) {
        if (keys.bytes[i] != 0x00) continue;
        const std::uint8_t code = keys.bytes[++i];
        if (code == 0x48) Check(IsUnmodifiedForm(sequence, 'A', -1), "Up only from plain Up");
        if (code == 0x50) Check(IsUnmodifiedForm(sequence, 'B', -1), "Down only from plain Down");
        if (code == 0x44) Check(IsUnmodifiedForm(sequence, '~', 21), "F10 only from plain F10");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder;  // every byte and silence as the input has them
    KeyDecoder merged;   // the same bytes, with each gap's silence in one call, short gaps none
    std::string keys;
    std::string mergedKeys;
    std::string sequence;  // the bytes since the last ESC, that ESC first
    int gap = 0;
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t byte = data[i];
        if (byte == SilenceByte) {
            if (++i == size) break;
            if (data[i] != SilenceByte) {
                const DecodedKeys out = platform::FeedSilence(decoder, data[i] * SilenceUnit);
                CheckKeys(out);
                // Esc, or Esc and the key of an Alt+P ... Alt+_ heard alone.
                Check(out.count <= 2, "silence gives at most the Esc key and one other");
                Append(keys, out);
                CheckDecoder(decoder);
                gap += data[i] * SilenceUnit;
                continue;
            }
            byte = SilenceByte;
        }
        if (gap >= platform::EscapeKeySilence) {
            const DecodedKeys out = platform::FeedSilence(merged, gap);
            CheckKeys(out);
            Append(mergedKeys, out);
        }
        gap = 0;
        Append(mergedKeys, platform::FeedByte(merged, byte));

        if (byte == 0x1b) {
            sequence.assign(1, '\x1b');
        } else if (!sequence.empty() && sequence.size() < 64) {
            sequence.push_back(static_cast<char>(byte));
        }
        const bool isPasted = decoder.state == KeyDecodeState::Paste;
        const DecodedKeys out = platform::FeedByte(decoder, byte);
        Check(!isPasted || out.count == 0, "a pasted byte gives nothing");
        CheckKeys(out);
        CheckPlainKeysOnly(out, sequence);
        Append(keys, out);
        CheckDecoder(decoder);
    }
    const DecodedKeys last = platform::FeedSilence(decoder, platform::PasteSilence);
    CheckKeys(last);
    Append(keys, last);
    Check(decoder.state == KeyDecodeState::Ground, "a long silence ends in the ground state");
    Check(platform::SilenceNeeded(decoder) == -1, "and then nothing is pending");
    Append(mergedKeys, platform::FeedSilence(merged, platform::PasteSilence));
    Check(keys == mergedKeys, "short silences change nothing and silences add up");
    return 0;
}
