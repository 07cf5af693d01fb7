// catfind/sections.cpp: section offsets, kept for the files read last.
#include "catfind/sections.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "authoring/file_open.h"
#include "catalogue/menu_list.h"
#include "catalogue/topic.h"
#include "catfind/pattern.h"
#include "platform/text_file.h"

namespace catfind {

namespace {
// Files whose offsets are kept. Leaves open files in walk order, so a file comes back soon
// or not at all; one past these is looked through again from its start.
constexpr std::size_t FileStateCapacity = 16;
constexpr std::int64_t Unknown = -1;
constexpr int SectionCapacity = catalogue::MenuItemCapacity;

enum class Filter { NotYet, Holds, Lacks };

struct FileState {
    std::string name;
    int failure = 0;
    int readFailure = 0;
    Filter filter = Filter::NotYet;
    // [n]: the offset of the line after the first key line of section n.
    std::array<std::int64_t, SectionCapacity + 1> sectionStart{};
    std::int64_t scannedTo = 0;  // the lines before this offset were looked at for keys
    bool scanEnded = false;      // and they are all the file's lines
    std::uint64_t lastUse = 0;
};

std::vector<FileState> files;
std::uint64_t useClock = 0;
FileState* current = nullptr;  // the file open in topicFile
platform::TextFile topicFile;
platform::Line lineRead;        // the line read last, its storage kept from one line to the next
std::int64_t blockBase = 0;     // the file offset of the block's first byte
std::int64_t readPosition = 0;  // of the next read
int readFailure = 0;            // of the open file
// The bytes of the open file from literalFrom to literalTo hold no start of the literal: a look
// that ended past a section's end is not made again for the next section.
std::int64_t literalFrom = 0, literalTo = 0;
ReadCounts counts;

// The block reader: counts, keeps the offsets, and ends the data at a failure, which is
// reported rather than an error stop.
std::ptrdiff_t ReadBlock(int fd, char* block, std::size_t size) {
    blockBase = readPosition;
    if (readFailure != 0) return 0;
    ssize_t count;
    do {
        count = read(fd, block, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        readFailure = errno;
        return 0;
    }
    readPosition += count;
    counts.bytes += static_cast<std::uint64_t>(count);
    return count;
}

std::int64_t Position() { return blockBase + static_cast<std::int64_t>(topicFile.next); }

// The reader goes on from offset, a line start. A descriptor of its own, at that offset,
// replaces the reader's: TextFile starts afresh on it.
void SeekTo(std::int64_t offset) {
    if (Position() == offset) return;
    const int again = dup(topicFile.fd);
    if (again < 0 || lseek(again, offset, SEEK_SET) != offset) {
        if (again >= 0) close(again);
        if (readFailure == 0) readFailure = errno != 0 ? errno : EIO;
    } else {
        platform::ReadTextFrom(topicFile, again, ReadBlock);
    }
    blockBase = readPosition = offset;
}

// The section whose key a line begins with: TopicKey(n) is "=" and one digit 1-9 and "=",
// or "=" and two digits 10-99. 0 for any other line.
int KeyOf(std::string_view line) {
    if (line.size() < 3 || line[0] != '=' || line[1] < '1' || line[1] > '9') return 0;
    if (line[2] == '=') return line[1] - '0';
    if (line[2] < '0' || line[2] > '9') return 0;
    return (line[1] - '0') * 10 + (line[2] - '0');
}

void Close() {
    if (current != nullptr) current->readFailure = readFailure;
    literalFrom = literalTo = 0;
    platform::CloseText(topicFile);
    current = nullptr;
}

FileState& StateOf(const std::string& name) {
    ++useClock;
    for (FileState& state : files) {
        if (state.name != name) continue;
        state.lastUse = useClock;
        return state;
    }
    if (files.capacity() < FileStateCapacity) files.reserve(FileStateCapacity);
    FileState* taken = nullptr;
    if (files.size() < FileStateCapacity) {
        taken = &files.emplace_back();
    } else {
        taken = &*std::min_element(
            files.begin(), files.end(),
            [](const FileState& a, const FileState& b) { return a.lastUse < b.lastUse; });
        if (taken == current) Close();
        *taken = FileState{};
    }
    taken->name = name;
    taken->sectionStart.fill(Unknown);
    taken->lastUse = useClock;
    return *taken;
}

// Opens the file for reading where it is not open already. False when it does not open or
// the filter rules it out.
bool Activate(FileState& state, bool filter) {
    if (state.failure != 0 || (filter && state.filter == Filter::Lacks)) return false;
    if (current == &state) return true;
    Close();
    std::uint64_t size = 0;
    const int fd = authoring::OpenRegularFile(state.name, state.failure, size);
    if (fd < 0) return false;
    ++counts.opens;
    if (filter && state.filter == Filter::NotYet) {
        state.filter = LiteralInFile(fd) ? Filter::Holds : Filter::Lacks;
        if (state.filter == Filter::Lacks || lseek(fd, 0, SEEK_SET) != 0) {
            if (state.filter == Filter::Holds) state.readFailure = errno;
            close(fd);
            return false;
        }
    }
    platform::ReadTextFrom(topicFile, fd, ReadBlock);
    blockBase = readPosition = 0;
    readFailure = state.readFailure;
    current = &state;
    return true;
}

// The CRs in bytes, each a line end. Counted 32 bytes at a time into a byte: a loop of a
// fixed count is one that the compiler turns into SIMD compares and adds at -O2 as well as
// -O3, where a loop over a run of any length stays a byte at a time.
int LineEnds(std::string_view bytes) {
    constexpr std::size_t Chunk = 32;
    int total = 0;
    std::size_t at = 0;
    for (; bytes.size() - at >= Chunk; at += Chunk) {
        const char* chunk = bytes.data() + at;
        unsigned char count = 0;
        for (std::size_t k = 0; k < Chunk; ++k) {
            count = static_cast<unsigned char>(count + (chunk[k] == '\r'));
        }
        total += count;
    }
    for (; at < bytes.size(); ++at) total += bytes[at] == '\r' ? 1 : 0;
    return total;
}

// The first line at or after `at` that begins with "=", and at most up to `to`; `to` when none.
std::size_t EqualsLine(std::string_view lines, std::size_t at, std::size_t to) {
    for (;;) {
        const void* found = std::memchr(lines.data() + at, '=', to - at);
        if (found == nullptr) return to;
        at = static_cast<std::size_t>(static_cast<const char*>(found) - lines.data());
        if (platform::StartsLine(lines, at)) return at;
        ++at;
    }
}

// Where the literal first occurs in lines at or after `at`; lines.size() when it does not.
std::size_t NextLiteral(std::string_view lines, std::size_t at) {
    const std::int64_t base = Position();
    const std::int64_t from = base + static_cast<std::int64_t>(at);
    if (from >= literalFrom && from < literalTo) {
        at = std::min(lines.size(), static_cast<std::size_t>(literalTo - base));
    }
    const std::size_t found = at + FindLiteral(lines.substr(at));
    literalFrom = from;
    literalTo = base + static_cast<std::int64_t>(found);
    return found;
}

// Where the next hit is this near, its line is found by going from line to line: fewer steps
// than counting the line ends up to it and looking back for its start.
constexpr std::size_t NearHit = 256;

// Moves `at`, a line start in lines, to the start of the line that holds byte `to`, or to the
// end of lines, counting the lines it passes. False where the section ends first: at a line
// that begins with "=", where `at` then stands, or after line 520.
bool PassLinesTo(std::string_view lines, std::size_t& at, std::size_t to, int& count) {
    if (to - at <= NearHit) {
        for (;;) {
            if (at == lines.size()) return true;
            if (catalogue::BeginsWithEquals(lines.substr(at))) return false;
            const std::size_t end = lines.find('\r', at);
            if (end > to) return true;
            at = platform::NextLineStart(lines, end);
            if (++count == catalogue::TopicLineCapacity) return false;
        }
    }
    const std::size_t hitLine = to < lines.size() ? platform::LineStartAt(lines, to) : to;
    const std::size_t equals = EqualsLine(lines, at, std::min(lines.size(), hitLine + 1));
    const std::size_t stop = std::min(equals, hitLine);
    const int between = LineEnds(lines.substr(at, stop - at));
    if (count + between >= catalogue::TopicLineCapacity) {
        for (; count < catalogue::TopicLineCapacity; ++count) {
            at = platform::NextLineStart(lines, at);
        }
        return false;
    }
    count += between;
    at = stop;
    return stop != equals;
}

// The section's lines in the whole lines of the block, as the line-by-line loop of ReadSection
// takes them, but only those that hold the literal go to the sink: lines between two of its
// occurrences are only counted. Stops before a line that begins with "=", and before the last
// line of the block, which the loop reads, with the block after it.
void TakeWholeLines(int& count, LineSink sink, void* context) {
    const std::string_view lines = platform::WholeLines(topicFile);
    const std::size_t sought = RequiredLiteral().texts[RequiredLiteral().sought].size();
    std::size_t at = 0;
    while (at < lines.size() && count < catalogue::TopicLineCapacity) {
        const std::size_t hit = NextLiteral(lines, at);
        if (!PassLinesTo(lines, at, hit, count) || at == lines.size()) break;
        const std::size_t end = lines.find('\r', hit);
        const std::string_view shown =
            lines.substr(at, std::min<std::size_t>(end - at, catalogue::TopicTextWidth));
        // The line's first hit: where it ends past the shown text, that holds none.
        if (hit - at + sought <= shown.size()) sink(context, count + 1, shown);
        ++count;
        at = platform::NextLineStart(lines, end);
    }
    topicFile.next += at;
}

// Looks through the lines after scannedTo for the key of section n, noting each key met.
bool FindKey(FileState& state, int n) {
    SeekTo(state.scannedTo);
    for (;;) {
        platform::ReadLineInto(topicFile, lineRead);
        const int key = KeyOf(lineRead.View());
        state.scannedTo = Position();
        if (key != 0 && state.sectionStart[key] == Unknown) state.sectionStart[key] = Position();
        if (key == n) return true;
        if (platform::AtEnd(topicFile)) {
            state.scanEnded = true;
            state.scannedTo = Position();
            return false;
        }
    }
}
}  // namespace

SectionRead ReadSection(const std::string& file, int n, bool filter, LineSink sink, void* context) {
    filter = filter && !RequiredLiteral().texts.empty();
    SectionRead read;
    FileState& state = StateOf(file);
    if (!Activate(state, filter)) {
        read.failure = state.failure;
        read.readFailure = state.readFailure;
        read.skipped = read.failure == 0 && read.readFailure == 0;
        return read;
    }
    ++counts.sections;
    if (state.sectionStart[n] == Unknown && (state.scanEnded || !FindKey(state, n))) {
        read.readFailure = readFailure;
        return read;
    }
    const std::int64_t start = state.sectionStart[n];
    SeekTo(start);
    // Read on from where the key search stands: the lines of the section hold no key, and
    // the line that ends it may be the next one's.
    const bool onward = state.scannedTo == start && !state.scanEnded;
    while (read.count < catalogue::TopicLineCapacity) {
        if (filter) {
            TakeWholeLines(read.count, sink, context);
            if (onward) state.scannedTo = Position();
            if (read.count == catalogue::TopicLineCapacity) break;
        }
        platform::ReadLineInto(topicFile, lineRead);
        const platform::Line& line = lineRead;
        if (onward) state.scannedTo = Position();
        if (catalogue::BeginsWithEquals(line.View())) {
            const int key = KeyOf(line.View());
            if (onward && key != 0 && state.sectionStart[key] == Unknown) {
                state.sectionStart[key] = Position();
            }
            break;
        }
        if (platform::AtEnd(topicFile)) {  // the file's last line, which is never taken
            if (onward) {
                state.scanEnded = true;
                state.scannedTo = Position();
            }
            break;
        }
        ++read.count;
        const std::string_view shown = line.View().substr(0, catalogue::TopicTextWidth);
        if (!filter || FindLiteral(shown) < shown.size()) sink(context, read.count, shown);
    }
    read.readFailure = readFailure;
    return read;
}

const ReadCounts& Reads() { return counts; }

void CloseTopicFile() { Close(); }

void ForgetTopicFiles() {
    Close();
    files.clear();
    counts = ReadCounts{};
    readFailure = 0;
}

}  // namespace catfind
