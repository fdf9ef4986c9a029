#include "update/unpack.hpp"

#include <zip.h>

#include <QString>

#include <array>
#include <cstdint>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/text.hpp"
#include "update/handover.hpp"

namespace brisane {
namespace fs = std::filesystem;

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Matches on the first two characters alone, so "C:", "C:x" and "C:.." all count as starting with
// a drive.
bool starts_with_drive(std::string_view part) {
    return part.size() >= 2 && is_ascii_letter(part[0]) && part[1] == ':';
}

// Also true for the empty component.
bool is_dots_and_blanks(std::string_view part) {
    // Catches "." and ".." but also "..." and ". .", since Windows drops trailing dots and blanks
    // from a name. A part with one other character, such as "..a", is an ordinary name.
    return part.find_first_not_of(". ") == std::string_view::npos;
}

// Keeps empty components: "a//b/" gives "a", "", "b", "", and an empty name gives one empty part.
// network_prefix_length counts on this, as the two leading separators must show up as two empty
// parts. The views point into `name`, which has to outlive them.
std::vector<std::string_view> split_at_separators(std::string_view name) {
    std::vector<std::string_view> parts;
    size_t begin = 0;
    // The index runs one past the last character so that the end of the name closes the last
    // component as a separator would.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || is_separator(name[i])) {
            parts.push_back(name.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return parts;
}

// How many components after a leading "\\" name a host and share ("\\host\share"), a device
// ("\\?\C:", "\\.\pipe") or a share reached through a device ("\\?\UNC\host\share").
size_t network_prefix_length(const std::vector<std::string_view>& parts) {
    // With "\\host\share\a" the parts are "", "", "host", "share", "a" and the result is 4,
    // leaving "a". "\\?\C:\a" also gives 4, while "\\?\UNC\host\share\a" gives 6. The result can
    // exceed the number of parts when the name stops early, so it may serve as a loop start but
    // not as an unchecked index.
    const size_t first = 2;  // the two empty components before the host or device
    if (parts.size() > first && (parts[first] == "?" || parts[first] == ".")) {
        const bool unc = parts.size() > first + 1 && iequals(parts[first + 1], "UNC");
        return first + (unc ? 4 : 2);
    }
    return first + 2;
}

bool has_network_prefix(std::string_view name) {
    return name.size() >= 2 && is_separator(name[0]) && is_separator(name[1]);
}

// Strips repeatedly because removing one drive can uncover another: "C:D:x" becomes "D:x" and then
// "x".
std::string_view without_drive_prefixes(std::string_view part) {
    while (starts_with_drive(part)) part.remove_prefix(2);
    return part;
}

// Goes through char8_t so that the bytes are read as UTF-8 on every platform; a path built from
// plain char would be read in the active code page on Windows.
fs::path utf8_path(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

// Rebuilds the name from its harmless components instead of rejecting it: "..\C:\bin/./x" becomes
// "bin/x". The result is always relative and has no ".." part. It is empty when nothing remains,
// as for "/" or "..", and extract_member then writes nothing.
fs::path confine_member_path(std::string_view member_name) {
    member_name = member_name.substr(0, member_name.find('\0'));
    const std::vector<std::string_view> parts = split_at_separators(member_name);
    size_t skip = has_network_prefix(member_name) ? network_prefix_length(parts) : 0;
    fs::path confined;
    for (size_t i = skip; i < parts.size(); ++i) {
        // The drive has to go before the dots are tested, or "C:.." would pass as an ordinary
        // name. It also has to go before the append, since on Windows `/=` with a part that names
        // another drive replaces the path built so far.
        const std::string_view part = without_drive_prefixes(parts[i]);
        if (!is_dots_and_blanks(part)) confined /= utf8_path(part);
    }
    return confined;
}

namespace {

// Discarding closes the archive without writing anything back; it is only ever read here.
struct ArchiveDiscarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDiscarder>;

struct MemberCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using MemberFile = std::unique_ptr<zip_file_t, MemberCloser>;

// The file type sits in the top four bits of a 16-bit Unix mode and the permissions in the low
// ones.
constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kRegularFile = 0100000;
constexpr std::uint32_t kDirectory = 0040000;
constexpr std::uint32_t kAllExecBits = 0111;
constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{4} << 30;
constexpr std::uint64_t kMaxExpansion = 64;

// What extraction needs to know of one archive entry. `name` is as the archive gives it and serves
// messages and the folder test; `relative` is its confined form and the only one used to build a
// path on disk.
struct Member {
    zip_uint64_t index = 0;
    std::string name;
    fs::path relative;
    bool directory = false;
    bool may_execute = true;      // false for links and other special files written as text
    std::uint32_t exec_bits = 0;  // unix 0111 bits of a regular file
    std::uint64_t declared_size = 0;
};

Failure member_failure(const Member& member, const std::string& problem) {
    return Failure{"member " + member.name + ": " + problem};
}

// The text belongs to the error object, so it is copied before zip_error_fini releases it.
std::string libzip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Unix modes only count when the archive says they are unix modes; a link's 0777 must not make
// its text executable, so only regular files (or members without a type) pass exec bits on.
void read_unix_mode(zip_t* archive, Member& member) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, member.index, 0, &system, &attributes) != 0 ||
        system != ZIP_OPSYS_UNIX) {
        return;
    }
    // The upper 16 bits of the attributes hold the Unix mode: 0x81ED0000 gives 0100755, a regular
    // file with exec bits 0111. For an archive of another system the early return leaves the
    // defaults, so may_execute stays true with no exec bits set.
    const std::uint32_t mode = attributes >> 16;
    const std::uint32_t type = mode & kTypeMask;
    if (type == kDirectory) member.directory = true;
    member.may_execute = type == kRegularFile || type == 0;
    if (member.may_execute) member.exec_bits = mode & kAllExecBits;
}

// The files the hand-over starts must run, whatever the tool that made the package recorded.
bool is_launcher(const fs::path& relative) {
    return relative == fs::path(INSTALLED_EXECUTABLE) ||
           relative == fs::path(SUPPORT_FOLDER) / CMD_STANDIN;
}

Outcome<Member> describe_member(zip_t* archive, zip_uint64_t index) {
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    if (!name) return Failure{"member " + std::to_string(index) + ": " + zip_strerror(archive)};
    Member member;
    member.index = index;
    member.name = name;
    member.relative = confine_member_path(member.name);
    // A trailing separator of either kind marks a folder. The confined path no longer shows it, so
    // the raw name is asked; read_unix_mode can add the mark but not take it away.
    member.directory = !member.name.empty() && is_separator(member.name.back());
    read_unix_mode(archive, member);
    // Must follow read_unix_mode, which clears may_execute for links and special files and would
    // otherwise overwrite the bits set here.
    if (member.may_execute && is_launcher(member.relative)) member.exec_bits = kAllExecBits;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size check and the copy both rest on the declared size, so a member without one is
    // refused instead of counted as zero.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return member_failure(member, "declares no size");
    }
    member.declared_size = stat.size;
    return member;
}

