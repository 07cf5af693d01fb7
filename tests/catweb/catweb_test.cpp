// tests/catweb/catweb_test.cpp: the page's data scripts, byte for byte, and what catweb writes
// and refuses on small catalogues.
#include "catweb/catweb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "catweb/page_data.h"
#include "tests/support/test_support.h"

using namespace std::literals;
using testsupport::DosLines;
using testsupport::Outcome;
using testsupport::Times;

namespace {

// The last case needs its s suffix: without it the string would end at the leading zero byte. Its
// first three bytes, 00 FF 81, give AP+B, which also covers the + character, and the two left
// over, 0D 0A, give DQo and one pad.
TEST(PageData, Base64AsTheRfcHasIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\x00\xff\x81\r\n"s, "AP+BDQo="},
    };
    for (const auto& [bytes, wanted] : cases) {
        SCOPED_TRACE(bytes);
        // Starting from a non-empty string shows that AppendBase64 adds to what is there and
        // doesn't replace it.
        std::string encoded = "<";
        catweb::AppendBase64(encoded, bytes);
        EXPECT_EQ(encoded, "<" + wanted);
    }
}

TEST(PageData, StringsAreLiteralsThatNoTextCanBreakOutOf) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", R"("plain")"},
        {"a \"quote\" and a \\", R"("a \"quote\" and a \\")"},
        {"line\nfeed\r\ttab", R"("line\nfeed\r\ttab")"},
        {"\x01\x1b[2J\x7f"s, R"("\u0001\u001b[2J\u007f")"},
        {"Grüße ╔═╗", R"("Grüße ╔═╗")"},
        {"\u2028 and \u2029", R"("\u2028 and \u2029")"},
        {"</script>", R"("</script>")"},
        {"bad \xff and cut \xe2\x95", R"("bad \ufffd and cut \ufffd\ufffd")"},
    };
    for (const auto& [text, wanted] : cases) {
        SCOPED_TRACE(text);
        std::string literal;
        catweb::AppendJsString(literal, text);
        EXPECT_EQ(literal, wanted);
    }
}

