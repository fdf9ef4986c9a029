// The hand-over script's bytes and the names read back from them, its file, the repair at start of
// a hand-over cut short, the stand-in's location and the installation check that guards the update
// against wiping a folder that is not an installation.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/update/installation_support.hpp"
#include "update/handover.hpp"
#include "update/install_folder.hpp"

namespace brisane {
namespace {
namespace fs = std::filesystem;
using testing::read_text;
using testing::ScratchFolder;
using testing::tree_of;
using testing::write_text;

// The indentation of each line that is not empty. It also stands alone after the last line end as
// the script's final bytes.
const std::string kBlanks(12, ' ');

// The script as it must be on disk, line by line without line ends.
std::vector<std::string> expected_lines(const std::string& exe, const std::string& support,
                                        const std::string& aside, const std::string& staging,
                                        const std::string& package,
                                        const std::string& lock = "update.lock",
                                        const std::string& tool = std::string(INSTALLED_TOOL)) {
    const std::string staged_exe = "\"" + staging + "\\" + exe + "\"";
    const std::vector<std::string> lines = {
        "",
        "@echo off",
        "",
        ":: 1. مسح المجلد القديم والـ EXE القديم",
        "if not exist " + staged_exe + " goto run",
        "set tries=0",
        ":retry",
        "call :swap >> \"" + lock + "\"",
        "if not exist " + staged_exe + " goto done",
        "set /a tries+=1",
        "if %tries% geq 15 goto run",
        "ping -n 2 127.0.0.1 > nul",
        "goto retry",
        ":done",
        "del /q \"" + lock + "\"",
        "",
        ":run",
        ":: 4. تشغيل البرنامج الجديد",
        "start \"\" \"" + exe + "\"",
        "",
        ":: 5. حذف ملف الباتش",
        "del \"%~f0\"",
        "goto :eof",
        "",
        ":: 2. نقل الملفات الجديدة من المجلد المؤقت للمسار الحالي",
        ":swap",
        "if exist \"" + aside + "\" goto inway",
        "ren \"" + support + "\" \"" + aside + "\"",
        "if exist \"" + support + "\" goto inuse",
        "move \"" + staging + "\\" + support + "\" \"" + support + "\" > nul",
        "if not exist \"" + support + "\" goto notmoved",
        "move /y " + staged_exe + " \"" + exe + "\" > nul",
        "if exist " + staged_exe + " goto unstage",
        "if exist \"" + staging + "\\" + tool + "\" move /y \"" + staging + "\\" + tool + "\" \"" +
            tool + "\" > nul",
        "",
        ":: 3. مسح المخلفات",
        "rd /s /q \"" + aside + "\"",
        "rd /s /q \"" + staging + "\"",
        "del /q \"" + package + "\"",
        "goto :eof",
        "",
        ":unstage",
        "echo " + exe + " could not be replaced: a program still uses it",
        "move \"" + support + "\" \"" + staging + "\\" + support + "\" > nul",
        "goto restore",
        ":notmoved",
        "echo the new " + support + " could not be moved in",
        ":restore",
        "ren \"" + aside + "\" \"" + support + "\"",
        "goto :eof",
        ":inuse",
        "echo " + support + " could not be moved aside: a program still uses it",
        "goto :eof",
        ":inway",
        "echo " + aside + " is in the way",
        "goto :eof",
    };
    std::vector<std::string> indented;
    for (const std::string& line : lines) indented.push_back(line.empty() ? line : kBlanks + line);
    indented.push_back(kBlanks);
    return indented;
}

// What follows the last line end is kept as an entry of its own, even when empty: "a\r\nb" gives
// "a" and "b", and "a\r\n" gives "a" and "". A lone line feed stays inside its line, where the
// comparison with the expected lines shows it.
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
    // The command-line tool is "brisane-calc.exe" on Windows, "brisane-calc" elsewhere.
    EXPECT_EQ(script.size(), 2083u + 3 * (INSTALLED_TOOL.size() - 12));
    EXPECT_EQ(split_at_crlf(script), expected_lines("Brisane.exe", "_internal", "_internal.old",
                                                    "temp_update", "update.zip"));
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 56);
    EXPECT_EQ(std::count(script.begin(), script.end(), '\r'), 56);
    EXPECT_TRUE(script.ends_with("\r\n" + kBlanks));
    EXPECT_FALSE(script.starts_with("\xEF\xBB\xBF"));
}

