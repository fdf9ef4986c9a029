#include "core/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace brisane {
namespace {

std::string reason(int error_number) {
    return std::generic_category().message(error_number);
}

std::string too_large(std::size_t max_bytes) {
    return "it is larger than " + std::to_string(max_bytes) + " bytes";
}

std::string not_regular(mode_t mode) {
    return std::string("it is ") + file_kind_of(mode) + ", not a regular file";
}

}  // namespace

const char* file_kind_of(unsigned mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "of an unknown kind";
}

Outcome<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    if (path.native().find('\0') != std::string::npos)
        return Failure{"the file name holds a NUL byte"};
    // Looked at before it is opened, since opening some devices already acts on them.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Failure{reason(errno)};
    if (!S_ISREG(st.st_mode)) return Failure{not_regular(st.st_mode)};
    // Non-blocking, should a pipe take the file's place in the meantime.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Failure{reason(errno)};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return Failure{reason(errno)};
    if (!S_ISREG(st.st_mode)) return Failure{not_regular(st.st_mode)};
    if (static_cast<unsigned long long>(st.st_size) > max_bytes)
        return Failure{too_large(max_bytes)};

    // Room for one byte more than the size shows a file that grew while it was read.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > max_bytes) return Failure{too_large(max_bytes)};
            bytes.resize(std::min(max_bytes + 1, filled * 2));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failure{reason(errno)};
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace brisane
