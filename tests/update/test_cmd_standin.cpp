// The command-interpreter stand-in: it must run the hand-over script exactly as the Windows
// interpreter would, and refuse anything else before touching a file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>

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
    ASSERT_TRUE(run("  @echo off  \n  \r\n   del \"%~f0\"   ").ok());
    EXPECT_FALSE(fs::exists(script));
}

TEST(Standin, MissingScriptFails) {
    ScratchFolder folder;
    EXPECT_FALSE(run_batch_file(folder.path() / "update.bat", folder.path(), {}).ok());
}

// --- Control characters: the whole script is refused before any of it runs ---

bool holds_raw_control_byte(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// Every control character but the line feed (C0 bytes, DEL, C1 controls in UTF-8), in an
// operand, a comment, a blank line and after a command; the carriage return only counts where
// it is not the one before the line feed.
std::vector<std::string> lines_with_a_control_character() {
    std::vector<std::string> characters;
    for (int c = 0; c < 0x20; ++c) {
        if (c != '\n') characters.push_back(std::string(1, static_cast<char>(c)));
    }
    characters.push_back("\x7f");
    for (const char* c1 : {"\xc2\x80", "\xc2\x85", "\xc2\x9b", "\xc2\x9f"}) {
        characters.push_back(c1);
    }
    std::vector<std::string> lines;
    for (const std::string& byte : characters) {
        lines.push_back("rd /s /q \"" + byte + "\"");
        lines.push_back("del /q \"keep" + byte + ".txt\"");
        lines.push_back(":: note " + byte + " here");
        lines.push_back("  " + byte + "  ");
        lines.push_back("@echo off" + byte);
    }
    return lines;
}

class StandinRefusesControlByte : public StandinTest,
                                  public ::testing::WithParamInterface<std::string> {};

TEST_P(StandinRefusesControlByte, BeforeRunningAnything) {
    write_text(at("keep.txt"), "kept");
    write_text(at("sub/inner.txt"), "kept");
    const auto done = run("del /q keep.txt\r\n" + GetParam() + "\r\nrd /s /q sub\r\n");
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.message().rfind("update.bat line 2: control character \\x", 0), 0u)
        << done.message();
    EXPECT_FALSE(holds_raw_control_byte(done.message())) << done.message();
    EXPECT_EQ(done.message().find("\xc2"), std::string::npos) << done.message();
    EXPECT_TRUE(fs::exists(at("keep.txt")));
    EXPECT_TRUE(fs::exists(at("sub/inner.txt")));
    EXPECT_TRUE(sleeps.empty());
    EXPECT_TRUE(starts.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryControlByte, StandinRefusesControlByte,
                         ::testing::ValuesIn(lines_with_a_control_character()));

// The path used to be cut at the NUL, which left the working folder itself to remove.
TEST_F(StandinTest, NulInAnOperandLeavesTheFolderWhole) {
    write_text(at("Brisane.exe"), "program");
    const auto done = run(std::string("rd /s /q \"\0\"\r\n", 14));
    ASSERT_FALSE(done.ok());
    EXPECT_TRUE(fs::is_directory(folder.path()));
    EXPECT_EQ(read_text(at("Brisane.exe")), "program");
    EXPECT_NE(done.message().find("rd /s /q \"\\x00\""), std::string::npos) << done.message();
}

TEST_F(StandinTest, CarriageReturnOnlyAsPartOfALineEnd) {
    write_text(at("keep.txt"), "kept");
    EXPECT_FALSE(run("@echo off\r\r\ndel /q keep.txt\r\n").ok());
    EXPECT_FALSE(run("del /q keep.txt\r").ok());
    EXPECT_TRUE(fs::exists(at("keep.txt")));
}

// --- Symbolic links are never followed out of the folder ---

// Every path below `root` with what it holds ("<folder>", "-> target" or the file's text).
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).generic_string();
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "<folder>";
        } else {
            entries[name] = read_text(entry.path());
        }
    }
    return entries;
}

// "lnk" leads to a folder outside, "exe_lnk" to a program there; "src" holds what a copy into
// "lnk" would overwrite outside.
class StandinLinks : public StandinTest {
  protected:
    ScratchFolder outside;
    void SetUp() override {
        write_text(outside.path() / "x/inner.txt", "outside");
        write_text(outside.path() / "y", "outside");
        write_text(outside.path() / "prog", "outside program");
        write_text(outside.path() / "sub/keep.txt", "outside");
        fs::create_directory_symlink(outside.path(), at("lnk"));
        fs::create_symlink(outside.path() / "prog", at("exe_lnk"));
        write_text(at("src/y"), "payload");
        write_text(at("src/x/inner.txt"), "payload");
        write_text(at("src/sub/keep.txt"), "payload");
    }
};

