#pragma once
// Starting a program that outlives the one that starts it: the hand-over's interpreter stand-in,
// and the program the stand-in starts once the installation is replaced.

#include <filesystem>
#include <string>
#include <vector>

namespace brisane {

// Starts `exe` with `args` without waiting for it, in a session of its own, with stdin, stdout
// and stderr on /dev/null and `cwd` as its current folder, so it outlives the caller and holds
// nothing of it open. False when it cannot start (always on Windows, which has the real
// interpreter).
bool start_detached(const std::filesystem::path& exe, const std::vector<std::string>& args,
                    const std::filesystem::path& cwd);

}  // namespace brisane
