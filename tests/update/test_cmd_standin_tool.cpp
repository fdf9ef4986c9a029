// The stand-in executable as the hand-over starts it: whatever it is given, it ends promptly and
// says with its exit status and one message whether the script ran.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/build_paths.hpp"
#include "tests/update/installation_support.hpp"
#include "update/handover.hpp"

extern char** environ;

namespace brisane {
namespace {
namespace fs = std::filesystem;
using testing::read_text;
using testing::ScratchFolder;
using testing::write_text;

// An exit code is present only for a normal exit. A run that could not be spawned, was ended by a
// signal or hit the time limit has none, and err then holds whatever is known about it.
struct ToolRun {
    std::optional<int> exit_code;  // nothing when it had to be killed
    std::string err;
};

// Runs brisane-cmd in `folder` with `args`, stdin and stdout on /dev/null, stderr captured; kills
// it after ten seconds.
ToolRun run_standin(const fs::path& folder, const std::vector<std::string>& args) {
    const fs::path err_file = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Standard error goes to a file and not a pipe, so the child can never block on a full pipe
    // while the parent is only polling for its end.
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Changes the folder in the child alone, so relative names such as update.bat resolve there
    // while the test keeps its own working folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const std::string standin = testing::path_from_environment("BRISANE_CMD_PATH").string();
    std::vector<std::string> words = {standin};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change or go away before the
    // spawn. The null pointer added afterwards marks the end of the list.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, standin.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly and leaves no child to wait for, so the
    // function ends here.
    if (spawned != 0) return {std::nullopt, "cannot start " + standin};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs and its process number once it
    // has ended, which also fills status for the checks after the loop.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait is short. It collects the child and
            // makes sure that nothing more is written to the error file before it is read.
            waitpid(child, &status, 0);
            return {std::nullopt, read_text(err_file)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status)) return {std::nullopt, read_text(err_file)};
    return {WEXITSTATUS(status), read_text(err_file)};
}

struct RefusedRun {
    const char* name;
    std::vector<std::string> args;
};

class StandinToolRefuses : public ::testing::TestWithParam<RefusedRun> {};

TEST_P(StandinToolRefuses, WithAMessageAndAFailingExit) {
    ScratchFolder folder;
    write_text(folder.path() / "keep.txt", "kept");
    fs::create_directories(folder.path() / "a folder");
    ASSERT_EQ(mkfifo((folder.path() / "pipe.bat").c_str(), 0600), 0);
    const ToolRun ran = run_standin(folder.path(), GetParam().args);
    ASSERT_TRUE(ran.exit_code.has_value()) << GetParam().name << " did not end: " << ran.err;
    EXPECT_NE(*ran.exit_code, 0);
    EXPECT_EQ(ran.err.rfind("brisane-cmd: ", 0), 0u) << ran.err;
    // The first line break must also be the last character, which allows exactly one line.
    // "brisane-cmd: x\n" has 15 characters and its line break at index 14.
    EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << "one line: " << ran.err;
    EXPECT_EQ(read_text(folder.path() / "keep.txt"), "kept");
}

// Covers a wrong number of arguments as well as single names that are not a readable script file.
// The labels are already valid test names and are used unchanged.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StandinToolRefuses,
    ::testing::Values(RefusedRun{"no_script", {}}, RefusedRun{"two_scripts", {"a.bat", "b.bat"}},
                      RefusedRun{"empty_name", {""}}, RefusedRun{"a_folder", {"a folder"}},
                      RefusedRun{"the_current_folder", {"."}},
                      RefusedRun{"missing", {"update.bat"}}, RefusedRun{"a_fifo", {"pipe.bat"}},
                      RefusedRun{"dev_zero", {"/dev/zero"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A text that is not the hand-over script is named, not shown: no byte of it reaches the terminal.
TEST(StandinTool, RefusesAnyOtherScriptWithoutShowingIt) {
    ScratchFolder folder;
    write_text(folder.path() / "keep.txt", "kept");
    // The length is given because the text contains a zero byte, where a plain literal would end:
    // 17 bytes for the first line and 18 for the second make 35. The escape sequence in it would
    // clear a terminal if it were echoed.
    write_text(folder.path() / "update.bat",
               std::string("del /q keep.txt\r\ndel /q \"a\0b\x1b[2J\"\r\n", 35));
    const ToolRun ran = run_standin(folder.path(), {"update.bat"});
    ASSERT_EQ(ran.exit_code, std::optional<int>(1)) << ran.err;
    // The whole output is compared, so even one byte of the script added to the message would fail
    // the test.
    EXPECT_EQ(ran.err,
              "brisane-cmd: update.bat is not the hand-over script this program writes: nothing "
              "of it was run\n");
    EXPECT_EQ(read_text(folder.path() / "keep.txt"), "kept");
}

TEST(StandinTool, RunsTheHandOverAndSaysNothing) {
    ScratchFolder folder;
    testing::make_installation_with_update(folder.path());
    ASSERT_TRUE(write_handover_script(folder.path(), "1.0.2").ok());
    release_handover_lock();  // as the program does by ending
    const ToolRun ran = run_standin(folder.path(), {"update.bat"});
    EXPECT_EQ(ran.exit_code, std::optional<int>(0)) << ran.err;
    EXPECT_EQ(ran.err, "");
    // The version text shows that the swap took place; exit code 0 alone would not, since a run
    // with nothing staged can also count as done.
    EXPECT_EQ(read_text(folder.path() / "_internal/version.txt"), "new");
    EXPECT_FALSE(fs::exists(folder.path() / "update.bat"));
    EXPECT_FALSE(fs::exists(folder.path() / "temp_update"));
}

}  // namespace
}  // namespace brisane
