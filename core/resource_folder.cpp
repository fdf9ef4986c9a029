/*
 * Asks the operating system for the running program's file and looks for the asset folder beside
 * it; an unknown path or a missing folder leads to the working directory instead.
 */
#include "core/resource_folder.hpp"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace brisane {
namespace fs = std::filesystem;

fs::path executable_path() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) return {};
        // A length equal to the buffer's means the name was cut, so the buffer doubles and the
        // call is repeated.
        if (length < buffer.size()) return fs::path(buffer.substr(0, length));
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code ec;
    fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : executable;
#endif
}

fs::path resource_folder() {
    std::error_code ec;
    const fs::path executable = executable_path();
    if (!executable.empty()) {
        fs::path beside_executable = executable.parent_path() / "_internal";
        if (fs::is_directory(beside_executable, ec)) return beside_executable;
    }
    return fs::current_path(ec);
}

}  // namespace brisane
