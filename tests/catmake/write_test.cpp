// tests/catmake/write_test.cpp: how catmake replaces a catalogue: whole or not at all, whenever
// the run is killed; one run at a time in a directory; a killed run's files removed by the
// next; an author's file never replaced, and the failure saying truly what is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catcheck/catcheck.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::LinesOf;
using Clock = std::chrono::steady_clock;

namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every name in a directory, hidden ones too, with the bytes of each regular file.
using Listing = std::map<std::string, std::string>;
Listing ListingOf(const std::filesystem::path& directory) {
    Listing listing;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        listing[entry.path().filename().string()] =
            entry.is_regular_file() ? Slurp(entry.path()) : "(no file)";
    }
    return listing;
}

// The catalogue catbrowse shows from a directory: katalog.txt and every file it names, by
// name ("" for a missing one).
Listing CatalogueIn(const std::filesystem::path& directory) {
    Listing catalogue;
    const std::string list = Slurp(directory / "katalog.txt");
    catalogue["katalog.txt"] = list;
    for (const std::string& line : LinesOf(list)) {
        const std::size_t hash = line.find('#');
        if (hash == std::string::npos) continue;
        const std::string name = line.substr(hash + 1, line.find('\r') - hash - 1) + ".txt";
        catalogue[name] = Slurp(directory / name);
    }
    return catalogue;
}

// A catalogue with its file names under the first letter, as a rebuild leaves it in the end;
// between its two switches the new catalogue stands under the second.
Listing UnderFirstLetter(const Listing& catalogue) {
    Listing plain;
    for (auto [key, bytes] : catalogue) {
        std::string name = key;
        for (std::size_t at = 0; (at = bytes.find("#u", at)) != std::string::npos;) {
            bytes[at + 1] = 't';
        }
        if (name[0] == 'u') name[0] = 't';
        plain[name] = bytes;
    }
    return plain;
}

