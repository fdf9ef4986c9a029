// brisane-cmd update.bat: runs the hand-over script in the current folder, as
// "cmd.exe /c update.bat" does on Windows. Exit 0 when every command of it ran, 1 with one
// message on stderr when the script was refused or a command failed, 2 on a wrong call.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "update/cmd_standin.hpp"
#include "update/detached_start.hpp"

namespace fs = std::filesystem;

namespace {

// Written by length: the message may show any byte of the script, and nothing may cut it short.
void report(const std::string& message) {
    const std::string line = "brisane-cmd: " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        report("usage: brisane-cmd SCRIPT.bat");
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
        report(ec.message());
        return 1;
    }
    // An empty name stays empty: joined to the folder it would name the folder itself.
    const std::string name = argv[1];
    const fs::path script = name.empty() ? fs::path() : cwd / name;
    const auto done = brisane::run_batch_file(script, cwd, hooks);
    if (!done) {
        report(done.message());
        return 1;
    }
    return 0;
}
