// catmake/main.cpp: the catmake program.
#include <iostream>

#include "catmake/catmake.h"

int main(int argc, char** argv) {
    const int code = catmake::RunCatmake(argc, argv, std::cout, std::cerr);
    // Buffered output can fail only here, so a failed flush overrides code with 2.
    if (!std::cout.flush()) return 2;
    return code;
}
