// catfind/catfind.cpp: the command line, the visit to DIR, and the hits in walk order.
#include "catfind/catfind.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/command_line.h"
#include "authoring/file_open.h"
#include "authoring/text.h"
#include "catalogue/menu_list.h"
#include "catfind/pattern.h"
#include "catfind/sections.h"
#include "catfind/walk.h"

namespace catfind {

namespace {
// Searches what the viewer shows of a menu catalogue for a pattern and prints each hit with the
// menu path that leads to it. RunCatfind reads the command line, compiles the pattern, enters the
// directory and walks the menus; Search then takes the leaves in walk order, reads each one's
// section through the CollectLine callback and prints it. The compiled pattern and the open topic
// file are held outside these types, so the pattern must be compiled before a section is read, and
// both are let go before the run ends. Sections that several leaves open are cached within a
// budget.
constexpr std::string_view ProgramName = "catfind";
constexpr std::string_view Usage = "usage: catfind [OPTIONS] PATTERN [DIR]\n";
constexpr std::string_view Help =
    "usage: catfind [OPTIONS] PATTERN [DIR]\n"
    "\n"
    "Searches the catalogue DIR/katalog.txt (DIR is the current directory when none is\n"
    "given) for lines that match PATTERN, a Perl-compatible regular expression, and\n"
    "prints each with the menu items that lead to it:\n"
    "\n"
    "  Office > Letters:12:  the line as the viewer shows it\n"
    "\n"
    "It walks the menus as catbrowse does and searches only what its viewer shows: a\n"
    "section's first 520 lines, 70 characters of each. The text is decoded from code\n"
    "page 437 to UTF-8, and the pattern is matched against that, a line at a time,\n"
    "without the two leading spaces and trailing blanks.\n"
    "\n"
    "  -i, --ignore-case         match letters of either case (Unicode case folding)\n"
    "  -F, --fixed-strings       PATTERN is a string, not an expression\n"
    "  -w, --word-regexp         match whole words only\n"
    "  -c, --count               print each leaf with its count of matching lines\n"
    "  -l, --files-with-matches  print only the leaves with a matching line\n"
    "  -q, --quiet               print nothing; exit 0 at the first match\n"
    "  -m, --max-count NUM       at most NUM matching lines of each leaf\n"
    "      --keys                print the keys that open the line from the top menu\n"
    "      --color[=WHEN]        highlight: auto (on a terminal), always or never\n"
    "  -h, --help                show this help and exit\n"
    "  -V, --version             show the version and exit\n"
    "\n"
    "Exit status: 0 when a line was found, 1 when none was, 2 after an error.\n";

// The order is that of Options below: an option's value is looked up by its index, so an entry
// added to one must be added at the same place in the other.
enum OptionIndex { Caseless, Fixed, Words, CountOnly, LeavesOnly, Quiet, MaxCount, Keys, Color };
// The third field describes the value an option takes and is empty for one that takes none; 0 as
// the letter means a long form only. Normalized knows 'm' as the one letter with a value, so
// another such letter has to be added there too.
constexpr authoring::Option Options[] = {
    {'i', "ignore-case", {}},
    {'F', "fixed-strings", {}},
    {'w', "word-regexp", {}},
    {'c', "count", {}},
    {'l', "files-with-matches", {}},
    {'q', "quiet", {}},
    {'m', "max-count", "a number"},
    {0, "keys", {}},
    {0, "color", "auto, always or never"},
};
constexpr authoring::Program CommandLine{ProgramName, CATFIND_VERSION, Usage, Help, Options};

// The colours GNU grep uses when GREP_COLORS sets none, each written as grep writes it:
// the SGR, then EL, so that a line's background does not run on past a wrapped line's end.
constexpr std::string_view MatchColor = "\x1b[01;31m\x1b[K";
constexpr std::string_view PathColor = "\x1b[35m\x1b[K";
constexpr std::string_view LineColor = "\x1b[32m\x1b[K";
constexpr std::string_view SeparatorColor = "\x1b[36m\x1b[K";
constexpr std::string_view ColorEnd = "\x1b[m\x1b[K";

// Hits of sections kept for the leaves still to come that open them too, in bytes of text.
// Past it a section is read again when its next leaf comes.
constexpr std::size_t CacheBudget = std::size_t{4} << 20;

enum class Mode { Lines, Count, Leaves, Quiet };

struct Settings {
    PatternOptions pattern;
    std::string patternText;
    std::string directory = ".";
    Mode mode = Mode::Lines;
    // The largest int stands for no limit, so the collector needs no separate case for a missing
    // -m.
    int most = std::numeric_limits<int>::max();
    bool keys = false;
    bool color = false;
};

// What the command line reader takes apart: "--color" alone means auto, as in grep, and
// letters of options without a value may be run together ("-iw").
std::vector<std::string> Normalized(int argc, char** argv) {
    std::vector<std::string> arguments{argc > 0 ? argv[0] : "catfind"};
    bool ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // These pass as whole words: operands, long options, a lone "-" or single letter, and
        // whatever follows "--". Once "--" is seen, even "-iw" stays as it is and can be the
        // pattern.
        if (ended || argument == "--" || argument.size() < 3 || argument[0] != '-' ||
            argument[1] == '-') {
            ended = ended || argument == "--";
            if (!ended && (argument == "--color" || argument == "--colour")) {
                // Given its default here because the option table describes --color as one that
                // takes a value; without this the bare form would have none.
                arguments.emplace_back("--color=auto");
            } else if (!ended && argument.starts_with("--colour=")) {
                // Nine is the length of "--colour=", so "--colour=never" becomes "--color=never".
                arguments.push_back("--color=" + std::string(argument.substr(9)));
            } else {
                arguments.emplace_back(argument);
            }
            continue;
        }
        // "-iwm5": -i, -w, -m5. A letter that takes a value takes the rest.
        std::size_t at = 1;
        for (; at < argument.size(); ++at) {
            const char letter = argument[at];
            if (letter == 'm') break;
            arguments.push_back(std::string("-") + letter);
        }
        // Reached with text left only when the loop stopped at 'm'. "-im5" gives "-i" and "-m5";
        // "-im" gives "-i" and "-m", which leaves the number to the next argument.
        if (at < argument.size()) arguments.push_back("-" + std::string(argument.substr(at)));
    }
    return arguments;
}

std::optional<int> ParseArguments(int argc, char** argv, std::ostream& out, std::ostream& err,
                                  bool terminal, Settings& settings) {
    std::vector<std::string> normalized = Normalized(argc, argv);
    // The pointers lead into the strings of `normalized`, which must not be changed or moved while
    // the command line reader uses them.
    std::vector<char*> pointers(normalized.size());
    std::transform(normalized.begin(), normalized.end(), pointers.begin(),
                   [](std::string& argument) { return argument.data(); });
    authoring::Arguments arguments;
    // A code from the reader ends the run with it; no code means the arguments are ready to be
    // interpreted.
    if (const std::optional<int> code = authoring::ReadCommandLine(
            CommandLine, static_cast<int>(pointers.size()), pointers.data(), out, err, arguments)) {
        return code;
    }
    const auto given = [&arguments](OptionIndex index) {
        return arguments.values[static_cast<std::size_t>(index)].has_value();
    };
    const std::vector<std::string>& operands = arguments.operands;
    if (operands.empty()) return authoring::UsageError(CommandLine, err, "no pattern given");
    if (operands.size() > 2) {
        return authoring::UsageError(CommandLine, err,
                                     "one pattern and one directory at most, not " +
                                         std::to_string(operands.size()) + " operands");
    }
    settings.patternText = operands[0];
    if (operands.size() == 2) settings.directory = operands[1];
    settings.pattern = {given(Caseless), given(Fixed), given(Words)};
    settings.keys = given(Keys);
    // When several of these are given, the quietest wins: -q before -l before -c, whatever their
    // order on the command line.
    settings.mode = given(Quiet)        ? Mode::Quiet
                    : given(LeavesOnly) ? Mode::Leaves
                    : given(CountOnly)  ? Mode::Count
                                        : Mode::Lines;
    if (given(MaxCount)) {
        const std::string& value = *arguments.values[MaxCount];
        int most = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), most);
        // The whole value must be a number from 0 up that fits an int: "5x" stops before its end,
        // "-1" is parsed but refused as negative, and too large a number sets the error.
        if (error != std::errc{} || end != value.data() + value.size() || most < 0) {
            return authoring::UsageError(CommandLine, err,
                                         "-m wants a number of lines, not '" + value + "'");
        }
        settings.most = most;
    }
    if (settings.mode == Mode::Leaves || settings.mode == Mode::Quiet) {
        // One hit settles whether a leaf is listed or the search succeeds, so the rest need not be
        // matched. Taking the smaller keeps an explicit -m 0 at 0.
        settings.most = std::min(settings.most, 1);
    }
    if (given(Color)) {
        const std::string& when = *arguments.values[Color];
        if (when == "always" || when == "yes" || when == "force") {
            settings.color = true;
        } else if (when == "auto" || when == "tty" || when == "if-tty") {
            settings.color = terminal;
        } else if (when != "never" && when != "no" && when != "none") {
            // The three spellings of never fall through with the colour left at its default, off;
            // other words are an error.
            return authoring::UsageError(CommandLine, err,
                                         "--color wants auto, always or never, not '" + when + "'");
        }
    }
    return std::nullopt;
}

