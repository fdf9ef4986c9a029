// The hand-over script's bytes, its file, the stand-in's location and the installation check
// that guards the update against wiping a folder that is not an installation.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/update/test_unpack_support.hpp"
#include "update/handover.hpp"
#include "update/install_folder.hpp"

namespace brisane {
namespace {
namespace fs = std::filesystem;
using testing::read_text;
using testing::ScratchFolder;
using testing::write_text;

const std::string kBlanks(12, ' ');

// The script as it must be on disk, line by line without line ends.
std::vector<std::string> expected_lines(const std::string& exe) {
    return {
        "",
        kBlanks + "@echo off",
        kBlanks + "timeout /t 2 /nobreak > nul",
        "",
        kBlanks + ":: 1. مسح المجلد القديم والـ EXE القديم",
        kBlanks + "if exist \"_internal\" rd /s /q \"_internal\"",
        kBlanks + "if exist \"" + exe + "\" del /f /q \"" + exe + "\"",
        "",
        kBlanks + ":: 2. نقل الملفات الجديدة من المجلد المؤقت للمسار الحالي",
        kBlanks + "xcopy /e /y /q \"temp_update\\*\" \".\"",
        "",
        kBlanks + ":: 3. مسح المخلفات",
        kBlanks + "rd /s /q \"temp_update\"",
        kBlanks + "del /q \"update.zip\"",
        "",
        kBlanks + ":: 4. تشغيل البرنامج الجديد",
        kBlanks + "start \"\" \"" + exe + "\"",
        "",
        kBlanks + ":: 5. حذف ملف الباتش",
        kBlanks + "del \"%~f0\"",
        kBlanks,
    };
}

std::vector<std::string> split_at_crlf(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
        lines.push_back(text.substr(begin, end - begin));
    }
    lines.push_back(text.substr(begin));
    return lines;
}

TEST(HandoverScript, IsByteExact) {
    const std::string script = handover_script();
    EXPECT_EQ(script.size(), 720u);
    EXPECT_EQ(split_at_crlf(script), expected_lines("Brisane.exe"));
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 20);
    EXPECT_EQ(std::count(script.begin(), script.end(), '\r'), 20);
    EXPECT_TRUE(script.ends_with("\r\n" + kBlanks));
    EXPECT_FALSE(script.starts_with("\xEF\xBB\xBF"));
}

TEST(HandoverScript, NamesTheGivenExecutable) {
    EXPECT_EQ(split_at_crlf(handover_script("Other.exe")), expected_lines("Other.exe"));
}

TEST(WriteHandoverScript, CreatesOrReplacesUpdateBat) {
    ScratchFolder folder;
    write_text(folder.path() / "update.bat", std::string(5000, 'x'));
    ASSERT_TRUE(write_handover_script(folder.path()).ok());
    EXPECT_EQ(read_text(folder.path() / "update.bat"), handover_script());
    fs::remove(folder.path() / "update.bat");
    ASSERT_TRUE(write_handover_script(folder.path()).ok());
    EXPECT_EQ(read_text(folder.path() / "update.bat"), handover_script());
}

TEST(WriteHandoverScript, FailsInMissingFolder) {
    ScratchFolder folder;
    EXPECT_FALSE(write_handover_script(folder.path() / "missing").ok());
}

TEST(LocateCmdStandin, PrefersSupportFolderThenExecutableFolder) {
    ScratchFolder folder;
    const fs::path beside = folder.path() / "brisane-cmd";
    const fs::path internal = folder.path() / "_internal" / "brisane-cmd";
    EXPECT_EQ(locate_cmd_standin(folder.path()), std::nullopt);
    fs::create_directories(internal);  // a folder of that name is no stand-in
    EXPECT_EQ(locate_cmd_standin(folder.path()), std::nullopt);
    fs::remove(internal);
    write_text(beside, "x");
    EXPECT_EQ(locate_cmd_standin(folder.path()), beside);
    write_text(internal, "x");
    EXPECT_EQ(locate_cmd_standin(folder.path()), internal);
}

struct InstallationCase {
    const char* label;
    bool executable_file;
    bool executable_folder;  // "Brisane.exe" as a folder is no installation either
    bool support_folder;
    const char* missing;  // nullptr: an installation
};

class CheckInstallationFolder : public ::testing::TestWithParam<InstallationCase> {};

TEST_P(CheckInstallationFolder, AcceptsOnlyAnInstallation) {
    ScratchFolder folder;
    const InstallationCase& c = GetParam();
    if (c.executable_file) write_text(folder.path() / "Brisane.exe", "program");
    if (c.executable_folder) fs::create_directories(folder.path() / "Brisane.exe");
    if (c.support_folder) fs::create_directories(folder.path() / "_internal");
    const auto checked = check_installation_folder(folder.path());
    if (!c.missing) {
        EXPECT_TRUE(checked.ok()) << checked.message();
        return;
    }
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.message(), "the working folder " + folder.path().string() +
                                     " is not a Brisane installation (no " + c.missing + " in it)");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CheckInstallationFolder,
    ::testing::Values(InstallationCase{"Installation", true, false, true, nullptr},
                      InstallationCase{"Empty", false, false, false, "Brisane.exe and _internal"},
                      InstallationCase{"NoSupportFolder", true, false, false, "_internal"},
                      InstallationCase{"NoExecutable", false, false, true, "Brisane.exe"},
                      InstallationCase{"ExecutableIsFolder", false, true, true, "Brisane.exe"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace brisane