class StandinLinkOnTheWay : public StandinLinks,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(StandinLinkOnTheWay, IsNotFollowed) {
    write_text(script, std::string(GetParam()) + "\r\n");
    const auto outside_before = snapshot(outside.path());
    const auto inside_before = snapshot(folder.path());
    const auto done = run_batch_file(script, folder.path(), hooks);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("symbolic link"), std::string::npos) << done.message();
    EXPECT_EQ(snapshot(outside.path()), outside_before);
    EXPECT_EQ(snapshot(folder.path()), inside_before);
    EXPECT_TRUE(starts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, StandinLinkOnTheWay,
    ::testing::Values(
        "rd /s /q \"lnk\\x\"", "rd /s /q \"lnk\\sub\"", "if exist \"lnk\\x\" rd /s /q \"lnk\\x\"",
        "del /f /q \"lnk\\y\"", "del /q \"lnk\\y\"", "if exist \"lnk\\y\" del /f /q \"lnk\\y\"",
        "del /q lnk/x/inner.txt", "xcopy /e /y /q \"src\\*\" \"lnk\"",
        "xcopy /e /y /q \"src\\*\" \"lnk\\sub\"", "xcopy /e /y /q \"src\\*\" \"lnk\\new\"",
        "xcopy /e /y /q \"lnk\\*\" \"dest\"", "xcopy /e /y /q \"lnk\\sub\\*\" \"dest\"",
        "start \"\" \"lnk\"", "start \"\" \"lnk\\prog\"", "start \"\" \"exe_lnk\""));

TEST_F(StandinLinks, RemovalTakesLinksMetInsideTheTreeAsLinks) {
    write_text(at("_internal/real.txt"), "x");
    fs::create_directories(at("_internal/deeper"));
    fs::create_directory_symlink(outside.path(), at("_internal/lnk"));
    fs::create_directory_symlink(outside.path() / "sub", at("_internal/deeper/lnk2"));
    fs::create_symlink(outside.path() / "y", at("_internal/deeper/file_lnk"));
    const auto outside_before = snapshot(outside.path());
    const auto done = run("rd /s /q \"_internal\"\r\n");
    ASSERT_TRUE(done.ok()) << done.message();
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("_internal"))));
    EXPECT_EQ(snapshot(outside.path()), outside_before);
}

// A link in the source is left out, not copied as a link nor followed, and the rest still comes
// across: the old installation is already gone when the copy runs.
TEST_F(StandinLinks, CopyLeavesOutLinksAndSpecialFilesOfTheSource) {
    write_text(at("pkg/a.txt"), "a");
    write_text(at("pkg/sub/b.txt"), "b");
    fs::create_directory_symlink(outside.path(), at("pkg/lnk"));
    fs::create_symlink(outside.path() / "y", at("pkg/file_lnk"));
    fs::create_directory_symlink(outside.path() / "x", at("pkg/sub/lnk3"));
    ASSERT_EQ(mkfifo(at("pkg/pipe").c_str(), 0600), 0);
    const auto outside_before = snapshot(outside.path());
    const auto done = run("xcopy /e /y /q \"pkg\\*\" \"out\"\r\n");
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("left out"), std::string::npos) << done.message();
    const std::set<std::string> copied = {"a.txt", "sub", "sub/b.txt"};
    EXPECT_EQ(tree_of(at("out")), copied);
    EXPECT_EQ(read_text(at("out/sub/b.txt")), "b");
    EXPECT_EQ(snapshot(outside.path()), outside_before);
}

// Names met while walking come from whoever filled the folder: they are escaped like the script,
// C1 controls, line and paragraph separators and bytes that are no UTF-8 included.
struct ShownName {
    std::string name;
    std::string shown;
};

class StandinShowsName : public StandinLinks, public ::testing::WithParamInterface<ShownName> {};

TEST_P(StandinShowsName, Escaped) {
    fs::create_directories(at("pkg"));
    fs::create_symlink(outside.path() / "y", at("pkg/" + GetParam().name));
    const auto done = run("xcopy /e /y /q \"pkg\\*\" \"out\"\r\n");
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("pkg/" + GetParam().shown + " is a symbolic link, left out"),
              std::string::npos)
        << done.message();
}

