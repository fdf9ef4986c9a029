#include "core/narrow_path.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace brisane {

#ifdef _WIN32
namespace {

// The text in the ANSI code page, or nothing when a character of it has no place there.
bool to_ansi(const std::wstring& wide, std::string& ansi) {
    if (wide.empty()) return true;
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()),
                                         nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) return false;
    ansi.resize(std::size_t(size));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), ansi.data(), size,
                        nullptr, &lossy);
    return !lossy;
}

std::wstring short_form(const std::wstring& path) {
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::wstring shortened(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), shortened.data(), size);
    if (length == 0 || length >= size) return path;
    shortened.resize(length);
    return shortened;
}

}  // namespace

std::string narrow_file_name(const std::filesystem::path& path) {
    std::string name;
    if (to_ansi(path.native(), name)) return name;
    // Without a short form (8.3 names switched off) the library cannot open the file,
    // and says so as for any file it cannot open.
    if (to_ansi(short_form(path.native()), name)) return name;
    return path.string();
}
#else
std::string narrow_file_name(const std::filesystem::path& path) { return path.string(); }
#endif

}  // namespace brisane
