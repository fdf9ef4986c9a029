// The command-interpreter stand-in: it must run the hand-over script exactly as the Windows
// interpreter would, and refuse anything else before touching a file.

#include <gtest/gtest.h>

#include "tests/update/test_unpack_support.hpp"
#include "update/cmd_standin.hpp"
#include "update/handover.hpp"

namespace brisane {
namespace {
namespace fs = std::filesystem;
using testing::owner_may_execute;
using testing::read_text;
using testing::ScratchFolder;
using testing::tree_of;
using testing::write_text;

struct Started {
    fs::path exe;
    fs::path cwd;
};

// Records what the script asks for instead of sleeping or starting anything.
class StandinTest : public ::testing::Test {
  protected:
    ScratchFolder folder;
    fs::path script = folder.path() / "update.bat";
    std::vector<int> sleeps;
    std::vector<Started> starts;
    bool start_succeeds = true;
    CmdHooks hooks{[this](int seconds) { sleeps.push_back(seconds); },
                   [this](const fs::path& exe, const fs::path& cwd) {
                       starts.push_back({exe, cwd});
                       return start_succeeds;
                   }};

    Outcome<std::monostate> run(const std::string& text) {
        write_text(script, text);
        return run_batch_file(script, folder.path(), hooks);
    }
    fs::path at(const std::string& relative) const { return folder.path() / relative; }
};

TEST_F(StandinTest, RunsHandoverScriptEndToEnd) {
    write_text(at("Brisane.exe"), "old program");
    write_text(at("_internal/old.dat"), "old");
    write_text(at("_internal/assets/logo.png"), "old logo");
    write_text(at("projects/mine.txt"), "the user's own");
    write_text(at("temp_update/Brisane.exe"), "new program");
    fs::permissions(at("temp_update/Brisane.exe"), fs::perms::owner_exec, fs::perm_options::add);
    write_text(at("temp_update/_internal/assets/logo.png"), "new logo");
    fs::create_directories(at("temp_update/_internal/empty"));
    write_text(at("update.zip"), "package");
    ASSERT_TRUE(write_handover_script(folder.path()).ok());

    const auto done = run_batch_file(script, folder.path(), hooks);
    ASSERT_TRUE(done.ok()) << done.message();

    const std::set<std::string> expected = {
        "Brisane.exe",     "_internal", "_internal/assets", "_internal/assets/logo.png",
        "_internal/empty", "projects",  "projects/mine.txt"};
    EXPECT_EQ(tree_of(folder.path()), expected);
    EXPECT_EQ(read_text(at("Brisane.exe")), "new program");
    EXPECT_TRUE(owner_may_execute(at("Brisane.exe")));
    EXPECT_EQ(read_text(at("_internal/assets/logo.png")), "new logo");
    EXPECT_EQ(sleeps, std::vector<int>{2});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].exe, at("Brisane.exe"));
    EXPECT_EQ(starts[0].cwd, folder.path());
}

TEST_F(StandinTest, HandoverScriptSurvivesMissingOldInstallation) {
    write_text(at("temp_update/Brisane.exe"), "new program");
    write_text(at("update.zip"), "package");
    ASSERT_TRUE(write_handover_script(folder.path()).ok());
    const auto done = run_batch_file(script, folder.path(), hooks);
    ASSERT_TRUE(done.ok()) << done.message();
    EXPECT_EQ(tree_of(folder.path()), std::set<std::string>{"Brisane.exe"});
}

class StandinRefuses : public StandinTest, public ::testing::WithParamInterface<const char*> {};

