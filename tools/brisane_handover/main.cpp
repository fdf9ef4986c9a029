// brisane-handover [--script-only | --repair]: writes "update.bat" in the current folder and
// starts it without waiting, the way the window hands over once a package has been unpacked.
// With --script-only it writes the script and starts nothing, so that another interpreter can be
// given the very same bytes. With --repair it does what the program does at start: finishes or
// undoes a hand-over cut short in the current folder, and prints "none", "undone", "finished" or
// "in_progress". The lock file names the version being installed "next".

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "update/handover.hpp"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "brisane-handover: %s\n", message.c_str());
    return 1;
}

int repair(const std::filesystem::path& folder) {
    const auto repaired = brisane::repair_interrupted_handover(folder);
    if (!repaired) return fail(repaired.message());
    static constexpr const char* kNames[] = {"none", "undone", "finished", "in_progress"};
    std::printf("%s\n", kNames[static_cast<int>(*repaired)]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool script_only = argc == 2 && std::strcmp(argv[1], "--script-only") == 0;
    const bool repair_only = argc == 2 && std::strcmp(argv[1], "--repair") == 0;
    if (argc > 2 || (argc == 2 && !script_only && !repair_only)) {
        std::fprintf(stderr, "usage: brisane-handover [--script-only | --repair]\n");
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    if (ec) return fail(ec.message());
    if (repair_only) return repair(folder);
    if (const auto written = brisane::write_handover_script(folder, "next"); !written)
        return fail(written.message());
    if (script_only) return 0;
    if (const auto started = brisane::start_handover_script(folder); !started)
        return fail(started.message());
    return 0;
}
