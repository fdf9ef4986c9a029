#pragma once
// Saving a file so that readers see either the old file or the complete new one, and
// so that the new one survives a power cut once the call has returned success.

#include <filesystem>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"

namespace brisane {

// Writes `bytes` to a fresh file beside `target`, syncs it, renames it over `target`
// and syncs the folder. On any failure before the rename the fresh file is removed and
// `target` is left as it was; the message names `target` and the reason.
//
// A symbolic link is followed, as an editor does: the link stays and the file it names
// (made if missing) gets the bytes. A target that is not a regular file (a folder, a
// pipe, a device, a socket) is refused and never opened, and so is a file the user may not write
// ("cannot write "X": it is read-only"): one with no write permission for anyone (Windows: the
// read-only attribute), or none for this user. A replaced file keeps its
// permissions and, where this process may set them, its owner and group; a new one gets
// `new_file_perms` less the umask.
Outcome<std::monostate> replace_file(
    const std::filesystem::path& target, std::string_view bytes,
    std::filesystem::perms new_file_perms = std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_write |
                                            std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_write);

// The same, for a file that must not exist yet: anything at `target`, even a dangling
// link, fails with "File exists" and is left alone; two callers racing for one name
// cannot both succeed. `perms` less the umask are the new file's permissions.
Outcome<std::monostate> create_new_file(const std::filesystem::path& target, std::string_view bytes,
                                        std::filesystem::perms perms);

}  // namespace brisane
