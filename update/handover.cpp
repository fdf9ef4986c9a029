/*
 * Renders the batch script that swaps the installation, recognises such a script, writes and
 * starts it, and puts a half-done swap right at a later start. Writing and reading share one
 * template and one slot table, so a change to either reaches both. write_handover_script has to
 * come before start_handover_script, which runs whatever lies at "update.bat". The repair has no
 * record to go by: it infers the stage from which names exist, so it must change along with the
 * order of the script's steps.
 */
#include "update/handover.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

#include "core/resource_folder.hpp"
#include "update/cmd_standin.hpp"
#include "update/fresh_file.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace brisane {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIndent = "            ";
constexpr std::string_view kLineEnd = "\r\n";

// The script with its names as slots. A failed rename or move is seen by what the folder then
// holds, and leads to the label that moves back what had been moved.
constexpr std::string_view kTemplate[] = {
    "",
    "@echo off",
    "timeout /t 2 /nobreak > nul",
    "",
    ":: 1. مسح المجلد القديم والـ EXE القديم",
    "if not exist \"{staging}\\{exe}\" goto run",
    "ren \"{support}\" \"{aside}\"",
    "if exist \"{support}\" goto run",
    "",
    ":: 2. نقل الملفات الجديدة من المجلد المؤقت للمسار الحالي",
    "move \"{staging}\\{support}\" \"{support}\" > nul",
    "if not exist \"{support}\" goto restore",
    "move /y \"{staging}\\{exe}\" \"{exe}\" > nul",
    "if exist \"{staging}\\{exe}\" goto unstage",
    "",
    ":: 3. مسح المخلفات",
    "rd /s /q \"{aside}\"",
    "rd /s /q \"{staging}\"",
    "del /q \"{package}\"",
    "goto run",
    "",
    ":unstage",
    "move \"{support}\" \"{staging}\\{support}\" > nul",
    ":restore",
    "ren \"{aside}\" \"{support}\"",
    "",
    ":run",
    ":: 4. تشغيل البرنامج الجديد",
    "start \"\" \"{exe}\"",
    "",
    ":: 5. حذف ملف الباتش",
    "del \"%~f0\"",
};

struct Slot {
    std::string_view marker;
    std::string HandoverNames::*name;
};

constexpr std::array<Slot, 5> kSlots = {{
    {"{exe}", &HandoverNames::executable},
    {"{support}", &HandoverNames::support},
    {"{aside}", &HandoverNames::support_aside},
    {"{staging}", &HandoverNames::staging_folder},
    {"{package}", &HandoverNames::staging_file},
}};

// The template as one text, slots still in it.
std::string template_text() {
    std::string text;
    for (const std::string_view line : kTemplate) {
        if (!line.empty()) text.append(kIndent).append(line);
        text.append(kLineEnd);
    }
    text.append(kIndent);
    return text;
}

// `at` must not exceed the text's size, or substr throws; near the end substr returns what is
// left, which is too short to equal a marker.
const Slot* slot_at(std::string_view text, std::size_t at) {
    for (const Slot& slot : kSlots) {
        if (text.substr(at, slot.marker.size()) == slot.marker) return &slot;
    }
    return nullptr;
}

// Plain ASCII names only: nothing the interpreter would expand, split or look up elsewhere.
bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           std::all_of(name.begin(), name.end(), is_name_character);
}

bool are_usable(const HandoverNames& names) {
    std::vector<std::string> all;
    for (const Slot& slot : kSlots) all.push_back(names.*slot.name);
    if (!std::all_of(all.begin(), all.end(), is_plain_name)) return false;
    // Sorting brings equal names together, so one adjacent pair is enough to refuse: with support
    // and support_aside both "_internal", the script would rename a folder to itself.
    std::sort(all.begin(), all.end());
    return std::adjacent_find(all.begin(), all.end()) == all.end();
}

// Reads the names where the template has its slots; a slot met again must hold the same name.
std::optional<HandoverNames> names_in(std::string_view script, std::string_view pattern) {
    HandoverNames names;
    // HandoverNames starts with default names; once emptied, a field means its slot has not been
    // met yet, which the test on `held` relies on.
    for (const Slot& slot : kSlots) (names.*slot.name).clear();
    std::size_t at = 0;
    for (std::size_t p = 0; p < pattern.size();) {
        if (const Slot* slot = slot_at(pattern, p)) {
            // Takes the longest run of name characters. That ends at the right place because each
            // slot in the template is followed by a quote or a backslash: in
            // "temp_update\Brisane.exe" the first name stops at the backslash, the second at the
            // quote.
            const std::size_t begin = at;
            while (at < script.size() && is_name_character(script[at])) ++at;
            const std::string name(script.substr(begin, at - begin));
            std::string& held = names.*slot->name;
            if (name.empty() || (!held.empty() && held != name)) return std::nullopt;
            held = name;
            p += slot->marker.size();
            continue;
        }
        if (at >= script.size() || script[at] != pattern[p]) return std::nullopt;
        ++at;
        ++p;
    }
    if (at != script.size()) return std::nullopt;
    return names;
}

}  // namespace

std::string handover_script(const HandoverNames& names) {
    const std::string pattern = template_text();
    std::string script;
    for (std::size_t p = 0; p < pattern.size();) {
        if (const Slot* slot = slot_at(pattern, p)) {
            script.append(names.*slot->name);
            p += slot->marker.size();
        } else {
            script.push_back(pattern[p++]);
        }
    }
    return script;
}