TEST(HandoverScript, NamesTheGivenFoldersAndFiles) {
    const HandoverNames names{"Other.exe", "support", "support.aside", "staged",
                              "p.zip",     "l.lock",  "tool"};
    EXPECT_EQ(split_at_crlf(handover_script(names)),
              expected_lines("Other.exe", "support", "support.aside", "staged", "p.zip", "l.lock",
                             "tool"));
}

TEST(HandoverScriptNames, ReadsBackTheNamesOfEveryScriptItWrites) {
    for (const HandoverNames& names :
         {HandoverNames{},
          HandoverNames{"Other.exe", "support", "support.aside", "staged", "p.zip", "l", "t"},
          HandoverNames{"a", "b", "c", "d", "e", "f", "g"}}) {
        EXPECT_EQ(handover_script_names(handover_script(names)), std::optional(names));
    }
}

// The text is a std::string and not a C string, since one of the cases has a NUL inside.
struct OtherText {
    const char* label;
    std::string text;
};

std::string with_names(std::string exe, std::string support, std::string aside = "_internal.old") {
    return handover_script({std::move(exe), std::move(support), std::move(aside), "temp_update",
                            "update.zip", "update.lock", std::string(INSTALLED_TOOL)});
}

// Changes the first occurrence only. `from` has to occur in the text: for npos,
// std::string::replace throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

std::string without_carriage_returns(std::string text) {
    std::erase(text, '\r');
    return text;
}

class HandoverScriptNamesRefuse : public ::testing::TestWithParam<OtherText> {};

TEST_P(HandoverScriptNamesRefuse, AnyOtherText) {
    EXPECT_EQ(handover_script_names(GetParam().text), std::nullopt);
}

// The intact script with the default names, from which most of the texts below are made by one
// small change.
const std::string kScript = handover_script();

