#include <iostream>
#include <string>
#include <vector>

#include "tools/brisane_calc/cli.hpp"
#include "tools/brisane_calc/standard_streams.hpp"

int main(int argc, char** argv) {
    brisane::cli::hold_closed_standard_descriptors();
    // Batch runs stream megabytes; the C streams are not needed alongside.
    std::ios::sync_with_stdio(false);
    brisane::cli::CheckedOutput standard_output(stdout);
    std::ostream out(&standard_output);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return brisane::cli::run_cli(args, std::cin, out, std::cerr);
}
