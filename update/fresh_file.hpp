#pragma once
// The update's own files in the working folder ("update.zip", "update.bat") are made new at
// every attempt: whatever stands at the name (a file, a folder, a link planted there) is removed
// first, and the file is then created exclusively, never through a link, so that writing it can
// change nothing but the file itself.

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/outcome.hpp"

namespace brisane {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Removes what stands at `file` (a link as the link, a folder with its contents) and creates a
// new, empty regular file there for writing (POSIX: O_CREAT | O_EXCL | O_NOFOLLOW; Windows:
// CREATE_NEW without following a reparse point). A name that is taken again in between fails.
// The failure reads "cannot create FILE: REASON".
Outcome<FileHandle> create_fresh_file(const std::filesystem::path& file);

}  // namespace brisane