INSTANTIATE_TEST_SUITE_P(
    Texts, HandoverScriptNamesRefuse,
    ::testing::Values(
        OtherText{"Empty", ""}, OtherText{"CutShort", kScript.substr(0, kScript.size() - 1)},
        OtherText{"OneMoreByte", kScript + " "}, OtherText{"OneMoreLine", kScript + "\r\n"},
        OtherText{"ByteOrderMark", "\xEF\xBB\xBF" + kScript},
        OtherText{"LineFeedsOnly", without_carriage_returns(kScript)},
        OtherText{"OneCommandChanged",
                  replaced(kScript, "rd /s /q \"temp_update\"", "rd /s /q \".\"")},
        OtherText{"ACommandAdded",
                  replaced(kScript, "goto retry\r\n", "goto retry\r\ndel /q x\r\n")},
        OtherText{"ACommentChanged", replaced(kScript, "مسح المخلفات", "مسح")},
        OtherText{"ParentFolder", with_names("..", "_internal")},
        OtherText{"CurrentFolder", with_names("Brisane.exe", ".")},
        OtherText{"SeparatorInAName", replaced(kScript, "\"update.zip\"", "\"a\\update.zip\"")},
        OtherText{"SlashInAName", replaced(kScript, "\"update.zip\"", "\"/update.zip\"")},
        OtherText{"ExpansionInAName", replaced(kScript, "\"update.zip\"", "\"%TEMP%\"")},
        OtherText{"WildcardInAName", replaced(kScript, "\"update.zip\"", "\"*.zip\"")},
        OtherText{"BlankInAName", replaced(kScript, "\"update.zip\"", "\"update zip\"")},
        OtherText{"NulInAName",
                  replaced(kScript, "\"update.zip\"", std::string("\"up\0.zip\"", 9))},
        OtherText{"ControlByteInAName", replaced(kScript, "\"update.zip\"", "\"up\x1b.zip\"")},
        OtherText{"OneNameForTwoThings", with_names("Brisane.exe", "_internal", "_internal")},
        OtherText{"ANameThatDiffersWhereItRecurs",
                  replaced(kScript, "start \"\" \"Brisane.exe\"", "start \"\" \"Other.exe\"")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WriteHandoverScript, CreatesOrReplacesUpdateBat) {
    ScratchFolder folder;
    write_text(folder.path() / "update.bat", std::string(5000, 'x'));
    ASSERT_TRUE(write_handover_script(folder.path(), "1.0.2").ok());
    EXPECT_EQ(read_text(folder.path() / "update.bat"), handover_script());
    fs::remove(folder.path() / "update.bat");
    ASSERT_TRUE(write_handover_script(folder.path(), "1.0.2").ok());
    EXPECT_EQ(read_text(folder.path() / "update.bat"), handover_script());
}

// A link at the name is taken away, never written through: neither the file it names nor a
// file it would make where it leads nowhere.
TEST(WriteHandoverScript, ReplacesWhatStandsAtTheNameAndWritesThroughNoLink) {
    ScratchFolder folder, elsewhere;
    const fs::path script = folder.path() / "update.bat";
    const std::function<void()> plants[] = {
        [&] { fs::create_symlink(elsewhere.path() / "victim.txt", script); },
        [&] { fs::create_symlink(elsewhere.path() / "made.txt", script); },
        [&] { write_text(script / "inner.txt", "a folder at the name"); },
        [&] { fs::create_directory_symlink(elsewhere.path(), script); },
    };
    for (const auto& plant : plants) {
        write_text(elsewhere.path() / "victim.txt", "untouched");
        plant();
        const auto written = write_handover_script(folder.path(), "1.0.2");
        ASSERT_TRUE(written.ok()) << written.message();
        EXPECT_FALSE(fs::is_symlink(script));
        EXPECT_EQ(read_text(script), handover_script());
        EXPECT_EQ(read_text(elsewhere.path() / "victim.txt"), "untouched");
        EXPECT_EQ(tree_of(elsewhere.path()), std::set<std::string>{"victim.txt"});
        fs::remove(script);
    }
}

TEST(WriteHandoverScript, FailsInMissingFolderNamingTheFile) {
    ScratchFolder folder;
    const auto written = write_handover_script(folder.path() / "missing", "1.0.2");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.message(), "cannot create " +
                                     (folder.path() / "missing/update.lock").string() +
                                     ": No such file or directory");
}

// --- The repair at start ---

// What a hand-over cut short after each of its steps leaves, from the program's point of view.
struct CutShort {
    const char* label;
    std::function<void(const fs::path&)> leave;  // turns a fresh installation into the state
    HandoverRepair repair;
    const char* installation;  // which one is whole afterwards
};

// Does in one rename what a step of the script does. A file already at `to` is replaced, which is
// how the new program takes the old one's place.
void move_in(const fs::path& root, const std::string& from, const std::string& to) {
    fs::rename(root / from, root / to);
}

// Each case starts from a fresh installation with a staged update and brings it into the state an
// interruption leaves. The repair must then yield one whole installation, old or new.
class RepairInterruptedHandover : public ::testing::TestWithParam<CutShort> {};

TEST_P(RepairInterruptedHandover, LeavesAWholeInstallationThatStarts) {
    ScratchFolder folder;
    const fs::path& root = folder.path();
    testing::make_installation_with_update(root);
    GetParam().leave(root);
    const auto repaired = repair_interrupted_handover(root);
    ASSERT_TRUE(repaired.ok()) << repaired.message();
    EXPECT_EQ(*repaired, GetParam().repair);
    EXPECT_EQ(testing::started_installation(root), GetParam().installation);
    // The set-aside folder must be gone in both directions: renamed back when undoing, deleted
    // when finishing.
    EXPECT_FALSE(fs::exists(root / "_internal.old"));
    EXPECT_EQ(read_text(root / "projects/mine.brisane"), "the user's own");
    if (GetParam().repair == HandoverRepair::undone) {  // the staged update is kept
        EXPECT_EQ(read_text(root / "temp_update/_internal/version.txt"), "new");
        EXPECT_TRUE(fs::exists(root / "temp_update/Brisane.exe"));
    }
    // A second repair finds nothing to do, so the repair may run at every start of the program.
    const auto again = repair_interrupted_handover(root);
    ASSERT_TRUE(again.ok()) << again.message();
    EXPECT_EQ(*again, HandoverRepair::none);
}

// The staged program decides the direction. While Brisane.exe is still in temp_update, the old
// program is in place and the hand-over is undone; once it has moved, the new one is in place and
// what remains is cleaning up.
INSTANTIATE_TEST_SUITE_P(
    States, RepairInterruptedHandover,
    ::testing::Values(CutShort{"NoneStarted", [](const fs::path&) {}, HandoverRepair::none,
                               "old started"},
                      CutShort{"SupportFolderAside",
                               [](const fs::path& r) { move_in(r, "_internal", "_internal.old"); },
                               HandoverRepair::undone, "old started"},
                      CutShort{"NewSupportFolderIn",
                               [](const fs::path& r) {
                                   move_in(r, "_internal", "_internal.old");
                                   move_in(r, "temp_update/_internal", "_internal");
                               },
                               HandoverRepair::undone, "old started"},
                      CutShort{"NewProgramIn",
                               [](const fs::path& r) {
                                   move_in(r, "_internal", "_internal.old");
                                   move_in(r, "temp_update/_internal", "_internal");
                                   // The rename replaces the old program, so from here on there is
                                   // no old Brisane.exe to go back to.
                                   move_in(r, "temp_update/Brisane.exe", "Brisane.exe");
                               },
                               HandoverRepair::finished, "new started"},
                      CutShort{"OldSupportFolderHalfRemoved",
                               [](const fs::path& r) {
                                   move_in(r, "_internal", "_internal.old");
                                   move_in(r, "temp_update/_internal", "_internal");
                                   move_in(r, "temp_update/Brisane.exe", "Brisane.exe");
                                   // Part of the old support folder is already deleted. It can no
                                   // longer serve as an installation, so finishing is the one way
                                   // left.
                                   fs::remove(r / "_internal.old/version.txt");
                               },
                               HandoverRepair::finished, "new started"},
                      CutShort{"NewSupportFolderMovedBack",
                               [](const fs::path& r) {
                                   // Follows the script's `unstage` branch up to just before the
                                   // old folder is renamed back. The files end up as in
                                   // SupportFolderAside, reached by another path.
                                   move_in(r, "_internal", "_internal.old");
                                   fs::rename(r / "temp_update/_internal", r / "_internal");
                                   fs::rename(r / "_internal", r / "temp_update/_internal");
                               },
                               HandoverRepair::undone, "old started"}),
    [](const auto& info) { return std::string(info.param.label); });

// The folder has an "_internal.old" but no Brisane.exe. The name alone must not be enough for the
// repair to rename or delete someone's data.
TEST(RepairInterruptedHandoverOutside, LeavesAFolderWithoutTheProgramAlone) {
    ScratchFolder folder;
    write_text(folder.path() / "_internal.old/mine.txt", "someone's own folder");
    const auto repaired = repair_interrupted_handover(folder.path());
    ASSERT_TRUE(repaired.ok()) << repaired.message();
    EXPECT_EQ(*repaired, HandoverRepair::none);
    EXPECT_EQ(tree_of(folder.path()),
              (std::set<std::string>{"_internal.old", "_internal.old/mine.txt"}));
}

TEST(RepairInterruptedHandoverOutside, SaysWhatItCannotMoveBack) {
    ScratchFolder folder;
    const fs::path& root = folder.path();
    testing::make_installation_with_update(root);
    move_in(root, "_internal", "_internal.old");
    move_in(root, "temp_update/_internal", "_internal");
    // The program is still staged, so the repair has to undo and move the new support folder back.
    // This file makes the place it would return to occupied.
    write_text(root / "temp_update/_internal/in_the_way.txt", "x");
    const auto repaired = repair_interrupted_handover(root);
    ASSERT_FALSE(repaired.ok());
    // The message names both the folder that should move and the one in its way, so the user can
    // clear it by hand.
    EXPECT_EQ(repaired.message(), "cannot move " + (root / "_internal").string() + " back: " +
                                      (root / "temp_update/_internal").string() + " is in the way");
}

TEST(LocateCmdStandin, PrefersSupportFolderThenExecutableFolder) {
    ScratchFolder folder;
    const fs::path beside = folder.path() / "brisane-cmd";
    const fs::path internal = folder.path() / "_internal" / "brisane-cmd";
    EXPECT_EQ(locate_cmd_standin(folder.path()), std::nullopt);
    fs::create_directories(internal);  // a folder of that name is no stand-in
    EXPECT_EQ(locate_cmd_standin(folder.path()), std::nullopt);
    // remove() suffices because the folder is empty. Its parent "_internal" stays for the file
    // written there later.
    fs::remove(internal);
    write_text(beside, "x");
    EXPECT_EQ(locate_cmd_standin(folder.path()), beside);
    // Now both places hold a file, which is what shows the preference; before this each lookup had
    // at most one candidate.
    write_text(internal, "x");
    EXPECT_EQ(locate_cmd_standin(folder.path()), internal);
}

// What to put into an empty folder and the answer expected for it. The two executable flags
// exclude each other, since both make something at the same path.
struct InstallationCase {
    const char* label;
    bool executable_file;
    bool executable_folder;  // "Brisane.exe" as a folder is no installation either
    bool support_folder;
    // The text is put into the expected message as it stands, so where two things are missing it
    // names both, joined by "and".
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
    // A null `missing` marks the one case that must be accepted. Returning here keeps the null
    // pointer out of the message built below.
    if (!c.missing) {
        EXPECT_TRUE(checked.ok()) << checked.message();
        return;
    }
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.message(), "the working folder " + folder.path().string() +
                                     " is not a Brisane installation (no " + c.missing + " in it)");
}

// Besides the whole installation, the cases leave out either part or both. ExecutableIsFolder has
// something named Brisane.exe, yet the answer must be the same as if it were absent.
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
