#include "core/installation_repair.hpp"

#include <array>
#include <cstdio>
#include <vector>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace brisane {
namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

Failure cannot_create(const fs::path& file, const std::string& reason) {
    return Failure{"cannot create " + file.string() + ": " + reason};
}

// Whatever stands at `file` goes, a link as the link, a folder with what it holds.
Outcome<std::monostate> remove_existing(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) return std::monostate{};
    if (fs::is_directory(status))
        fs::remove_all(file, ec);
    else
        fs::remove(file, ec);
    if (ec) return cannot_create(file, ec.message());
    return std::monostate{};
}

}  // namespace

HandoverLock::HandoverLock(HandoverLock&& other) noexcept { *this = std::move(other); }

#ifdef _WIN32

HandoverLock& HandoverLock::operator=(HandoverLock&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) CloseHandle(handle_);
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

HandoverLock::~HandoverLock() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

bool HandoverLock::held() const { return handle_ != nullptr; }

void HandoverLock::keep_until_exit() { handle_ = nullptr; }

// Sharing nothing but deletion: the script's ">>" (which asks to write) is refused while this is
// open, and the file can still be removed by its holder.
HandoverLock::State HandoverLock::try_take(const fs::path& file, HandoverLock& lock) {
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return State::busy;
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return State::absent;
        return State::failed;
    }
    lock = HandoverLock();
    lock.handle_ = handle;
    return State::taken;
}

Outcome<HandoverLock> HandoverLock::create(const fs::path& file, std::string_view text) {
    if (auto removed = remove_existing(file); !removed) return removed.failure();
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return cannot_create(file, std::system_category().message(int(GetLastError())));
    HandoverLock lock;
    lock.handle_ = handle;
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) ||
        written != text.size())
        return cannot_create(file, std::system_category().message(int(GetLastError())));
    return lock;
}

#else

HandoverLock& HandoverLock::operator=(HandoverLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

HandoverLock::~HandoverLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool HandoverLock::held() const { return fd_ >= 0; }

void HandoverLock::keep_until_exit() { fd_ = -1; }

HandoverLock::State HandoverLock::try_take(const fs::path& file, HandoverLock& lock) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? State::absent : State::failed;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return State::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? State::busy : State::failed;
    }
    lock = HandoverLock();
    lock.fd_ = fd;
    return State::taken;
}

Outcome<HandoverLock> HandoverLock::create(const fs::path& file, std::string_view text) {
    if (auto removed = remove_existing(file); !removed) return removed.failure();
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    const int fd = ::open(file.c_str(), kFlags, 0644);
    if (fd < 0) return cannot_create(file, std::strerror(errno));
    HandoverLock lock;
    lock.fd_ = fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return cannot_create(file, std::strerror(errno));
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return cannot_create(file, std::strerror(errno));
    return lock;
}

#endif

namespace {

bool is_stale(const fs::path& file, std::chrono::seconds stale_after) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    return !ec && fs::file_time_type::clock::now() - written > stale_after;
}

