// catcheck/topic_check.cpp: sections, as the viewer gets them.
#include "catcheck/topic_check.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "catalogue/menu_list.h"
#include "catalogue/topic.h"

namespace catcheck {

namespace {

// Splits a topic file into runs at the lines that begin with "=", keeps what the viewer would show
// of each section, and turns text that no window shows into findings. CheckLeafTopic notes which
// catalogue lines open which section; CheckTopicFile then reads the file through ReadTopic and
// holds its sections against those notes. The leaves must therefore be taken before their file is
// checked, since a checked file is not read a second time. Both steps share the Context: its
// report, its file states and its map of shown sections.
std::string SectionName(int n) { return Quoted(catalogue::TopicKey(n).View()); }

// The section a key line begins: "=" and one digit 1-9 and "=", or two digits 10-99, as
// TopicKey writes them; 0 for any other line.
int SectionOf(std::string_view line) {
    // Reads without a bounds check, so the length test that opens the next statement must stay
    // ahead of the calls.
    const auto digit = [&line](std::size_t at) { return line[at] >= '0' && line[at] <= '9'; };
    if (line.size() < 3 || line[0] != '=' || !digit(1) || line[1] == '0') return 0;
    // "=7=" gives 7 and "=42" gives 42, while "=05", "=4x" and "==" give 0. Nothing after the
    // second digit is looked at, so "=420" also begins section 42.
    if (line[2] == '=') return line[1] - '0';
    return digit(2) ? (line[1] - '0') * 10 + (line[2] - '0') : 0;
}

// The run the reading is in: a section, a second key line's run, the lines a line that begins
// with "=" cut from the section before, or the lines before the first section.
struct Reading {
    // Points into the array in TopicRead, whose elements stay in place, so it remains valid as
    // other sections are filled in. Null in the other kinds of run, whose lines go to `other`.
    SectionRead* section = nullptr;
    int sectionNumber = 0;  // of the section, or of the one a cut or a second key line is for
    bool cut = false;
    bool duplicate = false;
    Run other;  // the run of a second key line, or of the cut lines
};

// Called for lines within the viewer's line capacity. It judges odd bytes and the digest by the
// shown part alone, so a control byte past the text width counts only towards the line's length.
void TakeShownLine(SectionRead& section, const ScannedLine& line) {
    const std::string_view text = line.text.View();
    const std::string_view shown = text.substr(0, catalogue::TopicTextWidth);
    if (text.size() > shown.size()) {
        // The text is kept for the first long line alone, because only a finding about a single
        // line quotes it. The test must come before Add, which makes the set non-empty.
        if (section.longLines.Empty()) section.firstLong = text;
        section.longLines.Add(line.line);
    }
    // The control byte test stands in the loop condition so that a line without such bytes skips
    // the search for each odd byte.
    for (std::size_t b = 0; b < std::size(OddBytes) && HoldsControlByte(shown); ++b) {
        if (HoldsOddByte(shown, OddBytes[b])) section.odd[b].Add(line.line);
    }
    section.digest = AddShownLine(section.digest, shown);
}

void ReportCut(Report& report, const std::string& file, const Reading& reading) {
    const Run& cut = reading.other;
    // A cut that took no text with it lost nothing, so the line that began it passes without a
    // finding.
    if (cut.content.Empty()) return;
    const int lost = cut.content.count;
    const std::string what = Counted(lost, "line") + " of text after it, from " +
                             Quoted(cut.firstContent) + " on line " +
                             std::to_string(cut.content.First()) + (lost == 1 ? ", is" : ", are") +
                             " never shown";
    const std::string name = SectionName(reading.sectionNumber);
    // The finding sits on the line that made the cut, not on the lost text. A bare "=" gets its
    // own wording, as the advice to indent the line suits only a line that has text to keep.
    AddFinding(
        report, file, cut.headLine, Severity::Warning,
        cut.head == "="
            ? "this line ends section " + name +
                  ", and the line after it begins no section: " + what
            : "this line begins with \"=\", so section " + name + " ends here: " + what +
                  "; begin this line with a space to keep it as text (catmake does so when it "
                  "builds a catalogue from Markdown)");
}

void ReportSecondKey(Report& report, const std::string& file, const Reading& reading,
                     int firstLine) {
    const Run& run = reading.other;
    // A repeated key line with no text under it hides nothing and is not reported.
    if (run.content.Empty()) return;
    AddFinding(report, file, run.headLine, Severity::Warning,
               "a second key line for section " + SectionName(reading.sectionNumber) +
                   ": catbrowse shows only the first, on line " + std::to_string(firstLine) +
                   NeverShownPhrase(run));
}

// Reports what a finished run lost. An ordinary section gives nothing here: its text is checked
// later, once the leaves that show it are at hand.
void EndRun(Report& report, const std::string& file, const TopicRead& read,
            const Reading& reading) {
    if (reading.cut) ReportCut(report, file, reading);
    if (reading.duplicate) {
        // The section is there to dereference: StartRun sets `duplicate` only after finding it
        // filled.
        ReportSecondKey(report, file, reading, read.sections[reading.sectionNumber]->run.headLine);
    }
}

// A line that begins with "=": it ends the run, and starts a section, a second key line's
// run, or a cut. A cut goes on past further lines that begin with "=" up to the next key.
void StartRun(Report& report, const std::string& file, TopicRead& read, Reading& reading,
              const ScannedLine& line) {
    const int n = SectionOf(line.text.View());
    if (n == 0 && reading.cut) return;  // one cut, from its first line to the next key line
    // Must come before the reset below, which wipes the cut or second key run that this reports.
    // The two values after it are saved for the same reason.
    EndRun(report, file, read, reading);
    const bool endsSection = reading.section != nullptr;
    const int after = reading.sectionNumber;
    reading = Reading{};
    if (n == 0) {
        // Leaves a fresh Reading with neither flag set, so the lines that follow gather in `other`
        // and are dropped without a finding.
        if (!endsSection) return;  // before the first section, or after a second key line
        // With "=1=", text, "=oops", more text, "=x", "=2=", the cut begins at "=oops" and is
        // charged to section 1; "=x" returns early above, and "=2=" reports the cut and begins
        // section 2.
        reading.cut = true;
        reading.sectionNumber = after;
    } else if (read.sections[n].has_value()) {
        reading.duplicate = true;
        reading.sectionNumber = n;
    } else {
        // The first key line of a number fills its slot; a later one finds it filled and becomes a
        // duplicate, so the slot is never overwritten.
        read.sections[n].emplace();
        reading.section = &*read.sections[n];
        reading.sectionNumber = n;
    }
    Run& run = reading.section != nullptr ? reading.section->run : reading.other;
    run.headLine = line.line;
    run.head = line.text.View();
}

// Placed in the catalogue at the leaf, since the topic file has no line to point at.
void ReportMissingSection(Context& context, const std::string& file, int leafLine, int n) {
    AddFinding(context.report, CatalogueFile, leafLine, Severity::Warning,
               Quoted(file) + " has no section " + SectionName(n) + " (no line begins with " +
                   SectionName(n) + "): choosing this item shows an empty window");
}

// Runs once for a section however many leaves open it; leafLine is the first of them and serves
// the wording for an empty section.
void CheckSectionText(Context& context, const std::string& file, const SectionRead& section,
                      int leafLine, int n) {
    Report& report = context.report;
    const Run& run = section.run;
    const std::string name = "section " + SectionName(n);
    // Lost text rules out the word "empty": a section may have had lines none of which were taken,
    // and that is a different finding.
    if (run.taken == 0 && !run.lostText) {
        AddFinding(report, file, run.headLine, Severity::Warning,
                   name + " is empty: choosing the item on line " + std::to_string(leafLine) +
                       " of katalog.txt shows an empty window");
    }
    CheckRunEnd(report, file, run, catalogue::TopicLineCapacity, {name, "line", "viewer", "text"});
    const std::string width = std::to_string(catalogue::TopicTextWidth);
    // One long line is quoted with its length; several share one finding at the first of them, so
    // a wide table does not flood the report.
    if (section.longLines.count == 1) {
        AddFinding(
            report, file, section.longLines.First(), Severity::Warning,
            "line is " + CharactersPhrase(section.firstLong.size()) +
                " characters; the viewer shows only the first " + width + ": " +
                Quoted(std::string_view(section.firstLong).substr(0, catalogue::TopicTextWidth)));
    } else if (!section.longLines.Empty()) {
        AddFinding(report, file, section.longLines.First(), Severity::Warning,
                   std::to_string(section.longLines.count) + " lines of " + name +
                       " are longer than " + width +
                       " characters, and the viewer shows only the "
                       "first " +
                       width + " of each: " + LinesPhrase(section.longLines));
    }
    // Each odd byte gets at most one finding for the section, placed on the first line that holds
    // it and listing the lines when there are several.
    for (std::size_t b = 0; b < std::size(OddBytes); ++b) {
        const LineSet& lines = section.odd[b];
        if (lines.Empty()) continue;
        std::string message = lines.count == 1
                                  ? std::string("line holds ")
                                  : std::to_string(lines.count) + " lines of " + name + " hold ";
        message += std::string(OddBytes[b].name) + ", " + std::string(OddBytes[b].effect);
        if (lines.count > 1) message += ": " + LinesPhrase(lines);
        AddFinding(report, file, lines.First(), Severity::Warning, message);
    }
}

// Sections with text that no walk shows: one note for the file.
void CheckUnreachedSections(Context& context, const std::string& file, const TopicRead& read) {
    std::vector<int> unreached;
    LineSet lines;
    // Starts at 1 because SectionOf gives 0 for "no section", so slot 0 stays empty.
    for (int n = 1; n < static_cast<int>(read.sections.size()); ++n) {
        const std::optional<SectionRead>& section = read.sections[n];
        if (!section.has_value() || section->run.content.Empty()) continue;
        // Asks mayShow rather than `shown`, so a section that some item may show is not called
        // unreached.
        if (context.mayShow.count({file, n}) > 0) continue;
        unreached.push_back(n);
        lines.Add(section->run.headLine);
    }
    if (unreached.empty()) return;
    std::string names;
    for (std::size_t i = 0; i < unreached.size(); ++i) {
        // Puts " and " before the last name and commas before the others: three sections read as
        // a, b and c.
        if (i > 0) names += i + 1 == unreached.size() ? " and " : ", ";
        names += SectionName(unreached[i]);
    }
    const bool one = unreached.size() == 1;
    AddFinding(context.report, file, lines.First(), Severity::Note,
               "no item shows section" + std::string(one ? " " : "s ") + names +
                   (one ? "" : " (" + LinesPhrase(lines) + ")") + ": an item at position " +
                   (one ? std::to_string(unreached.front()) + " of a menu that opens this file "
                                                              "would show it"
                        : "n of a menu that opens this file shows section n"));
}
}  // namespace

// One FNV-1a step for each byte: exclusive or, then multiply, wrapping at 64 bits. The cast keeps
// bytes from 80h up from being sign-extended into the high bits of the sum.
std::uint64_t AddShownLine(std::uint64_t digest, std::string_view text) {
    const auto add = [](std::uint64_t sum, char c) {
        return (sum ^ static_cast<unsigned char>(c)) * 1099511628211u;
    };
    digest = std::accumulate(text.begin(), text.end(), digest, add);
    // Pads to the viewer's width, so "abc" and "abc" followed by 67 spaces give the same digest.
    // Text already at that width or beyond gets no padding.
    for (auto length = text.size(); length < catalogue::TopicTextWidth; ++length) {
        digest = add(digest, ' ');
    }
    return add(digest, '\n');  // where one line ends and the next begins
}

std::string TopicFileName(const std::string& slotName) { return slotName + ".txt"; }

// Only a file that opens is entered in `shown`, so CheckTopicFile never meets a leaf whose file
// failed. Leaves are added in the order of the calls, which makes the first one the reference for
// duplicates.
void CheckLeafTopic(Context& context, int leafLine, int n, const std::string& slotName) {
    const std::string file = TopicFileName(slotName);
    NameTopic(context, file, n);
    const int failure = TopicFile(context, file).openFailure;
    if (failure == 0) {
        context.shown[{file, n}].push_back(leafLine);
        return;
    }
    const std::string opening =
        slotName.empty() ? "the item's \"#\" is followed by no file name, so catbrowse opens "
                           "\".txt\", which "
                         : "topic file " + Quoted(file) + " ";
    AddFinding(context.report, CatalogueFile, leafLine, Severity::Error,
               opening + FailurePhrase(failure, ProgramName) + ": choosing this item " +
                   StopPhrase(failure) + NearMissHint(context, file));
}

// Findings on cuts and second keys wait in a report of their own until the whole file is scanned,
// because CheckBytes needs the facts that EndScan gives to decide whether they count.
void ReadTopic(Context& context, const std::string& file, TopicRead& read) {
    Report found;  // what the lines show is worth saying only when the line ends are sound
    BeginScan(file);
    Reading reading;
    ScannedLine line;
    while (ScanLine(line)) {
        // Bound anew for each line, since StartRun may have moved the reading to another run.
        Run& run = reading.section != nullptr ? reading.section->run : reading.other;
        if (line.taken) {
            const int position = run.Take(line, catalogue::TopicLineCapacity);
            // Lines past the capacity still go through Take, which lets the end of the run be
            // checked, but they stay out of the digest and the width and byte checks.
            if (reading.section != nullptr && position <= catalogue::TopicLineCapacity) {
                TakeShownLine(*reading.section, line);
            }
        } else if (catalogue::BeginsWithEquals(line.text.View())) {
            StartRun(found, file, read, reading, line);
        } else {
            run.Lose(line);
        }
    }
    // The last run has no key line after it to end it, so a cut or a second key that reaches the
    // end of the file is reported here.
    EndRun(found, file, read, reading);
    read.facts = EndScan();
    read.usable = CheckBytes(read.facts, file, FileRole::Topic, context.report);
    if (read.usable) MergeFindings(context.report, found);
}

void CheckTopicFile(Context& context, const std::string& file) {
    TopicFileState& state = TopicFile(context, file);
    // Several leaves can lead to the same file; the flag keeps its findings and the count of files
    // read from being repeated.
    if (state.openFailure != 0 || state.checked) return;
    state.checked = true;
    CountUp(context.report.filesRead);
    NameFile(context.report, file);
    TopicRead read;
    ReadTopic(context, file, read);
    if (!read.usable) return;  // its byte findings say it: it has no sections to speak of
    // Keys are ordered by file and then by section, so the entries of one file lie together.
    // Section 0 sorts before any real one and finds the start.
    for (auto shown = context.shown.lower_bound({file, 0});
         shown != context.shown.end() && shown->first.first == file; ++shown) {
        const int n = shown->first.second;
        const std::vector<int>& leaves = shown->second;
        if (!read.sections[n].has_value()) {
            for (const int leaf : leaves) ReportMissingSection(context, file, leaf, n);
            continue;
        }
        // Every entry was made by adding a leaf to it, so front() has an element.
        CheckSectionText(context, file, *read.sections[n], leaves.front(), n);
        for (std::size_t i = 1; i < leaves.size(); ++i) {
            AddFinding(context.report, CatalogueFile, leaves[i], Severity::Note,
                       "this item shows section " + SectionName(n) + " of " + Quoted(file) +
                           ", as the item on line " + std::to_string(leaves.front()) +
                           " does: the two show the same text");
        }
    }
    CheckUnreachedSections(context, file, read);
}

// Expects a name made by TopicFileName: the suffix is cut off by length, without a look at what it
// holds.
std::string NearMissHint(const Context& context, const std::string& file) {
    // The names compared below are those of one directory, so a name with a slash in it could not
    // match.
    if (file.find('/') != std::string::npos) return "";
    const std::string_view stem = std::string_view(file).substr(0, file.size() - 4);  // ".txt"
    const std::size_t first = stem.find_first_not_of(' ');
    // " Edit .txt" becomes "Edit.txt": spaces go from both ends of the stem and stay inside it. A
    // stem of nothing but spaces becomes an empty string.
    const std::string trimmed =
        first == std::string_view::npos
            ? ""
            : std::string(stem.substr(first, stem.find_last_not_of(' ') + 1 - first)) + ".txt";
    // The cast matters: std::tolower is undefined for negative values, which a plain char from 80h
    // up can give.
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::vector<std::string>& names = context.directory;
    const auto spaced = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        return name != file && name == trimmed;
    });
    if (spaced != names.end()) return "; there is " + Quoted(*spaced) + ": the name holds spaces";
    // Tried after the spaces, so a name that differs only by spaces gets that explanation. Here
    // "edit.txt" finds "Edit.txt", and a name that differs in both ways finds neither.
    const auto cased = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        return name != file && lower(name) == lower(file);
    });
    if (cased != names.end()) {
        return "; there is " + Quoted(*cased) + ": file names are matched with their case";
    }
    return "";
}

}  // namespace catcheck
