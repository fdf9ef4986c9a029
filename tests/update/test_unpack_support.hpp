#pragma once
// Scratch folders and ZIP archives made at test time for the unpacking and hand-over tests.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brisane::testing {
namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() / ("brisane-update-test-" + std::to_string(getpid()) +
                                             "-" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << file;
}

inline std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool owner_may_execute(const fs::path& file) {
    return (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// Every path below `root`, relative to it, in generic form ("a/b").
inline std::set<std::string> tree_of(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        entries.insert(fs::relative(entry.path(), root).generic_string());
    }
    return entries;
}

struct ZipMember {
    std::string name;
    std::string data;
    std::optional<std::uint32_t> unix_mode;  // as in st_mode, type bits included
    bool directory = false;
    bool stored = false;  // no compression, so the data appear as-is in the archive
};

inline ZipMember file_member(std::string name, std::string data,
                             std::optional<std::uint32_t> mode = std::nullopt) {
    return {std::move(name), std::move(data), mode, false, false};
}

inline ZipMember folder_member(std::string name) {
    return {std::move(name), "", 040755, true};
}

inline zip_int64_t add_member(zip_t* archive, const ZipMember& member) {
    if (member.directory) return zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8);
    zip_source_t* source = zip_source_buffer(archive, member.data.data(), member.data.size(), 0);
    const zip_int64_t index =
        zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return index;
    }
    if (member.stored) zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
    return index;
}

// The members' data must stay alive until zip_close, which is why they are taken by reference.
inline void write_zip(const fs::path& file, const std::vector<ZipMember>& members) {
    int error = 0;
    zip_t* archive = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "zip_open error " << error;
    for (const ZipMember& member : members) {
        const zip_int64_t index = add_member(archive, member);
        ASSERT_GE(index, 0) << member.name << ": " << zip_strerror(archive);
        if (member.unix_mode) {
            ASSERT_EQ(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                                       *member.unix_mode << 16),
                      0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// Every occurrence of `from` in `bytes` becomes `to` (of the same length), e.g. to give two
// members the same name after libzip, which refuses that, has written them.
inline void replace_all(std::string& bytes, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
        bytes.replace(at, to.size(), to);
    }
}

inline std::uint32_t read_le(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

inline void write_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

// Makes the member `name` of the archive `file` declare `size` uncompressed bytes, in its local
// header and in the central directory alike, as a forged package would; its data stay as they were.
inline void forge_declared_size(const fs::path& file, const std::string& name, std::uint32_t size) {
    std::string bytes = read_text(file);
    struct Header {
        std::string signature;
        std::size_t size_at, name_length_at, name_at;
    };
    int patched = 0;
    for (const Header& header :
         {Header{"PK\x03\x04", 22, 26, 30}, Header{"PK\x01\x02", 24, 28, 46}}) {
        for (auto at = bytes.find(header.signature); at != std::string::npos;
             at = bytes.find(header.signature, at + 1)) {
            const auto length = read_le(bytes, at + header.name_length_at, 2);
            if (bytes.compare(at + header.name_at, length, name) != 0) continue;
            write_le32(bytes, at + header.size_at, size);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2) << name;
    write_text(file, bytes);
}

}  // namespace brisane::testing