// names_in takes the names out, are_usable refuses ".." or two equal names, which names_in lets
// through, and the names must then render back to the same bytes.
std::optional<HandoverNames> handover_script_names(std::string_view script) {
    std::optional<HandoverNames> names = names_in(script, template_text());
    if (!names || !are_usable(*names) || handover_script(*names) != script) return std::nullopt;
    return names;
}

Outcome<std::monostate> write_handover_script(const fs::path& folder) {
    const fs::path target = folder / "update.bat";
    const std::string script = handover_script();
    Outcome<FileHandle> out = create_fresh_file(target);
    if (!out) return out.failure();
    FileHandle file = std::move(out.value());
    const bool written = std::fwrite(script.data(), 1, script.size(), file.get()) == script.size();
    // release() gives up the stream so that FileCloser does not close it again. fclose is called
    // by hand because it may be the first to report a failed write of buffered bytes, and
    // FileCloser drops its result. It runs even after a short fwrite.
    const int closed = std::fclose(file.release());
    if (!written || closed != 0)
        return Failure{"cannot write " + target.string() + ": " + std::strerror(errno)};
    return std::monostate{};
}

std::optional<fs::path> locate_cmd_standin(const fs::path& executable_folder) {
    for (const fs::path& candidate :
         {executable_folder / SUPPORT_FOLDER / CMD_STANDIN, executable_folder / CMD_STANDIN}) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

#ifdef _WIN32

Outcome<std::monostate> start_handover_script(const fs::path& folder) {
    wchar_t system_folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
    // A result of MAX_PATH or more is the size the buffer would have needed, not a length written
    // to it.
    if (length == 0 || length >= MAX_PATH)
        return Failure{"the Windows system folder, which holds cmd.exe, is not known"};
    const std::wstring interpreter = std::wstring(system_folder, length) + L"\\cmd.exe";
    // CreateProcessW may write into the command line, so it is a string of its own and not a
    // literal. "update.bat" is found through the current folder passed below.
    std::wstring command_line = L"\"" + interpreter + L"\" /c update.bat";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const std::wstring cwd = folder.wstring();
    if (!CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | DETACHED_PROCESS, nullptr, cwd.c_str(), &startup,
                        &process)) {
        return Failure{"cannot start cmd.exe: " +
                       std::system_category().message(static_cast<int>(GetLastError()))};
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return std::monostate{};
}

#else

Outcome<std::monostate> start_handover_script(const fs::path& folder) {
    const fs::path self = executable_path();
    if (self.empty()) return Failure{"the running program's own folder is not known"};
    const std::optional<fs::path> standin = locate_cmd_standin(self.parent_path());
    if (!standin) {
        return Failure{"the command interpreter " + std::string(CMD_STANDIN) +
                       " is not installed beside " + self.string()};
    }
    if (!start_detached(*standin, {"update.bat"}, folder))
        return Failure{"cannot start " + standin->string()};
    return std::monostate{};
}

#endif

namespace {

// symlink_status does not follow a link, so a dangling one still counts as present and blocks a
// move.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Refuses a taken target first, since a POSIX rename would silently replace a file or an empty
// folder there.
Outcome<std::monostate> move_back(const fs::path& from, const fs::path& to) {
    if (present(to))
        return Failure{"cannot move " + from.string() + " back: " + to.string() + " is in the way"};
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return Failure{"cannot move " + from.string() + " back: " + ec.message()};
    return std::monostate{};
}

Outcome<std::monostate> remove_leftover(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) return Failure{"cannot remove " + path.string() + ": " + ec.message()};
    return std::monostate{};
}

}  // namespace

// Tells the stage reached from what exists, in the order of the script's renames. With the default
// names and "_internal.old" present: if "_internal" is missing, only the first rename happened; if
// it is there along with "temp_update\Brisane.exe", the program was not yet replaced; if no staged
// program is left, only the cleaning up remained. Without the aside folder, or without a regular
// file as the program, nothing is touched.
Outcome<HandoverRepair> repair_interrupted_handover(const fs::path& folder,
                                                    const HandoverNames& names) {
    std::error_code ec;
    const fs::path aside = folder / names.support_aside;
    if (!fs::is_regular_file(fs::symlink_status(folder / names.executable, ec)) ||
        !present(aside)) {
        return HandoverRepair::none;
    }
    const fs::path support = folder / names.support;
    const fs::path staging = folder / names.staging_folder;
    // The old support folder aside and none in its place: the new one never moved in.
    if (!present(support)) {
        if (auto moved = move_back(aside, support); !moved) return moved.failure();
        return HandoverRepair::undone;
    }
    // The new support folder in place but the new program still staged: the old program is the
    // one here, so the old support folder comes back and the new one returns to the staging.
    if (present(staging / names.executable)) {
        // The support name must be freed first, as move_back refuses a taken target. If the run is
        // cut short between the two moves, the next start finds no support folder and takes the
        // branch above.
        if (auto moved = move_back(support, staging / names.support); !moved)
            return moved.failure();
        if (auto moved = move_back(aside, support); !moved) return moved.failure();
        return HandoverRepair::undone;
    }
    // A run cut short while the aside folder is still being removed comes back here at the next
    // start, because that folder is what marks an unfinished hand-over.
    for (const fs::path& leftover : {aside, staging, folder / names.staging_file}) {
        if (auto removed = remove_leftover(leftover); !removed) return removed.failure();
    }
    return HandoverRepair::finished;
}

}  // namespace brisane