// Takes the lock, waiting for a running hand-over for a while. Nothing to wait for when the file
// is absent or is no lock the hand-over could hold (a folder, a link): the repair goes on.
std::optional<HandoverLock> take_lock(const fs::path& file, const HandoverWait& wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait.busy_wait;
    for (;;) {
        HandoverLock lock;
        if (HandoverLock::try_take(file, lock) != HandoverLock::State::busy) return lock;
        if (is_stale(file, wait.stale_after)) return HandoverLock();
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

Outcome<std::monostate> move_back(const fs::path& from, const fs::path& to) {
    if (present(to))
        return Failure{"cannot move " + from.string() + " back: " + to.string() + " is in the way"};
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return Failure{"cannot move " + from.string() + " back: " + ec.message()};
    return std::monostate{};
}

Outcome<std::monostate> remove_leftover(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) return Failure{"cannot remove " + path.string() + ": " + ec.message()};
    return std::monostate{};
}

Outcome<HandoverRepair> repair_folders(const fs::path& folder, const HandoverNames& names) {
    std::error_code ec;
    const fs::path aside = folder / names.support_aside;
    if (!present(aside)) return HandoverRepair::none;
    const fs::path support = folder / names.support;
    const fs::path staging = folder / names.staging_folder;
    // The old support folder aside and none in its place: the new one never moved in.
    if (!present(support)) {
        if (auto moved = move_back(aside, support); !moved) return moved.failure();
        return HandoverRepair::undone;
    }
    if (present(staging / names.executable)) {
        // The new support folder in place but the new program still staged: the old program is
        // the one here, so the old support folder comes back and the new one returns to the
        // staging.
        if (auto moved = move_back(support, staging / names.support); !moved)
            return moved.failure();
        if (auto moved = move_back(aside, support); !moved) return moved.failure();
        return HandoverRepair::undone;
    }
    // The command-line tool comes with the program, as the script moves it in after it.
    if (fs::is_regular_file(fs::symlink_status(staging / names.tool, ec))) {
        fs::rename(staging / names.tool, folder / names.tool, ec);
        if (ec) return Failure{"cannot move " + (staging / names.tool).string() + " in: " + ec.message()};
    }
    for (const fs::path& leftover : {aside, staging, folder / names.staging_file}) {
        if (auto removed = remove_leftover(leftover); !removed) return removed.failure();
    }
    return HandoverRepair::finished;
}

}  // namespace

Outcome<HandoverRepair> repair_interrupted_handover(const fs::path& folder,
                                                    const HandoverNames& names,
                                                    const HandoverWait& wait) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(folder / names.executable, ec)))
        return HandoverRepair::none;
    const fs::path lock_file = folder / names.lock;
    if (!present(folder / names.support_aside) && !present(lock_file)) return HandoverRepair::none;
    std::optional<HandoverLock> lock = take_lock(lock_file, wait);
    if (!lock) return HandoverRepair::in_progress;
    Outcome<HandoverRepair> repaired = repair_folders(folder, names);
    // Once nothing is staged any more there is no failed update to tell of; a hand-over cut
    // short while it removed the leftovers (the old support folder already gone) is finished.
    if (repaired && !present(folder / names.staging_folder / names.executable) &&
        fs::is_regular_file(fs::symlink_status(lock_file, ec))) {
        if (*repaired == HandoverRepair::none) {
            for (const fs::path& leftover :
                 {folder / names.staging_folder, folder / names.staging_file}) {
                if (!present(leftover)) continue;
                if (auto removed = remove_leftover(leftover); !removed) return removed.failure();
                repaired = HandoverRepair::finished;
            }
        }
        fs::remove(lock_file, ec);
    }
    return repaired;
}

namespace {

constexpr std::size_t kMaxRecordBytes = 16 * 1024;

std::string trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return std::string(line);
}

std::string read_record(const fs::path& file) {
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    if (stream == nullptr) return {};
    std::string text(kMaxRecordBytes, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fclose(stream);
    return text;
}

}  // namespace

std::optional<FailedHandover> take_failed_handover(const fs::path& folder,
                                                   const HandoverNames& names) {
    const fs::path lock_file = folder / names.lock;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(lock_file, ec))) return std::nullopt;
    HandoverLock lock;
    if (HandoverLock::try_take(lock_file, lock) != HandoverLock::State::taken) return std::nullopt;
    std::optional<FailedHandover> failed;
    if (present(folder / names.staging_folder / names.executable)) {
        const std::string text = read_record(lock_file);
        std::vector<std::string> lines;
        for (std::size_t begin = 0; begin < text.size();) {
            std::size_t end = text.find('\n', begin);
            if (end == std::string::npos) end = text.size();
            if (std::string line = trimmed(std::string_view(text).substr(begin, end - begin));
                !line.empty())
                lines.push_back(std::move(line));
            begin = end + 1;
        }
        failed = FailedHandover{lines.empty() ? std::string("?") : lines.front(),
                                lines.size() > 1 ? lines.back()
                                                 : "the hand-over was cut short before it ended"};
    }
    lock = HandoverLock();
    fs::remove(lock_file, ec);
    return failed;
}

}  // namespace brisane
