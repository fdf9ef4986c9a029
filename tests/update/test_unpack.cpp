// Unpacking of the update package: member names from the network must never reach outside
// the staging folder, and what lands there must be exactly what the package holds.

#include <gtest/gtest.h>

#include <random>

#include "tests/update/test_unpack_support.hpp"
#include "update/unpack.hpp"

namespace brisane {
namespace {
namespace fs = std::filesystem;
using testing::file_member;
using testing::folder_member;
using testing::read_text;
using testing::ScratchFolder;
using testing::tree_of;
using testing::write_text;
using testing::write_zip;
using testing::ZipMember;

// `name` is a std::string because one case holds a NUL in the middle, which a plain C string would
// cut off.
struct ConfineCase {
    std::string name;
    std::string confined;  // generic form; empty: the member is skipped
};

class ConfineMemberPath : public ::testing::TestWithParam<ConfineCase> {};

// The generic form uses forward slashes on every platform, so one table serves all. An empty path
// counts as relative, so the second check holds for skipped members too.
TEST_P(ConfineMemberPath, GivesRelativePathInsideStaging) {
    const fs::path confined = confine_member_path(GetParam().name);
    EXPECT_EQ(confined.generic_string(), GetParam().confined);
    EXPECT_TRUE(confined.is_relative());
}

const ConfineCase kConfineCases[] = {
    // The traversal forms all end up directly inside.
    {"../x", "x"},
    {"/x", "x"},
    {"C:/x", "x"},
    {"..\\x", "x"},
    {"\\\\host\\share\\x", "x"},
    {"\\\\?\\C:\\x", "x"},
    {"\\\\?\\UNC\\host\\share\\x", "x"},
    {"//host/share/x", "x"},
    {"../../../../etc/passwd", "etc/passwd"},
    {"C:x", "x"},
    {"c:\\Windows\\x", "Windows/x"},
    {"a/../../b", "a/b"},
    // Ordinary names keep their folders.
    {"Brisane.exe", "Brisane.exe"},
    {"_internal/assets/logo.png", "_internal/assets/logo.png"},
    {"_internal\\assets\\logo.png", "_internal/assets/logo.png"},
    {"mixed/sep\\arators", "mixed/sep/arators"},
    {"a/./b", "a/b"},
    {"a//b", "a/b"},
    {"folder/", "folder"},
    {".hidden", ".hidden"},
    {"a..b/c.", "a..b/c."},
    // What Windows would read as "." or ".." goes as well.
    {"a/.../b", "a/b"},
    {"a/. ./b", "a/b"},
    // Nothing left: skip the member.
    {"", ""},
    {".", ""},
    {"..", ""},
    {"./..", ""},
    {"../../", ""},
    {"/", ""},
    {"\\\\host\\share", ""},
    {"C:", ""},
    {"\\\\?\\C:\\", ""},
    // A name ends at its first NUL.
    {std::string("ok\0/../../x", 11), "ok"},
};

INSTANTIATE_TEST_SUITE_P(Names, ConfineMemberPath, ::testing::ValuesIn(kConfineCases));

class ExtractPackage : public ::testing::Test {
  protected:
    // Declared first because the two paths below are built from it while the members are
    // initialised.
    ScratchFolder sandbox;
    fs::path zip = sandbox.path() / "update.zip";
    // Not created here: `extract_package` has to make it, and tests about stale content fill it
    // themselves beforehand.
    fs::path dest = sandbox.path() / "temp_update";
};

// Each way of pointing outside gets its own file name and content, so that a member landing in the
// wrong place, or on top of another, can be told apart.
TEST_F(ExtractPackage, TraversalMembersLandInsideAndNothingOutside) {
    write_zip(zip, {file_member("../t1", "1"), file_member("/t2", "2"), file_member("C:/t3", "3"),
                    file_member("..\\t4", "4"), file_member("\\\\host\\share\\t5", "5"),
                    file_member("\\\\?\\C:\\t6", "6"), file_member("../../deep/t7", "7"),
                    file_member("..", "skipped")});
    const auto done = extract_package(zip, dest);
    ASSERT_TRUE(done.ok()) << done.message();

    // Lists the whole sandbox, not only the staging folder, so a file written beside it would
    // break the comparison. Eight members go in and seven files come out: ".." leaves nothing to
    // write.
    const std::set<std::string> expected = {
        "update.zip",       "temp_update",        "temp_update/t1", "temp_update/t2",
        "temp_update/t3",   "temp_update/t4",     "temp_update/t5", "temp_update/t6",
        "temp_update/deep", "temp_update/deep/t7"};
    EXPECT_EQ(tree_of(sandbox.path()), expected);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(read_text(dest / ("t" + std::to_string(i))), std::to_string(i));
    }
    // "../../deep/t7" would climb past the sandbox, where the listing above does not reach, so the
    // place is checked on its own.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "deep" / "t7"));
}

TEST_F(ExtractPackage, UnpacksInstallationLayout) {
    // The fixed seed yields the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string large(100'000, '\0');
    for (char& c : large) c = static_cast<char>(random() % 16);  // compressible, several chunks
    // `_internal/assets` has no folder member of its own and must be made on the way to the logo,
    // while `_internal/empty/` has no file and exists only through its folder member.
    write_zip(zip,
              {file_member("Brisane.exe", "program"), folder_member("_internal/"),
               file_member("_internal/assets/logo.png", large), folder_member("_internal/empty/"),
               file_member("_internal/مجلد/ملف.txt", "unicode")});
    const auto done = extract_package(zip, dest);
    ASSERT_TRUE(done.ok()) << done.message();

    EXPECT_EQ(read_text(dest / "Brisane.exe"), "program");
    // Comparing all 100,000 bytes shows that the chunks are joined in order with none lost.
    EXPECT_EQ(read_text(dest / "_internal/assets/logo.png"), large);
    EXPECT_TRUE(fs::is_directory(dest / "_internal/empty"));
    EXPECT_TRUE(fs::is_empty(dest / "_internal/empty"));
    // u8 literals make the path from UTF-8 whatever the platform's narrow encoding is, so the test
    // looks for the name the archive means.
    EXPECT_EQ(read_text(dest / "_internal" / fs::path(u8"مجلد") / fs::path(u8"ملف.txt")),
              "unicode");
}

TEST_F(ExtractPackage, RemovesStaleStagingFolderFirst) {
    // Three kinds of leftovers: a file at the top, one in nested folders, and one with the same
    // name as a new member. Merging into the old folder would keep the first two, and a new
    // installation would carry files of an old one.
    write_text(dest / "stale.txt", "old");
    write_text(dest / "_internal/old/leftover.dat", "old");
    write_text(dest / "Brisane.exe", "old program");
    write_zip(zip, {file_member("Brisane.exe", "new program")});
    ASSERT_TRUE(extract_package(zip, dest).ok());
    EXPECT_EQ(tree_of(dest), std::set<std::string>{"Brisane.exe"});
    EXPECT_EQ(read_text(dest / "Brisane.exe"), "new program");
}

TEST_F(ExtractPackage, SymlinkMemberBecomesPlainFileWithLinkText) {
    // 0120777 is the unix mode of a symbolic link, whose content is the link's target. Made as a
    // real link, it would let a later write or read through it leave the staging folder.
    write_zip(zip, {file_member("link", "../../outside", 0120777),
                    file_member("abs_link", "/etc/passwd", 0120777)});
    ASSERT_TRUE(extract_package(zip, dest).ok());
    for (const char* name : {"link", "abs_link"}) {
        // `symlink_status` looks at the entry itself; `status` would follow a link and judge its
        // target.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest / name))) << name;
        // The 0777 belongs to the link mode and must not turn the text file into an executable.
        EXPECT_FALSE(testing::owner_may_execute(dest / name)) << name;
    }
    EXPECT_EQ(read_text(dest / "link"), "../../outside");
    EXPECT_EQ(read_text(dest / "abs_link"), "/etc/passwd");
}

TEST_F(ExtractPackage, KeepsOwnerExecutableBit) {
    // Three sources of the bit: a mode with it, a mode without it, and a member with no mode
    // given. Only the first may end up executable.
    write_zip(zip, {file_member("Brisane.exe", "#!/bin/sh\n", 0100755),
                    file_member("_internal/data.txt", "plain", 0100644),
                    file_member("no_mode.txt", "plain")});
    ASSERT_TRUE(extract_package(zip, dest).ok());
    EXPECT_TRUE(testing::owner_may_execute(dest / "Brisane.exe"));
    EXPECT_FALSE(testing::owner_may_execute(dest / "_internal/data.txt"));
    EXPECT_FALSE(testing::owner_may_execute(dest / "no_mode.txt"));
}

TEST_F(ExtractPackage, MemberBelowAFileFailsNamingIt) {
    // The two paths differ, so this is no collision of names; it fails because the second member
    // needs a folder where the first has put a file. The message must name the member that could
    // not be written.
    write_zip(zip, {file_member("Brisane.exe", "program"), file_member("Brisane.exe/x", "x")});
    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("Brisane.exe/x"), std::string::npos) << done.message();
}

