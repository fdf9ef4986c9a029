#pragma once
// The atomic writer's parts: where it writes, and the two calls each system gives it
// (atomic_file_posix.cpp, atomic_file_windows.cpp) under the one writer (atomic_file.cpp).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"
#include "core/text.hpp"

namespace brisane::atomic_file_detail {

// The name the caller gave, and the file it leads to once links are followed.
struct Destination {
    std::filesystem::path given;
    std::filesystem::path file;

    std::string describe() const {
        if (file == given) return quoted_path(given);
        return quoted_path(given) + " (a link to " + quoted_path(file) + ")";
    }
    Failure failed(std::string_view verb, const std::string& why) const {
        return Failure{std::string(verb) + " " + describe() + ": " + why};
    }
};

enum class Existing { replace, refuse };

// A fresh file beside the target that no one else has opened, written and removed with the
// system's calls.
class FreshFile {
  public:
    virtual ~FreshFile() = default;
    // Writes all of `bytes`; false on failure, whose reason() the call keeps.
    virtual bool write(std::string_view bytes) = 0;
    // Flushes the file to the disk and closes it (a network file system may report a failed
    // write only then); false as write().
    virtual bool finish() = 0;
    // Closes the file where it is open and removes it.
    virtual void discard() = 0;
    // Why the last write() or finish() failed.
    virtual std::string reason() const = 0;
};

// The system's first call: `to.file` becomes the file that links from `to.given` lead to
// (where `existing` is replace; else the name itself), the target is refused where it may not
// be written (the failure names it), and a fresh file is made beside it.
Outcome<std::monostate> make_fresh_file(Destination& to, Existing existing,
                                        std::filesystem::perms perms,
                                        std::unique_ptr<FreshFile>& fresh);

// The system's second call: the finished `fresh` file takes the target's name, replacing what
// is there (`existing` replace) or only where nothing is (refuse), so that the old file or the
// new one is at the target whatever happens; on a failure that left the old one, `fresh` is
// removed. Success only once the new file is durable.
Outcome<std::monostate> replace_with_fresh_file(const Destination& to, FreshFile& fresh,
                                                Existing existing);

#ifdef _WIN32
// The Windows writer's last step, apart so that tests can give it each outcome ReplaceFileW
// documents. `replace` does what ReplaceFileW(target, replacement, backup) does and returns 0
// or the error GetLastError() would give.
using ReplaceCall = std::function<unsigned long(const std::filesystem::path& target,
                                                const std::filesystem::path& replacement,
                                                const std::filesystem::path& backup)>;
ReplaceCall system_replace();

// Puts `replacement` in the place of the existing `target`, the old file going to `backup` on
// the way, so that whatever `replace` reports, the old file or the new one is at `target` when
// this returns, or else the failure names the file that holds the new bytes. On success no
// backup is left; on a failure that kept the old file at `target`, the replacement is removed.
Outcome<std::monostate> place_over(const Destination& to, const std::filesystem::path& replacement,
                                   const std::filesystem::path& backup, const ReplaceCall& replace);
#endif

}  // namespace brisane::atomic_file_detail
