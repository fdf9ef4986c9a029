/*
 * Decides whether a folder holds an installation by looking for the executable file and the
 * support folder, and names in its failure exactly which of them is absent.
 */
#include "update/install_folder.hpp"

#include <string>
#include <system_error>

#include "update/handover.hpp"

namespace brisane {
namespace fs = std::filesystem;

Outcome<std::monostate> check_installation_folder(const fs::path& folder) {
    std::error_code ec;
    // The error_code overloads do not throw: an entry that cannot be examined counts as absent, so
    // doubt ends in a refusal.
    const bool has_executable = fs::is_regular_file(folder / INSTALLED_EXECUTABLE, ec);
    const bool has_support = fs::is_directory(folder / "_internal", ec);
    if (has_executable && has_support) return std::monostate{};
    const std::string exe(INSTALLED_EXECUTABLE);
    const std::string missing = !has_executable && !has_support ? exe + " and _internal"
                                : !has_executable               ? exe
                                                                : std::string("_internal");
    return Failure{"the working folder " + folder.string() + " is not a Brisane installation (no " +
                   missing + " in it)"};
}

}  // namespace brisane