TEST_F(ExtractPackage, DamagedMemberFailsNamingIt) {
    const std::string content(4000, 'A');
    ZipMember member = file_member("_internal/data.bin", content);
    // Stored without compression, the content stands in the archive as it is, so the test can find
    // it and change a byte of the data itself.
    member.stored = true;
    write_zip(zip, {member});
    std::string bytes = read_text(zip);
    const size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    // One byte is replaced by another, so every offset and size in the archive stays right and
    // only the checksum can reveal the damage.
    bytes[at + 1000] = 'B';  // the CRC no longer matches
    write_text(zip, bytes);

    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("_internal/data.bin"), std::string::npos) << done.message();
    EXPECT_NE(done.message().find("CRC"), std::string::npos) << done.message();
}

TEST_F(ExtractPackage, AMemberThatLiesAboutItsSizeStopsAtTheDeclaredSize) {
    // The data unpacks to 1 MiB while the archive is changed to declare 10 bytes. The size limit
    // is worked out from declared sizes, so it means something only if writing stops at them.
    write_zip(zip, {file_member("Brisane.exe", std::string(1 << 20, 'x'))});
    testing::forge_declared_size(zip, "Brisane.exe", 10);
    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("Brisane.exe"), std::string::npos) << done.message();
    EXPECT_NE(done.message().find("10 bytes"), std::string::npos) << done.message();
    std::error_code ec;
    // With `ec` a missing file gives the largest possible value instead of an exception, so this
    // holds only for a file that is there with at most 10 bytes.
    EXPECT_LE(fs::file_size(dest / "Brisane.exe", ec), 10u);
}