// What catcheck says of a directory: "" when it finds neither an error nor a warning.
std::string CheckFaults(const std::filesystem::path& directory) {
    std::vector<std::string> arguments = {"catcheck", directory.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    std::ostringstream out, err;
    const int code = catcheck::RunCatcheck(2, argv.data(), out, err);
    const std::vector<std::string> said = LinesOf(out.str());
    if (code == 0 && !said.empty() && said.back().starts_with("catcheck: 0 errors, 0 warnings")) {
        return "";
    }
    return out.str() + err.str();
}

// A catmake process, started in the current directory with its standard error on a pipe.
struct Process {
    pid_t pid = -1;
    int errors = -1;  // the read end of its standard error
};

Process StartCatmake(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = 0) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    std::vector<std::string> words = {"catmake"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (fileSizeLimit > 0) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(CATMAKE_BINARY, argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    return {pid, pipeEnds[0]};
}

struct Ended {
    int code;  // the exit status, or 128 + the signal that ended it
    std::string err;
};

Ended Finish(Process run) {
    std::string err;
    char block[4096];
    for (ssize_t count; (count = read(run.errors, block, sizeof block)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) break;
        err.append(block, static_cast<std::size_t>(count));
    }
    close(run.errors);
    int status = 0;
    waitpid(run.pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err};
}

Ended Catmake(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = 0) {
    return Finish(StartCatmake(arguments, fileSizeLimit));
}

// A source of many menus of long sections, their words given: a write of a few megabytes in
// some forty files.
std::string BigSource(const std::string& word) {
    std::string source;
    for (int t = 1; t <= 12; ++t) {
        source += "# Top " + std::to_string(t) + "\n";
        for (int s = 1; s <= (t == 2 ? 24 : 4); ++s) {
            source += (t == 2 ? "## Menu " : "## Leaf ") + std::to_string(s) + "\n";
            if (t == 2) source += "### Leaf\n";
            for (int p = 0; p < 40; ++p) {
                source += "```\n" + testsupport::Times(word + " " + std::to_string(p) + "\n", 6) +
                          "```\n\n";
            }
        }
    }
    return source;
}

std::size_t EntryCount(const std::filesystem::path& directory) {
    const std::filesystem::directory_iterator entries(directory);
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

void CopyDirectory(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to);
}

// The directory holds its catalogue and nothing else of catmake's.
std::vector<std::string> StrayNames(const std::filesystem::path& directory) {
    const Listing catalogue = CatalogueIn(directory);
    std::vector<std::string> stray;
    for (const auto& [name, bytes] : ListingOf(directory)) {
        if (catalogue.count(name) == 0 && name != ".catmake-record") stray.push_back(name);
    }
    return stray;
}

class Write : public testsupport::ScratchDirectory {};

// A rebuild killed at moments spread over the whole run and, more densely, over its writing:
// each time katalog.txt and the files it names are the old catalogue or the new one (between
// a rebuild's two switches under the letter u), byte for byte, catcheck finds no fault in the
// directory, and the next run leaves nothing of the killed one behind.
TEST_F(Write, KilledAtAnyMomentLeavesTheOldOrTheNewCatalogueWhole) {
    WriteFile("old.md", BigSource("old"));
    WriteFile("new.md", BigSource("new"));
    ASSERT_EQ(Catmake({"-o", "old", "old.md"}).code, 0);
    ASSERT_EQ(Catmake({"-o", "new", "new.md"}).code, 0);
    const Listing before = CatalogueIn("old"), after = CatalogueIn("new");
    ASSERT_NE(before, after);
    const Listing oldListing = ListingOf("old");

    // A run killed delay after its start, or after the directory first changes (its writing
    // begins); the directory is watched all the while. Gives how long its writing and the
    // whole run went on.
    struct Moment {
        bool fromWriting;
        Clock::duration delay;
    };
    struct Times {
        Clock::duration writing, whole;
    };
    const auto runKilledAt = [&](Moment moment) {
        CopyDirectory("old", "out");
        const Clock::time_point start = Clock::now();
        const Process run = StartCatmake({"-o", "out", "new.md"});
        Clock::time_point writing{};
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (writing == Clock::time_point{} && EntryCount("out") != oldListing.size()) {
                writing = now;
            }
            const bool due = moment.fromWriting
                                 ? writing != Clock::time_point{} && now - writing >= moment.delay
                                 : now - start >= moment.delay;
            if (due) {
                kill(run.pid, SIGKILL);
                break;
            }
            siginfo_t ended{};
            if (waitid(P_PID, static_cast<id_t>(run.pid), &ended, WEXITED | WNOHANG | WNOWAIT) !=
                    0 ||
                ended.si_pid != 0) {
                break;  // it ended by itself
            }
        }
        Finish(run);
        return Times{Clock::now() - writing, Clock::now() - start};
    };
    const Times full = runKilledAt({false, 1h});
    ASSERT_EQ(CatalogueIn("out"), after);
    std::printf("a rebuild: %lld ms, its writing %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(full.whole).count()),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(full.writing).count()));

    std::vector<Moment> moments;
    for (int k = 0; k < 6; ++k) moments.push_back({false, full.whole * k / 6});
    for (int k = 0; k <= 16; ++k) moments.push_back({true, full.writing * k / 12});
    moments.push_back({true, full.writing * 3});  // past the end even on a loaded machine
    int oldLeft = 0, newLeft = 0, straysLeft = 0;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(testing::Message()
                     << "killed "
                     << std::chrono::duration_cast<std::chrono::microseconds>(moment.delay).count()
                     << " us after " << (moment.fromWriting ? "the first change" : "the start"));
        runKilledAt(moment);
        const Listing now = UnderFirstLetter(CatalogueIn("out"));
        EXPECT_TRUE(now == before || now == after);
        oldLeft += now == before;
        newLeft += now == after;
        EXPECT_EQ(CheckFaults("out"), "");
        straysLeft += !StrayNames("out").empty();
        const Ended next = Catmake({"-o", "out", "new.md"});
        EXPECT_EQ(next.code, 0) << next.err;
        EXPECT_EQ(StrayNames("out"), std::vector<std::string>{});
        EXPECT_EQ(CatalogueIn("out"), after);
    }
    // The kills fell before the switch, after it, and in the middle of the writing.
    EXPECT_GT(oldLeft, 0);
    EXPECT_GT(newLeft, 0);
    EXPECT_GT(straysLeft, 0);
}

// A file catmake did not write is never replaced nor removed: the run names it and stops before
// anything is written, the directory as it was. A failed write leaves nothing either.
TEST_F(Write, AFileNotItsOwnStopsTheRunBeforeAnythingIsWritten) {
    WriteFile("a.md", "# Office\n## Letters\nDear Sir\n# Tools\n## Editors\n### Small\nKeys\n");
    WriteFile("c.md",
              "# Office\n## Letters\nDear Sir\n# Tools\n## Editors\n### Small\nKeys\n"
              "# More\n## Notes\nText\n");
    WriteFile("big.md", BigSource("big"));
    WriteFile("inc.md", "# A\n## B\n{{#include out/t01.txt}}\n");
    struct Case {
        std::string name;
        bool built;            // a catalogue of a.md in out first
        Listing added;         // then these files ("/" for a directory)
        std::string source;    // the source of the run
        rlim_t fileSizeLimit;  // 0: none
        std::string failure;   // the last line the run says
    };
    const std::string notOwn =
        " is not catmake's (the catalogue in place names no such file, and no run of catmake wrote "
        "it as it is now), "
        "and catmake writes a topic file of the new catalogue there: move "
        "it away";
    const Case cases[] = {
        {"an author's t01.txt where a first build writes",
         false,
         {{"t01.txt", "mine\r\n"}},
         "a.md",
         0,
         "out/t01.txt" + notOwn},
        {"an author's u01.txt where a rebuild writes",
         true,
         {{"u01.txt", "mine\r\n"}},
         "a.md",
         0,
         "out/u01.txt" + notOwn},
        {"an author's t03.txt where a rebuild comes back to the first letter",
         true,
         {{"t03.txt", "mine\r\n"}},
         "c.md",
         0,
         "out/t03.txt" + notOwn},
        {"a directory where a topic file goes",
         true,
         {{"u0201.txt", "/"}},
         "a.md",
         0,
         "out/u0201.txt" + notOwn},
        {"a directory named katalog.txt",
         false,
         {{"katalog.txt", "/"}},
         "a.md",
         0,
         "out/katalog.txt is no regular file: catmake writes the catalogue there"},
        {"a directory the catalogue in place names",
         false,
         {{"katalog.txt", "A\r\n=010000\r\nB#t01\r\nC#t03\r\n=\r\n"}, {"t03.txt", "/"}},
         "a.md",
         0,
         "out/t03.txt is no regular file: catmake would remove it, as the catalogue in place "
         "names it"},
        {"the source is a topic file the catalogue in place names",
         false,
         {{"katalog.txt", "A\r\n=010000\r\nB#t01\r\n=\r\n"}, {"t01.txt", "# A\n## B\nText\n"}},
         "out/t01.txt",
         0,
         "out/t01.txt is read as a source: catmake would remove it"},
        {"an include is a topic file the catalogue in place names",
         false,
         {{"katalog.txt", "A\r\n=010000\r\nB#t01\r\n=\r\n"}, {"t01.txt", "Text\r\n"}},
         "inc.md",
         0,
         "out/t01.txt is read as a source: catmake would remove it"},
        {"a write that fails half-way: a file size limit",
         true,
         {},
         "big.md",
         4096,
         "cannot write out/.catmake-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("out");
        std::filesystem::create_directory("out");
        if (c.built) {
            ASSERT_EQ(Catmake({"-o", "out", "a.md"}).code, 0);
        }
        for (const auto& [name, bytes] : c.added) {
            if (bytes == "/") {
                std::filesystem::create_directory("out/" + name);
            } else {
                WriteFile("out/" + name, bytes);
            }
        }
        const Listing was = ListingOf("out");
        const Ended ended = Catmake({"-o", "out", c.source}, c.fileSizeLimit);
        EXPECT_EQ(ended.code, 2);
        const std::vector<std::string> said = LinesOf(ended.err);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back().substr(0, 26 + c.failure.size()),
                  "catmake: nothing written: " + c.failure);
        EXPECT_EQ(ListingOf("out"), was);
    }
}

// What a killed run left is removed by the next: its temporaries, those of catmake's versions
// before the journal, and the topic files its journal lists that katalog.txt does not name;
// a file the journal lists under a name catmake never gives, and an author's file it does not
// list, stay.
// The record makes the files an earlier run wrote catmake's, where no katalog.txt names them
// any more (one replaced by hand here): replaced where a new file goes, and removed with
// --clean; a file changed since, or never written by catmake, stays the author's.
TEST_F(Write, FilesAnEarlierRunWroteAreItsOwnWhileUnchanged) {
    const std::string one = "# A\n## a\nA.\n";
    const std::string two = "# A\n## a\nA.\n# B\n## b\n### x\nB.\n";
    const std::string three = two + "# C\n## c\nC.\n";
    const std::string handMade = "A\r\n=010000\r\na#t01\r\n=\r\n";  // names t01.txt alone
    const std::string changed = "=1=\r\nchanged by hand\r\n=\r\n";
    const std::vector<std::string> all = {"katalog.txt", "notes.txt", "t01.txt", "t0201.txt",
                                          "t03.txt"};
    struct Case {
        std::string name;
        std::string source;
        std::vector<std::string> arguments;
        std::vector<std::string> names;  // in out/ afterwards, the record aside
        int code;
    };
    const Case cases[] = {
        {"kept without --clean", one, {"-o", "out", "a.md"}, all, 0},
        {"removed with --clean, but for the file changed since",
         one,
         {"--clean", "-o", "out", "a.md"},
         {"katalog.txt", "notes.txt", "t01.txt", "t03.txt"},
         0},
        // t0201.txt is where the new catalogue writes: an earlier run's, so replaced.
        {"replaced where a new file goes", two, {"-o", "out", "a.md"}, all, 0},
        // t03.txt was changed since: the author's, and in the way of the new catalogue.
        {"in the way once changed", three, {"-o", "out", "a.md"}, all, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("out");
        WriteFile("a.md", three);
        ASSERT_EQ(Catmake({"-o", "out", "a.md"}).code, 0);
        // Built again in place: under the second letter, then linked back under the first,
        // which the record must name as they are.
        ASSERT_EQ(Catmake({"-o", "out", "a.md"}).code, 0);
        WriteFile("out/katalog.txt", handMade);
        WriteFile("out/t03.txt", changed);
        WriteFile("out/notes.txt", "the author's");
        WriteFile("a.md", c.source);
        const Ended ended = Catmake(c.arguments);
        EXPECT_EQ(ended.code, c.code) << ended.err;
        std::vector<std::string> names;
        for (const auto& [name, bytes] : ListingOf("out")) {
            if (name != ".catmake-record") names.push_back(name);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(Slurp("out/t03.txt"), changed);
        if (c.code == 2) {
            EXPECT_NE(ended.err.find("out/t03.txt is not catmake's"), std::string::npos);
        }
    }
}

TEST_F(Write, TheNextRunRemovesWhatAKilledRunLeft) {
    WriteFile("a.md", "# Office\n## Letters\nDear Sir\n");
    ASSERT_EQ(Catmake({"-o", "out", "a.md"}).code, 0);
    WriteFile("out/.t01.txt.catmake-4242", "half");
    WriteFile("out/.katalog.txt.catmake-77", "half");
    WriteFile("out/.catmake-u03.txt.tmp", "half");
    WriteFile("out/.catmake-journal", "u01.txt\nu05.txt\nnotes.txt\nt01.txt\nu0");
    WriteFile("out/u01.txt", "a killed run's");
    WriteFile("out/u05.txt", "a killed run's");
    WriteFile("out/notes.txt", "the author's");
    WriteFile("out/u09.txt", "the author's");
    const Ended ended = Catmake({"-o", "out", "a.md"});
    EXPECT_EQ(ended.code, 0) << ended.err;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : ListingOf("out")) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{".catmake-record", "katalog.txt", "notes.txt",
                                               "t01.txt", "u09.txt"}));
    EXPECT_EQ(Slurp("out/katalog.txt"), "Office\r\n=010000\r\nLetters#t01\r\n=\r\n");
    EXPECT_EQ(Slurp("out/u09.txt"), "the author's");
}

