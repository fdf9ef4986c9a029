#pragma once
// The name by which a C library that opens files with a narrow name (fopen) reaches a path.
// On POSIX that is the path's own bytes. On Windows such a library reads its name in the
// ANSI code page, which cannot spell every path (an installation under a user folder
// "C:\Users\Jörg" in a Greek code page): the path's short 8.3 form, which stands for it in
// ASCII, is given when the long form does not fit, and the long form is given otherwise.

#include <filesystem>
#include <string>

namespace brisane {

std::string narrow_file_name(const std::filesystem::path& path);

}  // namespace brisane
