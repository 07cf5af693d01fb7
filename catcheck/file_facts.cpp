// catcheck/file_facts.cpp: the bytes under the lines.
#include "catcheck/file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text_file.h"

namespace catcheck {

namespace {
constexpr char CtrlZ = 0x1A;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Each gives the same file when run twice: one CR before every LF, never two.
constexpr std::string_view UnixToDos =
    "convert it with unix2dos, or with sed -i 's/\\r*$/\\r/' FILE, which leaves one CR at the "
    "end of every line however often it runs";

// The length of the UTF-8 sequence that starts at data[at], or 0 when none does.
std::size_t Utf8SequenceAt(std::string_view data, std::size_t at) {
    const auto lead = static_cast<unsigned char>(data[at]);
    std::size_t length = 0;
    // C0h and C1h are left out, as they could only begin overlong forms, and leads above F4h would
    // pass the end of Unicode. A stray continuation byte, 80h-BFh, falls through to 0 as well.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the data does not count as one, and the loop below would
    // otherwise read past it.
    if (at + length > data.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // Continuation bytes have the bits 10xxxxxx, which the mask C0h lays bare.
        if ((static_cast<unsigned char>(data[at + i]) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// The word around data[at]: the bytes between spaces, at most 24 of them.
std::string_view WordAround(std::string_view data, std::size_t at) {
    constexpr std::string_view Separators = " \t\r\n";
    // In "see Größe now" as UTF-8, at is 6, the first byte of "ö". The last space before it is at
    // 3, so the word starts at 4; the next is at 11, which makes it 7 bytes long. With no
    // separator on a side, the word runs to that end of the data.
    std::size_t start = data.find_last_of(Separators, at);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::size_t end = data.find_first_of(Separators, at);
    if (end == std::string_view::npos) end = data.size();
    return data.substr(start, std::min<std::size_t>(end - start, 24));
}

// Text that a modern editor saved as UTF-8 shows on the screen as two or three box pieces and
// accents for each letter. A file in code page 437 almost never reads as valid UTF-8: its box
// pieces and accents are not followed by the bytes 80h-BFh that UTF-8 wants.
void CheckUtf8(const FileFacts& facts, std::string_view file, Report& report) {
    const std::string_view data = facts.data;
    std::vector<int> lines;
    std::size_t first = std::string_view::npos;
    // A byte order mark is itself valid UTF-8. It is skipped so that a plain ASCII file with a
    // mark is not reported as holding non-ASCII letters; CheckBytes reports the mark on its own.
    for (std::size_t at = data.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
         at < data.size(); ++at) {
        if (static_cast<unsigned char>(data[at]) < 0x80) continue;
        const std::size_t length = Utf8SequenceAt(data, at);
        // A single byte that does not fit drops the whole finding, however many valid sequences
        // came before it.
        if (length == 0) return;  // not UTF-8: the bytes are code page 437, as they should be
        if (first == std::string_view::npos) first = at;
        const int line = facts.EditorLineAt(at);
        // Offsets only grow, so comparing with the last entry is enough to count a line with
        // several letters once.
        if (lines.empty() || lines.back() != line) lines.push_back(line);
        // The loop's own step adds the last one: for a sequence of 2 bytes, 1 is added here and 1
        // there.
        at += length - 1;
    }
    if (lines.empty()) return;
    const std::string_view word = WordAround(data, first);
    AddFinding(report, file, lines.front(), Severity::Warning,
               "the file is written in UTF-8 (" + Counted(static_cast<int>(lines.size()), "line") +
                   " with non-ASCII letters, the first here): catbrowse shows each byte as its "
                   "code page 437 glyph, so " +
                   QuotedRaw(word) + " shows as " + Quoted(word) +
                   "; save it in code page 437 with iconv -f UTF-8 -t CP437 FILE >NEW, which "
                   "stops at the first character code page 437 lacks (a dash, a curly quote) "
                   "and says where, so that nothing is lost: replace those first");
}
}  // namespace

int FileFacts::EditorLineAt(std::size_t offset) const {
    const auto after = std::upper_bound(editorLineStarts.begin(), editorLineStarts.end(), offset);
    return std::max(1, static_cast<int>(after - editorLineStarts.begin()));
}

// The reader ends a line at CR alone, while an editor also ends one at a bare LF, so the two
// counts drift apart. The way from one to the other is the byte offset where the reader's line
// starts. A number outside the reader's lines gives the line at the end of the data.
int FileFacts::EditorLine(int readerLine) const {
    if (readerLine >= 1 && readerLine <= ReaderLineCount()) {
        return EditorLineAt(readerLineStarts[readerLine - 1]);
    }
    return EditorLineAt(data.size());
}

int OpenFailure(const std::string& name) {
    // c_str() would end at the NUL, and open would then look for the shorter name before it.
    if (name.find('\0') != std::string::npos) return ENOENT;  // no file has such a name
    // O_NONBLOCK lets the open of a pipe return at once instead of waiting for a writer, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // errno is copied first because later calls may overwrite it.
        const int systemError = errno;
        return systemError == ENOENT ? platform::MissingFileError(name.c_str()) : systemError;
    }
    int systemError = platform::OpenedFileError(fd);
    struct stat info;
    // Asked only when the platform check found no error, so an error from there is kept rather
    // than replaced by NotRegularFile.
    if (systemError == 0 && fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        systemError = NotRegularFile;
    }
    close(fd);
    return systemError;
}

int StopNumberFor(int systemError) { return platform::DosErrorNumber(systemError); }

std::string StopPhrase(int systemError) {
    // NotRegularFile is no system error number, so it must be caught before the conversion to a
    // DOS number.
    if (systemError == NotRegularFile) {
        return "holds catbrowse until the file gives data, maybe for ever (Ctrl-C leaves)";
    }
    return "ends catbrowse with error " + std::to_string(StopNumberFor(systemError));
}

// Each phrase begins with a verb, so the caller can put the file's name in front of it.
std::string FailurePhrase(int systemError) {
    switch (systemError) {
        case NotRegularFile:
            return "is no regular file but a pipe, a device or a socket, which catcheck does "
                   "not read";
        case ENOENT:
            return "does not exist";
        case ENOTDIR:
            return "is in a directory that does not exist";
        case EISDIR:
            return "is a directory";
        case EACCES:
        case EPERM:
            return "cannot be read (permission denied)";
        default:
            return std::string("cannot be read (") + std::strerror(systemError) + ")";
    }
}

int ReadFileFacts(const std::string& name, FileFacts& facts) {
    // Clearing first means that a failure leaves no facts of an earlier file behind.
    facts = FileFacts{};
    // This turns pipes and devices away, so that the open below, which has no O_NONBLOCK, and the
    // reads after it do not wait on one.
    if (const int failure = OpenFailure(name); failure != 0) return failure;
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    std::string bytes;
    char block[64 * 1024];
    for (;;) {
        const ssize_t count = read(fd, block, sizeof block);
        // A signal can interrupt a read before any data arrives; that is no failure, so the read
        // is tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            const int systemError = errno;
            close(fd);
            return systemError;
        }
        if (count == 0) break;
        bytes.append(block, static_cast<std::size_t>(count));
    }
    close(fd);

    // The size of the whole file is kept beside the shortened data, so that CheckBytes can tell
    // how many bytes stand after the 1Ah.
    facts.size = bytes.size();
    // Data ends before the first 1Ah. Without one, find gives npos and substr takes everything.
    facts.data = bytes.substr(0, bytes.find(CtrlZ));
    const std::string_view data = facts.data;
    facts.editorLineStarts.push_back(0);
    if (!data.empty()) facts.readerLineStarts.push_back(0);
    for (std::size_t at = 0; at < data.size(); ++at) {
        if (data[at] == '\r') {
            facts.hasCr = true;
            std::size_t next = at + 1;
            // CR LF is one line end. The LF is stepped over here so that it is not met again below
            // as a bare one.
            if (next < data.size() && data[next] == '\n') ++next;
            facts.editorLineStarts.push_back(next);
            // After a final line end the editor has one more, empty line, but the reader has none,
            // so the start is recorded only when data follows.
            if (next < data.size()) facts.readerLineStarts.push_back(next);
            at = next - 1;
        } else if (data[at] == '\n') {
            // An LF that ends the data joins nothing to its line.
            if (at + 1 < data.size()) {
                // The start of the next line is not added yet, so the number of starts is still
                // the number of the line that this LF ends.
                facts.bareLfLines.push_back(static_cast<int>(facts.editorLineStarts.size()));
            }
            facts.editorLineStarts.push_back(at + 1);
        }
    }
    return 0;
}

// False means that the lines are not worth checking further, and the finding that says so is the
// only one made. The later findings leave the lines usable, so several of them can be reported for
// one file and the result is still true.
bool CheckBytes(const FileFacts& facts, std::string_view file, FileRole role, Report& report) {
    const std::string_view data = facts.data;
    // A file without any line end passes this test: it is a single line for an editor as well.
    if (!facts.hasCr && data.find('\n') != std::string_view::npos) {
        AddFinding(report, file, 1, Severity::Error,
                   std::string("the lines end in LF alone, with no CR anywhere: catbrowse reads "
                               "the whole file as one line and ") +
                       (role == FileRole::Catalogue ? "shows an empty top menu"
                                                    : "finds none of its sections") +
                       "; " + std::string(UnixToDos));
        return false;
    }
    // A CR added twice, as by a conversion run twice: once for the file, not once a line.
    if (const std::size_t doubled = data.find("\r\r\n"); doubled != data.npos) {
        AddFinding(report, file, facts.EditorLineAt(doubled), Severity::Error,
                   std::string("lines end in CR CR LF, as after adding CR twice: catbrowse reads "
                               "an empty line after each of them, so ") +
                       (role == FileRole::Catalogue ? "every menu shows blank entries"
                                                    : "sections show blank lines") +
                       " and items open other sections than meant; " + std::string(UnixToDos));
        return false;
    }
    if (!facts.bareLfLines.empty()) {
        const auto count = static_cast<int>(facts.bareLfLines.size());
        std::string message =
            count == 1 ? std::string(
                             "the line ends in LF alone, without CR: catbrowse reads it "
                             "and the next line as one line")
                       : Counted(count, "line") + " end in LF alone, without CR (" +
                             LinesPhrase(facts.bareLfLines) +
                             "): catbrowse reads each of them and the line after it as one line";
        message += std::string(", and on the screen the LF moves the rest down a row; ") +
                   (count == 1 ? "end it with CR LF" : std::string(UnixToDos));
        AddFinding(report, file, facts.bareLfLines.front(), Severity::Warning, message);
    }
    // A 1Ah as the very last byte hides nothing and is not reported. With 100 bytes of data and a
    // size of 101 there is no finding; a size of 110 reports 9 bytes after the mark.
    if (facts.size > data.size() + 1) {
        AddFinding(report, file, facts.EditorLineAt(data.size()), Severity::Warning,
                   "byte 1Ah ends the file's data here: catbrowse reads none of the " +
                       Counted(static_cast<int>(facts.size - data.size() - 1), "byte") +
                       " after it; remove the 1Ah");
    }
    if (data.starts_with(ByteOrderMark)) {
        AddFinding(report, file, 1, Severity::Warning,
                   "the file begins with a UTF-8 byte order mark (EF BB BF): catbrowse takes it "
                   "as the first line's first characters, " +
                       Quoted(ByteOrderMark) + "; save the file without it");
    }
    CheckUtf8(facts, file, report);
    return true;
}

}  // namespace catcheck
