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

struct ConfineCase {
    std::string name;
    std::string confined;  // generic form; empty: the member is skipped
};

class ConfineMemberPath : public ::testing::TestWithParam<ConfineCase> {};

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
    ScratchFolder sandbox;
    fs::path zip = sandbox.path() / "update.zip";
    fs::path dest = sandbox.path() / "temp_update";
};

TEST_F(ExtractPackage, TraversalMembersLandInsideAndNothingOutside) {
    write_zip(zip, {file_member("../t1", "1"), file_member("/t2", "2"), file_member("C:/t3", "3"),
                    file_member("..\\t4", "4"), file_member("\\\\host\\share\\t5", "5"),
                    file_member("\\\\?\\C:\\t6", "6"), file_member("../../deep/t7", "7"),
                    file_member("..", "skipped")});
    const auto done = extract_package(zip, dest);
    ASSERT_TRUE(done.ok()) << done.message();

    const std::set<std::string> expected = {
        "update.zip",       "temp_update",        "temp_update/t1", "temp_update/t2",
        "temp_update/t3",   "temp_update/t4",     "temp_update/t5", "temp_update/t6",
        "temp_update/deep", "temp_update/deep/t7"};
    EXPECT_EQ(tree_of(sandbox.path()), expected);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(read_text(dest / ("t" + std::to_string(i))), std::to_string(i));
    }
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "deep" / "t7"));
}

TEST_F(ExtractPackage, UnpacksInstallationLayout) {
    std::mt19937 random(7);
    std::string large(100'000, '\0');
    for (char& c : large) c = static_cast<char>(random() % 16);  // compressible, several chunks
    write_zip(zip,
              {file_member("Brisane.exe", "program"), folder_member("_internal/"),
               file_member("_internal/assets/logo.png", large), folder_member("_internal/empty/"),
               file_member("_internal/مجلد/ملف.txt", "unicode")});
    const auto done = extract_package(zip, dest);
    ASSERT_TRUE(done.ok()) << done.message();

    EXPECT_EQ(read_text(dest / "Brisane.exe"), "program");
    EXPECT_EQ(read_text(dest / "_internal/assets/logo.png"), large);
    EXPECT_TRUE(fs::is_directory(dest / "_internal/empty"));
    EXPECT_TRUE(fs::is_empty(dest / "_internal/empty"));
    EXPECT_EQ(read_text(dest / "_internal" / fs::path(u8"مجلد") / fs::path(u8"ملف.txt")),
              "unicode");
}

TEST_F(ExtractPackage, RemovesStaleStagingFolderFirst) {
    write_text(dest / "stale.txt", "old");
    write_text(dest / "_internal/old/leftover.dat", "old");
    write_text(dest / "Brisane.exe", "old program");
    write_zip(zip, {file_member("Brisane.exe", "new program")});
    ASSERT_TRUE(extract_package(zip, dest).ok());
    EXPECT_EQ(tree_of(dest), std::set<std::string>{"Brisane.exe"});
    EXPECT_EQ(read_text(dest / "Brisane.exe"), "new program");
}

TEST_F(ExtractPackage, SymlinkMemberBecomesPlainFileWithLinkText) {
    write_zip(zip, {file_member("link", "../../outside", 0120777),
                    file_member("abs_link", "/etc/passwd", 0120777)});
    ASSERT_TRUE(extract_package(zip, dest).ok());
    for (const char* name : {"link", "abs_link"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest / name))) << name;
        EXPECT_FALSE(testing::owner_may_execute(dest / name)) << name;
    }
    EXPECT_EQ(read_text(dest / "link"), "../../outside");
    EXPECT_EQ(read_text(dest / "abs_link"), "/etc/passwd");
}

TEST_F(ExtractPackage, KeepsOwnerExecutableBit) {
    write_zip(zip, {file_member("Brisane.exe", "#!/bin/sh\n", 0100755),
                    file_member("_internal/data.txt", "plain", 0100644),
                    file_member("no_mode.txt", "plain")});
    ASSERT_TRUE(extract_package(zip, dest).ok());
    EXPECT_TRUE(testing::owner_may_execute(dest / "Brisane.exe"));
    EXPECT_FALSE(testing::owner_may_execute(dest / "_internal/data.txt"));
    EXPECT_FALSE(testing::owner_may_execute(dest / "no_mode.txt"));
}

TEST_F(ExtractPackage, MemberBelowAFileFailsNamingIt) {
    write_zip(zip, {file_member("Brisane.exe", "program"), file_member("Brisane.exe/x", "x")});
    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("Brisane.exe/x"), std::string::npos) << done.message();
}

TEST_F(ExtractPackage, DamagedMemberFailsNamingIt) {
    const std::string content(4000, 'A');
    ZipMember member = file_member("_internal/data.bin", content);
    member.stored = true;
    write_zip(zip, {member});
    std::string bytes = read_text(zip);
    const size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1000] = 'B';  // the CRC no longer matches
    write_text(zip, bytes);

    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("_internal/data.bin"), std::string::npos) << done.message();
    EXPECT_NE(done.message().find("CRC"), std::string::npos) << done.message();
}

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
    write_text(sandbox.path() / "temp_update/stale.txt", "old");
    const auto done = extract_package(zip, sandbox.path() / "temp_update");
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find(GetParam().expected_text), std::string::npos) << done.message();
    EXPECT_FALSE(fs::exists(sandbox.path() / "temp_update"));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ExtractBadArchive,
    ::testing::Values(BadArchiveCase{"ErrorPage", "<html><body>404 Not Found</body></html>",
                                     "update.zip is not a ZIP archive"},
                      BadArchiveCase{"Empty", "", "update.zip is not a ZIP archive"},
                      BadArchiveCase{"Truncated", std::string("PK\x03\x04", 4) + "garbage",
                                     "update.zip is not a ZIP archive"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExtractPackage, MissingArchiveFails) {
    const auto done = extract_package(zip, dest);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("update.zip"), std::string::npos) << done.message();
}

}  // namespace
}  // namespace brisane