Outcome<std::vector<Member>> describe_members(zip_t* archive) {
    std::vector<Member> members;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        Outcome<Member> member = describe_member(archive, static_cast<zip_uint64_t>(i));
        if (!member) return member.failure();
        members.push_back(std::move(member.value()));
    }
    return members;
}

// Windows drops the dots and blanks that end a name and compares names without regard to case,
// so "Brisane.exe", "BRISANE.EXE", "Brisane.exe." and "Brisane.exe " are one file there. The
// key of a path is how Windows names it: each component so cut and in upper case (its file
// systems compare through an upper-case table).
std::string windows_path_key(const fs::path& relative) {
    std::string key;
    for (const fs::path& component : relative) {
        std::string part = utf8_text(component);
        part.erase(part.find_last_not_of(". ") + 1);
        key += QString::fromUtf8(part.data(), qsizetype(part.size())).toUpper().toStdString();
        key += '/';
    }
    return key;
}

// The names Windows opens as devices whatever their extension or case ("aux.txt", "Con .log"),
// with the superscript digits it also takes for the serial and parallel ports.
bool is_device_name(std::string_view component) {
    std::string stem(component.substr(0, component.find('.')));
    stem.erase(stem.find_last_not_of(' ') + 1);
    const QString upper = QString::fromUtf8(stem.data(), qsizetype(stem.size())).toUpper();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (upper == QLatin1String(device)) return true;
    }
    if (upper.size() != 4 || !(upper.startsWith(u"COM") || upper.startsWith(u"LPT"))) return false;
    const QChar digit = upper.back();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

