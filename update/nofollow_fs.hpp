#pragma once
// File operations below one open folder that never follow a symbolic link. Every path is walked
// one component at a time from the folder's descriptor (openat with O_NOFOLLOW | O_DIRECTORY,
// fstatat with AT_SYMLINK_NOFOLLOW, unlinkat, renameat2), so neither a link planted on the way nor
// one swapped in while the walk runs can lead an operation out of the folder. A link met is only
// ever looked at, moved or removed as the link itself. POSIX only.
//
// Paths handed in are relative, already confined (no "..", no root, no empty or "." parts); the
// messages show them relative to the folder, "/"-separated, control characters escaped.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/outcome.hpp"

namespace brisane::nofollow {

using Done = Outcome<std::monostate>;

// A relative path as the messages show it: "/"-separated, escaped as `escaped` does (so a NUL
// cannot cut a message short); "." for the folder itself.
std::string shown(const std::filesystem::path& relative);

// An open folder; closed with the object.
class Folder {
  public:
    Folder() = default;
    explicit Folder(int fd) : fd_(fd) {}
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

enum class Kind { Missing, File, Folder, Link, Other };

struct Entry {
    Kind kind = Kind::Missing;
    mode_t permissions = 0;  // the 0777 bits
};

// The folder at `path` as the caller names it; it is the caller's choice, links and all.
Outcome<Folder> open_folder(const std::filesystem::path& path);

// What `name` directly in `parent` is: the entry itself, never what a link points at.
// `relative` is its path for messages.
Outcome<Entry> entry_at(const Folder& parent, const std::string& name,
                        const std::filesystem::path& relative);

// The folder `relative` below `root` (empty: `root` again), every component a real folder.
Outcome<Folder> open_below(const Folder& root, const std::filesystem::path& relative);

// The folder holding the last component of `relative` (non-empty), and that component's name.
struct Located {
    Folder parent;
    std::string name;
};
Outcome<Located> locate(const Folder& root, const std::filesystem::path& relative);

// Whether `relative` names an entry below `root`, as "if exist" asks: false when a component is
// missing or not a folder; a link on the way is not followed but refused.
Outcome<bool> exists_below(const Folder& root, const std::filesystem::path& relative);

// Names in `folder` ("." and ".." left out), read in full before anything is changed.
Outcome<std::vector<std::string>> list_names(const Folder& folder,
                                             const std::filesystem::path& relative);

// Removes the entry `name` of `parent` that is not a folder: a file, or a link as the link.
Done unlink_entry(const Folder& parent, const std::string& name,
                  const std::filesystem::path& relative);

// Removes the entry `name` of `parent` and, for a folder, everything in it depth first; links
// met inside are removed as links. Stops at the first entry that cannot be removed.
Done remove_tree(const Folder& parent, const std::string& name,
                 const std::filesystem::path& relative);

// The entry `name` of `parent` as a folder, when it is a real one.
Outcome<Folder> open_child_folder(const Folder& parent, const std::string& name,
                                  const std::filesystem::path& relative);

// One end of a rename: the folder, the name in it, and its path for messages.
struct NameIn {
    const Folder& folder;
    const std::string& name;
    const std::filesystem::path& relative;
};

// Renames the entry `from` (a link as the link) to `to`. Without `replace`, `to` must be free and
// a name taken meanwhile is never overwritten (RENAME_NOREPLACE); with it, what stands at `to`
// goes in the same rename, so that the name is never without an entry.
Done rename_entry(NameIn from, NameIn to, bool replace);

}  // namespace brisane::nofollow
