/*
 * Works on files below an open folder without following symbolic links there, through calls that
 * take a folder descriptor and a single name. A longer path is walked from the root's descriptor
 * one component at a time, each opened relative to the one before, so a link put in place of a
 * folder stops the walk instead of leading out of the tree. Folder owns its descriptor and closes
 * it. The relative paths passed along with a name serve the messages, while the name is what
 * reaches the system. On Windows only shown() is built.
 */
#include "update/nofollow_fs.hpp"

#include "core/shown_text.hpp"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#endif

namespace brisane::nofollow {
namespace fs = std::filesystem;

std::string shown(const fs::path& relative) {
    if (relative.empty()) return ".";
    return escaped(relative.generic_string());
}

}  // namespace brisane::nofollow

#ifndef _WIN32

namespace brisane::nofollow {
namespace fs = std::filesystem;

namespace {

// O_NOFOLLOW governs just the last component of a path, which is why names are opened singly.
// O_CLOEXEC keeps the descriptors out of programs started meanwhile.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kPermissionBits = 0777;

// Takes the error as an argument, because calls made while the message is put together may change
// errno.
std::string with_reason(std::string what, int error) {
    return what + ": " + std::strerror(error);
}

// One component, as every call here takes it: never a separator, "." or "..", which would
// let openat climb out of the folder.
Done checked_name(const std::string& name, const fs::path& relative) {
    // The explicit length 2 keeps the NUL in the search set. A name with a NUL inside would be cut
    // there by c_str(), and the call would act on another entry.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        return Failure{"not a name in the folder: " + shown(relative)};
    }
    return std::monostate{};
}

Kind kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return Kind::Link;
    if (S_ISDIR(mode)) return Kind::Folder;
    if (S_ISREG(mode)) return Kind::File;
    return Kind::Other;
}

// Why `name` could not be opened as a folder, told by what it turns out to be.
Failure not_a_folder(const Folder& parent, const std::string& name, const fs::path& relative,
                     int error) {
    struct stat status {};
    if (fstatat(parent.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Failure{"cannot find " + shown(relative)};
        return Failure{with_reason("cannot open " + shown(relative), error)};
    }
    switch (kind_of(status.st_mode)) {
        case Kind::Link:
            return Failure{shown(relative) + " is a symbolic link, not followed"};
        // It is a folder after all, so the reason the failed open gave, such as a missing
        // permission, is the one to report.
        case Kind::Folder:
            return Failure{with_reason("cannot open " + shown(relative), error)};
        default:
            return Failure{shown(relative) + " is not a folder"};
    }
}

Outcome<Folder> duplicate(const Folder& folder) {
    const int fd = fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Failure{with_reason("cannot open the folder", errno)};
    return Folder(fd);
}

using ChildOpener = Outcome<Folder> (*)(const Folder&, const std::string&, const fs::path&);

// Starts from a duplicate, so the result has a descriptor of its own even when the path is empty,
// and the root stays open. An absolute path fails at its first component, "/", which checked_name
// refuses.
Outcome<Folder> walk(const Folder& root, const fs::path& relative, ChildOpener open_child) {
    Outcome<Folder> current = duplicate(root);
    fs::path reached;
    for (const fs::path& part : relative) {
        if (!current) return current;
        reached /= part;
        current = open_child(*current, part.string(), reached);
    }
    return current;
}

}  // namespace

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

