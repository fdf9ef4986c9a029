#pragma once
// Unpacking of a downloaded update package into the staging folder. The package
// comes from the network, so nothing in it may reach outside that folder: member
// names are confined and links are never created or followed.

#include <filesystem>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"

namespace brisane {

// The confined relative path of a ZIP member inside the staging folder: "/" and "\" both
// separate; drive letters ("C:"), UNC ("\\host\share") and "\\?\" prefixes, leading
// separators, and the components ".", ".." and empty ones are dropped, so "../x", "/x", "C:/x",
// "..\x", "\\host\share\x", "\\?\C:\x" all give "x". An empty result (a name of nothing
// but such parts) means: skip the member. Windows resolves "..." and ". ." like "." or "..", so
// every component made of dots and blanks alone is dropped too, and a drive prefix is dropped
// from whichever component it starts. A name ends at its first NUL, as it would in the C
// interfaces that later open the file.
std::filesystem::path confine_member_path(std::string_view member_name);

// Removes `dest` if it exists (with everything in it), then extracts every member of the ZIP at
// `zip` into it with libzip, making folders as needed; directory members ("x/") make folders;
// symlink members (unix mode S_IFLNK in the external attributes) are written as plain files holding
// the link text (never followed, never created as links); the owner-executable bit of a member is
// kept where the platform has one; a member whose target path already exists as a symlink is
// refused. The archive is closed on every path. Failure descriptions name the member or the
// archive problem ("not a ZIP archive", libzip's zip_error_strerror text, ...).
Outcome<std::monostate> extract_package(const std::filesystem::path& zip,
                                        const std::filesystem::path& dest);

}  // namespace brisane