INSTANTIATE_TEST_SUITE_P(Names, StandinShowsName,
                         ::testing::Values(ShownName{"bad\x01\nname", "bad\\x01\\x0aname"},
                                           ShownName{"c1\xc2\x9bname", "c1\\xc2\\x9bname"},
                                           ShownName{"line\xe2\x80\xa8"
                                                     "break",
                                                     "line\\xe2\\x80\\xa8break"},
                                           ShownName{"lone\x9b"
                                                     "byte",
                                                     "lone\\x9bbyte"},
                                           ShownName{"cut\xd9", "cut\\xd9"},
                                           ShownName{"arabic \xd9\x85\xd8\xb3\xd8\xad",
                                                     "arabic \xd9\x85\xd8\xb3\xd8\xad"}));

TEST_F(StandinLinks, CopyNeverDescendsIntoALinkOfTheDestination) {
    write_text(at("pkg/sub/keep.txt"), "payload");
    write_text(at("pkg/other.txt"), "other");
    fs::create_directories(at("out"));
    fs::create_directory_symlink(outside.path() / "sub", at("out/sub"));
    const auto outside_before = snapshot(outside.path());
    const auto done = run("xcopy /e /y /q \"pkg\\*\" \"out\"\r\n");
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("symbolic link"), std::string::npos) << done.message();
    EXPECT_EQ(read_text(at("out/other.txt")), "other");
    EXPECT_TRUE(fs::is_symlink(at("out/sub")));
    EXPECT_EQ(snapshot(outside.path()), outside_before);
}

// --- The script file itself ---

constexpr std::size_t kScriptCap = 64 * 1024;

// A script of exactly `size` bytes whose first line deletes keep.txt.
std::string script_of_size(std::size_t size) {
    std::string text = "del /q keep.txt\r\n";
    while (text.size() + 5 <= size) text += ":: x\n";
    text.append(size - text.size(), ' ');
    return text;
}

struct ScriptCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;  // returns the script to run
};

void PrintTo(const ScriptCase& script_case, std::ostream* out) {
    *out << script_case.name;
}

class StandinRefusesScriptFile : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(StandinRefusesScriptFile, QuicklyAndWithoutRunningIt) {
    ScratchFolder folder;
    write_text(folder.path() / "keep.txt", "kept");
    const fs::path script = GetParam().make(folder.path());
    auto running =
        std::async(std::launch::async, [&] { return run_batch_file(script, folder.path(), {}); });
    if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A blocked or endless read cannot be called off: end the whole run rather than hang.
        std::fprintf(stderr, "run_batch_file did not return on %s\n", GetParam().name);
        std::_Exit(1);
    }
    const auto done = running.get();
    ASSERT_FALSE(done.ok()) << GetParam().name;
    EXPECT_FALSE(done.message().empty());
    EXPECT_FALSE(holds_raw_control_byte(done.message())) << done.message();
    EXPECT_EQ(read_text(folder.path() / "keep.txt"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StandinRefusesScriptFile,
    ::testing::Values(
        ScriptCase{"missing", [](const fs::path& f) { return f / "update.bat"; }},
        ScriptCase{"empty name", [](const fs::path&) { return fs::path(); }},
        ScriptCase{"a folder",
                   [](const fs::path& f) {
                       fs::create_directories(f / "update.bat");
                       return f / "update.bat";
                   }},
        ScriptCase{"a folder named with a slash", [](const fs::path& f) { return f / ""; }},
        ScriptCase{"a FIFO",
                   [](const fs::path& f) {
                       mkfifo((f / "update.bat").c_str(), 0600);
                       return f / "update.bat";
                   }},
        ScriptCase{"endless /dev/zero", [](const fs::path&) { return fs::path("/dev/zero"); }},
        ScriptCase{"a symbolic link",
                   [](const fs::path& f) {
                       write_text(f / "real.bat", "del /q keep.txt\r\n");
                       fs::create_symlink(f / "real.bat", f / "update.bat");
                       return f / "update.bat";
                   }},
        ScriptCase{"one byte over the cap",
                   [](const fs::path& f) {
                       write_text(f / "update.bat", script_of_size(kScriptCap + 1));
                       return f / "update.bat";
                   }},
        ScriptCase{"a name with a control byte",
                   [](const fs::path& f) {
                       return f /
                              "up\x01"
                              "date.bat";
                   }}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        }
        return name;
    });

TEST_F(StandinTest, ScriptAtTheCapRuns) {
    write_text(at("keep.txt"), "kept");
    const std::string text = script_of_size(kScriptCap);
    ASSERT_EQ(text.size(), kScriptCap);
    const auto done = run(text);
    ASSERT_TRUE(done.ok()) << done.message();
    EXPECT_FALSE(fs::exists(at("keep.txt")));
}

}  // namespace
}  // namespace brisane
