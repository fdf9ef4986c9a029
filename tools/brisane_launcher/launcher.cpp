// The executable of an installed Windows program. The program itself is a DLL in the
// support folder "_internal", beside the Qt and other DLLs it loads: the system loader
// looks for a program's DLLs beside its executable, not in a folder of it, so this
// launcher, which needs no DLL but the system's, loads the program from "_internal"
// with that folder searched first for the program's own DLLs, and runs it. In the build
// tree, without "_internal", the program lies beside the launcher.
//
// Before it loads anything from "_internal" it finishes or undoes a hand-over of an update that
// was cut short in its folder (the support folder may be aside then, and the program's DLL with
// it), and it leaves the start to a hand-over that is still running, which starts the program
// itself once it is done.

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/installation_repair.hpp"

namespace {

using ProgramEntry = int (*)(int, char**);

std::wstring own_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return buffer.substr(0, length);
        buffer.resize(buffer.size() * 2);
    }
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\dir\Brisane.exe" -> "C:\dir\_internal\Brisane.dll", or "C:\dir\Brisane.dll" when
// there is no support folder.
std::wstring program_library(const std::wstring& executable) {
    const std::size_t slash = executable.find_last_of(L"\\/");
    const std::wstring folder = executable.substr(0, slash + 1);
    std::wstring name = executable.substr(slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    name += L".dll";
    const std::wstring installed = folder + L"_internal\\" + name;
    return is_file(installed) ? installed : folder + name;
}

std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

// The launcher writes nothing itself: a console program says why on its error stream (to a
// console as its own wide characters, to a file or pipe in UTF-8, so that a path of any script
// reads as it is), a windowed one in a message box.
void report(const std::wstring& text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    DWORD mode = 0;
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        if (GetConsoleMode(error, &mode)) {
            if (WriteConsoleW(error, text.data(), DWORD(text.size()), &written, nullptr)) return;
        } else {
            const std::string bytes = utf8(text);
            if (WriteFile(error, bytes.data(), DWORD(bytes.size()), &written, nullptr)) return;
        }
    }
    MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

std::wstring folder_of(const std::wstring& executable) {
    return executable.substr(0, executable.find_last_of(L"\\/") + 1);
}

// A failure is left to the program, which shows it in its window: the launcher goes on, so
// that whatever installation is there still starts. The window's launcher waits only briefly for
// a running hand-over, whose last step is to start the window (and which cannot replace this
// launcher's file while it runs); the command-line tool's waits for it to end.
bool repair_or_leave_to_handover(const std::wstring& executable) {
    brisane::HandoverWait wait;
#ifndef BRISANE_LAUNCHER_WINDOWED
    wait.busy_wait = std::chrono::seconds(60);
#endif
    const auto repaired = brisane::repair_interrupted_handover(
        std::filesystem::path(folder_of(executable)), brisane::HandoverNames{}, wait);
    return !(repaired && *repaired == brisane::HandoverRepair::in_progress);
}

}  // namespace

int main(int argc, char** argv) {
    const std::wstring executable = own_path();
    // A hand-over is running here: it starts the program itself when it is done.
    if (!repair_or_leave_to_handover(executable)) return 0;
    const std::wstring library = program_library(executable);
    // With an altered search path the DLL's own dependencies are looked for in its folder
    // first, then where the system looks for any program's.
    const HMODULE program = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (program == nullptr) {
        report(L"The program could not be loaded: " + library + L" (error " +
               std::to_wstring(GetLastError()) + L")\n");
        return 1;
    }
    const auto entry = reinterpret_cast<ProgramEntry>(
        reinterpret_cast<void*>(GetProcAddress(program, "brisane_program_entry")));
    if (entry == nullptr) {
        report(L"The program has no entry point: " + library + L"\n");
        return 1;
    }
    return entry(argc, argv);
}
