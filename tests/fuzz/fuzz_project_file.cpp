// parse_project on arbitrary bytes: no crash, a refusal always names the file, and an
// accepted project's file text reads back to the same text byte for byte.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "project/project_file.hpp"

namespace {

void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto project = brisane::parse_project(bytes, "\"f\"");
    if (!project) {
        if (project.message().rfind("Cannot open \"f\": ", 0) != 0)
            fail("refusal without the file's name", project.message());
        return 0;
    }
    const std::string text = brisane::project_file_text(project.value());
    const auto again = brisane::parse_project(text, "\"f\"");
    if (!again) fail("own file text refused", again.message());
    if (brisane::project_file_text(again.value()) != text) fail("file text changed", text);
    brisane::compute_project(project.value());
    return 0;
}