// Makes the path for messages only; the file itself is opened by its bare name after the directory
// is entered. "docs//" loses its slashes and gets one back, while "/" is kept as it is.
std::string CataloguePath(std::string directory) {
    if (directory == ".") return catalogue::CatalogueFileName;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (directory != "/") directory += '/';
    return directory + catalogue::CatalogueFileName;
}

struct Hit {
    int line = 0;
    std::string text;  // the line's shown bytes, trailing blanks left out
};

struct SectionHits {
    SectionRead read;
    std::vector<Hit> hits;
    // What the hits cost against CacheBudget: their text plus the size of each Hit, not the exact
    // memory in use.
    std::size_t bytes = 0;
};

// Bytes 20h-7Eh are their own UTF-8. Eight bytes at a time, as most lines are plain: a byte
// from 80h up, below 20h, or 7Fh leaves its high bit in `outside`.
bool IsPlainAscii(std::string_view text) {
    constexpr std::uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u;
    std::uint64_t outside = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        // A 7Fh byte becomes 00h here, so that subtracting 1 from it sets its high bit.
        const std::uint64_t del = word ^ (0x7F * Ones);
        // For 1Fh, subtracting 20h borrows and sets the high bit; for 41h it gives 21h and does
        // not. A borrow can spill into the next byte and mark it wrongly, but only out of a byte
        // that is itself outside the range, so the answer for the whole text is still right.
        outside |= word | ((word - 0x20 * Ones) & ~word) | ((del - Ones) & ~del);
    }
    // The tail of at most seven bytes is tested singly, so the loop never reads past the end of
    // the text.
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte >= 0x7F) return false;
    }
    return (outside & Highs) == 0;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
    // 00h shows as a blank as 20h does.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

