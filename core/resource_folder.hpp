#pragma once
// Where the programs find their assets ("logo.ico", "logo.png").

#include <filesystem>

namespace brisane {

// The support folder "_internal" beside the running executable when that folder
// exists (an installed build), else the current working directory, made absolute
// at the moment of the call.
std::filesystem::path resource_folder();

}  // namespace brisane
