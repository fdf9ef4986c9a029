#pragma once
// What both atomic writers (POSIX and Windows) say about where they write.

#include <filesystem>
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

}  // namespace brisane::atomic_file_detail
