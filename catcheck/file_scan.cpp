// catcheck/file_scan.cpp: the bytes under the lines.
#include "catcheck/file_scan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "authoring/utf8.h"
#include "catalogue/menu_list.h"

namespace catcheck {

namespace {
constexpr unsigned char CtrlZ = 0x1A;
constexpr std::size_t SampleLength = 24;
// Each gives the same file when run twice: one CR before every LF, never two.
constexpr std::string_view UnixToDos =
    "convert it with unix2dos, or with sed -i 's/\\r*$/\\r/' FILE, which leaves one CR at the "
    "end of every line however often it runs";

bool IsAsciiLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}
bool IsSeparator(unsigned char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// The bytes of one file in order, each once: the line ends, and the encoding of the text.
struct ByteScan {
    ByteFacts facts;
    std::uint64_t offset = 0;          // of the next byte
    int line = 1;                      // the editor's line of the next byte
    bool ended = false;                // a 1Ah ended the data
    unsigned char before[2] = {0, 0};  // the two bytes before, the nearer first
    int bareLfLine = 0;                // an LF without CR, counted once some byte follows it
    authoring::Utf8Check utf8;         // whether the bytes so far are well-formed UTF-8
    bool latinDue = false;             // a Latin-1 letter, counted when the next byte is no digit
    std::uint64_t wordStart = 0;       // the offset of the word's first byte
    const unsigned char* block = nullptr;  // the block that holds offset, from blockBase on
    std::uint64_t blockBase = 0;

    void Take(unsigned char byte);
    // Takes the plain bytes from `from` on, ending before `end` or the first other byte: bytes
    // 21h-7Eh change nothing while no line end, letter or character is pending. Gives how
    // many it took.
    std::size_t TakePlain(const unsigned char* from, const unsigned char* end);
    // Before the block is overwritten: a word still being sampled keeps what the block held.
    void LeaveBlock() { EndSampling(); }
    void Finish();

private:
    void TakeLineEnd(unsigned char byte);
    void TakeHigh(unsigned char byte);
    void Count(Sample& sample);
    void EndSampling();
};

// One more line that holds such text; the first one gives the sample its line and word.
void ByteScan::Count(Sample& sample) {
    if (sample.lines > 0 && sample.lastLine == line) return;
    if (sample.lines == 0) {
        sample.line = line;
        sample.taking = true;
    }
    sample.lastLine = line;
    CountUp(sample.lines);
}

// The samples being taken get the word up to here, from the block.
void ByteScan::EndSampling() {
    if (!facts.nonAscii.taking && !facts.latin.taking) return;
    const std::uint64_t start = std::max(wordStart, blockBase);
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(offset - start, SampleLength));
    const std::string word(reinterpret_cast<const char*>(block + (start - blockBase)), length);
    for (Sample* sample : {&facts.nonAscii, &facts.latin}) {
        if (!sample->taking) continue;
        sample->word = word;
        sample->taking = false;
    }
}

void ByteScan::TakeLineEnd(unsigned char byte) {
    if (byte == '\r') {
        facts.hasCr = true;
        CountUp(line);
        return;
    }
    facts.hasLf = true;
    if (before[0] == '\r') {
        if (before[1] == '\r' && facts.crCrLfLine == 0) facts.crCrLfLine = line - 2;
        return;
    }
    bareLfLine = line;  // an LF that ends the data joins nothing to its line
    CountUp(line);
}

void ByteScan::TakeHigh(unsigned char byte) {
    // Code page 437 has box pieces and Greek letters from C0h up, which do not follow a letter
    // in a word; Latin-1 and Windows-1252 have their accented letters there. E1h is code page
    // 437's sharp s, as in "Stra" E1h "e".
    const bool latinLetter = byte >= 0xC0 && byte != 0xD7 && byte != 0xE1 && byte != 0xF7;
    if (latinLetter && IsAsciiLetter(before[0])) latinDue = true;
}

void ByteScan::Take(unsigned char byte) {
    if (ended) return;
    if (byte == CtrlZ) {
        ended = true;
        facts.dataSize = offset;
        if (offset + 1 < facts.size) facts.ctrlZLine = line;
        return;
    }
    if (bareLfLine != 0) {
        facts.bareLf.Add(bareLfLine);
        bareLfLine = 0;
    }
    if (latinDue) {
        latinDue = false;
        if (byte < 0x80 && !(byte >= '0' && byte <= '9')) Count(facts.latin);
    }
    if (offset < 3)
        facts.byteOrderMark = (offset == 0 || facts.byteOrderMark) &&
                              byte == static_cast<unsigned char>("\xEF\xBB\xBF"[offset]);
    if (byte >= 0x80 || utf8.Pending()) utf8.Take(byte);  // ASCII cuts a character short
    if (IsSeparator(byte)) {
        EndSampling();
        wordStart = offset + 1;
    }
    if (byte == '\r' || byte == '\n') {
        TakeLineEnd(byte);
    } else if (byte >= 0x80) {
        TakeHigh(byte);
        if (!(offset < 3 && facts.byteOrderMark)) Count(facts.nonAscii);
    }
    before[1] = before[0];
    before[0] = byte;
    ++offset;
}

std::size_t ByteScan::TakePlain(const unsigned char* from, const unsigned char* end) {
    if (bareLfLine != 0 || latinDue || utf8.Pending() || offset < 3 || ended) return 0;
    // Spaces go in the run too, unless a sample waits for the end of its word: all a space
    // does then is begin the next word.
    const unsigned char lowest = facts.nonAscii.taking || facts.latin.taking ? 0x21 : 0x20;
    const unsigned char* at = from;
    const unsigned char* space = nullptr;
    for (; at < end && *at >= lowest && *at < 0x7F; ++at) {
        if (*at == ' ') space = at;
    }
    const auto count = static_cast<std::size_t>(at - from);
    if (count < 2) return 0;
    if (space != nullptr) wordStart = offset + static_cast<std::uint64_t>(space - from) + 1;
    before[1] = at[-2];
    before[0] = at[-1];
    offset += count;
    return count;
}

void ByteScan::Finish() {
    if (!ended) facts.dataSize = offset;
    if (latinDue) Count(facts.latin);
    EndSampling();
    utf8.Finish();
    facts.utf8 = utf8.wellFormed;
    if (facts.dataSize < 3) facts.byteOrderMark = false;
}

platform::TextFile scanFile;  // 128 KiB of block: one, kept for the whole run
ByteScan scan;
std::uint64_t blockBase = 0;    // the offset of the block's first byte
std::size_t blockBytes = 0;     // what the last read gave
std::uint64_t scannedUpTo = 0;  // the bytes before it have been taken

// Takes the bytes of the block up to offset `to`.
void ScanUpTo(std::uint64_t to) {
    const auto* block = reinterpret_cast<const unsigned char*>(scanFile.block.data());
    scan.block = block;
    scan.blockBase = blockBase;
    const unsigned char* end = block + (to - blockBase);
    while (scannedUpTo < to && !scan.ended) {
        const unsigned char* at = block + (scannedUpTo - blockBase);
        if (const std::size_t plain = scan.TakePlain(at, end); plain > 0) {
            scannedUpTo += plain;
        } else {
            scan.Take(*at);
            ++scannedUpTo;
        }
    }
    scannedUpTo = to;
}

// The reader's block source: the block about to be overwritten is taken whole first. A
// failed read ends the data, and the failure is a finding.
std::ptrdiff_t ReadBlock(int fd, char* block, std::size_t size) {
    ScanUpTo(blockBase + blockBytes);
    scan.LeaveBlock();
    blockBase += blockBytes;
    blockBytes = 0;
    if (scan.facts.readFailure != 0) return 0;
    ssize_t count;
    do {
        count = read(fd, block, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        scan.facts.readFailure = errno;
        return 0;
    }
    blockBytes = static_cast<std::size_t>(count);
    return count;
}

}  // namespace

int StopNumberFor(int systemError) { return platform::DosErrorNumber(systemError); }

std::string StopPhrase(int systemError) {
    if (systemError == NotRegularFile) {
        return "holds catbrowse until the file gives data, maybe for ever (Ctrl-C leaves)";
    }
    return "ends catbrowse with error " + std::to_string(StopNumberFor(systemError));
}

int BeginScan(const std::string& name) {
    platform::CloseText(scanFile);
    scan = ByteScan{};
    blockBase = blockBytes = 0;
    scannedUpTo = 0;
    int failure = 0;
    const int fd = authoring::OpenRegularFile(name, failure, scan.facts.size);
    if (fd < 0) return failure;
    platform::ReadTextFrom(scanFile, fd, ReadBlock);
    return 0;
}

bool ScanLine(ScannedLine& line) {
    if (platform::AtEnd(scanFile)) return false;
    ScanUpTo(blockBase + scanFile.next);
    line.line = scan.line;
    line.taken = catalogue::ReadListLine(scanFile, line.text);
    return true;
}

ByteFacts EndScan() {
    while (!platform::AtEnd(scanFile)) platform::ReadLine(scanFile);
    ScanUpTo(blockBase + blockBytes);
    scan.Finish();
    scan.block = nullptr;
    platform::CloseText(scanFile);
    return scan.facts;
}

namespace {
// Bare LFs: the reader takes them as characters of the line.
void CheckBareLfs(const ByteFacts& facts, std::string_view file, Report& report) {
    if (facts.bareLf.Empty()) return;
    const int count = facts.bareLf.count;
    std::string message =
        count == 1 ? std::string(
                         "the line ends in LF alone, without CR: catbrowse reads it and the next "
                         "line as one line")
                   : Counted(count, "line") + " end in LF alone, without CR (" +
                         LinesPhrase(facts.bareLf) +
                         "): catbrowse reads each of them and the line after it as one line";
    message += std::string(", and on the screen the LF moves the rest down a row; ") +
               (count == 1 ? "end it with CR LF" : std::string(UnixToDos));
    AddFinding(report, file, facts.bareLf.First(), Severity::Warning, message);
}

// Every kind of line end fault the file has, each named once. False when the lines are not
// worth checking one by one: the file reads as one line, or every line end is doubled.
bool CheckLineEnds(const ByteFacts& facts, std::string_view file, FileRole role, Report& report) {
    if (!facts.hasCr && facts.hasLf) {
        AddFinding(report, file, 1, Severity::Error,
                   std::string("the lines end in LF alone, with no CR anywhere: catbrowse reads "
                               "the whole file as one line and ") +
                       (role == FileRole::Catalogue ? "shows an empty top menu"
                                                    : "finds none of its sections") +
                       "; " + std::string(UnixToDos));
        return false;
    }
    // A CR added twice, as by a conversion run twice: once for the file, not once a line.
    if (facts.crCrLfLine != 0) {
        AddFinding(report, file, facts.crCrLfLine, Severity::Error,
                   std::string("lines end in CR CR LF, as after adding CR twice: catbrowse reads "
                               "an empty line after each of them, so ") +
                       (role == FileRole::Catalogue ? "every menu shows blank entries"
                                                    : "sections show blank lines") +
                       " and items open other sections than meant; " + std::string(UnixToDos));
    }
    CheckBareLfs(facts, file, report);
    return facts.crCrLfLine == 0;
}

// Text that a modern editor saved as UTF-8 shows on the screen as two or three box pieces and
// accents for each letter. A file in code page 437 almost never reads as valid UTF-8: its box
// pieces and accents are not followed by the bytes 80h-BFh that UTF-8 wants.
void CheckEncoding(const ByteFacts& facts, std::string_view file, Report& report) {
    if (facts.utf8 && facts.nonAscii.lines > 0) {
        const std::string& word = facts.nonAscii.word;
        AddFinding(report, file, facts.nonAscii.line, Severity::Warning,
                   "the file is written in UTF-8 (" + Counted(facts.nonAscii.lines, "line") +
                       " with non-ASCII letters, the first here): catbrowse shows each byte as "
                       "its code page 437 glyph, so " +
                       QuotedRaw(word) + " shows as " + Quoted(word) +
                       "; save it in code page 437 with iconv -f UTF-8 -t CP437 FILE >NEW, "
                       "which stops at the first character code page 437 lacks (a dash, a "
                       "curly quote) and says where, so that nothing is lost: replace those "
                       "first; or build the catalogue from Markdown with catmake, which writes "
                       "each character as its nearest form and names each it replaces");
        return;
    }
    if (facts.utf8 || facts.latin.lines == 0) return;
    std::string meant;  // Latin-1 is the first 256 characters of Unicode
    for (const char c : facts.latin.word) {
        meant += authoring::EncodeUtf8(static_cast<unsigned char>(c));
    }
    AddFinding(report, file, facts.latin.line, Severity::Note,
               "the text looks like Latin-1 or Windows-1252, not code page 437 (" +
                   Counted(facts.latin.lines, "line") +
                   ", the first here): catbrowse shows each byte as its code page 437 glyph, so " +
                   QuotedRaw(meant) + " shows as " + Quoted(facts.latin.word) +
                   "; if it is, convert it with iconv -f WINDOWS-1252 -t CP437 FILE >NEW, which "
                   "stops at the first character code page 437 lacks and says where, so that "
                   "nothing is lost");
}
}  // namespace

bool CheckBytes(const ByteFacts& facts, std::string_view file, FileRole role, Report& report) {
    if (facts.readFailure != 0) {
        AddFinding(report, file, 1, Severity::Error,
                   "the file " + FailurePhrase(facts.readFailure, ProgramName) +
                       " to its end: catbrowse stops with error " +
                       std::to_string(StopNumberFor(facts.readFailure)) + " where it fails");
    }
    const bool usable = CheckLineEnds(facts, file, role, report);
    if (facts.ctrlZLine != 0) {
        AddFinding(report, file, facts.ctrlZLine, Severity::Warning,
                   "byte 1Ah ends the file's data here: catbrowse reads none of the " +
                       Counted(static_cast<int>(std::min<std::uint64_t>(
                                   facts.size - facts.dataSize - 1, 0x7FFFFFFF)),
                               "byte") +
                       " after it; remove the 1Ah");
    }
    if (facts.byteOrderMark) {
        AddFinding(report, file, 1, Severity::Warning,
                   "the file begins with a UTF-8 byte order mark (EF BB BF): catbrowse takes it "
                   "as the first line's first characters, " +
                       Quoted("\xEF\xBB\xBF") + "; save the file without it");
    }
    CheckEncoding(facts, file, report);
    return usable;
}

}  // namespace catcheck
