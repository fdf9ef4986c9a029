/*
 * Builds the batch script that swaps the installation, recognises such a script again, and starts
 * it under a lock. One template with slots serves both directions: handover_script fills the
 * slots, and names_in walks the template beside a given text to read them back, so an edit to the
 * template changes what is written and what is recognised together. write_handover_script must
 * come before start_handover_script: it takes the process-wide lock and then writes update.bat,
 * which the start only names.
 */
#include "update/handover.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

#include "core/resource_folder.hpp"
#include "update/detached_start.hpp"
#include "update/fresh_file.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace brisane {
namespace fs = std::filesystem;

namespace {

// Part of the script's exact bytes: handover_script_names compares with the same blanks and line
// ends, so a script written with other ones is not recognised.
constexpr std::string_view kIndent = "            ";
constexpr std::string_view kLineEnd = "\r\n";

// The script with its names as slots. A failed rename or move is seen by what the folder then
// holds, and leads to the label that moves back what had been moved.
constexpr std::string_view kTemplate[] = {
    "",
    "@echo off",
    "",
    ":: 1. مسح المجلد القديم والـ EXE القديم",
    "if not exist \"{staging}\\{exe}\" goto run",
    "set tries=0",
    ":retry",
    "call :swap >> \"{lock}\"",
    "if not exist \"{staging}\\{exe}\" goto done",
    "set /a tries+=1",
    "if %tries% geq {tries} goto run",
    "ping -n 2 127.0.0.1 > nul",
    "goto retry",
    ":done",
    "del /q \"{lock}\"",
    "",
    ":run",
    ":: 4. تشغيل البرنامج الجديد",
    "start \"\" \"{exe}\"",
    "",
    ":: 5. حذف ملف الباتش",
    "del \"%~f0\"",
    "goto :eof",
    "",
    ":: 2. نقل الملفات الجديدة من المجلد المؤقت للمسار الحالي",
    ":swap",
    "if exist \"{aside}\" goto inway",
    "ren \"{support}\" \"{aside}\"",
    "if exist \"{support}\" goto inuse",
    "move \"{staging}\\{support}\" \"{support}\" > nul",
    "if not exist \"{support}\" goto notmoved",
    "move /y \"{staging}\\{exe}\" \"{exe}\" > nul",
    "if exist \"{staging}\\{exe}\" goto unstage",
    "if exist \"{staging}\\{tool}\" move /y \"{staging}\\{tool}\" \"{tool}\" > nul",
    "",
    ":: 3. مسح المخلفات",
    "rd /s /q \"{aside}\"",
    "rd /s /q \"{staging}\"",
    "del /q \"{package}\"",
    "goto :eof",
    "",
    ":unstage",
    "echo {exe} could not be replaced: a program still uses it",
    "move \"{support}\" \"{staging}\\{support}\" > nul",
    "goto restore",
    ":notmoved",
    "echo the new {support} could not be moved in",
    ":restore",
    "ren \"{aside}\" \"{support}\"",
    "goto :eof",
    ":inuse",
    "echo {support} could not be moved aside: a program still uses it",
    "goto :eof",
    ":inway",
    "echo {aside} is in the way",
    "goto :eof",
};

struct Slot {
    std::string_view marker;
    std::string HandoverNames::*name;
};

// A name missing from this table would stay in the script as its literal marker and escape the
// checks. Each marker ends in its brace, so none is the beginning of another and the order of the
// entries does not matter.
constexpr std::array<Slot, 7> kSlots = {{
    {"{exe}", &HandoverNames::executable},
    {"{support}", &HandoverNames::support},
    {"{aside}", &HandoverNames::support_aside},
    {"{staging}", &HandoverNames::staging_folder},
    {"{package}", &HandoverNames::staging_file},
    {"{lock}", &HandoverNames::lock},
    {"{tool}", &HandoverNames::tool},
}};

// Kept out of kSlots because it holds a number, not a name: template_text puts the number in
// before slots are looked for.
constexpr std::string_view kTriesSlot = "{tries}";

// The template as one text, slots still in it.
std::string template_text() {
    std::string text;
    for (const std::string_view line : kTemplate) {
        if (!line.empty()) text.append(kIndent).append(line);
        text.append(kLineEnd);
    }
    text.append(kIndent);
    const std::size_t tries = text.find(kTriesSlot);
    // Replaces one occurrence and relies on the template holding exactly one: with 15 tries the
    // line reads "if %tries% geq 15 goto run".
    text.replace(tries, kTriesSlot.size(), std::to_string(HANDOVER_TRIES));
    return text;
}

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
    // Sorting brings equal names together. With one name in two slots, the script's moves and
    // removals would hit the same thing twice, for instance the staging folder as the support
    // folder.
    std::sort(all.begin(), all.end());
    return std::adjacent_find(all.begin(), all.end()) == all.end();
}

