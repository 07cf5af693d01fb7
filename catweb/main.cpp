// catweb/main.cpp: the catweb program.
#include <iostream>

#include "catweb/catweb.h"

// Hands the arguments to RunCatweb; a failed final flush of cout overrides its code with 2.
int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const int code = catweb::RunCatweb(argc, argv, std::cout, std::cerr);
    if (!std::cout.flush()) return 2;
    return code;
}
