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

// "a folder", "a named pipe", "a device", "a socket" or "a symbolic link" for a file type
// of stat's st_mode; what the messages say a non-regular file is.
const char* file_kind_of(unsigned mode);

}  // namespace brisane
