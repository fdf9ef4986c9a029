#include "core/atomic_file.hpp"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace brisane {
namespace {

namespace fs = std::filesystem;

std::string display(const fs::path& path) {
    const std::u8string text = path.u8string();
    return "\"" + std::string(text.begin(), text.end()) + "\"";
}

std::string system_message(int error_number, const char* fallback) {
    return error_number != 0 ? std::generic_category().message(error_number) : fallback;
}

// Beside the target, so that the rename stays within one file system; the random part
// keeps two exports (or two programs) from sharing a name.
fs::path fresh_name_beside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    const unsigned long long tag = (static_cast<unsigned long long>(entropy()) << 16) ^ ++counter;
    const std::u8string name = target.filename().u8string();
    std::string file =
        "." + std::string(name.begin(), name.end()) + "." + std::to_string(tag) + ".part";
    return target.parent_path() / fs::path(std::u8string(file.begin(), file.end()));
}

// The failure's message is the system's reason alone.
Outcome<std::monostate> write_new_file(const fs::path& path, std::string_view bytes) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Failure{system_message(errno, "the file cannot be created")};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return Failure{system_message(errno, "the file cannot be written")};
    return std::monostate{};
}

}  // namespace

Outcome<std::monostate> replace_file(const fs::path& target, std::string_view bytes) {
    const fs::path temporary = fresh_name_beside(target);
    Outcome<std::monostate> written = write_new_file(temporary, bytes);
    std::error_code ignored;
    if (!written) {
        fs::remove(temporary, ignored);
        // Name the file the user chose: the temporary name would only puzzle them.
        return Failure{"cannot write " + display(target) + ": " + written.message()};
    }
    std::error_code renamed;
    fs::rename(temporary, target, renamed);
    if (renamed) {
        fs::remove(temporary, ignored);
        return Failure{"cannot replace " + display(target) + ": " + renamed.message()};
    }
    return std::monostate{};
}

}  // namespace brisane
