#pragma once
// What both atomic writers (POSIX and Windows) say about where they write.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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
