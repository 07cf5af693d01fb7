// fuzz/catfind_fuzz.cpp: any catalogue and topic files, searched by catfind in-process; a crash,
// a sanitizer report or a hang is a finding, and so is a run that leaves the caller's
// directory elsewhere, or an exit code grep would not give. Then catfind's section reader,
// which keeps offsets instead of reading each file from its start, is held to the browser's
// own LoadTopic for every section of every file, read in an order that goes back and forth:
// all of each section, and, with a pattern's literal looked for in the file's blocks, at
// least the lines that hold it.
//
// Input: the first byte picks the pattern and options from a table; the rest is split by
// fuzz::SplitParts as catcheck_fuzz.cpp splits it: katalog.txt, then "%%%NAME" LF BYTES for
// the topic file NAME.txt, NAME cut to 8 bytes with "/" and NUL made "_", four files at most.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/menu_list.h"
#include "catalogue/topic.h"
#include "catfind/catfind.h"
#include "catfind/pattern.h"
#include "catfind/sections.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

constexpr const char* Directory = "cat";
constexpr std::size_t NameLength = 8;
constexpr std::size_t TopicFileCapacity = 4;

// Patterns with and without a literal the files are looked through for, either case, words.
const std::vector<std::vector<std::string>> Searches = {
    {"-c", "."},           {"e"},
    {"-iF", "=1="},        {"-w", "\\w+"},
    {"-l", "--keys", "a"}, {"-m", "2", "^$"},
    {"-ic", "\xC3\x9C"},   {"--color=always", "x|y"},
};

struct Line {
    int number;
    std::string shown;
};

void CollectLine(void* context, int number, std::string_view shown) {
    static_cast<std::vector<Line>*>(context)->push_back({number, std::string(shown)});
}

// The literals the filtered reads look for: a letter of most lines, and one of key lines.
constexpr std::string_view Literals[] = {"e", "=1"};

// Sections 1-12 up, 12-1 down, then a few far ones, against LoadTopic; read whole, then with
// the filter, which must give at least the lines that hold the literal, numbered as LoadTopic
// numbers them.
void CheckSections(const std::string& file, std::string_view literal) {
    std::vector<int> order;
    for (int n = 1; n <= 12; ++n) order.push_back(n);
    for (int n = 12; n >= 1; --n) order.push_back(n);
    for (const int n : {99, 50, 10, 1, 98}) order.push_back(n);
    const auto viewed = [](const std::string& shown) {
        std::string line = "  " + shown;
        line.resize(catalogue::TopicLineWidth, ' ');
        return line;
    };
    for (const bool filter : {false, true}) {
        catfind::ForgetTopicFiles();
        std::vector<Line> lines;
        for (const int n : order) {
            lines.clear();
            const catfind::SectionRead read =
                catfind::ReadSection(file, n, filter, CollectLine, &lines);
            Check(read.failure == 0 && read.readFailure == 0, "a written file reads");
            catalogue::NameTopicFile(file);
            const int count = catalogue::LoadTopic(n);
            // Each line taken is LoadTopic's line of that number, in order; with the filter,
            // lines may be left out, but none that holds the literal.
            std::size_t next = 0;
            for (int i = 1; i <= count; ++i) {
                const std::string_view wanted =
                    catalogue::TopicText.lines[static_cast<std::size_t>(i)].View();
                const bool taken = next < lines.size() && lines[next].number == i;
                Check(taken || (filter && wanted.find(literal) == std::string_view::npos),
                      "every line of the section is taken, with the filter those that hold it");
                if (!taken) continue;
                Check(viewed(lines[next].shown) == wanted, "a line taken is LoadTopic's line");
                ++next;
            }
            Check(next == lines.size(), "no line but LoadTopic's, in order");
            Check(read.skipped || filter || read.count == count,
                  "a section has LoadTopic's count of lines");
        }
    }
    catfind::ForgetTopicFiles();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterScratchDirectory();
    static const std::string home = fuzz::WorkingDirectory();
    if (size == 0) return 0;
    const std::vector<std::string>& search = Searches[data[0] % Searches.size()];
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<fuzz::Part> parts = fuzz::SplitParts(input);

    fuzz::MakeEmptyDirectory(Directory);
    const std::string prefix = std::string(Directory) + "/";
    const std::set<std::string> written =
        fuzz::WriteCatalogueParts(parts, Directory, TopicFileCapacity, NameLength);

    fuzz::NullBuffer discard;
    std::ostream out(&discard);
    std::ostream err(&discard);
    std::vector<std::string> arguments{"catfind"};
    arguments.insert(arguments.end(), search.begin(), search.end());
    arguments.emplace_back(Directory);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int code =
        catfind::RunCatfind(static_cast<int>(arguments.size()), argv.data(), out, err, false);
    Check(code == 0 || code == 1 || code == 2, "exit 0, 1 or 2");
    Check(fuzz::WorkingDirectory() == home, "catfind goes back to the caller's directory");

    const std::string_view literal = Literals[data[0] / Searches.size() % std::size(Literals)];
    std::string error;
    Check(catfind::CompilePattern(literal, {}, error), "the literal compiles");
    for (const std::string& name : written) CheckSections(prefix + name, literal);
    catfind::ReleasePattern();
    return 0;
}