TEST_F(ExtractPackage, AMemberShorterThanItDeclaresFails) {
    // The opposite lie: 4000 bytes where 8000 are declared. Without an error a program cut short
    // would pass for a whole one.
    write_zip(zip, {file_member("Brisane.exe", std::string(4000, 'x'))});
    testing::forge_declared_size(zip, "Brisane.exe", 8000);
    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("Brisane.exe"), std::string::npos) << done.message();
}

TEST_F(ExtractPackage, APackageThatWouldExpandBeyondTheCapWritesNothing) {
    // Zeros deflate about a thousandfold: far beyond the 64-fold a real installation reaches.
    write_zip(zip, {file_member("Brisane.exe", "program"),
                    file_member("_internal/bomb.bin", std::string(8 << 20, '\0'))});
    const auto package_size = fs::file_size(zip);
    // Checks the test's own premise: the archive has to be smaller than 131,072 bytes (8 MiB /
    // 64), or the member would fit within the limit and nothing would be refused.
    ASSERT_LT(package_size * 64, 8u << 20);
    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find(std::to_string(unpacked_size_limit(package_size))),
              std::string::npos)
        << done.message();
    EXPECT_FALSE(fs::exists(dest / "_internal/bomb.bin"));
    // The program comes first in the archive and is harmless by itself; its absence shows that the
    // sizes are added up before the first file is written.
    EXPECT_FALSE(fs::exists(dest / "Brisane.exe"));
}

