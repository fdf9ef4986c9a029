#pragma once
// Unpacking of a downloaded update package into the staging folder. The package
// comes from the network, so nothing in it may reach outside that folder: member
// names are confined and links are never created or followed.

#include <cstdint>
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

// The most a package of `package_bytes` may unpack to: 64 times its size, never more than 4 GiB.
// An installation compresses to about a third; a package promising far more is a decompression
// bomb meant to fill the disk.
std::uint64_t unpacked_size_limit(std::uint64_t package_bytes);

// Removes `dest` if it exists (with everything in it), then extracts every member of the ZIP at
// `zip` into it with libzip, making folders as needed; directory members ("x/") make folders;
// symlink members (unix mode S_IFLNK in the external attributes) are written as plain files holding
// the link text (never followed, never created as links); the owner-executable bit of a member is
// kept where the platform has one, and "Brisane.exe" and the stand-in "_internal/brisane-cmd"
// are made executable whatever their modes say (a ZIP made on Windows has none); a member whose
// target path already exists as a symlink is refused.
// Before anything is written, the package is refused when two members land on one confined path
// ("./x" and "x", or one name twice: "the package holds two members at x: ...") and when the
// sizes its members declare add up to more than unpacked_size_limit() of the archive's size.
// While writing, a member that yields more or fewer bytes than it declares fails.
// The archive is closed on every path. Failure descriptions name the member or the archive problem
// ("not a ZIP archive", libzip's zip_error_strerror text, ...).
Outcome<std::monostate> extract_package(const std::filesystem::path& zip,
                                        const std::filesystem::path& dest);

// The hand-over script deletes the installed "Brisane.exe" and "_internal" and copies the top of
// the staging folder in their place, so the staging folder must hold both at its top: a regular
// file "Brisane.exe" and a folder "_internal" (and, where the stand-in hands over, an executable
// "_internal/brisane-cmd" for the next update). Otherwise: "the package does not hold Brisane.exe
// and _internal at its top", with what is missing of the stand-in in parentheses.
// `platform` is the one the package is for: this program's own, or Windows, which hands over
// through its own command interpreter.
enum class PackagePlatform { this_one, windows };
Outcome<std::monostate> check_package_layout(const std::filesystem::path& staged,
                                             PackagePlatform platform = PackagePlatform::this_one);

// Whether the staged "Brisane.exe" is a Windows program (a PE file, "MZ" at its start): the
// release tool signs Windows packages as well as its own platform's.
bool holds_windows_program(const std::filesystem::path& staged);

// extract_package, then check_package_layout: what the update does before the hand-over, and what
// the release tool does before it signs a package (for the platform its executable is built for).
Outcome<std::monostate> stage_package(const std::filesystem::path& zip,
                                      const std::filesystem::path& dest,
                                      PackagePlatform platform = PackagePlatform::this_one);

}  // namespace brisane
