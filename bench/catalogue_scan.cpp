// bench/catalogue_scan.cpp: how fast a list near the end of a huge catalogue is found.
// Builds a catalogue of about 200 MB with CR LF lines in a scratch directory, then times
// LoadMenuList for a key near its end against `grep -m1 -n` for the same line, alternating the
// two, with the page cache warm. Prints medians and their ratio.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/menu_list.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteCatalogue(const std::filesystem::path& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << "Top item one\r\nTop item two\r\n";
    std::string line;
    std::size_t written = 0;
    for (int list = 1; written < bytes; ++list) {
        // Lists keyed by positions that no menu of the benchmark asks for.
        char key[16];
        std::snprintf(key, sizeof key, "=%02d%02d00\r\n", 10 + list % 80, list % 10);
        line = key;
        for (int item = 1; item <= 40; ++item) {
            line += "An item of some length, number " + std::to_string(item) + "#topic" +
                    std::to_string(item % 10) + "\r\n";
        }
        out << line;
        written += line.size();
    }
    out << "=990900 the list we look for\r\nFound it#found\r\n=\r\n";
}

double TimeGrep(const char* pattern) {
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int devnull =
            std::fopen("/dev/null", "w") ? fileno(std::fopen("/dev/null", "w")) : -1;
        if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
        execlp("grep", "grep", "-m1", "-n", pattern, "katalog.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double TimeLoad() {
    const auto start = Clock::now();
    const int count = catalogue::LoadMenuList(99, 9, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (count != 1) {
        std::fprintf(stderr, "wrong list: %d items\n", count);
        std::exit(1);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("catbrowse_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::current_path(directory);
    WriteCatalogue("katalog.txt", megabytes << 20);
    const double size = static_cast<double>(std::filesystem::file_size("katalog.txt")) / (1 << 20);

    TimeGrep("^=990900");  // warm the page cache
    TimeLoad();
    std::vector<double> ours, grep;
    for (int run = 0; run < runs; ++run) {
        ours.push_back(TimeLoad());
        grep.push_back(TimeGrep("^=990900"));
    }
    const double oursMs = Median(ours), grepMs = Median(grep);
    std::printf("catalogue: %.0f MB, %d runs, medians\n", size, runs);
    std::printf("LoadMenuList   %8.1f ms  %7.0f MB/s\n", oursMs, size / oursMs * 1000);
    std::printf("grep -m1 -n    %8.1f ms  %7.0f MB/s\n", grepMs, size / grepMs * 1000);
    std::printf("ratio (LoadMenuList / grep): %.2f\n", oursMs / grepMs);

    std::filesystem::current_path("/");
    std::filesystem::remove_all(directory);
    return 0;
}
