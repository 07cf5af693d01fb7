// catcheck/main.cpp: the catcheck program.
#include <csignal>
#include <iostream>

#include "catcheck/catcheck.h"

int main(int argc, char** argv) {
    // A reader that went away is a write error like a full disk: exit 2, not a signal.
    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) return 2;
    const int code = catcheck::RunCatcheck(argc, argv, std::cout, std::cerr);
    if (!std::cout.flush()) {
        std::cerr << "catcheck: cannot write its output\n";
        return 2;
    }
    return code;
}