// A component Windows cannot hold as a file of that name: its reserved characters (":" would
// also name an alternate data stream of another file, "x.dll:evil"), control characters, or a
// device's name.
bool windows_refuses(std::string_view component) {
    for (const unsigned char c : component) {
        if (c < 0x20 || std::string_view("<>:\"|?*").find(char(c)) != std::string_view::npos)
            return true;
    }
    return is_device_name(component);
}

// Two members on one path would leave whichever came last, silently: a package made that way
// is not the installation its maker looked at. Paths are compared as Windows compares them, on
// every system, since every package may be installed on Windows; and a name Windows cannot hold
// is refused, since it would land elsewhere there or not at all.
Outcome<std::monostate> refuse_shared_paths(const std::vector<Member>& members) {
    std::map<std::string, const Member*> seen;
    for (const Member& member : members) {
        if (member.relative.empty()) continue;
        for (const fs::path& component : member.relative) {
            if (windows_refuses(utf8_text(component))) {
                return Failure{"member " + quote_for_message(member.name) + ": Windows cannot hold "
                               "a file named " + quote_for_message(utf8_text(component))};
            }
        }
        const auto [at, fresh] = seen.emplace(windows_path_key(member.relative), &member);
        if (fresh) continue;
        // Named with "/" as the archive names its members, on every system.
        const std::u8string at_path = member.relative.generic_u8string();
        return Failure{"the package holds two members at " +
                       std::string(at_path.begin(), at_path.end()) + ": " +
                       quote_for_message(at->second->name) + " and " +
                       quote_for_message(member.name)};
    }
    return std::monostate{};
}

Outcome<std::monostate> refuse_oversized(const std::vector<Member>& members,
                                         std::uint64_t package_bytes) {
    const std::uint64_t limit = unpacked_size_limit(package_bytes);
    std::uint64_t total = 0;
    for (const Member& member : members) {
        // `total` never exceeds `limit`, so the subtraction cannot wrap, whereas adding first
        // could overflow on a huge declared size. For a package of 1000 bytes the limit is 64000:
        // after a member of 40000, one of 30000 is refused because only 24000 are left.
        if (member.declared_size > limit - total) {
            return Failure{"the package would unpack to more than " + std::to_string(limit) +
                           " bytes, the most a package of " + std::to_string(package_bytes) +
                           " bytes may hold"};
        }
        total += member.declared_size;
    }
    return std::monostate{};
}

// libzip refuses to open an archive that holds one name twice, saying only "File already
// exists"; read without that check, the members say which name it is.
Failure describe_duplicate_name(const std::string& zip_name) {
    // Falls back to the general message when the second opening fails, a member cannot be
    // described, or the doubled name confines to an empty path.
    int code = 0;
    Archive archive(zip_open(zip_name.c_str(), ZIP_RDONLY, &code));
    if (archive) {
        if (auto members = describe_members(archive.get()); members) {
            if (auto shared = refuse_shared_paths(*members); !shared) return shared.failure();
        }
    }
    return Failure{"the package holds two members of the same name"};
}

Outcome<Archive> open_archive(const fs::path& zip) {
    int code = 0;
    const std::string zip_name = utf8_text(zip);
    zip_t* archive = zip_open(zip_name.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive) return Archive(archive);
    const std::string file = utf8_text(zip.filename());
    if (code == ZIP_ER_NOZIP) return Failure{file + " is not a ZIP archive"};
    if (code == ZIP_ER_EXISTS) return describe_duplicate_name(zip_name);
    return Failure{"cannot open " + file + ": " + libzip_error_text(code)};
}

// Nothing in a fresh staging folder is a link; one that shows up there was put by someone else,
// and writing through it could land anywhere.
Outcome<std::monostate> refuse_links(const fs::path& dest, const Member& member) {
    fs::path step = dest;
    // Looks at every step from the first component below `dest` to the target itself, without
    // following it. A step that does not exist yet is not a link and passes. The check runs for
    // each member, since the folders on its way may have appeared since the last one.
    for (const fs::path& part : member.relative) {
        step /= part;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(step, ec))) {
            return member_failure(member, utf8_text(step) + " is a symbolic link");
        }
    }
    return std::monostate{};
}