// A fault after the switch leaves the new catalogue in place and says what is left; the next
// run finishes the removal. An immutable file (chattr +i, which needs root on ext4 and the
// like) is one that cannot be removed.
TEST_F(Write, AFaultAfterTheSwitchSaysWhatIsLeft) {
    WriteFile("a.md", "# Office\n## Letters\nDear Sir\n# Tools\n## Editors\n### Small\nKeys\n");
    ASSERT_EQ(Catmake({"-o", "out", "a.md"}).code, 0);
    if (std::system("chattr +i out/t0201.txt 2>/dev/null") != 0) {
        GTEST_SKIP() << "no chattr +i here";
    }
    const Ended ended = Catmake({"-o", "out", "a.md"});
    const Listing left = ListingOf("out");
    const Listing catalogue = CatalogueIn("out");
    ASSERT_EQ(std::system("chattr -i out/t0201.txt"), 0);
    EXPECT_EQ(ended.code, 1);
    EXPECT_EQ(LinesOf(ended.err).back(),
              "catmake: the new catalogue is in place, but t0201.txt of the old one is left for "
              "the next run to remove: cannot remove out/t0201.txt: Operation not permitted");
    EXPECT_EQ(catalogue.count("u0201.txt"), 1U);
    EXPECT_EQ(left.count("t0201.txt"), 1U);
    EXPECT_EQ(Catmake({"-o", "out", "a.md"}).code, 0);
    EXPECT_EQ(StrayNames("out"), std::vector<std::string>{});
    EXPECT_EQ(Slurp("out/katalog.txt").find("#u"), std::string::npos);
}

