#include "update/handover.hpp"

#include <fstream>
#include <system_error>

#include "core/resource_folder.hpp"
#include "update/cmd_standin.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace brisane {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIndent = "            ";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string handover_script(std::string_view executable) {
    const std::string exe(executable);
    const std::string lines[] = {
        "",
        "@echo off",
        "timeout /t 2 /nobreak > nul",
        "",
        ":: 1. مسح المجلد القديم والـ EXE القديم",
        "if exist \"_internal\" rd /s /q \"_internal\"",
        "if exist \"" + exe + "\" del /f /q \"" + exe + "\"",
        "",
        ":: 2. نقل الملفات الجديدة من المجلد المؤقت للمسار الحالي",
        "xcopy /e /y /q \"temp_update\\*\" \".\"",
        "",
        ":: 3. مسح المخلفات",
        "rd /s /q \"temp_update\"",
        "del /q \"update.zip\"",
        "",
        ":: 4. تشغيل البرنامج الجديد",
        "start \"\" \"" + exe + "\"",
        "",
        ":: 5. حذف ملف الباتش",
        "del \"%~f0\"",
    };
    std::string script;
    for (const std::string& line : lines) {
        if (!line.empty()) script.append(kIndent).append(line);
        script.append(kLineEnd);
    }
    script.append(kIndent);
    return script;
}

Outcome<std::monostate> write_handover_script(const fs::path& folder) {
    const fs::path target = folder / "update.bat";
    const std::string script = handover_script();
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return Failure{"cannot create " + target.string()};
    out.write(script.data(), static_cast<std::streamsize>(script.size()));
    out.close();
    if (!out) return Failure{"cannot write " + target.string()};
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

bool start_handover_script(const fs::path& folder) {
    wchar_t system_folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::wstring interpreter = std::wstring(system_folder, length) + L"\\cmd.exe";
    std::wstring command_line = L"\"" + interpreter + L"\" /c update.bat";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const std::wstring cwd = folder.wstring();
    if (!CreateProcessW(interpreter.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | DETACHED_PROCESS, nullptr, cwd.c_str(), &startup,
                        &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

#else

bool start_handover_script(const fs::path& folder) {
    const fs::path self = executable_path();
    if (self.empty()) return false;
    const std::optional<fs::path> standin = locate_cmd_standin(self.parent_path());
    if (!standin) return false;
    return start_detached(*standin, {"update.bat"}, folder);
}

#endif

}  // namespace brisane
