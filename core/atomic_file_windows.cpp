// The atomic writer's two calls on Windows: the same promises as on POSIX systems, kept with
// the calls Windows offers. The fresh file is flushed to the disk before it takes the
// target's name, and the rename itself is written through, which stands in for the
// folder sync that Windows has no call for.

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "core/atomic_file_destination.hpp"
#include "core/text.hpp"

namespace brisane::atomic_file_detail {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40;
constexpr DWORD kWriteChunk = DWORD{1} << 30;

std::string system_reason(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool close_checked() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != 0;
    }

  private:
    HANDLE handle_;
};

Outcome<fs::path> follow_links(fs::path path) {
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path link = fs::read_symlink(path, error);
        if (error) return Failure{error.message()};
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return Failure{std::generic_category().message(ELOOP)};
}

Failure not_regular(const Destination& to, const char* kind) {
    return to.failed("cannot write", std::string("it is ") + kind + ", not a regular file");
}

std::wstring temporary_name(std::mt19937_64& random) {
    static constexpr wchar_t kAlphabet[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring name = L".brisane-";
    for (int i = 0; i < 10; ++i) name += kAlphabet[random() % 36];
    return name;
}

// A fresh file in `folder` that no one else has opened.
HANDLE create_temporary(const fs::path& folder, fs::path& temporary) {
    std::random_device entropy;
    std::mt19937_64 random((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
    for (int attempt = 0; attempt < 32; ++attempt) {
        temporary = folder / temporary_name(random);
        const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
    }
    return INVALID_HANDLE_VALUE;
}

bool write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kWriteChunk));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool present(const fs::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool move_to(const fs::path& from, const fs::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

class WindowsFreshFile final : public FreshFile {
  public:
    WindowsFreshFile(fs::path folder, fs::path temporary, HANDLE handle, bool replaces)
        : folder_(std::move(folder)),
          temporary_(std::move(temporary)),
          file_(handle),
          replaces_(replaces) {}

    bool write(std::string_view bytes) override { return kept(write_all(file_.get(), bytes)); }
    bool finish() override { return kept(FlushFileBuffers(file_.get()) && file_.close_checked()); }
    // The fresh file is opened without sharing: it can be deleted only once it is closed.
    void discard() override {
        if (file_.valid()) file_.close_checked();
        DeleteFileW(temporary_.c_str());
    }
    std::string reason() const override { return system_reason(error_); }

    const fs::path& folder() const { return folder_; }
    const fs::path& temporary() const { return temporary_; }
    bool replaces() const { return replaces_; }
    // GetLastError() of the last failure, kept before the clean-up can change it.
    bool kept(bool ok) {
        if (!ok) error_ = GetLastError();
        return ok;
    }

  private:
    fs::path folder_;
    fs::path temporary_;
    Handle file_;
    bool replaces_;
    DWORD error_ = 0;
};

}  // namespace

Outcome<std::monostate> make_fresh_file(Destination& to, Existing existing, fs::perms,
                                        std::unique_ptr<FreshFile>& fresh) {
    if (existing == Existing::replace) {
        Outcome<fs::path> file = follow_links(to.given);
        if (!file) return to.failed("cannot write", file.message());
        to.file = file.value();
    }
    const fs::path name = to.file.filename();
    if (name.empty() || name == "." || name == "..") return not_regular(to, "a folder");

    const DWORD attributes = GetFileAttributesW(to.file.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        return to.failed("cannot write", system_reason(GetLastError()));
    if (exists && existing == Existing::refuse)
        return to.failed("cannot create", std::generic_category().message(EEXIST));
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return not_regular(to, "a folder");
    if (exists && (attributes & FILE_ATTRIBUTE_DEVICE)) return not_regular(to, "a device");
    // The rename would replace a read-only file all the same: the user's mark is kept.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return to.failed("cannot write", "it is read-only");

    const fs::path folder = to.file.has_parent_path() ? to.file.parent_path() : fs::path(".");
    fs::path temporary;
    const HANDLE handle = create_temporary(folder, temporary);
    if (handle == INVALID_HANDLE_VALUE)
        return to.failed("cannot write", system_reason(GetLastError()));
    fresh = std::make_unique<WindowsFreshFile>(folder, std::move(temporary), handle, exists);
    return std::monostate{};
}

Outcome<std::monostate> replace_with_fresh_file(const Destination& to, FreshFile& fresh,
                                                Existing existing) {
    auto& file = static_cast<WindowsFreshFile&>(fresh);
    if (file.replaces()) {
        std::mt19937_64 random(std::random_device{}());
        const fs::path backup = file.folder() / (temporary_name(random) + L".old");
        return place_over(to, file.temporary(), backup, system_replace());
    }
    if (!move_to(file.temporary(), to.file)) {
        const char* verb = existing == Existing::refuse ? "cannot create" : "cannot write";
        file.kept(false);
        file.discard();
        return to.failed(verb, file.reason());
    }
    return std::monostate{};
}

// ReplaceFileW keeps the replaced file's attributes and access rights, as the replacement on
// POSIX systems keeps its mode and owner.
ReplaceCall system_replace() {
    return [](const fs::path& target, const fs::path& replacement, const fs::path& backup) {
        if (ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(),
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return 0ul;
        return static_cast<unsigned long>(GetLastError());
    };
}

// What each documented outcome leaves, with a backup name given:
// - ERROR_UNABLE_TO_REMOVE_REPLACED, ERROR_UNABLE_TO_MOVE_REPLACEMENT: both files keep their
//   names; nothing happened.
// - ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the old file is at the backup name, the new one still
//   at its own: the new one is moved in, or else the old one back.
// - any other error: taken as nothing happened, but only once the target is seen in place.
Outcome<std::monostate> place_over(const Destination& to, const fs::path& replacement,
                                   const fs::path& backup, const ReplaceCall& replace) {
    const unsigned long error = replace(to.file, replacement, backup);
    if (error == 0) {
        DeleteFileW(backup.c_str());
        return std::monostate{};
    }
    if (present(to.file)) {  // the old file is still the target
        DeleteFileW(replacement.c_str());
        return to.failed("cannot replace", system_reason(error));
    }
    // The target is gone: the new bytes are moved in, else the old ones back.
    if (present(replacement) && move_to(replacement, to.file)) {
        DeleteFileW(backup.c_str());
        return std::monostate{};
    }
    if (present(backup) && move_to(backup, to.file)) {
        DeleteFileW(replacement.c_str());
        return to.failed("cannot replace", system_reason(error));
    }
    // Neither could take the name: both are kept, and the message says where the new bytes are.
    return to.failed("cannot replace",
                     system_reason(error) + "; the new content is kept in " +
                         quoted_path(replacement) +
                         (present(backup) ? ", the old in " + quoted_path(backup) : std::string()));
}

}  // namespace brisane::atomic_file_detail
