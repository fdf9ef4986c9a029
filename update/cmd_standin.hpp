#pragma once
// The command-interpreter stand-in for platforms without one: runs the hand-over script the
// way the Windows command interpreter would, so the same script replaces the installation
// everywhere.

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/outcome.hpp"

namespace brisane {

struct CmdHooks {
    std::function<void(int seconds)> sleep;
    std::function<bool(const std::filesystem::path& exe, const std::filesystem::path& cwd)> start;
};

// Runs the batch file `script` in folder `cwd`. It understands exactly the command forms the
// hand-over script uses and refuses (returns a Failure before running anything) a script holding
// any other command:
//   @echo off                         timeout /t N /nobreak > nul     (sleeps through hooks.sleep)
//   if exist X rd /s /q Y             if exist X del /f /q Y
//   xcopy /e /y /q "src\*" "dest"     (recursive, empty folders too, overwrites, keeps exec bits)
//   rd /s /q X     del /q X     del /f /q X
//   start "" X                        (through hooks.start, not waited for)
//   del "%~f0"                        (the script itself)
//   :: comments and blank lines
// The script must be a regular file of at most 64 KiB, not a link (a FIFO or device is refused
// without being waited on), and no line of it, comments included, may hold a control character
// (a C0 byte, DEL, or a C1 control in UTF-8): lines end in LF or CR LF, and blanks are spaces.
// Keywords and switches are matched without regard to case; operands may be quoted or not and
// use "\" or "/" as separator. An operand must stay inside `cwd`: absolute paths, drive letters,
// ".." components, wildcards (other than the xcopy source's trailing "\*"), "%" expansions and
// ":" are refused, and so are rd and del of `cwd` itself and an xcopy into its own source.
// No symbolic link is ever followed: operands and every path the commands walk are resolved one
// component at a time from `cwd` opened once. A link on the way to an operand fails the command
// ("if exist" included); rd and del remove a link they are given, or meet inside a tree, as the
// link; start refuses one; xcopy leaves a link (or FIFO, device, socket) of the source out, and
// a link in the destination alone, copies the rest and then fails naming the first left out.
// Like the interpreter, a command that fails does not stop the ones after it; the first such
// failure is returned once the script has run to its end. Unlike it, del refuses a folder
// operand instead of emptying the folder. Messages show control bytes as \xHH.
Outcome<std::monostate> run_batch_file(const std::filesystem::path& script,
                                       const std::filesystem::path& cwd, const CmdHooks& hooks);

// Starts `exe` with `args` without waiting for it, in a session of its own, with stdin, stdout
// and stderr on /dev/null and `cwd` as its current folder, so it outlives the caller and holds
// nothing of it open. False when it cannot start (always on Windows, which has the real
// interpreter).
bool start_detached(const std::filesystem::path& exe, const std::vector<std::string>& args,
                    const std::filesystem::path& cwd);

}  // namespace brisane
