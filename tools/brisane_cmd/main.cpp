// brisane-cmd update.bat: runs the hand-over script in the current folder, as
// "cmd.exe /c update.bat" does on Windows.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "update/cmd_standin.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brisane-cmd SCRIPT.bat\n");
        return 2;
    }
    brisane::CmdHooks hooks;
    hooks.sleep = [](int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };
    hooks.start = [](const fs::path& exe, const fs::path&) {
        return brisane::start_detached(exe, {}, exe.parent_path());
    };
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) {
        std::fprintf(stderr, "brisane-cmd: %s\n", ec.message().c_str());
        return 1;
    }
    const auto done = brisane::run_batch_file(cwd / argv[1], cwd, hooks);
    if (!done) {
        std::fprintf(stderr, "brisane-cmd: %s\n", done.message().c_str());
        return 1;
    }
    return 0;
}
