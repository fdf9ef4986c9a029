#pragma once
// The hand-over to the script that replaces the installation once the program has quit, and
// the repair at start of a hand-over that was cut short.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/installation_repair.hpp"
#include "core/outcome.hpp"

namespace brisane {

// The interpreter stand-in that runs the script where Windows' own is absent.
inline constexpr std::string_view CMD_STANDIN = "brisane-cmd";

// How often the script tries to take the lock and swap the installation, a second apart, before
// it gives up and starts the old program again.
inline constexpr int HANDOVER_TRIES = 15;

// The hand-over script, byte-exact: UTF-8 without a byte-order mark, CR LF line ends, twelve
// blanks before every line that holds anything, the Arabic comments exactly as the script has
// always carried them, the last line the twelve blanks alone with no line end.
//
// It keeps the old installation whole until the new one is in place, with renames only, which
// need no space on the disk: the old support folder goes aside, the staged one moves in, the
// staged program replaces the old one in a single rename (so that there is always a program to
// start); only then are the old support folder and the staging files removed. When a step did
// not happen, the steps before it are moved back and the staged files are kept. Whether a step
// happened is asked of the folder ("if exist"), not of the interpreter's error status, which
// Wine's cmd.exe does not keep for these commands.
//
// The swap runs as a subroutine whose output goes to the lock file (">>"): the interpreter
// cannot open it while the program that wrote it is still running (the program holds it until
// its process has ended, and with it every DLL it had loaded) nor while a start of the program
// repairs the folder, and the program's start waits for it in turn. When the lock cannot be
// taken or a step is refused (a file still in use), the script tries again a second later
// ("ping", which needs no console, unlike "timeout", which Wine's cmd.exe lacks), up to
// HANDOVER_TRIES times; each refused step writes why into the lock file, which the next start
// reads (take_failed_handover). Then it starts whichever program is in place.
std::string handover_script(const HandoverNames& names = {});

// The names of `script` when it is exactly handover_script() of them, each a plain name (no
// separator, wildcard, quote, "%", ":", control character, "." or ".."); nothing for any other
// text.
std::optional<HandoverNames> handover_script_names(std::string_view script);

// Removes whatever stands at "update.bat" in `folder` and writes the script to a file made new
// there (never through a link); makes the lock file new beside it, holding `version`, and holds
// the lock until the process ends (a hand-over written again lets the earlier lock go first).
// The failure names the file and the reason.
Outcome<std::monostate> write_handover_script(const std::filesystem::path& folder,
                                              std::string_view version);

// Lets the lock of write_handover_script go, as the end of the process does (for one that stays:
// the tests).
void release_handover_lock();

// Lets the lock go and removes its file: for a hand-over that did not start.
void drop_handover_lock(const std::filesystem::path& folder);

// Starts "update.bat" in `folder` without waiting, detached (never a child that keeps anything
// open, no window): on Windows the command interpreter (cmd.exe /c update.bat); elsewhere the
// stand-in `brisane-cmd` found beside the running executable, in its own session, with
// stdin/stdout/stderr on /dev/null and `folder` as its current folder. The failure says why.
Outcome<std::monostate> start_handover_script(const std::filesystem::path& folder);

// Where the stand-in lies for an executable in `executable_folder`: in "_internal" beside it
// (the installed layout), else beside it (a build tree). Nothing when neither holds one.
std::optional<std::filesystem::path> locate_cmd_standin(
    const std::filesystem::path& executable_folder);

}  // namespace brisane
