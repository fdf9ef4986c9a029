// The atomic writer's two calls on POSIX systems: the fresh file is made with openat beside
// the target in a folder held open, synced, renamed over the target, and the folder synced.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "core/atomic_file_destination.hpp"
#include "core/regular_file.hpp"
#include "core/text.hpp"

namespace brisane::atomic_file_detail {
namespace {

namespace fs = std::filesystem;

// The kernel follows at most 40 links in one lookup; a longer chain is taken for a loop.
constexpr int kMaxLinkHops = 40;
// One write call moves at most this much, well below what any system refuses.
constexpr std::size_t kWriteChunk = std::size_t{1} << 30;

std::string reason(int error_number) {
    return std::generic_category().message(error_number);
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void release() { fd_ = -1; }
    // A network file system may report a failed write only when the file is closed.
    bool close_checked() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// Only the last component's links are followed here; the kernel resolves the folders.
Outcome<fs::path> follow_links(fs::path path) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;  // a new file, or the name a dangling link holds
            return Failure{reason(errno)};
        }
        if (!S_ISLNK(st.st_mode)) return path;
        std::error_code error;
        const fs::path link = fs::read_symlink(path, error);
        if (error) return Failure{error.message()};
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return Failure{reason(ELOOP)};
}

Failure not_regular(const Destination& to, mode_t mode) {
    return to.failed("cannot write",
                     std::string("it is ") + file_kind_of_mode(mode) + ", not a regular file");
}

// A file the user may not write is not replaced, though the rename would need only the folder:
// no write permission for anyone (as a read-only file shows in any file manager, and which even
// root is held to here), or none for this user.
bool is_read_only(int folder, const std::string& name, const struct stat& st) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
}

// "reports/", "reports/." and "/" name a folder, never a file; say what is there.
Failure refuse_folder_name(const Destination& to) {
    struct stat st {};
    if (::stat(to.file.c_str(), &st) != 0) return to.failed("cannot write", reason(errno));
    return not_regular(to, S_ISDIR(st.st_mode) ? st.st_mode : S_IFDIR);
}

// Short and of one fixed length, so that it fits wherever the target's own name fits;
// random, so that two writers in one folder do not meet.
std::string temporary_name(std::mt19937_64& random, long name_max) {
    static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".brisane-";
    for (int i = 0; i < 10; ++i) name += kAlphabet[random() % 36];
    if (name_max > 1 && name.size() > static_cast<std::size_t>(name_max))
        name.erase(1, name.size() - static_cast<std::size_t>(name_max));
    return name;
}

// A fresh file in `folder` that no one else has opened; -1 with errno on failure.
int open_temporary(int folder, mode_t mode, std::string& name) {
    std::random_device entropy;
    std::mt19937_64 random((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
    const long name_max = ::fpathconf(folder, _PC_NAME_MAX);
    for (int attempt = 0; attempt < 32; ++attempt) {
        name = temporary_name(random, name_max);
        const int fd = ::openat(folder, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), kWriteChunk));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Only root may give a file away and a group only to its members: both are best effort.
// The mode comes after them, since a change of owner clears the set-ID bits; should it
// fail, the file keeps the owner-only mode it was made with, never a looser one.
void take_over_identity(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
    }
}

int rename_into_place(int folder, const std::string& from, const fs::path& to, Existing existing) {
    if (existing == Existing::replace) return ::renameat(folder, from.c_str(), folder, to.c_str());
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // Without RENAME_NOREPLACE a hard link fails alike on a name that exists.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return -1;
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
}

// The fresh file with the folder it was made in, held open for the rename and the folder's
// sync, and the file it replaces.
class PosixFreshFile final : public FreshFile {
  public:
    PosixFreshFile(int folder, fs::path name, std::string temporary, int fd,
                   std::optional<struct stat> old)
        : folder_(folder),
          name_(std::move(name)),
          temporary_(std::move(temporary)),
          file_(fd),
          old_(old) {}

    bool write(std::string_view bytes) override { return kept(write_all(file_.get(), bytes)); }
    bool finish() override {
        if (old_) take_over_identity(file_.get(), *old_);
        return kept(::fsync(file_.get()) == 0 && file_.close_checked());
    }
    void discard() override { ::unlinkat(folder_.get(), temporary_.c_str(), 0); }
    std::string reason() const override { return brisane::atomic_file_detail::reason(error_); }

    int folder() const { return folder_.get(); }
    const std::string& temporary() const { return temporary_; }
    const fs::path& name() const { return name_; }
    bool replaces() const { return old_.has_value(); }
    // errno of the last failure, kept before the clean-up can change it.
    bool kept(bool ok) {
        if (!ok) error_ = errno;
        return ok;
    }

  private:
    Descriptor folder_;
    fs::path name_;
    std::string temporary_;
    Descriptor file_;
    std::optional<struct stat> old_;  // the file replaced, where there is one
    int error_ = 0;
};

}  // namespace

Outcome<std::monostate> make_fresh_file(Destination& to, Existing existing, fs::perms perms,
                                        std::unique_ptr<FreshFile>& fresh) {
    if (existing == Existing::replace) {
        Outcome<fs::path> file = follow_links(to.given);
        if (!file) return to.failed("cannot write", file.message());
        to.file = file.value();
    }
    const fs::path name = to.file.filename();
    if (name.empty() || name == "." || name == "..") return refuse_folder_name(to);

    const fs::path folder_path = to.file.has_parent_path() ? to.file.parent_path() : fs::path(".");
    Descriptor folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return to.failed("cannot write", reason(errno));
    struct stat old {};
    const bool exists = ::fstatat(folder.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return to.failed("cannot write", reason(errno));
    if (exists && existing == Existing::refuse) return to.failed("cannot create", reason(EEXIST));
    if (exists && !S_ISREG(old.st_mode)) return not_regular(to, old.st_mode);
    if (exists && is_read_only(folder.get(), name.string(), old))
        return to.failed("cannot write", "it is read-only");

    // A replacement starts owner-only so that its bytes are never more widely readable
    // than the old file's; a new file takes the caller's permissions and the umask.
    const mode_t mode = exists ? S_IRUSR | S_IWUSR : static_cast<mode_t>(perms) & 07777;
    std::string temporary;
    const int fd = open_temporary(folder.get(), mode, temporary);
    if (fd < 0) return to.failed("cannot write", reason(errno));
    const int folder_fd = folder.get();
    folder.release();
    fresh = std::make_unique<PosixFreshFile>(folder_fd, name, std::move(temporary), fd,
                                             exists ? std::optional(old) : std::nullopt);
    return std::monostate{};
}

Outcome<std::monostate> replace_with_fresh_file(const Destination& to, FreshFile& fresh,
                                                Existing existing) {
    auto& file = static_cast<PosixFreshFile&>(fresh);
    if (rename_into_place(file.folder(), file.temporary(), file.name(), existing) != 0) {
        const char* verb = existing == Existing::refuse ? "cannot create"
                           : file.replaces()            ? "cannot replace"
                                                        : "cannot write";
        file.kept(false);
        file.discard();
        return to.failed(verb, file.reason());
    }
    // Until the folder is synced a power cut may bring back the old file, or none.
    if (::fsync(file.folder()) != 0)
        return Failure{"cannot make the new " + to.describe() +
                       " durable: the folder could not be synced: " + reason(errno)};
    return std::monostate{};
}

}  // namespace brisane::atomic_file_detail
