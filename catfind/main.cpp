// catfind/main.cpp: the catfind program.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "catfind/catfind.h"

int main(int argc, char** argv) {
    // Hits are written as they are found; a reader that went away ends the program with
    // SIGPIPE, as it ends grep.
    std::ios::sync_with_stdio(false);
    const char* term = std::getenv("TERM");
    const bool terminal =
        isatty(STDOUT_FILENO) == 1 && term != nullptr && std::strcmp(term, "dumb") != 0;
    const int code = catfind::RunCatfind(argc, argv, std::cout, std::cerr, terminal);
    if (!std::cout.flush()) {
        std::cerr << "catfind: cannot write its output\n";
        return 2;
    }
    return code;
}
