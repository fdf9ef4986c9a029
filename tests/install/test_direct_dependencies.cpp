// The window program and the command-line tool start without the libraries that only the
// update or the report use: those are opened on first use, so none of them may be one the
// dynamic linker loads before main(). Read from each built program's dynamic section.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/build_paths.hpp"

namespace brisane {
namespace {

std::string read_bytes(const std::filesystem::path& file) {
    std::string bytes(std::filesystem::file_size(file), '\0');
    std::ifstream in(file, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return bytes;
}

template <typename T>
T read_at(const std::string& bytes, std::uint64_t offset) {
    T value;
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        throw std::runtime_error("the file ends inside an ELF structure");
    }
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The DT_NEEDED entries of a 64-bit ELF file, found through its section headers.
std::vector<std::string> needed_libraries(const std::filesystem::path& program) {
    const std::string bytes = read_bytes(program);
    const auto header = read_at<Elf64_Ehdr>(bytes, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        throw std::runtime_error(program.string() + " is not a 64-bit ELF file");
    }
    const auto section = [&](std::uint64_t index) {
        return read_at<Elf64_Shdr>(bytes, header.e_shoff + index * header.e_shentsize);
    };
    std::vector<std::string> needed;
    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC) continue;
        const Elf64_Shdr strings = section(dynamic.sh_link);
        for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size;
             at += sizeof(Elf64_Dyn)) {
            const auto entry = read_at<Elf64_Dyn>(bytes, dynamic.sh_offset + at);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag != DT_NEEDED) continue;
            const std::uint64_t name = strings.sh_offset + entry.d_un.d_val;
            if (name >= bytes.size())
                throw std::runtime_error("a DT_NEEDED name lies past the end");
            needed.emplace_back(bytes.c_str() + name);
        }
    }
    return needed;
}

// Opened on first use: by the update threads, and by the report export.
const std::vector<std::string> kUpdateLibraries = {"libcurl.so", "libcrypto.so", "libzip.so",
                                                   "libbz2.so"};
const std::vector<std::string> kReportLibraries = {"libhpdf", "libfribidi.so"};

std::vector<std::string> both(std::vector<std::string> one, const std::vector<std::string>& other) {
    one.insert(one.end(), other.begin(), other.end());
    return one;
}

void expect_none_needed(const char* variable, const std::vector<std::string>& forbidden) {
    const std::filesystem::path program = testing::path_from_environment(variable);
    const std::vector<std::string> needed = needed_libraries(program);
    // Qt and the C++ runtime are always there: an empty list means the reading failed.
    ASSERT_FALSE(needed.empty()) << program;
    for (const std::string& library : needed) {
        for (const std::string& name : forbidden) {
            EXPECT_NE(library.rfind(name, 0), 0u)
                << program.filename() << " links " << library << " directly";
        }
    }
}

TEST(DirectDependencies, WindowProgramLinksNoneOfTheLibrariesOpenedOnFirstUse) {
    expect_none_needed("BRISANE_WINDOW_EXE", both(kUpdateLibraries, kReportLibraries));
}

TEST(DirectDependencies, CommandLineToolLinksNoneOfTheReportsLibraries) {
    expect_none_needed("BRISANE_CALC_EXE", both(kUpdateLibraries, kReportLibraries));
}

TEST(DirectDependencies, ReaderFindsWhatAProgramDoesLink) {
    const std::vector<std::string> needed =
        needed_libraries(testing::path_from_environment("BRISANE_WINDOW_EXE"));
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libQt6Widgets.so.6"), needed.end());
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
}

}  // namespace
}  // namespace brisane
