// Whatever script the stand-in is given, nothing outside its working folder changes and the
// folder itself stays; any text but the hand-over script of usable names changes nothing at all.
// The folder holds links to a folder and a file outside it, and the installation and staging folder
// the hand-over script acts on.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "update/cmd_standin.hpp"
#include "update/handover.hpp"

namespace {
namespace fs = std::filesystem;

// Names a hand-over script is rendered with when the input asks for it, so that the steps run
// against links, missing entries and names that must be refused.
constexpr std::string_view kNames[] = {"Brisane.exe", "_internal", "_internal.old",  "temp_update",
                                       "update.zip",  "lnk",       "exe_lnk",        "..",
                                       ".",           "a\\b",      "%TEMP%",         "",
                                       "missing",     "x y",       "Brisane.exe.old"};

struct Box {
    fs::path base;
    fs::path outside;
    fs::path folder;
    fs::path script;
};

void write_file(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const Box& box() {
    static const Box made = [] {
        Box b;
        // A RAM-backed folder where there is one: every input writes and removes files.
        std::error_code ec;
        const fs::path shared_memory = "/dev/shm";
        const fs::path scratch =
            fs::is_directory(shared_memory, ec) && access(shared_memory.c_str(), W_OK) == 0
                ? shared_memory
                : fs::temp_directory_path();
        b.base = scratch / ("brisane-fuzz-cmd-" + std::to_string(getpid()));
        fs::remove_all(b.base);
        b.outside = b.base / "outside";
        b.folder = b.base / "folder";
        b.script = b.base / "update.bat";
        write_file(b.outside / "x/keep.txt", "keep");
        write_file(b.outside / "y", "keep");
        std::atexit([] { fs::remove_all(box().base); });
        return b;
    }();
    return made;
}

// The entries `refill` makes, and what identifies each: a change to any of them or inside them
// shows in its inode, size or modification time (a folder's changes when entries come or go).
constexpr const char* kMade[] = {"",
                                 "Brisane.exe",
                                 "_internal",
                                 "_internal/sub",
                                 "_internal/sub/data",
                                 "_internal/lnk",
                                 "temp_update",
                                 "temp_update/Brisane.exe",
                                 "temp_update/_internal",
                                 "temp_update/_internal/data",
                                 "temp_update/lnk",
                                 "lnk",
                                 "exe_lnk"};

std::string fingerprint(const Box& b) {
    std::string print;
    for (const char* name : kMade) {
        struct stat status {};
        if (lstat((b.folder / name).c_str(), &status) != 0) return "missing";
        print += std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) + ":" +
                 std::to_string(status.st_mtim.tv_sec) + "." +
                 std::to_string(status.st_mtim.tv_nsec) + ";";
    }
    return print;
}

// Made afresh only when the last script changed it: most inputs are refused before they run,
// and making the folder is what costs.
void refill(const Box& b) {
    static std::string made;
    if (!made.empty() && fingerprint(b) == made) return;
    fs::remove_all(b.folder);
    write_file(b.folder / "Brisane.exe", "old");
    write_file(b.folder / "_internal/sub/data", "old");
    write_file(b.folder / "temp_update/Brisane.exe", "new");
    write_file(b.folder / "temp_update/_internal/data", "new");
    fs::create_directory_symlink(b.outside, b.folder / "lnk");
    fs::create_directory_symlink(b.outside, b.folder / "_internal/lnk");
    fs::create_directory_symlink(b.outside / "x", b.folder / "temp_update/lnk");
    fs::create_symlink(b.outside / "y", b.folder / "exe_lnk");
    made = fingerprint(b);
}

// Odd first byte: the rest as the script's bytes. Even: the hand-over script with five names
// picked by the next bytes.
std::string script_from(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && (data[0] & 1) != 0)
        return std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string picked[5];
    for (std::size_t i = 0; i < 5; ++i)
        picked[i] = kNames[i + 1 < size ? data[i + 1] % std::size(kNames) : i];
    return brisane::handover_script({picked[0], picked[1], picked[2], picked[3], picked[4]});
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

bool outside_intact(const Box& b) {
    return names_in(b.outside) == std::set<std::string>{"x", "y"} &&
           names_in(b.outside / "x") == std::set<std::string>{"keep.txt"} &&
           read_file(b.outside / "x/keep.txt") == "keep" && read_file(b.outside / "y") == "keep";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Box& b = box();
    refill(b);
    const std::string script = script_from(data, size);
    write_file(b.script, script);
    const std::string before = fingerprint(b);
    const brisane::CmdHooks hooks{
        [](int) {}, [](const fs::path&, const fs::path&) { return true; }, {}};
    (void)brisane::run_batch_file(b.script, b.folder, hooks);
    if (!fs::is_directory(fs::symlink_status(b.folder)) || !outside_intact(b)) std::abort();
    // Any text but the hand-over script of usable names runs no step at all.
    if (!brisane::handover_script_names(script) && fingerprint(b) != before) std::abort();
    return 0;
}