// The state CollectLine needs between lines, passed through the section reader as a plain pointer.
// `section` must point to the result being filled; `decoded` is a buffer reused from line to line.
struct Collector {
    int most = 0;
    bool texts = true;  // the hits' texts are printed: not with -c, -l or -q
    SectionHits* section = nullptr;
    std::string decoded;
};

// Tests run from cheap to dear: the limit, the other literals, then decoding and the expression
// itself.
void CollectLine(void* context, int number, std::string_view shown) {
    auto& collector = *static_cast<Collector*>(context);
    // Past the limit the lines are passed over but the reader is not stopped, as the callback has
    // no result to stop it with.
    if (static_cast<int>(collector.section->hits.size()) >= collector.most) return;
    // The section reader gives only lines that hold the sought literal, where there is one.
    const std::string_view text = WithoutTrailingBlanks(shown);
    if (!LineHoldsOtherLiterals(text)) return;
    // When the literal alone decides the match, a line that got this far is a hit and the
    // expression is not run.
    if (!RequiredLiteral().isMatch) {
        std::string_view subject = text;
        // Plain text is matched where it lies. Other text is decoded first, since the pattern is
        // matched against UTF-8; `subject` then views the buffer and holds until the next line
        // clears it.
        if (!IsPlainAscii(text)) {
            collector.decoded.clear();
            AppendDecoded(collector.decoded, text);
            subject = collector.decoded;
        }
        if (!MatchesLine(subject)) return;
    }
    if (!collector.texts) {
        // The line number is still stored, because the count of hits serves the limit, -c and the
        // exit code.
        collector.section->hits.push_back({number, {}});
        collector.section->bytes += sizeof(Hit);
        return;
    }
    // The hit owns a copy of the bytes, so it outlives this call and can be kept for later leaves.
    // They are decoded again when printed.
    collector.section->hits.push_back({number, std::string(text)});
    collector.section->bytes += text.size() + sizeof(Hit);
}

