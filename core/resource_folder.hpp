#pragma once
// Where the programs find their assets ("logo.ico", "logo.png").

#include <filesystem>

namespace brisane {

// The running executable's own file (links resolved), or an empty path when the
// system cannot tell. Not argv[0]: a program started through PATH or a link still
// finds the folder it was installed with.
std::filesystem::path executable_path();

// The support folder "_internal" beside the running executable when that folder
// exists (an installed build), else the current working directory, made absolute
// at the moment of the call.
std::filesystem::path resource_folder();

}  // namespace brisane