Outcome<std::monostate> make_folder(const fs::path& folder, const Member& member) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return member_failure(member, "cannot create " + utf8_text(folder) + ": " + ec.message());
    return std::monostate{};
}

// A forged header can declare a few bytes in front of gigabytes of data: writing stops at the
// declared size, so the limit checked before extraction holds.
Outcome<std::monostate> copy_member_data(zip_t* archive, const Member& member, std::ofstream& out) {
    MemberFile file(zip_fopen_index(archive, member.index, 0));
    if (!file) return member_failure(member, zip_strerror(archive));
    const std::string declared =
        "the " + std::to_string(member.declared_size) + " bytes it declares";
    std::vector<char> chunk(8192);
    std::uint64_t written = 0;
    // Declared outside the loop because its final value tells the end of the data (0) from a read
    // error (negative).
    zip_int64_t got = 0;
    while ((got = zip_fread(file.get(), chunk.data(), chunk.size())) > 0) {
        const auto size = static_cast<std::uint64_t>(got);
        // `written` stays at or below the declared size, so the subtraction cannot wrap. With
        // 10000 declared, the first chunk of 8192 leaves 1808; a second chunk of 1809 is refused
        // before any of it is written.
        if (size > member.declared_size - written) {
            return member_failure(member, "holds more than " + declared);
        }
        if (!out.write(chunk.data(), got)) return member_failure(member, "write failed");
        written += size;
    }
    if (got < 0) return member_failure(member, zip_file_strerror(file.get()));
    // Only a shortfall can get here, as any excess has already returned.
    if (written != member.declared_size) {
        return member_failure(member,
                              "holds " + std::to_string(written) + " bytes, not " + declared);
    }
    return std::monostate{};
}

// The exec bit goes only to the classes that may read the file, so the umask still holds.
void keep_exec_bits(const fs::path& target, std::uint32_t exec_bits) {
#ifndef _WIN32
    std::error_code ec;
    const auto readable = static_cast<std::uint32_t>(fs::status(target, ec).permissions()) & 0444;
    // Shifting the read bits right by two lines them up with the exec bits of the same class. A
    // file created as 0640 gives 0440, then 0110; with exec bits 0111 it ends as 0750, and others
    // gain nothing.
    const auto granted = exec_bits & (readable >> 2);
    // After a failed status call the permissions read as unknown, with all bits set, so the error
    // has to be tested before `granted` is used.
    if (!ec && granted != 0) {
        fs::permissions(target, static_cast<fs::perms>(granted), fs::perm_options::add, ec);
    }
#else
    (void)target;
    (void)exec_bits;
#endif
}

Outcome<std::monostate> write_member_file(zip_t* archive, const Member& member,
                                          const fs::path& target) {
    // The archive may list a file before its folder, or not list the folder at all.
    if (auto made = make_folder(target.parent_path(), member); !made) return made;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return member_failure(member, "cannot create " + utf8_text(target));
    if (auto copied = copy_member_data(archive, member, out); !copied) return copied;
    // Buffered bytes may reach the disk only at the close, so the stream is tested again
    // afterwards; a full disk can show up first here.
    out.close();
    if (!out) return member_failure(member, "write failed");
    keep_exec_bits(target, member.exec_bits);
    return std::monostate{};
}

Outcome<std::monostate> extract_member(zip_t* archive, const Member& member, const fs::path& dest) {
    if (member.relative.empty()) return std::monostate{};
    if (auto allowed = refuse_links(dest, member); !allowed) return allowed;
    const fs::path target = dest / member.relative;
    if (member.directory) return make_folder(target, member);
    return write_member_file(archive, member, target);
}

// Turns an exception, such as a failed allocation or path conversion, into an ordinary failure
// that names the member.
Outcome<std::monostate> extract_guarded(zip_t* archive, const Member& member,
                                        const fs::path& dest) {
    try {
        return extract_member(archive, member, dest);
    } catch (const std::exception& error) {
        return member_failure(member, error.what());
    }
}

Outcome<std::monostate> remove_stale(const fs::path& dest) {
    std::error_code ec;
    // A missing folder is no error, and if `dest` is itself a link, the link is removed and not
    // what it points at.
    fs::remove_all(dest, ec);
    if (ec) return Failure{"cannot remove " + utf8_text(dest) + ": " + ec.message()};
    return std::monostate{};
}

