/*
 * Reads a whole file into memory once the path has proved to lead to a regular file on a disk, and
 * gives each refusal as a Failure holding the bare reason. On POSIX the type tests run twice,
 * first on the path and then on the open descriptor, because the name may lead to something else
 * by the time it is opened. The bytes are then read from that same descriptor, with its size as a
 * first guess that the read loop corrects. On Windows a status test, a size test and one stream
 * read do the work.
 */
#include "core/regular_file.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

namespace brisane {
namespace {

namespace fs = std::filesystem;

std::string too_large(std::size_t max_bytes) {
    return "it is larger than " + std::to_string(max_bytes) + " bytes";
}

std::string not_regular(fs::file_type type) {
    return std::string("it is ") + file_kind_of(type) + ", not a regular file";
}

// A path object can carry a NUL inside, but c_str() ends there for the system: "a", NUL, "b" would
// open "a". Both readers therefore test this before any other step.
bool holds_nul(const fs::path& path) {
    return path.native().find(fs::path::value_type{}) != fs::path::string_type::npos;
}

#ifndef _WIN32

std::string reason(int error_number) {
    return std::generic_category().message(error_number);
}

fs::file_type type_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return fs::file_type::regular;
    if (S_ISDIR(mode)) return fs::file_type::directory;
    if (S_ISFIFO(mode)) return fs::file_type::fifo;
    if (S_ISCHR(mode)) return fs::file_type::character;
    if (S_ISBLK(mode)) return fs::file_type::block;
    if (S_ISSOCK(mode)) return fs::file_type::socket;
    if (S_ISLNK(mode)) return fs::file_type::symlink;
    return fs::file_type::unknown;
}

// The kernel's own files (/proc, /sys, debugfs) call themselves regular but are not
// files on a disk: /proc/kmsg blocks its reader until the kernel logs something, and
// others have a size of 0 whatever they hold.
#ifdef __linux__
bool kernel_file_system(const struct statfs& fs) {
    // The type of f_type differs between architectures; the cast gives the comparison one unsigned
    // type.
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
            return true;
        default:
            return false;
    }
}
#endif

bool kernel_file(const fs::path& path) {
#ifdef __linux__
    struct statfs fs {};
    return ::statfs(path.c_str(), &fs) == 0 && kernel_file_system(fs);
#else
    (void)path;
    return false;
#endif
}

bool kernel_file(int fd) {
#ifdef __linux__
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && kernel_file_system(fs);
#else
    (void)fd;
    return false;
#endif
}

constexpr const char* kKernelFile = "it is a file of the system, not a regular file";

Outcome<std::string> read_all(int fd, std::size_t size, std::size_t max_bytes) {
    // Room for one byte more than the size shows a file that grew while it was read.
    std::string bytes(size + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        // The buffer is full and no end of file has been seen. It doubles, but to at most one byte
        // over the limit, and that byte proves the excess: size 3 with max_bytes 10 gives buffers
        // of 4, 8 and 11, and a full 11 fails. Each pass leaves free room, since a read of 0 bytes
        // would return 0 and pass for the end of the file.
        if (filled == bytes.size()) {
            if (filled > max_bytes) return Failure{too_large(max_bytes)};
            bytes.resize(std::min(max_bytes + 1, filled * 2));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        // A signal that interrupts the read before any byte arrived is no failure; the same read
        // is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failure{reason(errno)};
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // Cuts off the unused room. A file that shrank meanwhile yields the shorter content, not a
    // failure.
    bytes.resize(filled);
    return bytes;
}

#endif

}  // namespace

// Each phrase completes "it is ...", as not_regular builds it, so a new one needs its own article
// or preposition.
const char* file_kind_of(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::fifo:
            return "a named pipe";
        case fs::file_type::character:
        case fs::file_type::block:
            return "a device";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::symlink:
            return "a symbolic link";
        default:
            return "of an unknown kind";
    }
}

#ifndef _WIN32

const char* file_kind_of_mode(unsigned mode) {
    return file_kind_of(type_of_mode(mode));
}

Outcome<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes) {
    if (holds_nul(path)) return Failure{"the file name holds a NUL byte"};
    // Looked at before it is opened, since opening some devices already acts on them.
    struct stat st {};
    // stat follows links, so a link is judged, and named in the message, by what it leads to.
    if (::stat(path.c_str(), &st) != 0) return Failure{reason(errno)};
    if (!S_ISREG(st.st_mode)) return Failure{not_regular(type_of_mode(st.st_mode))};
    if (kernel_file(path)) return Failure{kKernelFile};
    // Non-blocking, should a pipe take the file's place in the meantime.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Failure{reason(errno)};
    // Closes the descriptor on every return below; read_all only borrows it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Fills st anew, so that the type and size used from here on belong to the open file and not
    // to what the path named earlier.
    if (::fstat(fd, &st) != 0) return Failure{reason(errno)};
    if (!S_ISREG(st.st_mode)) return Failure{not_regular(type_of_mode(st.st_mode))};
    if (kernel_file(fd)) return Failure{kKernelFile};
    // Refuses an oversized file before a buffer of its size is allocated.
    if (static_cast<unsigned long long>(st.st_size) > max_bytes)
        return Failure{too_large(max_bytes)};
    return read_all(fd, static_cast<std::size_t>(st.st_size), max_bytes);
}

#else

// Windows keeps pipes and devices out of folders, so a status test and a plain read do.
Outcome<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes) {
    if (holds_nul(path)) return Failure{"the file name holds a NUL byte"};
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) return Failure{error.message()};
    if (!fs::is_regular_file(status)) return Failure{not_regular(status.type())};
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return Failure{error.message()};
    if (size > max_bytes) return Failure{too_large(max_bytes)};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A read that falls short of the size sets the stream's fail state, so here a file that shrank
    // is a failure. An empty file asks for 0 bytes and passes.
    if (!in) return Failure{"the file cannot be read"};
    return bytes;
}

#endif

}  // namespace brisane
