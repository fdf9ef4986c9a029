/*
 * Builds the project's whole text first, has replace_file put it in place, and turns a failure
 * into a message naming the path.
 */
#include "project/project_save.hpp"

#include "project/project_file.hpp"
#include "report/atomic_file.hpp"

namespace brisane {

Outcome<std::monostate> save_project(const std::filesystem::path& path, const Project& project) {
    auto written = replace_file(path, project_file_text(project));
    if (!written) return Failure{"Cannot save " + quoted_path(path) + ": " + written.message()};
    return written;
}

}  // namespace brisane
