#include "update/nofollow_fs.hpp"

#include "update/shown_text.hpp"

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

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK: a FIFO swapped in for a file must not hang the copy.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr int kWriteFlags =
    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kPermissionBits = 0777;

class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failing close (a late write error) can be reported.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::string with_reason(std::string what, int error) {
    return what + ": " + std::strerror(error);
}

// One component, as every call here takes it: never a separator, "." or "..", which would
// let openat climb out of the folder.
Done checked_name(const std::string& name, const fs::path& relative) {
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

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

Done copy_bytes(int in, int out, const fs::path& from, const fs::path& to) {
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failure{with_reason("cannot read " + shown(from), errno)};
        if (got == 0) return std::monostate{};
        if (!write_all(out, buffer.data(), static_cast<size_t>(got))) {
            return Failure{with_reason("cannot write " + shown(to), errno)};
        }
    }
}

Outcome<UniqueFd> open_source_file(const std::string& name, CopyEnds from) {
    UniqueFd in(openat(from.folder.fd(), name.c_str(), kReadFlags));
    if (in.get() < 0) return Failure{with_reason("cannot open " + shown(from.relative), errno)};
    struct stat status {};
    if (fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return Failure{shown(from.relative) + " is not a regular file"};
    }
    return in;
}

// An existing target may only be a regular file, replaced in place.
Done check_copy_target(const std::string& name, CopyEnds to) {
    const Outcome<Entry> entry = entry_at(to.folder, name, to.relative);
    if (!entry) return entry.failure();
    switch (entry->kind) {
        case Kind::Missing:
        case Kind::File:
            return std::monostate{};
        case Kind::Link:
            return Failure{shown(to.relative) + " is a symbolic link, left alone"};
        case Kind::Folder:
            return Failure{shown(to.relative) + " is a folder"};
        case Kind::Other:
            break;
    }
    return Failure{shown(to.relative) + " is not a regular file"};
}

}  // namespace

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

Folder::Folder(Folder&& other) noexcept : fd_(other.fd_) {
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure{with_reason("cannot open " + escaped(path.string()), errno)};
    return Folder(fd);
}

Outcome<Entry> entry_at(const Folder& parent, const std::string& name, const fs::path& relative) {
    if (Done valid = checked_name(name, relative); !valid) return valid.failure();
    struct stat status {};
    if (fstatat(parent.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Entry{};
        return Failure{with_reason("cannot look at " + shown(relative), errno)};
    }
    return Entry{kind_of(status.st_mode), status.st_mode & kPermissionBits};
}

Outcome<Folder> open_child_folder(const Folder& parent, const std::string& name,
                                  const fs::path& relative) {
    if (Done valid = checked_name(name, relative); !valid) return valid.failure();
    const int fd = openat(parent.fd(), name.c_str(), kFolderFlags);
    if (fd < 0) return not_a_folder(parent, name, relative, errno);
    return Folder(fd);
}

Outcome<Folder> make_child_folder(const Folder& parent, const std::string& name,
                                  const fs::path& relative) {
    if (Done valid = checked_name(name, relative); !valid) return valid.failure();
    if (mkdirat(parent.fd(), name.c_str(), kPermissionBits) != 0 && errno != EEXIST) {
        return Failure{with_reason("cannot create " + shown(relative), errno)};
    }
    return open_child_folder(parent, name, relative);
}

Outcome<Folder> open_below(const Folder& root, const fs::path& relative) {
    return walk(root, relative, open_child_folder);
}

Outcome<Folder> make_below(const Folder& root, const fs::path& relative) {
    return walk(root, relative, make_child_folder);
}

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
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return Failure{with_reason("cannot list " + shown(relative), error)};
    }
    rewinddir(listing);  // the duplicate shares the position of any earlier listing
    std::vector<std::string> names;
    int error = 0;
    while (true) {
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
    if (unlinkat(parent.fd(), name.c_str(), 0) == 0) return std::monostate{};
    if (errno == ENOENT) return Failure{"cannot find " + shown(relative)};
    return Failure{with_reason("cannot delete " + shown(relative), errno)};
}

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

Done copy_file(const std::string& name, CopyEnds from, CopyEnds to) {
    if (Done valid = checked_name(name, to.relative); !valid) return valid;
    Outcome<UniqueFd> in = open_source_file(name, from);
    if (!in) return in.failure();
    if (Done target = check_copy_target(name, to); !target) return target;
    struct stat source {};
    fstat(in->get(), &source);
    const mode_t permissions = source.st_mode & kPermissionBits;
    UniqueFd out(openat(to.folder.fd(), name.c_str(), kWriteFlags, permissions));
    if (out.get() < 0) return Failure{with_reason("cannot create " + shown(to.relative), errno)};
    struct stat target {};
    if (fstat(out.get(), &target) != 0 || !S_ISREG(target.st_mode)) {
        return Failure{shown(to.relative) + " is not a regular file"};
    }
    if (Done copied = copy_bytes(in->get(), out.get(), from.relative, to.relative); !copied) {
        return copied;
    }
    if (fchmod(out.get(), permissions) != 0 || !out.close()) {
        return Failure{with_reason("cannot write " + shown(to.relative), errno)};
    }
    return std::monostate{};
}

}  // namespace brisane::nofollow

#endif  // _WIN32
