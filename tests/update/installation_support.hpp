#pragma once
// An installation folder in the middle of an update, for the hand-over tests: the old program
// and support folder installed, the new ones staged in "temp_update", the package beside them.
// Each program is a shell script that starts only with its own support folder: it compares the
// version its support folder holds with its own and notes the outcome in "started.txt".

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/update/test_unpack_support.hpp"

namespace brisane::testing {

inline std::string program_of_version(const std::string& version) {
    return "#!/bin/sh\n"
           "[ \"$(cat _internal/version.txt 2>/dev/null)\" = " +
           version + " ] || { echo '" + version +
           " program without its support folder' > started.txt; exit 1; }\n"
           "echo '" +
           version + " started' > started.txt\n";
}

inline void write_program(const fs::path& file, const std::string& version) {
    write_text(file, program_of_version(version));
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
}

inline void make_installation_with_update(const fs::path& root) {
    write_program(root / "Brisane.exe", "old");
    write_text(root / "_internal/version.txt", "old");
    write_text(root / "_internal/old_only/data.txt", "old data");
    write_program(root / "temp_update/Brisane.exe", "new");
    write_text(root / "temp_update/_internal/version.txt", "new");
    write_text(root / "temp_update/_internal/sub/deep.txt", "new data");
    fs::create_directories(root / "temp_update/_internal/empty");
    write_text(root / "brisane-calc", "old tool");
    write_text(root / "temp_update/brisane-calc", "new tool");
    write_text(root / "update.zip", "package");
    write_text(root / "projects/mine.brisane", "the user's own");
}

// Which installation `root` holds, shown by starting its program there as a user would:
// "old started" or "new started" when the program and its support folder belong together;
// otherwise what went wrong.
inline std::string started_installation(const fs::path& root) {
    std::error_code ec;
    fs::remove(root / "started.txt", ec);
    if (!fs::is_regular_file(fs::symlink_status(root / "Brisane.exe"))) return "no program";
    const std::string command = "cd '" + root.string() + "' && ./Brisane.exe";
    const int status = std::system(command.c_str());
    const std::string noted = read_text(root / "started.txt");
    if (status != 0) return "did not start: " + noted;
    return noted.empty() ? noted : noted.substr(0, noted.size() - 1);
}

}  // namespace brisane::testing