// 1000 bytes allow 64,000. A package of 64 MiB reaches 4 GiB exactly, and one of 1 TiB stays
// there. The 64-bit operands matter, because 1 << 40 does not fit an int.
TEST(UnpackedSizeLimit, IsSixtyFourTimesThePackageAndAtMostFourGibibytes) {
    EXPECT_EQ(unpacked_size_limit(1000), 64'000u);
    EXPECT_EQ(unpacked_size_limit(std::uint64_t{64} << 20), std::uint64_t{4} << 30);
    EXPECT_EQ(unpacked_size_limit(std::uint64_t{1} << 40), std::uint64_t{4} << 30);
}

// `path` is the cleaned path as the message spells it. For names that differ only in the eyes of
// Windows, that is the spelling of the later member.
struct CollisionCase {
    const char* label;
    std::vector<std::string> names;  // the first two are written; a trailing '/' makes a folder
    std::string path;                // where both land
    bool same_name = false;          // the second is renamed to the first after writing
};

void PrintTo(const CollisionCase& c, std::ostream* out) {
    *out << c.label;
}

class MembersOnOnePath : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(MembersOnOnePath, FailNamingThePathBeforeAnythingIsWritten) {
    ScratchFolder sandbox;
    const fs::path zip = sandbox.path() / "update.zip";
    const fs::path dest = sandbox.path() / "temp_update";
    std::vector<ZipMember> members;
    for (const std::string& name : GetParam().names) {
        // `back()` needs a name that is not empty. Each file's content tells which name it came
        // from.
        members.push_back(name.back() == '/' ? folder_member(name)
                                             : file_member(name, "from " + name));
    }
    write_zip(zip, members);
    // Two members with exactly the same name are made by patching the finished archive. Both names
    // have the same length ("Brisane.exf" and "Brisane.exe"), so replacing one by the other shifts
    // no offset in it.
    if (GetParam().same_name) {
        std::string bytes = read_text(zip);
        testing::replace_all(bytes, GetParam().names[1], GetParam().names[0]);
        write_text(zip, bytes);
    }
    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("two members at " + GetParam().path), std::string::npos)
        << done.message();
    // The collision must be found by comparing paths beforehand, not by running into a file that
    // the first member has already made.
    EXPECT_EQ(done.message().find("File already exists"), std::string::npos) << done.message();
    // Neither of the two may win: which one did would depend on the order in the archive.
    EXPECT_FALSE(fs::exists(dest / GetParam().path));
}

// The first rows collide on every platform once the names are cleaned: "a/../b" becomes "a/b", and
// a backslash becomes a slash. The later ones are distinct files on Linux and are refused there as
// well, so that a package means the same everywhere. The last row shows that folding case does not
// stop at ASCII.
INSTANTIATE_TEST_SUITE_P(
    Table, MembersOnOnePath,
    ::testing::Values(
        CollisionCase{"DotPrefix", {"./Brisane.exe", "Brisane.exe"}, "Brisane.exe"},
        CollisionCase{"SameNameTwice", {"Brisane.exe", "Brisane.exf"}, "Brisane.exe", true},
        CollisionCase{
            "Separators", {"_internal/logo.png", "_internal\\logo.png"}, "_internal/logo.png"},
        CollisionCase{"Traversal", {"a/../b", "a/b"}, "a/b"},
        CollisionCase{"FolderAndFile", {"_internal/", "_internal"}, "_internal"},
        // One file to Windows, which folds case and drops the dots and blanks ending a name.
        CollisionCase{"CaseFolded", {"Brisane.exe", "BRISANE.EXE"}, "BRISANE.EXE"},
        CollisionCase{"TrailingDot", {"Brisane.exe", "Brisane.exe."}, "Brisane.exe."},
        CollisionCase{"TrailingBlank", {"Brisane.exe", "Brisane.exe "}, "Brisane.exe "},
        CollisionCase{"FolderWithTrailingDot",
                      {"_internal/Qt6Core.dll", "_internal./Qt6Core.dll"},
                      "_internal./Qt6Core.dll"},
        CollisionCase{"FolderCaseFolded", {"_internal/a.dll", "_Internal/A.DLL"}, "_Internal/A.DLL"},
        CollisionCase{"BeyondAscii", {"_internal/\u00e4.txt", "_internal/\u00c4.txt"},
                      "_internal/\u00c4.txt"}),
    [](const auto& info) { return std::string(info.param.label); });

