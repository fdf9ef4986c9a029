#pragma once
// The hand-over to the script that replaces the installation once the program has quit, and
// the repair at start of a hand-over that was cut short.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"

namespace brisane {

inline constexpr std::string_view INSTALLED_EXECUTABLE = "Brisane.exe";
inline constexpr std::string_view SUPPORT_FOLDER = "_internal";
// The interpreter stand-in that runs the script where Windows' own is absent.
inline constexpr std::string_view CMD_STANDIN = "brisane-cmd";

// The names the hand-over script acts on, all directly in the installation folder (the
// staged ones inside `staging_folder`).
struct HandoverNames {
    std::string executable{INSTALLED_EXECUTABLE};
    std::string support{SUPPORT_FOLDER};
    std::string support_aside = "_internal.old";  // the old support folder while the new moves in
    std::string staging_folder = "temp_update";
    std::string staging_file = "update.zip";
    bool operator==(const HandoverNames&) const = default;
};

// The hand-over script, byte-exact: UTF-8 without a byte-order mark, CR LF line ends, twelve
// blanks before every line that holds anything, the Arabic comments exactly as the script has
// always carried them, the last line the twelve blanks alone with no line end.
//
// It keeps the old installation whole until the new one is in place, with renames only, which
// need no space on the disk: the old support folder goes aside, the staged one moves in, the
// staged program replaces the old one in a single rename (so that there is always a program to
// start); only then are the old support folder and the staging files removed. When a step did
// not happen, the steps before it are moved back, the staged files are kept, and the old
// program is started again. Whether a step happened is asked of the folder ("if exist"), not of
// the interpreter's error status, which Wine's cmd.exe does not keep for these commands.
std::string handover_script(const HandoverNames& names = {});

// The names of `script` when it is exactly handover_script() of them, each a plain name (no
// separator, wildcard, quote, "%", ":", control character, "." or ".."); nothing for any other
// text.
std::optional<HandoverNames> handover_script_names(std::string_view script);

// Removes whatever stands at "update.bat" in `folder` and writes the script to a file made new
// there (never through a link); the failure names the file and the reason.
Outcome<std::monostate> write_handover_script(const std::filesystem::path& folder);

// Starts "update.bat" in `folder` without waiting, detached (never a child that keeps anything
// open, no window): on Windows the command interpreter (cmd.exe /c update.bat); elsewhere the
// stand-in `brisane-cmd` found beside the running executable, in its own session, with
// stdin/stdout/stderr on /dev/null and `folder` as its current folder. The failure says why.
Outcome<std::monostate> start_handover_script(const std::filesystem::path& folder);

// Where the stand-in lies for an executable in `executable_folder`: in "_internal" beside it
// (the installed layout), else beside it (a build tree). Nothing when neither holds one.
std::optional<std::filesystem::path> locate_cmd_standin(
    const std::filesystem::path& executable_folder);

// What the repair at start found and did.
enum class HandoverRepair {
    none,      // no hand-over was cut short here
    undone,    // the old installation is back; the staged files are kept
    finished,  // the new installation was in place; the old support folder is removed
};

// Run at start in the installation folder: a hand-over cut short (the old support folder still
// aside) is finished when the new program and support folder are both in place, and undone
// otherwise, so that a whole installation is left. Only a folder holding the program is looked
// at; a failure names what could not be moved or removed.
Outcome<HandoverRepair> repair_interrupted_handover(const std::filesystem::path& folder,
                                                    const HandoverNames& names = {});

}  // namespace brisane
