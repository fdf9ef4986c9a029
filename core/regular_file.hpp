#pragma once
// Reading a file that the user's folder may have turned into something else: a named pipe
// that would block the reader for ever, a device without end, a folder.

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/outcome.hpp"

namespace brisane {

// The whole content of the regular file at `path` (links followed), at most `max_bytes`.
// Anything else fails without blocking: a pipe or device is never waited on, never read.
// The message is the reason alone, e.g. "it is a named pipe, not a regular file".
Outcome<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// What the messages call a file of this type: "a folder", "a named pipe", "a device",
// "a socket", "a symbolic link".
const char* file_kind_of(std::filesystem::file_type type);

#ifndef _WIN32
// The same for the file type bits of stat's st_mode.
const char* file_kind_of_mode(unsigned mode);
#endif

}  // namespace brisane