// Names Windows cannot hold as files: its reserved characters, an alternate data stream of another
// file, the devices' names whatever their extension or case. (A control character never reaches
// the check through libzip, which reads a name not marked UTF-8 as code page 437.)
class NamesWindowsCannotHold : public ::testing::TestWithParam<std::string> {};

TEST_P(NamesWindowsCannotHold, AreRefusedBeforeAnythingIsWritten) {
    ScratchFolder sandbox;
    const fs::path zip = sandbox.path() / "update.zip";
    const fs::path dest = sandbox.path() / "temp_update";
    // The good program stands first, so its absence afterwards shows that all names are checked
    // before anything is written.
    write_zip(zip, {file_member("Brisane.exe", "program"), file_member(GetParam(), "bytes")});
    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok()) << GetParam();
    EXPECT_NE(done.message().find("Windows cannot hold a file named"), std::string::npos)
        << done.message();
    EXPECT_FALSE(fs::exists(dest / "Brisane.exe"));
}

// A device name counts in any case, with an extension ("aux.txt"), with a blank before the dot
// ("PRN .txt") and as a folder on the way ("_internal/nul/x.dll"). Windows also takes the
// superscript digit U+00B9 for a 1, so "COM¹" is COM1.
INSTANTIATE_TEST_SUITE_P(Names, NamesWindowsCannotHold,
                         ::testing::Values("_internal/x.dll:evil", "a<b", "a>b", "a\"b", "a|b",
                                           "a?b", "a*b", "CON",
                                           "con", "aux.txt", "_internal/NUL.dll", "Com1",
                                           "lpt9.log", "PRN .txt", "COM\u00b9", "CONIN$",
                                           "_internal/nul/x.dll"));

// The counterpart that keeps the check from refusing too much.
TEST(NamesWindowsCanHold, AreUnpacked) {
    ScratchFolder sandbox;
    const fs::path zip = sandbox.path() / "update.zip";
    const fs::path dest = sandbox.path() / "temp_update";
    // Near misses: "COM10" has a digit too many, "lpt" has none, and "console.txt", "auxiliary"
    // and "nul_x" only begin like a device. The last name shows that letters beyond ASCII are
    // fine.
    const std::vector<std::string> names = {"console.txt", "COM10", "auxiliary", "lpt", "nul_x",
                                            "a.b.c", "\u00e4\u00f6"};
    std::vector<ZipMember> members;
    for (const std::string& name : names) members.push_back(file_member(name, name));
    write_zip(zip, members);
    const auto done = extract_package(zip, dest);
    ASSERT_TRUE(done.ok()) << done.message();
    // The names hold UTF-8 in plain strings; going through u8string keeps the platform's narrow
    // encoding out of the path.
    for (const std::string& name : names)
        EXPECT_EQ(read_text(dest / fs::path(std::u8string(name.begin(), name.end()))), name);
}

// Compared with the start of the message only, so more text may follow it.
const std::string kLayoutFailure = "the package does not hold Brisane.exe and _internal at its top";

struct LayoutCase {
    const char* label;
    std::vector<ZipMember> members;
    bool accepted;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.label;
}

class PackageLayout : public ::testing::TestWithParam<LayoutCase> {};

// Goes through `stage_package`, which also demands the installation's layout; `extract_package` on
// its own accepts any tree, as the tests above show.
TEST_P(PackageLayout, OnlyAnInstallationAtTheTopIsStaged) {
    ScratchFolder sandbox;
    const fs::path zip = sandbox.path() / "update.zip";
    write_zip(zip, GetParam().members);
    const auto staged = stage_package(zip, sandbox.path() / "temp_update");
    if (GetParam().accepted) {
        EXPECT_TRUE(staged.ok()) << staged.message();
    } else {
        ASSERT_FALSE(staged.ok());
        EXPECT_EQ(staged.message().rfind(kLayoutFailure, 0), 0u) << staged.message();
    }
}

// Shared by the rows below, so that each row shows only what is different about it.
const ZipMember kProgram = file_member("Brisane.exe", "program", 0100755);
const ZipMember kStandin = file_member("_internal/brisane-cmd", "stand-in", 0100755);

