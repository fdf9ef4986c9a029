#pragma once
// The project file NAME.brisane: UTF-8 JSON
//   {"format": "brisane-project", "version": 1, "project": TEXT, "rooms": [ROOM, ...]}
// where each ROOM holds "calculator", "space_tag" and the room's option keys (the
// keys of a batch line), every value a text as typed. An optional "details" object
// after "project" holds the document's texts (its keys those of kProjectDetailFields);
// it is written only when one of them is not empty, and then only those that are not.
// An optional "units" after "project", "si" or "us", is the project's unit system; it is
// written only for US units, since a file without it is in SI.
// Unknown keys are ignored, so a later version may add keys that this one passes over.
//
// The writer's form is fixed (key order, two-space indentation, escaping, a final
// line feed), so a file this program wrote reads back and writes out byte for byte.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "core/outcome.hpp"
#include "core/text.hpp"
#include "project/project.hpp"

namespace brisane {

inline constexpr std::string_view kProjectFormat = "brisane-project";
inline constexpr unsigned kProjectVersion = 1;
inline constexpr std::string_view kProjectExtension = ".brisane";
// Far above any real project (10,000 rooms take about 3 MB), and a bound on what a
// wrong or hostile file can make the reader hold.
inline constexpr std::size_t kMaxProjectFileBytes = 32u << 20;

// The file's complete text.
std::string project_file_text(const Project& project);

// Reads a file's text. On a refusal the message names `file_label` and the place:
// "Cannot open \"site.brisane\": line 3, column 7: invalid JSON: ..." or
// "Cannot open \"site.brisane\": room 3, \"length\": \"-4\" is not a number of zero or more".
Outcome<Project> parse_project(std::string_view text, std::string_view file_label);

// Opens, reads (never more than kMaxProjectFileBytes) and parses the file at `path`.
// A missing, empty, oversized or non-regular file is refused with such a message.
Outcome<Project> load_project(const std::filesystem::path& path);

// Writes the file text to a fresh file beside `path` and renames it over, so a failed
// save leaves the old file as it was. The failure's message names the file:
// "Cannot save \"site.brisane\": {why}".
Outcome<std::monostate> save_project(const std::filesystem::path& path, const Project& project);

}  // namespace brisane
