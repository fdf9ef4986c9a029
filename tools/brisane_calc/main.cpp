#include <iostream>
#include <string>
#include <vector>

#include "core/program_entry.hpp"
#include "tools/brisane_calc/cli.hpp"
#include "tools/brisane_calc/standard_streams.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

BRISANE_PROGRAM_MAIN(int argc, char** argv) {
    brisane::cli::hold_closed_standard_descriptors();
#ifdef _WIN32
    // The same bytes on every platform: summaries and JSON lines end in a bare line feed,
    // and a batch file's bytes reach the reader unchanged.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    // Batch runs stream megabytes; the C streams are not needed alongside.
    std::ios::sync_with_stdio(false);
    brisane::cli::CheckedOutput standard_output(stdout);
    std::ostream out(&standard_output);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return brisane::cli::run_cli(args, std::cin, out, std::cerr);
}
