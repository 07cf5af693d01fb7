// catcheck/main.cpp: the catcheck program.
#include <iostream>

#include "catcheck/catcheck.h"

int main(int argc, char** argv) { return catcheck::RunCatcheck(argc, argv, std::cout, std::cerr); }
