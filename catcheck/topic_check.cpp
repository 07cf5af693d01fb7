// catcheck/topic_check.cpp: sections, as the viewer gets them from LoadTopic.
#include "catcheck/topic_check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "catalogue/topic.h"
#include "catcheck/list_reader.h"

namespace catcheck {

namespace {
bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == text.npos; }

std::string SectionName(int n) { return Quoted(catalogue::TopicKey(n).View()); }

void ReportMissingSection(Context& context, const std::string& file, int leafLine, int n) {
    AddFinding(context.report, CatalogueFile, leafLine, Severity::Warning,
               Quoted(file) + " has no section " + SectionName(n) + " (no line begins with " +
                   SectionName(n) + "): choosing this item shows an empty window");
}

// Reader line k of the file, up to its CR.
std::string_view ReaderLineText(const FileFacts& facts, int k) {
    const std::string_view data = facts.data;
    const std::size_t start = facts.readerLineStarts[static_cast<std::size_t>(k - 1)];
    const std::size_t end = data.find('\r', start);
    return data.substr(start, (end == data.npos ? data.size() : end) - start);
}

// A line that begins a section: "=" and one digit 1-9 and "=", or two digits 10-99.
bool IsSectionKeyLine(std::string_view line) {
    const auto digit = [&line](std::size_t at) { return line[at] >= '0' && line[at] <= '9'; };
    return line.size() >= 3 && line[0] == '=' && digit(1) && line[1] != '0' &&
           (line[2] == '=' || digit(2));
}

// A line that begins with "=" ends the section, though it starts none (a Markdown "===" under
// a title, a "=====" rule): the lines after it up to the next section are never shown.
void CheckSectionCut(Context& context, const std::string& file, const FileFacts& facts,
                     const Section& section, int n) {
    const ListRun& run = section.run;
    const int cut = run.head.line + static_cast<int>(run.items.size()) + 1;
    if (run.lost.line != 0 || cut > facts.ReaderLineCount()) return;
    const std::string_view cutText = ReaderLineText(facts, cut);
    if (IsSectionKeyLine(cutText)) return;
    int lost = 0;
    int first = 0;
    // The file's last line is never text: a closing "=" there loses nothing.
    for (int k = cut + 1; k < facts.ReaderLineCount(); ++k) {
        const std::string_view text = ReaderLineText(facts, k);
        if (IsSectionKeyLine(text)) break;
        if (!text.empty() && text[0] == '=') continue;
        if (first == 0) first = k;
        ++lost;
    }
    if (lost == 0) return;
    const std::string what = Counted(lost, "line") + " after it, from " +
                             Quoted(ReaderLineText(facts, first)) + " on line " +
                             std::to_string(facts.EditorLine(first)) +
                             (lost == 1 ? ", is" : ", are") + " never shown";
    const std::string message = cutText == "="
                                    ? "this line ends section " + SectionName(n) +
                                          ", and no section begins after it: " + what
                                    : "this line begins with \"=\", so section " + SectionName(n) +
                                          " ends here: " + what +
                                          "; begin this line with a space to keep it as text";
    AddFinding(context.report, file, facts.EditorLine(cut), Severity::Warning, message);
}

void CheckSectionText(Context& context, const std::string& file, const TopicFileState& state,
                      int leafLine, int n, const Section& section, int count) {
    Report& report = context.report;
    const FileFacts& facts = state.facts;
    const ListRun& run = section.run;
    const std::string name = "section " + SectionName(n);
    const bool lostText = run.lost.line != 0 && !IsBlank(run.lost.text);
    const int meant = static_cast<int>(run.items.size()) + (lostText ? 1 : 0);

    if (run.items.empty() && !lostText) {
        AddFinding(report, file, facts.EditorLine(run.head.line), Severity::Warning,
                   name + " is empty: choosing the item on line " + std::to_string(leafLine) +
                       " of katalog.txt shows an empty window");
    }
    if (meant > catalogue::TopicLineCapacity) {
        std::vector<int> hidden;
        for (std::size_t i = catalogue::TopicLineCapacity; i < run.items.size(); ++i) {
            hidden.push_back(facts.EditorLine(run.items[i].line));
        }
        if (lostText) hidden.push_back(facts.EditorLine(run.lost.line));
        AddFinding(report, file, hidden.front(), Severity::Warning,
                   name + " has " + std::to_string(meant) +
                       " lines; the viewer shows only the first " +
                       std::to_string(catalogue::TopicLineCapacity) + ", so " +
                       LinesPhrase(hidden) + " are not shown");
    } else if (lostText) {
        AddFinding(report, file, facts.EditorLine(run.lost.line), Severity::Warning,
                   name +
                       " runs to the end of the file without a closing \"=\" line, and "
                       "catbrowse never takes the file's last line as text: this line is not "
                       "shown; end the file with a line \"=\"");
    }

    // What the viewer shows of each line: the first 70 characters, after two spaces.
    std::vector<int> longLines;
    int firstLong = 0;
    std::vector<std::vector<int>> oddLines(std::size(OddBytes));
    for (int i = 1; i <= count; ++i) {
        const NumberedLine& line = run.items[i - 1];
        const int editorLine = facts.EditorLine(line.line);
        if (line.text.size() > static_cast<std::size_t>(catalogue::TopicTextWidth)) {
            if (longLines.empty()) firstLong = i;
            longLines.push_back(editorLine);
        }
        const std::string_view shown = catalogue::TopicText.lines[i].View().substr(2);
        for (std::size_t b = 0; b < std::size(OddBytes); ++b) {
            if (HoldsOddByte(shown, OddBytes[b])) oddLines[b].push_back(editorLine);
        }
    }
    const std::string width = std::to_string(catalogue::TopicTextWidth);
    if (longLines.size() == 1) {
        const std::string_view shown =
            catalogue::TopicText.lines[firstLong].View().substr(2, catalogue::TopicTextWidth);
        AddFinding(report, file, longLines.front(), Severity::Warning,
                   "line is " + CharactersPhrase(run.items[firstLong - 1].text.size()) +
                       " characters; the viewer shows only the first " + width + ": " +
                       Quoted(shown));
    } else if (!longLines.empty()) {
        AddFinding(report, file, longLines.front(), Severity::Warning,
                   std::to_string(longLines.size()) + " lines of " + name + " are longer than " +
                       width + " characters, and the viewer shows only the first " + width +
                       " of each: " + LinesPhrase(longLines));
    }
    for (std::size_t b = 0; b < std::size(OddBytes); ++b) {
        const std::vector<int>& lines = oddLines[b];
        if (lines.empty()) continue;
        const std::string what =
            std::string(OddBytes[b].name) + ", " + std::string(OddBytes[b].effect);
        AddFinding(report, file, lines.front(), Severity::Warning,
                   lines.size() == 1 ? "line holds " + what
                                     : std::to_string(lines.size()) + " lines of " + name +
                                           " hold " + what + ": " + LinesPhrase(lines));
    }
}
}  // namespace