Folder::Folder(Folder&& other) noexcept : fd_(other.fd_) {
    // -1 marks a Folder that owns nothing; without it both objects would close the same
    // descriptor.
    other.fd_ = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Outcome<Folder> open_folder(const fs::path& path) {
    // O_NOFOLLOW is left out here: the path to the root may itself lead through links, and the
    // strict rule starts below it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure{with_reason("cannot open " + escaped(path.string()), errno)};
    return Folder(fd);
}

Outcome<Entry> entry_at(const Folder& parent, const std::string& name, const fs::path& relative) {
    if (Done valid = checked_name(name, relative); !valid) return valid.failure();
    struct stat status {};
    if (fstatat(parent.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // A missing entry is an answer, not a failure; callers test for Kind::Missing.
        if (errno == ENOENT) return Entry{};
        return Failure{with_reason("cannot look at " + shown(relative), errno)};
    }
    // The mask drops the setuid, setgid and sticky bits: 04755 becomes 0755.
    return Entry{kind_of(status.st_mode), status.st_mode & kPermissionBits};
}

Outcome<Folder> open_child_folder(const Folder& parent, const std::string& name,
                                  const fs::path& relative) {
    if (Done valid = checked_name(name, relative); !valid) return valid.failure();
    const int fd = openat(parent.fd(), name.c_str(), kFolderFlags);
    if (fd < 0) return not_a_folder(parent, name, relative, errno);
    return Folder(fd);
}

Outcome<Folder> open_below(const Folder& root, const fs::path& relative) {
    return walk(root, relative, open_child_folder);
}

// Opens the parent and leaves the last name unexamined, so the entry need not exist. An empty path
// yields an empty name, which checked_name refuses once it is used.
Outcome<Located> locate(const Folder& root, const fs::path& relative) {
    Outcome<Folder> parent = open_below(root, relative.parent_path());
    if (!parent) return parent.failure();
    return Located{std::move(parent.value()), relative.filename().string()};
}

Outcome<bool> exists_below(const Folder& root, const fs::path& relative) {
    Outcome<Folder> current = duplicate(root);
    fs::path reached;
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        if (!current) return current.failure();
        reached /= *part;
        const Outcome<Entry> entry = entry_at(*current, part->string(), reached);
        if (!entry) return entry.failure();
        // The last component is only looked at, so a link there counts as existing, whereas a link
        // earlier in the path is a failure. For "a/b", a missing "a" or a plain file "a" gives
        // false.
        if (std::next(part) == relative.end()) return entry->kind != Kind::Missing;
        if (entry->kind == Kind::Link) {
            return Failure{shown(reached) + " is a symbolic link, not followed"};
        }
        if (entry->kind != Kind::Folder) return false;
        current = open_child_folder(*current, part->string(), reached);
    }
    return true;  // the folder itself
}

Outcome<std::vector<std::string>> list_names(const Folder& folder, const fs::path& relative) {
    // The listing takes a descriptor of its own and closes it.
    const int fd = fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
    if (!listing) {
        // Saved before close, which may change errno. When fdopendir fails the descriptor still
        // belongs to this function.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return Failure{with_reason("cannot list " + shown(relative), error)};
    }
    rewinddir(listing);  // the duplicate shares the position of any earlier listing
    std::vector<std::string> names;
    int error = 0;
    while (true) {
        // readdir returns null both at the end and on an error; only errno, cleared before each
        // call, tells them apart.
        errno = 0;
        const dirent* entry = readdir(listing);
        if (!entry) {
            error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    if (error != 0) return Failure{with_reason("cannot list " + shown(relative), error)};
    return names;
}

Done unlink_entry(const Folder& parent, const std::string& name, const fs::path& relative) {
    if (Done valid = checked_name(name, relative); !valid) return valid;
    // With flags 0 a link is deleted itself, not its target, and a folder is refused.
    if (unlinkat(parent.fd(), name.c_str(), 0) == 0) return std::monostate{};
    if (errno == ENOENT) return Failure{"cannot find " + shown(relative)};
    return Failure{with_reason("cannot delete " + shown(relative), errno)};
}

// Deletes depth first, since a folder must be empty before it can be removed. The first failure
// ends the work, and what was deleted by then stays deleted. Each level keeps its folder open
// while the levels below it run.
Done remove_tree(const Folder& parent, const std::string& name, const fs::path& relative) {
    const Outcome<Entry> entry = entry_at(parent, name, relative);
    if (!entry) return entry.failure();
    if (entry->kind == Kind::Missing) return Failure{"cannot find " + shown(relative)};
    if (entry->kind != Kind::Folder) return unlink_entry(parent, name, relative);
    // Opened without following: a folder swapped for a link meanwhile fails here.
    const Outcome<Folder> folder = open_child_folder(parent, name, relative);
    if (!folder) return folder.failure();
    const Outcome<std::vector<std::string>> names = list_names(*folder, relative);
    if (!names) return names.failure();
    for (const std::string& inner : *names) {
        if (Done removed = remove_tree(*folder, inner, relative / inner); !removed) return removed;
    }
    if (unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) != 0) {
        return Failure{with_reason("cannot remove " + shown(relative), errno)};
    }
    return std::monostate{};
}

Done rename_entry(NameIn from, NameIn to, bool replace) {
    if (Done valid = checked_name(from.name, from.relative); !valid) return valid;
    if (Done valid = checked_name(to.name, to.relative); !valid) return valid;
    const auto failed = [&](int error) {
        return Failure{with_reason(
            "cannot move " + shown(from.relative) + " to " + shown(to.relative), error)};
    };
    const int flags = replace ? 0 : RENAME_NOREPLACE;
    if (renameat2(from.folder.fd(), from.name.c_str(), to.folder.fd(), to.name.c_str(), flags) ==
        0) {
        return std::monostate{};
    }
    // EINVAL and ENOSYS say that the flag is not supported and lead to the fallback; another
    // error, such as EEXIST for a name already taken, is final. With replace no flag was passed,
    // so there is nothing to fall back from.
    if (replace || (errno != EINVAL && errno != ENOSYS)) return failed(errno);
    // A file system without RENAME_NOREPLACE: the name is looked at first instead.
    const Outcome<Entry> there = entry_at(to.folder, to.name, to.relative);
    if (!there) return there.failure();
    // Gives the same message as a rename refused by the system because the name is taken.
    if (there->kind != Kind::Missing) return failed(EEXIST);
    if (renameat(from.folder.fd(), from.name.c_str(), to.folder.fd(), to.name.c_str()) != 0)
        return failed(errno);
    return std::monostate{};
}

}  // namespace brisane::nofollow

#endif  // _WIN32
