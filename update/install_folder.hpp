#pragma once
// The update replaces "Brisane.exe" and "_internal" in the working folder, so it must only ever
// run in a folder that is an installation: started from anywhere else it would wipe that folder.

#include <filesystem>
#include <variant>

#include "core/outcome.hpp"

namespace brisane {

// Refuses a folder that lacks "Brisane.exe" (a file) or "_internal" (a folder), e.g. "the working
// folder /x is not a Brisane installation (no Brisane.exe and _internal in it)".
Outcome<std::monostate> check_installation_folder(const std::filesystem::path& folder);

}  // namespace brisane