// The first line would delete a file: a refused script must not get that far.
TEST_P(StandinRefuses, BeforeRunningAnything) {
    write_text(at("keep.txt"), "kept");
    const auto done = run("del /q keep.txt\r\n" + std::string(GetParam()) + "\r\n");
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("update.bat line 2: "), std::string::npos) << done.message();
    EXPECT_TRUE(fs::exists(at("keep.txt")));
    EXPECT_TRUE(sleeps.empty());
    EXPECT_TRUE(starts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StandinRefuses,
    ::testing::Values(
        // Other commands and other forms of known ones.
        "echo hi", "@echo on", "rem note", ":label", "goto end", "copy a b", "set X=1", "rd a",
        "rd /q a", "rd /s a", "del a", "del /s /q a", "del /f a", "xcopy a b",
        "xcopy /e /y /q \"src\" \".\"", "start Brisane.exe", "start \"title\" Brisane.exe",
        "if exist a echo b", "if exist a", "if not exist a rd /s /q a", "timeout /t 2",
        "timeout /t -1 /nobreak > nul", "timeout /t x /nobreak > nul",
        "timeout /t 2 /nobreak > out.txt", "@del /q a",
        // Wildcards and expansions.
        "del *", "del /q *", "del /q *.txt", "rd /s /q a?", "del /q %TEMP%\\x", "del \"%~dp0\"",
        // Leaving the folder, or taking it along.
        "rd /s /q ..", "rd /s /q .", "rd /s /q \".\"", "rd /s /q /etc", "rd /s /q \\x",
        "rd /s /q C:\\Windows", "del /q C:x", "del /q ..\\x", "del /q a\\..\\..\\x",
        "del /q a/../../x", "if exist .. rd /s /q a", "if exist a rd /s /q ..",
        "xcopy /e /y /q \"src\\*\" \"..\"", "xcopy /e /y /q \"..\\*\" \".\"",
        "xcopy /e /y /q \"src\\*\" \"src\\sub\"", "xcopy /e /y /q \"src\\*\" \"src\"",
        "start \"\" \"..\\evil\"", "start \"\" /bin/sh",
        // Chaining, redirection and quoting the stand-in does not do.
        "del /q a & del /q b", "del /q a && rd /s /q b", "del /q a | more", "del /q a > log",
        "del /q (a)", "del /q a^", "del /q \"a\"b", "del /q a\"b\"", "del /q \"unterminated"));

TEST_F(StandinTest, RefusalNamesLineAndCommand) {
    const auto done = run("\r\n@echo off\r\n:: fine\r\necho hi\r\n");
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.message(), "update.bat line 4: unsupported command: echo hi");
}

TEST_F(StandinTest, TimeoutSleepsThroughHook) {
    ASSERT_TRUE(run("timeout /t 2 /nobreak > nul\r\nTIMEOUT /T 5 /NOBREAK >NUL\r\n"
                    "timeout /t 0 /nobreak > nul")
                    .ok());
    EXPECT_EQ(sleeps, (std::vector<int>{2, 5, 0}));
}

TEST_F(StandinTest, ConditionalRemovalOnlyWhenPresent) {
    write_text(at("present/inner/file.txt"), "x");
    write_text(at("old.exe"), "x");
    const auto done =
        run("if exist \"present\" rd /s /q \"present\"\r\n"
            "if exist \"absent\" rd /s /q \"absent\"\r\n"
            "if exist old.exe del /f /q old.exe\r\n"
            "if exist \"gone.exe\" del /f /q \"gone.exe\"\r\n");
    ASSERT_TRUE(done.ok()) << done.message();
    EXPECT_EQ(tree_of(folder.path()), std::set<std::string>{"update.bat"});
}

TEST_F(StandinTest, FailedCommandDoesNotStopTheRest) {
    write_text(at("update.zip"), "package");
    const auto done = run("rd /s /q \"missing\"\r\ndel /q \"update.zip\"\r\n");
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("missing"), std::string::npos) << done.message();
    EXPECT_FALSE(fs::exists(at("update.zip")));
}

TEST_F(StandinTest, RemovalKindsMustMatch) {
    write_text(at("file.txt"), "x");
    fs::create_directories(at("folder"));
    EXPECT_FALSE(run("rd /s /q file.txt").ok());
    EXPECT_FALSE(run("del /q folder").ok());
    EXPECT_TRUE(fs::exists(at("file.txt")));
    EXPECT_TRUE(fs::exists(at("folder")));
}

