#include <iostream>
#include <string>
#include <vector>

#include "tools/brisane_calc/cli.hpp"

int main(int argc, char** argv) {
    // Batch runs stream megabytes; the C streams are not needed alongside.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return brisane::cli::run_cli(args, std::cin, std::cout, std::cerr);
}