Outcome<std::uint64_t> archive_size(const fs::path& zip) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(zip, ec);
    if (ec)
        return Failure{"cannot read the size of " + utf8_text(zip.filename()) + ": " +
                       ec.message()};
    return static_cast<std::uint64_t>(size);
}

// Refusals that need no byte written: a package refused here leaves an empty staging folder.
Outcome<std::vector<Member>> plan_extraction(zip_t* archive, const fs::path& zip) {
    Outcome<std::vector<Member>> members = describe_members(archive);
    if (!members) return members;
    if (auto shared = refuse_shared_paths(*members); !shared) return shared.failure();
    const Outcome<std::uint64_t> size = archive_size(zip);
    if (!size) return size.failure();
    if (auto fits = refuse_oversized(*members, *size); !fits) return fits.failure();
    return members;
}

// Does not follow links, so a link to a regular file does not count; neither does a missing path.
bool is_regular_file_here(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool is_folder_here(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

}  // namespace

std::uint64_t unpacked_size_limit(std::uint64_t package_bytes) {
    // Comparing with the quotient keeps the multiplication from overflowing. The cap takes over
    // above 64 MiB: a package of 10 MiB may unpack to 640 MiB, one of 100 MiB to 4 GiB.
    if (package_bytes > kMaxUnpackedBytes / kMaxExpansion) return kMaxUnpackedBytes;
    return package_bytes * kMaxExpansion;
}

Outcome<std::monostate> extract_package(const fs::path& zip, const fs::path& dest) {
    // Comes first so that a package that cannot be opened leaves no earlier tree to be taken for
    // its contents. `zip` must therefore not lie inside `dest`, or it would be deleted before it
    // is read.
    if (auto removed = remove_stale(dest); !removed) return removed;
    Outcome<Archive> archive = open_archive(zip);
    if (!archive) return archive.failure();
    std::error_code ec;
    fs::create_directories(dest, ec);
    if (ec) return Failure{"cannot create " + utf8_text(dest) + ": " + ec.message()};
    const Outcome<std::vector<Member>> members = plan_extraction(archive.value().get(), zip);
    if (!members) return members.failure();
    for (const Member& member : *members) {
        if (auto done = extract_guarded(archive.value().get(), member, dest); !done) return done;
    }
    return std::monostate{};
}

bool holds_windows_program(const fs::path& staged) {
    std::ifstream executable(staged / INSTALLED_EXECUTABLE, std::ios::binary);
    char start[2] = {};
    // A missing file or one shorter than two bytes fails the read and gives false; "MZ" is the
    // signature that Windows executables begin with.
    return executable.read(start, 2) && start[0] == 'M' && start[1] == 'Z';
}

Outcome<std::monostate> check_package_layout(const fs::path& staged,
                                             [[maybe_unused]] PackagePlatform platform) {
    const std::string failure = "the package does not hold " + std::string(INSTALLED_EXECUTABLE) +
                                " and " + std::string(SUPPORT_FOLDER) + " at its top";
    if (!is_regular_file_here(staged / INSTALLED_EXECUTABLE) ||
        !is_folder_here(staged / SUPPORT_FOLDER)) {
        return Failure{failure};
    }
#ifndef _WIN32
    if (platform == PackagePlatform::windows) return std::monostate{};
    const fs::path standin = fs::path(SUPPORT_FOLDER) / CMD_STANDIN;
    std::error_code ec;
    const auto permissions = fs::symlink_status(staged / standin, ec).permissions();
    // The file test has to stay beside the permission test: for a missing file the permissions are
    // unknown, which has the owner's exec bit set and would pass alone.
    if (!is_regular_file_here(staged / standin) ||
        (permissions & fs::perms::owner_exec) == fs::perms::none) {
        return Failure{failure + " (no executable " + standin.generic_string() +
                       ", which hands over the next update)"};
    }
#endif
    return std::monostate{};
}

// A package that unpacks but fails the layout check stays in `dest`, so callers must go by the
// result and not by the folder's presence.
Outcome<std::monostate> stage_package(const fs::path& zip, const fs::path& dest,
                                      PackagePlatform platform) {
    if (auto extracted = extract_package(zip, dest); !extracted) return extracted;
    return check_package_layout(dest, platform);
}

}  // namespace brisane