TEST_F(StandinTest, ReadOnlyFileNeedsForce) {
    write_text(at("Brisane.exe"), "x");
    fs::permissions(at("Brisane.exe"), fs::perms::owner_read);
    EXPECT_FALSE(run("del /q \"Brisane.exe\"").ok());
    EXPECT_TRUE(fs::exists(at("Brisane.exe")));
    EXPECT_TRUE(run("del /f /q \"Brisane.exe\"").ok());
    EXPECT_FALSE(fs::exists(at("Brisane.exe")));
}

TEST_F(StandinTest, RemovalTakesLinksNotTheirTargets) {
    ScratchFolder elsewhere;
    write_text(elsewhere.path() / "precious/file.txt", "x");
    fs::create_directory_symlink(elsewhere.path() / "precious", at("_internal"));
    fs::create_symlink(elsewhere.path() / "precious/file.txt", at("Brisane.exe"));
    ASSERT_TRUE(run("rd /s /q _internal\r\ndel /q Brisane.exe").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("_internal"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("Brisane.exe"))));
    EXPECT_EQ(read_text(elsewhere.path() / "precious/file.txt"), "x");
}

TEST_F(StandinTest, CopyIsRecursiveOverwritesAndKeepsExecBits) {
    write_text(at("src/tool"), "new tool");
    fs::permissions(at("src/tool"), fs::perms::owner_exec, fs::perm_options::add);
    write_text(at("src/sub/deeper/data.txt"), "new data");
    fs::create_directories(at("src/sub/empty"));
    write_text(at("out/sub/deeper/data.txt"), "old data");
    write_text(at("out/keep.txt"), "kept");
    const auto done = run("xcopy /e /y /q src\\* out");
    ASSERT_TRUE(done.ok()) << done.message();
    EXPECT_EQ(read_text(at("out/tool")), "new tool");
    EXPECT_TRUE(owner_may_execute(at("out/tool")));
    EXPECT_EQ(read_text(at("out/sub/deeper/data.txt")), "new data");
    EXPECT_TRUE(fs::is_directory(at("out/sub/empty")));
    EXPECT_EQ(read_text(at("out/keep.txt")), "kept");
    EXPECT_EQ(read_text(at("src/sub/deeper/data.txt")), "new data");
}

TEST_F(StandinTest, CopyNeverWritesThroughALink) {
    ScratchFolder elsewhere;
    write_text(elsewhere.path() / "victim.txt", "untouched");
    write_text(at("src/victim.txt"), "payload");
    fs::create_directories(at("out"));
    fs::create_symlink(elsewhere.path() / "victim.txt", at("out/victim.txt"));
    EXPECT_FALSE(run("xcopy /e /y /q \"src\\*\" \"out\"").ok());
    EXPECT_EQ(read_text(elsewhere.path() / "victim.txt"), "untouched");
}

TEST_F(StandinTest, CopyFromMissingFolderFails) {
    EXPECT_FALSE(run("xcopy /e /y /q \"temp_update\\*\" \".\"").ok());
}

TEST_F(StandinTest, StartGoesThroughHook) {
    write_text(at("bin/Brisane.exe"), "program");
    ASSERT_TRUE(run("start \"\" bin\\Brisane.exe").ok());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].exe, at("bin/Brisane.exe"));
    EXPECT_EQ(starts[0].cwd, folder.path());
}

TEST_F(StandinTest, StartFailures) {
    EXPECT_FALSE(run("start \"\" \"missing.exe\"").ok());
    EXPECT_TRUE(starts.empty());
    write_text(at("Brisane.exe"), "program");
    start_succeeds = false;
    EXPECT_FALSE(run("start \"\" \"Brisane.exe\"").ok());
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(StandinTest, DeletesItselfAndHonoursLineEnds) {
    // LF-only and CR LF lines, blanks around commands, no line end at the end.
    ASSERT_TRUE(run("  @echo off  \n\t\r\n   del \"%~f0\"   ").ok());
    EXPECT_FALSE(fs::exists(script));
}

TEST(Standin, MissingScriptFails) {
    ScratchFolder folder;
    EXPECT_FALSE(run_batch_file(folder.path() / "update.bat", folder.path(), {}).ok());
}

}  // namespace
}  // namespace brisane