INSTANTIATE_TEST_SUITE_P(
    Table, PackageLayout,
    ::testing::Values(
        LayoutCase{"Installation", {kProgram, kStandin, file_member("_internal/a.dat", "a")}, true},
        LayoutCase{"BackslashesAndDotPrefix",
                   {file_member("./Brisane.exe", "p"), file_member("_internal\\brisane-cmd", "s")},
                   true},
        LayoutCase{
            "OneFolderDown",
            {file_member("inst/Brisane.exe", "p"), file_member("inst/_internal/brisane-cmd", "s")},
            false},
        LayoutCase{"NoProgram", {kStandin}, false},
        LayoutCase{"NoSupportFolder", {kProgram}, false},
        LayoutCase{"ProgramIsAFolder",
                   {folder_member("Brisane.exe/"), file_member("Brisane.exe/x", "x"), kStandin},
                   false},
        LayoutCase{"SupportFolderIsAFile", {kProgram, file_member("_internal", "file")}, false},
#ifndef _WIN32
        LayoutCase{"LowerCaseProgram", {file_member("brisane.exe", "p"), kStandin}, false},
        // The next update is handed over by the stand-in the new installation brings.
        LayoutCase{"NoStandin", {kProgram, file_member("_internal/a.dat", "a")}, false},
        LayoutCase{"StandinIsAFolder",
                   {kProgram, folder_member("_internal/brisane-cmd/"),
                    file_member("_internal/brisane-cmd/x", "x")},
                   false},
#endif
        LayoutCase{"OnlyFolders", {folder_member("_internal/")}, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExtractPackage, ProgramAndStandinAreExecutableWithoutUnixModes) {
    // As a ZIP made on Windows holds them: no unix modes at all, or modes without exec bits.
    write_zip(zip, {file_member("Brisane.exe", "program"),
                    file_member("_internal/brisane-cmd", "stand-in", 0100644),
                    file_member("_internal/data.txt", "plain")});
    const auto staged = stage_package(zip, dest);
    ASSERT_TRUE(staged.ok()) << staged.message();
    EXPECT_TRUE(testing::owner_may_execute(dest / "Brisane.exe"));
    EXPECT_TRUE(testing::owner_may_execute(dest / "_internal/brisane-cmd"));
    EXPECT_FALSE(testing::owner_may_execute(dest / "_internal/data.txt"));
}

// `bytes` is written as the whole archive file, so a row can hold anything, down to nothing at
// all.
struct BadArchiveCase {
    const char* label;
    std::string bytes;
    const char* expected_text;
};

class ExtractBadArchive : public ::testing::TestWithParam<BadArchiveCase> {};

TEST_P(ExtractBadArchive, FailsWithDescription) {
    ScratchFolder sandbox;
    const fs::path zip = sandbox.path() / "update.zip";
    write_text(zip, GetParam().bytes);
    // An older staging folder is put in place first. It must be gone even though unpacking fails,
    // or its content could be taken for the new package.
    write_text(sandbox.path() / "temp_update/stale.txt", "old");
    const auto done = extract_package(zip, sandbox.path() / "temp_update");
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find(GetParam().expected_text), std::string::npos) << done.message();
    EXPECT_FALSE(fs::exists(sandbox.path() / "temp_update"));
}

// An error page saved under the archive's name, an empty file, and one that starts with the
// signature of a ZIP member but has no central directory, which is where a reader finds the list
// of members.
INSTANTIATE_TEST_SUITE_P(
    Archives, ExtractBadArchive,
    ::testing::Values(BadArchiveCase{"ErrorPage", "<html><body>404 Not Found</body></html>",
                                     "update.zip is not a ZIP archive"},
                      BadArchiveCase{"Empty", "", "update.zip is not a ZIP archive"},
                      BadArchiveCase{"Truncated", std::string("PK\x03\x04", 4) + "garbage",
                                     "update.zip is not a ZIP archive"}),
    [](const auto& info) { return std::string(info.param.label); });

// Nothing writes the archive here, so opening it fails, and the message has to say which file was
// wanted.
TEST_F(ExtractPackage, MissingArchiveFails) {
    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("update.zip"), std::string::npos) << done.message();
}

}  // namespace
}  // namespace brisane