// Reads in binary so that line ends compare as they are on disk. A file that can't be opened reads
// as an empty string, not as a failure, so a check that some text is absent needs another beside
// it that finds text.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class Catweb : public testsupport::ScratchDirectory {
protected:
    // The base SetUp comes first because directory and WriteFile belong to it.
    void SetUp() override {
        ScratchDirectory::SetUp();
        WriteFile("page/index.html", "<!doctype html>\n");
        WriteFile("page/catbrowse.js", "program();\n");
        // This text differs from any generated catalogue, so a copy of it landing in the output
        // would fail the byte comparison of site/catalogue.js.
        WriteFile("page/catalogue.js", "the sample's own, never copied\n");
        // setenv copies the value, so the temporary path may die at the end of the statement.
        setenv("CATWEB_PAGE", (directory / "page").c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a value left here, including one set by
        // FailsClearly, would reach later tests.
        unsetenv("CATWEB_PAGE");
        ScratchDirectory::TearDown();
    }
    // Runs catweb through its entry function. The tests expect code 0 for a clean run, 1 when
    // files were written despite warnings, and 2 when it refused. Without arguments it reads the
    // current directory and writes to web.
    static Outcome Publish(std::vector<std::string> arguments) {
        return testsupport::RunTool(catweb::RunCatweb, "catweb", std::move(arguments));
    }
    // Directory iteration has no fixed order, hence the sort. A missing folder and an empty one
    // both give an empty list; without the exists check the iterator would throw.
    std::vector<std::string> Written(const std::string& folder) const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(directory / folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(directory / folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Top item 1 opens a list of two leaves, sections 1 and 2 of t.txt; top item 2 a third-level
// menu whose leaf shows section 1 again. Notes are no reason to speak.
TEST_F(Catweb, WritesTheFilesAndTheTextEachSectionShows) {
    // The literal is split after \x81 because a hex escape takes every hex digit that follows, and
    // the b and e of "ber" are hex digits.
    const std::string catalogue = DosLines({"Letters", "Tools", "=010000", "Dear#t", "Again#t",
                                            "=020000", "Editors", "=020100",
                                            "Vi \x81"
                                            "ber#t",
                                            "="});
    std::string topic = DosLines({"=1=", "Dear Sir", "  indented \x81 \xc9\xcd\xbb", "="});
    topic += DosLines({"=2=", "two", "="});
    WriteFile("cat/katalog.txt", catalogue);
    WriteFile("cat/t.txt", topic);
    // No leaf names this file, so it must be missing from both the byte total and catalogue.js.
    WriteFile("cat/unused.txt", DosLines({"=1=", "nobody opens this"}));

    const Outcome outcome = Publish({"-o", "site", "cat"});
    EXPECT_EQ(outcome.err, "");
    // Items are leaves, not menu entries: Dear, Again and Vi über. The bytes count line ends too:
    // 83 for katalog.txt and 49 for t.txt make 132.
    EXPECT_EQ(outcome.out,
              "catweb: wrote site/index.html: 3 items, 2 sections in 2 files of 132 bytes\n");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(Written("site"), (std::vector<std::string>{"catalogue.js", "catbrowse.js",
                                                         "index.html", "search-data.js"}));
    EXPECT_EQ(Read(directory / "site/index.html"), "<!doctype html>\n");

    // The files travel as their raw DOS bytes in base64, unlike the search data below, where the
    // text has become UTF-8.
    std::string files = "globalThis.catbrowseCatalogue = {files: {\"katalog.txt\": \"";
    catweb::AppendBase64(files, catalogue);
    files += "\",\n\"t.txt\": \"";
    catweb::AppendBase64(files, topic);
    files += "\"}};\n";
    EXPECT_EQ(Read(directory / "site/catalogue.js"), files);
    // Each leaf has its menu path, the keys that reach it and an index into sections. Again is
    // second under the first top item, so Enter, Down, Enter. Dear and Vi über both carry index 0,
    // so their shared section is stored once.
    EXPECT_EQ(Read(directory / "site/search-data.js"),
              "globalThis.catbrowseSearch = {sections: ["
              "\"Dear Sir\\n  indented ü ╔═╗\",\n\"two\"],\n"
              "viewerRows: 21,\n"
              "leaves: [[\"Letters > Dear\", \"Enter Enter\", 0],\n"
              "[\"Letters > Again\", \"Enter Down Enter\", 1],\n"
              "[\"Tools > Editors > Vi über\", \"Down Enter Enter Enter\", 0]]};\n");
}

TEST_F(Catweb, ShowsOnlyWhatTheViewerShows) {
    std::vector<std::string> lines{"=1="};
    for (int i = 1; i <= 521; ++i) lines.push_back("line " + std::to_string(i));
    lines.push_back("=");
    std::string topic;
    for (const std::string& line : lines) topic += line + "\r\n";
    WriteFile("katalog.txt", DosLines({"Long", "=010000", "All#t", "="}));
    WriteFile("t.txt", topic);
    ASSERT_EQ(Publish({}).code, 1);  // catcheck warns of the line no screen shows
    const std::string search = Read(directory / "web/search-data.js");
    EXPECT_NE(search.find("\\nline 520\"]"), std::string::npos) << search.substr(0, 200);
    EXPECT_EQ(search.find("line 521"), std::string::npos);
}

TEST_F(Catweb, RefusesWhatCatcheckFindsWrongAndWritesNothing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"an item opens a missing file", DosLines({"Top", "=010000", "Gone#missing", "="})},
        {"line ends catbrowse cannot read", "Top\n=010000\nLeaf#t\n=\n"},
    };
    for (const auto& [name, catalogue] : cases) {
        SCOPED_TRACE(name);
        // Only the catalogue changes between cases; t.txt stays valid, so the error has to come
        // from katalog.txt.
        WriteFile("katalog.txt", catalogue);
        WriteFile("t.txt", DosLines({"=1=", "text", "="}));
        const Outcome outcome = Publish({"-o", "site"});
        EXPECT_EQ(outcome.code, 2);
        EXPECT_NE(outcome.err.find("katalog.txt:"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(": error: "), std::string::npos) << outcome.err;
        EXPECT_TRUE(
            outcome.err.ends_with("in the catalogue, as catcheck reports them: nothing written\n"))
            << outcome.err;
        EXPECT_EQ(outcome.out, "");
        // Both cases share one scratch directory, so anything the first wrote would still show up
        // in the second.
        EXPECT_EQ(Written("site"), std::vector<std::string>{});
    }
}

TEST_F(Catweb, WritesWithWarningsAndSaysSo) {
    // A line wider than the viewer shows: a warning, and the page is written.
    WriteFile("katalog.txt", DosLines({"Top", "=010000", "Leaf#t", "="}));
    WriteFile("t.txt", DosLines({"=1=", Times("x", 90), "="}));
    const Outcome outcome = Publish({"-o", "site"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find(": warning: "), std::string::npos) << outcome.err;
    // The four are index.html, catbrowse.js, catalogue.js and search-data.js, the same set a run
    // without warnings writes.
    EXPECT_EQ(Written("site").size(), 4u);
}

TEST_F(Catweb, FailsClearly) {
    // The catalogue itself is valid, so each case fails only for the reason in its name.
    WriteFile("katalog.txt", DosLines({"Top", "=010000", "Leaf#t", "="}));
    WriteFile("t.txt", DosLines({"=1=", "text", "="}));
    WriteFile("blocker", "a file where the output folder would go");
    struct Failure {
        std::string name;
        std::vector<std::string> arguments;
        std::string page;
        std::string err;
    };
    // Catalogue arguments are counted, not compared: naming the same directory twice is still two.
    const std::vector<Failure> cases = {
        {"two catalogues", {".", "."}, "page", "one catalogue directory at most, not 2"},
        {"no catalogue", {"nowhere"}, "page", "catcheck: cannot enter nowhere"},
        {"no page", {}, "no-page", "the built page is not in "},
        {"output on a file", {"-o", "blocker"}, "page", "catweb: cannot write into blocker: "},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because one of them points at a page folder that was never made.
        setenv("CATWEB_PAGE", (directory / c.page).c_str(), 1);
        const Outcome outcome = Publish(c.arguments);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    // Three of the cases name no output folder, so a failure that came too late would leave the
    // default one behind.
    EXPECT_FALSE(std::filesystem::exists(directory / "web"));
}

TEST_F(Catweb, ReplacesItsOwnFilesAndLeavesTheRest) {
    WriteFile("katalog.txt", DosLines({"Top", "=010000", "Leaf#t", "="}));
    WriteFile("t.txt", DosLines({"=1=", "first", "="}));
    WriteFile("web/notes.txt", "the publisher's own");
    ASSERT_EQ(Publish({}).code, 0);
    WriteFile("t.txt", DosLines({"=1=", "second", "="}));
    // Finding its own earlier output in place is no cause for a warning, so the second run must
    // also return 0.
    ASSERT_EQ(Publish({}).code, 0);
    EXPECT_NE(Read(directory / "web/search-data.js").find("second"), std::string::npos);
    EXPECT_EQ(Read(directory / "web/notes.txt"), "the publisher's own");
    // The exact list also rules out temporary or backup files left over from replacing the first
    // output.
    EXPECT_EQ(Written("web"),
              (std::vector<std::string>{"catalogue.js", "catbrowse.js", "index.html", "notes.txt",
                                        "search-data.js"}));
}

}  // namespace