// Reads the names where the template has its slots; a slot met again must hold the same name.
std::optional<HandoverNames> names_in(std::string_view script, std::string_view pattern) {
    HandoverNames names;
    // A new HandoverNames carries default names; emptied, a member means that its slot has not
    // been met yet.
    for (const Slot& slot : kSlots) (names.*slot.name).clear();
    std::size_t at = 0;
    for (std::size_t p = 0; p < pattern.size();) {
        if (const Slot* slot = slot_at(pattern, p)) {
            // Takes as many name characters as there are. In the template a quote, a backslash or
            // a space follows each slot, so a name cannot run on into fixed text: from "new\a.exe"
            // the staging folder reads "new" and the program "a.exe".
            const std::size_t begin = at;
            while (at < script.size() && is_name_character(script[at])) ++at;
            const std::string name(script.substr(begin, at - begin));
            std::string& held = names.*slot->name;
            if (name.empty() || (!held.empty() && held != name)) return std::nullopt;
            held = name;
            p += slot->marker.size();
            continue;
        }
        // Outside the slots the script must equal the template byte for byte, and must not end
        // before it.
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
    // Names are appended to the result and not scanned again, so a marker inside a name stays as
    // it is. They go in unchecked: only plain, distinct names give a script that is recognised
    // later.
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

std::optional<HandoverNames> handover_script_names(std::string_view script) {
    std::optional<HandoverNames> names = names_in(script, template_text());
    // The names are there to check only once the text has matched. Writing the script anew from
    // them makes the answer rest on handover_script itself and not on the matching alone.
    if (!names || !are_usable(*names) || handover_script(*names) != script) return std::nullopt;
    return names;
}

namespace {

// The lock of the hand-over written last, held until the process ends.
HandoverLock& held_lock() {
    static HandoverLock* lock = new HandoverLock();  // never destroyed: it goes with the process
    return *lock;
}

}  // namespace

void release_handover_lock() { held_lock() = HandoverLock(); }

void drop_handover_lock(const fs::path& folder) {
    release_handover_lock();
    std::error_code ec;
    // symlink_status does not follow a link, so a link or a folder at the name is left standing.
    // Errors end in `ec` and are dropped: the removal is only an attempt.
    if (fs::is_regular_file(fs::symlink_status(folder / HandoverNames{}.lock, ec)))
        fs::remove(folder / HandoverNames{}.lock, ec);
}

Outcome<std::monostate> write_handover_script(const fs::path& folder, std::string_view version) {
    // An earlier lock of this process goes first, as it could stand in the way of making the same
    // file new.
    held_lock() = HandoverLock();
    // One line the script appends its reasons below; a version is one line of plain text.
    std::string record(version.substr(0, version.find_first_of("\r\n")));
    record.append("\r\n");
    // Taken before the script is touched: without the lock the function returns and leaves
    // update.bat as it was.
    Outcome<HandoverLock> lock = HandoverLock::create(folder / HandoverNames{}.lock, record);
    if (!lock) return lock.failure();
    held_lock() = std::move(lock.value());
    const fs::path target = folder / "update.bat";
    const std::string script = handover_script();
    Outcome<FileHandle> out = create_fresh_file(target);
    if (!out) return out.failure();
    FileHandle file = std::move(out.value());
    const bool written = std::fwrite(script.data(), 1, script.size(), file.get()) == script.size();
    // Closing writes out what is still buffered, so a full disk may show only here, and a
    // destructor could not report it. release() keeps FileCloser from closing the file a second
    // time.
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
    // Zero means failure; a length of MAX_PATH or more means that the buffer was too small and
    // holds no path.
    if (length == 0 || length >= MAX_PATH)
        return Failure{"the Windows system folder, which holds cmd.exe, is not known"};
    const std::wstring interpreter = std::wstring(system_folder, length) + L"\\cmd.exe";
    // Not const, because CreateProcessW may write into its command line. update.bat is named
    // without a path and found through the new process's current folder.
    std::wstring command_line = L"\"" + interpreter + L"\" /c update.bat";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const std::wstring cwd = folder.wstring();
    // A console of its own that is never shown, rather than none (DETACHED_PROCESS): the
    // console programs the script runs ("ping") then share it instead of each opening a window.
    if (!CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, cwd.c_str(), &startup,
                        &process)) {
        // Read at once: the file calls in drop_handover_lock may replace the thread's last error.
        const DWORD error = GetLastError();
        drop_handover_lock(folder);
        return Failure{"cannot start cmd.exe: " +
                       std::system_category().message(static_cast<int>(error))};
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
        drop_handover_lock(folder);
        return Failure{"the command interpreter " + std::string(CMD_STANDIN) +
                       " is not installed beside " + self.string()};
    }
    if (!start_detached(*standin, {"update.bat"}, folder)) {
        drop_handover_lock(folder);
        return Failure{"cannot start " + standin->string()};
    }
    return std::monostate{};
}

#endif

}  // namespace brisane
