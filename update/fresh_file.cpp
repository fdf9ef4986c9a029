/*
 * Clears a name and makes a new file there, handing back an open stream that closes itself.
 * create_fresh_file checks the name, calls remove_existing and then open_new, and stops at the
 * first failure. The Windows and POSIX halves give both helpers the same signatures, so the order
 * of steps is written once.
 */
#include "update/fresh_file.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brisane {
namespace fs = std::filesystem;

namespace {

Failure cannot_create(const fs::path& file, const std::string& reason) {
    return Failure{"cannot create " + file.string() + ": " + reason};
}

#ifdef _WIN32

// A reparse point (a link or a junction) goes as itself: RemoveDirectoryW and DeleteFileW take
// the point away, never what it leads to.
Outcome<std::monostate> remove_existing(const fs::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // Any failure to read the attributes counts as nothing standing here; a name that is in fact
    // taken still makes CREATE_NEW in open_new fail.
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::monostate{};
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        const BOOL removed = folder ? RemoveDirectoryW(file.c_str()) : DeleteFileW(file.c_str());
        if (!removed) return cannot_create(file, std::system_category().message(GetLastError()));
        return std::monostate{};
    }
    std::error_code ec;
    fs::remove_all(file, ec);
    if (ec) return cannot_create(file, ec.message());
    return std::monostate{};
}

Outcome<FileHandle> open_new(const fs::path& file) {
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return cannot_create(file, std::system_category().message(GetLastError()));
    // Ownership moves from handle to descriptor to stream, so a failure closes just the last
    // owner: CloseHandle here, _close once the descriptor holds the handle.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return cannot_create(file, std::strerror(errno));
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        return cannot_create(file, std::strerror(errno));
    }
    return FileHandle(stream);
}

#else

Outcome<std::monostate> remove_existing(const fs::path& file) {
    struct stat status {};
    // lstat looks at the link itself: with stat, a link to a folder would pass S_ISDIR below
    // instead of going to unlink.
    if (::lstat(file.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::monostate{};
        return cannot_create(file, std::strerror(errno));
    }
    std::error_code ec;
    if (S_ISDIR(status.st_mode))
        fs::remove_all(file, ec);  // links met inside are removed as links
    else if (::unlink(file.c_str()) != 0)
        ec.assign(errno, std::generic_category());
    if (ec) return cannot_create(file, ec.message());
    return std::monostate{};
}

Outcome<FileHandle> open_new(const fs::path& file) {
    // O_EXCL makes open fail when the name exists, even as a dangling link; O_CLOEXEC keeps the
    // descriptor out of programs started later.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(file.c_str(), kFlags, 0644);
    if (fd < 0) return cannot_create(file, std::strerror(errno));
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        return cannot_create(file, std::strerror(error));
    }
    return FileHandle(stream);
}

#endif

}  // namespace

Outcome<FileHandle> create_fresh_file(const fs::path& file) {
    // The system calls stop at the first NUL, so "update.zip" followed by a NUL and "x" would
    // remove and create "update.zip" instead.
    if (file.native().find(fs::path::value_type{0}) != fs::path::string_type::npos)
        return cannot_create(file, "the file name holds a NUL byte");
    if (auto removed = remove_existing(file); !removed) return removed.failure();
    return open_new(file);
}

}  // namespace brisane