class Search {
public:
    Search(const Settings& settings, std::ostream& out, std::ostream& err)
        : settings_(settings), out_(out), err_(err) {}

    // Every leaf in walk order; gives the exit code.
    int Run(const Catalogue& catalogue);

private:
    void CountLeaves(const Catalogue& catalogue);
    SectionHits HitsOf(const Catalogue& catalogue, const Leaf& leaf);
    void ReportFailures(const std::string& path, const std::string& file, const SectionRead& read);
    void PrintLeaf(const Catalogue& catalogue, const Leaf& leaf, const SectionHits& section);
    void AppendColored(std::string_view text, std::string_view color);
    void AppendSeparator();
    void AppendLine(std::string_view bytes);

    const Settings& settings_;
    std::ostream& out_;
    std::ostream& err_;
    std::map<std::pair<int, int>, int> leavesToCome_;  // (file, section): leaves not yet printed
    // Holds a section while leaves that open it are still to come; the last of them takes it out.
    std::map<std::pair<int, int>, SectionHits> kept_;
    // The sum of `bytes` over kept_, so it must change whenever an entry is added or removed.
    std::size_t keptBytes_ = 0;
    // Built afresh for each leaf and written in one piece, which keeps the buffer's storage
    // between leaves.
    std::string output_;
    bool found_ = false;
    bool failed_ = false;
};

void Search::CountLeaves(const Catalogue& catalogue) {
    for (const Leaf& leaf : catalogue.leaves) ++leavesToCome_[{leaf.file, leaf.section}];
}

// Must be called once for each leaf that CountLeaves counted, as each call uses up one. For a
// section with three leaves the first call reads and keeps it, the second copies it, and the third
// moves it out and erases the entry.
SectionHits Search::HitsOf(const Catalogue& catalogue, const Leaf& leaf) {
    const std::pair<int, int> key{leaf.file, leaf.section};
    int& toCome = leavesToCome_[key];
    --toCome;
    if (const auto kept = kept_.find(key); kept != kept_.end()) {
        // Copied while other leaves still need it, moved for the last one, whose entry goes away
        // just below.
        SectionHits section = toCome > 0 ? kept->second : std::move(kept->second);
        if (toCome == 0) {
            keptBytes_ -= section.bytes;
            kept_.erase(kept);
        }
        return section;
    }
    SectionHits section;
    Collector collector{settings_.most, settings_.mode == Mode::Lines, &section, {}};
    // The flag tells the reader whether there is a literal to seek; without one it cannot pass
    // over lines on that ground.
    section.read = ReadSection(catalogue.files[static_cast<std::size_t>(leaf.file)], leaf.section,
                               !RequiredLiteral().texts.empty(), CollectLine, &collector);
    // A section opened by no later leaf is not worth keeping. One that would pass the budget is
    // left out, and its next leaf reads it again.
    if (toCome > 0 && keptBytes_ + section.bytes <= CacheBudget) {
        keptBytes_ += section.bytes;
        kept_.emplace(key, section);
    }
    return section;
}

