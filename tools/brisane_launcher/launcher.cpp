// The executable of an installed Windows program. The program itself is a DLL in the
// support folder "_internal", beside the Qt and other DLLs it loads: the system loader
// looks for a program's DLLs beside its executable, not in a folder of it, so this
// launcher, which needs no DLL but the system's, loads the program from "_internal"
// with that folder searched first for the program's own DLLs, and runs it. In the build
// tree, without "_internal", the program lies beside the launcher.

#include <windows.h>

#include <cstdlib>
#include <string>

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

// The launcher writes nothing itself: a console program says why on its error stream,
// a windowed one in a message box.
void report(const std::wstring& text) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    const std::string bytes(text.begin(), text.end());  // the texts here are ASCII and paths
    if (error != nullptr && error != INVALID_HANDLE_VALUE &&
        WriteFile(error, bytes.data(), DWORD(bytes.size()), &written, nullptr))
        return;
    MessageBoxW(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace

int main(int argc, char** argv) {
    const std::wstring library = program_library(own_path());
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
