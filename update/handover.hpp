#pragma once
// The hand-over to the script that replaces the installation once the program has quit.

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

// The hand-over script, byte-exact: 720 bytes for "Brisane.exe" (21 lines, 20 CR LF, the Arabic
// comments exactly as the script has always carried them, twelve leading blanks on the non-empty
// lines, line 21 the twelve blanks alone with no line end).
std::string handover_script(std::string_view executable = INSTALLED_EXECUTABLE);

// Writes "update.bat" in `folder` (create or replace). Failure -> Failure.
Outcome<std::monostate> write_handover_script(const std::filesystem::path& folder);

// Starts "update.bat" in `folder` without waiting, detached (never a child that keeps anything
// open, no window): on Windows the command interpreter (cmd.exe /c update.bat); elsewhere the
// stand-in `brisane-cmd` found beside the running executable, in its own session, with
// stdin/stdout/stderr on /dev/null and `folder` as its current folder. False when it cannot start.
bool start_handover_script(const std::filesystem::path& folder);

// Where the stand-in lies for an executable in `executable_folder`: in "_internal" beside it
// (the installed layout), else beside it (a build tree). Nothing when neither holds one.
std::optional<std::filesystem::path> locate_cmd_standin(
    const std::filesystem::path& executable_folder);

}  // namespace brisane