void Search::ReportFailures(const std::string& path, const std::string& file,
                            const SectionRead& read) {
    // A failure to open comes first, as nothing was read then. A read failure means that some
    // lines may have been searched, and its message says so.
    const int failure = read.failure != 0 ? read.failure : read.readFailure;
    if (failure == 0) return;
    // Remembered for the exit code, which becomes 2 even if other leaves have hits.
    failed_ = true;
    const std::string phrase = read.failure != 0
                                   ? authoring::FailurePhrase(failure, ProgramName)
                                   : std::string("cannot be read (") + std::strerror(failure) +
                                         "), so its sections may be cut short";
    err_ << ProgramName << ": " << authoring::Printable(path) << ": topic file "
         << authoring::Quoted(file) << ' ' << phrase << '\n';
}

void Search::AppendColored(std::string_view text, std::string_view color) {
    if (!settings_.color) {
        output_ += text;
        return;
    }
    output_ += color;
    output_ += text;
    output_ += ColorEnd;
}

void Search::AppendSeparator() { AppendColored(":", SeparatorColor); }

// The line as the viewer shows it, each match highlighted as grep highlights it.
void Search::AppendLine(std::string_view bytes) {
    // The matches are found again in the decoded text, so their offsets fit the string being
    // printed.
    std::string text;
    AppendDecoded(text, bytes);
    output_ += "  ";
    if (!settings_.color) {
        output_ += text;
        return;
    }
    // `from` is where the next search begins and `written` is how far the text has been put out.
    // They part when an empty match moves the search on without printing.
    std::size_t from = 0, written = 0, start = 0, end = 0;
    // A search at the very end is allowed, as an expression can match there with no characters.
    // "x*" on "axb" gives an empty match at 0, colours the x at 1, gives empty matches at 2 and 3,
    // and then stops.
    while (from <= text.size() && NextMatch(text, from, start, end)) {
        if (end == start) {  // an empty match colours nothing: go on a character later
            from = end + 1;
            // Steps over UTF-8 continuation bytes, which have the form 10xxxxxx, so that the next
            // search starts on a whole character.
            while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) {
                ++from;
            }
            continue;
        }
        output_ += std::string_view(text).substr(written, start - written);
        AppendColored(std::string_view(text).substr(start, end - start), MatchColor);
        written = from = end;
    }
    output_ += std::string_view(text).substr(written);
}

void Search::PrintLeaf(const Catalogue& catalogue, const Leaf& leaf, const SectionHits& section) {
    const std::string path = LeafPath(catalogue, leaf);
    output_.clear();
    switch (settings_.mode) {
        case Mode::Quiet:
            return;
        // Prints a leaf with no hits too, as ":0" after its path; the other modes leave such a
        // leaf out.
        case Mode::Count:
            AppendColored(path, PathColor);
            AppendSeparator();
            output_ += std::to_string(section.hits.size());
            output_ += '\n';
            break;
        case Mode::Leaves:
            if (section.hits.empty()) return;
            AppendColored(path, PathColor);
            if (settings_.keys) {
                AppendSeparator();
                output_ += LeafKeys(leaf);
            }
            output_ += '\n';
            break;
        case Mode::Lines:
            for (const Hit& hit : section.hits) {
                AppendColored(path, PathColor);
                AppendSeparator();
                AppendColored(std::to_string(hit.line), LineColor);
                AppendSeparator();
                if (settings_.keys) {
                    output_ += LeafKeys(leaf);
                    // The keys that open the leaf are followed by those that scroll the viewer to
                    // the line, which depend on the section's line count. When there are none, no
                    // blank is left behind.
                    const std::string downs = ViewerKeys(hit.line, section.read.count);
                    if (!downs.empty()) output_ += ' ' + downs;
                    AppendSeparator();
                }
                AppendLine(hit.text);
                output_ += '\n';
            }
            break;
    }
    out_.write(output_.data(), static_cast<std::streamsize>(output_.size()));
}

