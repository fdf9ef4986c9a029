#pragma once
// The command-interpreter stand-in for platforms without one. It runs one script only: the
// hand-over script this program writes (handover_script), whatever its folder and file names.
// It performs that script's steps itself, with file operations that never follow a link, so the
// same script replaces the installation everywhere.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"

namespace brisane {

struct CmdHooks {
    std::function<void(int seconds)> sleep;
    std::function<bool(const std::filesystem::path& exe, const std::filesystem::path& cwd)> start;
    // Told each step once it is done ("ren", "move support", ...); tests stop the run there.
    std::function<void(std::string_view step)> after_step;
};

// Runs the batch file `script` in folder `cwd`. The script must be a regular file of at most
// 16 KiB, not a link (a FIFO or device is refused without being waited on), and its bytes must
// be exactly handover_script() for names that handover_script_names accepts: any other text is
// refused before any step runs, and the message says so without quoting it.
//
// The steps, as the script's commands do them: wait (hooks.sleep); rename the support folder
// aside; move the staged support folder in; replace the program by the staged one in one
// rename; remove the old support folder, the staging folder and the package; start the program
// (hooks.start, not waited for); delete the script. A rename or move that did not happen leads,
// as in the script, to moving back what had been moved, and the old program is started instead.
// Renames and moves never replace a folder nor anything at a name that must be free, and never
// move a link of the staging: the staged support folder must be a folder, the staged program a
// regular file, and the program it replaces anything but a folder. Every path is walked one
// component at a time from `cwd` opened once, a link on the way refused; removals take a link
// met as the link; start refuses one. Like the interpreter, a step that fails does not stop the
// ones after it; the first failure is returned once the script has run to its end. Messages
// show control bytes as \xHH.
Outcome<std::monostate> run_batch_file(const std::filesystem::path& script,
                                       const std::filesystem::path& cwd, const CmdHooks& hooks);

}  // namespace brisane
