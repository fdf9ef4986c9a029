#pragma once
// The checkout and the build under test, and the programs a test starts. CTest hands them to
// the test in its environment (tests/CMakeLists.txt) rather than the compiler in a definition,
// so that a test's object file holds no path of one checkout and the compiler cache serves
// every clone.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace brisane::testing {

inline std::filesystem::path path_from_environment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string(variable) +
                                 " is not set: run the test through ctest, which sets it");
    return value;
}

// The checkout: assets and examples.
inline std::filesystem::path source_dir() {
    return path_from_environment("BRISANE_SOURCE_DIR");
}
// The build folder this test belongs to.
inline std::filesystem::path binary_dir() {
    return path_from_environment("BRISANE_BINARY_DIR");
}

}  // namespace brisane::testing