// The leaves are counted first because HitsOf relies on the counts to know when a section can be
// dropped.
int Search::Run(const Catalogue& catalogue) {
    CountLeaves(catalogue);
    for (const Leaf& leaf : catalogue.leaves) {
        // The loop ends before any leaf is taken, so the run reports nothing found and exits with
        // 1.
        if (settings_.most == 0) break;  // as grep -m 0: nothing is read
        const SectionHits section = HitsOf(catalogue, leaf);
        const std::string& file = catalogue.files[static_cast<std::size_t>(leaf.file)];
        if (section.read.failure != 0 || section.read.readFailure != 0) {
            out_.flush();  // the message comes after the hits before it
            ReportFailures(LeafPath(catalogue, leaf), file, section.read);
            // A file that opened but failed while being read goes on to be printed with the hits
            // it gave.
            if (section.read.failure != 0) continue;  // as grep -c counts no file it cannot open
        }
        if (!section.hits.empty()) {
            found_ = true;
            // Leaves at once with 0, so a match outranks a failure met on an earlier leaf in this
            // mode.
            if (settings_.mode == Mode::Quiet) return 0;
        }
        PrintLeaf(catalogue, leaf, section);
    }
    // In the other modes an error outranks the hits: a search that may have missed something does
    // not exit with 0.
    if (failed_) return 2;
    return found_ ? 0 : 1;
}
}  // namespace

int RunCatfind(int argc, char** argv, std::ostream& out, std::ostream& err, bool terminal) {
    Settings settings;
    if (const std::optional<int> code = ParseArguments(argc, argv, out, err, terminal, settings)) {
        return *code;
    }
    std::string error;
    // Done before the directory is entered, so a bad pattern is reported whether or not the
    // directory exists.
    if (!CompilePattern(settings.patternText, settings.pattern, error)) {
        err << ProgramName << ": bad pattern " << authoring::QuotedRaw(settings.patternText) << ": "
            << error << '\n';
        return 2;
    }
    // Releases the pattern on each return from here on. Declared ahead of the visit, it is
    // destroyed after it.
    const struct PatternScope {
        ~PatternScope() { ReleasePattern(); }
    } pattern;
    // Relative names, the catalogue's among them, are resolved in this directory while the object
    // lives, so it must stay in scope until the search is over.
    const authoring::DirectoryVisit visit(settings.directory);
    if (visit.failure != 0) {
        err << ProgramName << ": cannot enter " << authoring::Printable(settings.directory) << ": "
            << std::strerror(visit.failure) << '\n';
        return 2;
    }
    // Tested before the walk so that a catalogue that cannot be opened gets a message and exit
    // code 2 instead of passing for a search without hits.
    if (const int failure = authoring::OpenFailure(catalogue::CatalogueFileName); failure != 0) {
        err << ProgramName << ": " << authoring::Printable(CataloguePath(settings.directory)) << ' '
            << authoring::FailurePhrase(failure, ProgramName) << '\n';
        return 2;
    }
    Catalogue catalogue;
    WalkCatalogue(catalogue);
    ForgetTopicFiles();
    Search search(settings, out, err);
    const int code = search.Run(catalogue);
    CloseTopicFile();  // before the directory is left
    return code;
}

}  // namespace catfind