std::string TopicFileName(const std::string& slotName) { return slotName + ".txt"; }

const TopicFileState& TopicFile(Context& context, const std::string& file) {
    const auto known = context.topicFiles.find(file);
    if (known != context.topicFiles.end()) return known->second;
    TopicFileState& state = context.topicFiles[file];
    state.openFailure = ReadFileFacts(file, state.facts);
    if (state.openFailure == 0) {
        ++context.report.filesRead;
        NameFile(context.report, file);
        state.usable = CheckBytes(state.facts, file, FileRole::Topic, context.report);
    }
    return state;
}

void CheckLeafTopic(Context& context, int leafLine, int n, const std::string& slotName) {
    const std::string file = TopicFileName(slotName);
    context.namedFiles.insert(file);
    const TopicFileState& state = TopicFile(context, file);
    if (state.openFailure != 0) {
        const std::string opening =
            slotName.empty() ? "the item's \"#\" is followed by no file name, so catbrowse opens "
                               "\".txt\", which "
                             : "topic file " + Quoted(file) + " ";
        AddFinding(context.report, CatalogueFile, leafLine, Severity::Error,
                   opening + FailurePhrase(state.openFailure) + ": choosing this item " +
                       StopPhrase(state.openFailure) + NearMissHint(file));
        return;
    }
    // The file's own byte findings say it already: it reads as one line and has no sections.
    if (!state.usable) return;

    auto [shown, first] = context.sections.try_emplace({file, n});
    if (!first) {
        if (!shown->second.found) {
            ReportMissingSection(context, file, leafLine, n);
        } else {
            AddFinding(context.report, CatalogueFile, leafLine, Severity::Note,
                       "this item shows section " + SectionName(n) + " of " + Quoted(file) +
                           ", as the item on line " + std::to_string(shown->second.firstLeafLine) +
                           " does: the two show the same text");
        }
        return;
    }
    const Section section = ReadSection(file, n);
    shown->second = {leafLine, section.found};

    catalogue::NameTopicFile(file);
    const int count = catalogue::LoadTopic(n);
    const int expected = section.found ? std::min(static_cast<int>(section.run.items.size()),
                                                  catalogue::TopicLineCapacity)
                                       : 0;
    if (count != expected) {
        throw Disagreement{"section " + std::string(catalogue::TopicKey(n).View()) + " of " + file +
                           ": " + std::to_string(count) + " lines, not " +
                           std::to_string(expected)};
    }
    if (!section.found) {
        ReportMissingSection(context, file, leafLine, n);
        return;
    }
    CheckSectionText(context, file, state, leafLine, n, section, count);
    CheckSectionCut(context, file, state.facts, section, n);
}

std::string NearMissHint(const std::string& file) {
    if (file.find('/') != std::string::npos) return "";
    const std::string_view stem = std::string_view(file).substr(0, file.size() - 4);  // ".txt"
    const std::size_t first = stem.find_first_not_of(' ');
    const std::string trimmed =
        first == stem.npos
            ? ""
            : std::string(stem.substr(first, stem.find_last_not_of(' ') + 1 - first)) + ".txt";
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::error_code error;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name != file && name == trimmed) {
            return "; there is " + Quoted(name) + ": the name holds spaces";
        }
    }
    for (const std::string& name : names) {
        if (name != file && lower(name) == lower(file)) {
            return "; there is " + Quoted(name) + ": file names are matched with their case";
        }
    }
    return "";
}

}  // namespace catcheck
