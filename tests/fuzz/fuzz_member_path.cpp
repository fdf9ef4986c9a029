// Whatever a package names its members, the confined path must stay inside the staging folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/unpack.hpp"

namespace {

// The input is taken as a member name, and what confine_member_path returns must be a relative
// path whose components each pass is_safe_component. Backslashes and drive letters are tested by
// hand, since std::filesystem gives them no meaning on POSIX systems.
bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool names_a_drive(const std::string& part) {
    return part.size() >= 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

bool is_safe_component(const std::string& part) {
    if (part.empty() || part == "." || part == ".." || names_a_drive(part)) return false;
    for (char c : part) {
        if (is_separator(c) || c == '\0') return false;
    }
    // Parts of nothing but dots and spaces, such as "...", are refused too: Windows drops trailing
    // dots and spaces from names.
    return part.find_first_not_of(". ") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path confined = brisane::confine_member_path(name);
    if (confined.is_absolute() || confined.has_root_name() || confined.has_root_directory()) {
        std::abort();
    }
    for (const std::filesystem::path& part : confined) {
        if (!is_safe_component(part.string())) std::abort();
    }
    return 0;
}
