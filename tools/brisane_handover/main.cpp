// brisane-handover [--script-only]: writes "update.bat" in the current folder and starts
// it without waiting, the way the window hands over once a package has been unpacked.
// With --script-only it writes the script and starts nothing, so that another
// interpreter can be given the very same bytes.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "update/handover.hpp"

int main(int argc, char** argv) {
    const bool script_only = argc == 2 && std::strcmp(argv[1], "--script-only") == 0;
    if (argc > 2 || (argc == 2 && !script_only)) {
        std::fprintf(stderr, "usage: brisane-handover [--script-only]\n");
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    if (ec) {
        std::fprintf(stderr, "brisane-handover: %s\n", ec.message().c_str());
        return 1;
    }
    if (const auto written = brisane::write_handover_script(folder); !written) {
        std::fprintf(stderr, "brisane-handover: %s\n", written.message().c_str());
        return 1;
    }
    if (!script_only && !brisane::start_handover_script(folder)) {
        std::fprintf(stderr, "brisane-handover: the command interpreter could not be started\n");
        return 1;
    }
    return 0;
}
