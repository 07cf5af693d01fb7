// fuzz/fuzz_support.h: what the file-reading fuzz targets share: a private scratch directory
// that the process works in, exact bytes written into it, and a program end that is a crash.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "catalogue/menu_list.h"
#include "platform/test_seams.h"

// libFuzzer's entry, defined by each target; declared here so that its definition has a
// declaration before it, as every function outside an unnamed namespace has.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// The bytes of a DOS text file as the program must read them: the data ends at the first 1Ah,
// a line ends at CR and takes one LF after it, and keeps its first 255 characters. The lines
// are views into bytes.
inline std::vector<std::string_view> ReferenceLines(std::string_view bytes) {
    const std::string_view data = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t cr = data.find('\r', at);
        const std::size_t end = cr == std::string_view::npos ? data.size() : cr;
        lines.push_back(data.substr(at, std::min<std::size_t>(end - at, 255)));
        at = end == data.size() ? end : end + 1;
        if (at < data.size() && data[at] == '\n') ++at;
    }
    return lines;
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void Check(bool holds, const char* what) {
    if (!holds) Fail(what);
}

// Takes every character and keeps none: a tool's report is built and written as it would be
// to a terminal, without the cost of keeping it.
struct NullBuffer : std::streambuf {
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The current directory, which a tool that visits DIR must give back.
inline std::string WorkingDirectory() {
    char path[PATH_MAX];
    Check(getcwd(path, sizeof path) != nullptr, "getcwd");
    return path;
}

// A topic file's name from a part's name: its first nameLength bytes, "/" and NUL made "_" so
// that every file lands in the catalogue's directory, and ".txt".
inline std::string TopicFileName(std::string_view name, std::size_t nameLength) {
    std::string file(name.substr(0, nameLength));
    for (char& c : file) {
        if (c == '/' || c == '\0') c = '_';
    }
    return file + ".txt";
}

namespace detail {
inline std::string scratchDirectory;

inline void RemoveScratchDirectory() {
    if (scratchDirectory.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(scratchDirectory, ignored);
    scratchDirectory.clear();
}

// Any end of the program under fuzzing is a failure: the inputs never name a missing file.
[[noreturn]] inline void CrashOnProgramEnd(int code) {
    std::fprintf(stderr, "the program ended with code %d\n", code);
    std::abort();
}

// On a tmpfs where there is one, so the file written for every input costs no disk.
inline std::string ScratchParent() {
    if (const char* chosen = std::getenv("CATBROWSE_FUZZ_TMP"); chosen && *chosen) return chosen;
    struct stat info;
    if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    return "/tmp";
}
}  // namespace detail

// Makes a fresh directory of the process's own and works in it from then on. Once a process.
inline void EnterScratchDirectory() {
    if (!detail::scratchDirectory.empty()) return;
    std::string pattern = detail::ScratchParent() + "/catbrowse_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("scratch directory");
        std::abort();
    }
    detail::scratchDirectory = pattern;
    std::atexit(detail::RemoveScratchDirectory);
    platform::SetProgramEndHook(detail::CrashOnProgramEnd);
}

// Writes exact bytes to name in the scratch directory, replacing what was there.
inline void WriteScratchFile(const char* name, std::string_view bytes) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("open for writing");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0) Fail("write");
        done += static_cast<std::size_t>(written);
    }
    close(fd);
}

// An empty directory name in the scratch directory, whatever was in it before: each input
// starts from the same files.
inline void MakeEmptyDirectory(const char* name) {
    std::error_code error;
    std::filesystem::remove_all(name, error);
    if (error || !std::filesystem::create_directory(name, error) || error) Fail("empty directory");
}

// The parts of an input that stands for several files: the bytes up to the first PartMarker,
// then, for each marker, a name that runs to the next LF (dropped) and the bytes from there to
// the next marker. A part with no LF has its name only. Neither the catalogue's format nor
// Markdown gives "%" a meaning, and a file's bytes run right up to the marker, so a part can
// end in any line end or in none.
constexpr std::string_view PartMarker = "%%%";

struct Part {
    std::string_view name;
    std::string_view bytes;
};

inline std::vector<Part> SplitParts(std::string_view input) {
    std::vector<Part> parts;
    std::size_t marker = input.find(PartMarker);
    parts.push_back({{}, input.substr(0, marker)});
    while (marker != std::string_view::npos) {
        const std::size_t start = marker + PartMarker.size();
        marker = input.find(PartMarker, start);
        const std::string_view part =
            input.substr(start, marker == std::string_view::npos ? marker : marker - start);
        const std::size_t lf = part.find('\n');
        if (lf == std::string_view::npos) {
            parts.push_back({part, {}});
        } else {
            parts.push_back({part.substr(0, lf), part.substr(lf + 1)});
        }
    }
    return parts;
}

// A catalogue from parts, in the empty directory `directory` under the scratch directory:
// the first part is katalog.txt, each later one the topic file TopicFileName makes of its
// name; a part that would be katalog.txt is dropped, and the parts past the capacity-th topic
// file, and a later part of a name replaces the earlier. Gives the topic files' names.
inline std::set<std::string> WriteCatalogueParts(const std::vector<Part>& parts,
                                                 const std::string& directory, std::size_t capacity,
                                                 std::size_t nameLength) {
    const std::string prefix = directory + "/";
    WriteScratchFile((prefix + catalogue::CatalogueFileName).c_str(), parts[0].bytes);
    std::set<std::string> written;
    for (std::size_t i = 1; i < parts.size() && written.size() < capacity; ++i) {
        const std::string name = TopicFileName(parts[i].name, nameLength);
        if (name == catalogue::CatalogueFileName) continue;
        WriteScratchFile((prefix + name).c_str(), parts[i].bytes);
        written.insert(name);
    }
    return written;
}

}  // namespace fuzz