// A run that finds another writing into the directory waits for it, says so, and touches
// nothing meanwhile; runs started together each leave a whole catalogue, the last one's.
TEST_F(Write, TwoRunsAtOnceTakeTurns) {
    WriteFile("a.md", BigSource("a"));
    WriteFile("b.md", BigSource("b"));
    ASSERT_EQ(Catmake({"-o", "onlyA", "a.md"}).code, 0);
    ASSERT_EQ(Catmake({"-o", "onlyB", "b.md"}).code, 0);
    ASSERT_EQ(Catmake({"-o", "out", "a.md"}).code, 0);
    const Listing was = ListingOf("out");
    {
        const int held = open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);  // as a run in its writing holds it
        const Process run = StartCatmake({"-o", "out", "b.md"});
        std::string said;
        pollfd ready{run.errors, POLLIN, 0};
        while (said.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1) {
            char block[256];
            const ssize_t count = read(run.errors, block, sizeof block);
            if (count <= 0) break;
            said.append(block, static_cast<std::size_t>(count));
        }
        EXPECT_EQ(said, "catmake: waiting for another catmake to finish writing into out\n");
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0);
        EXPECT_EQ(ListingOf("out"), was);
        close(held);
        EXPECT_EQ(Finish(run).code, 0);
        EXPECT_EQ(StrayNames("out"), std::vector<std::string>{});
        EXPECT_EQ(CatalogueIn("out"), CatalogueIn("onlyB"));
    }
    const Listing a = CatalogueIn("onlyA"), b = CatalogueIn("onlyB");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const Process first = StartCatmake({"-o", "out", "a.md"});
        const Process second = StartCatmake({"-o", "out", "b.md"});
        EXPECT_EQ(Finish(first).code, 0);
        EXPECT_EQ(Finish(second).code, 0);
        const Listing now = UnderFirstLetter(CatalogueIn("out"));
        EXPECT_TRUE(now == a || now == b);
        EXPECT_EQ(StrayNames("out"), std::vector<std::string>{});
        EXPECT_EQ(CheckFaults("out"), "");
    }
}

}  // namespace
