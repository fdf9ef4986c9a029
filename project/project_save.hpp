#pragma once
// Saving a project file. Apart from the core because it writes through the shared
// atomic file writer, which lives with the report library.

#include <filesystem>
#include <variant>

#include "core/outcome.hpp"
#include "project/project.hpp"

namespace brisane {

// Writes the project's file text to a fresh file beside `path` and renames it over, so
// a failed save leaves the old file as it was. The failure's message names the file:
// "Cannot save \"site.brisane\": {why}".
Outcome<std::monostate> save_project(const std::filesystem::path& path, const Project& project);

}  // namespace brisane
