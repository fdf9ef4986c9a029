#pragma once
// Replacing a file so that readers see either the old file or the complete new one.

#include <filesystem>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"

namespace brisane {

// Writes `bytes` to a fresh file beside `target` and renames it over `target`. On any
// failure the fresh file is removed and `target` is left as it was.
Outcome<std::monostate> replace_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace brisane
