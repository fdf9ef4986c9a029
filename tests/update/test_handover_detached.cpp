// The hand-over with real processes: the package unpacked, the script run by the stand-in
// executable, started detached, and the new program started by it in a session of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/build_paths.hpp"
#include "tests/update/test_unpack_support.hpp"
#include "update/detached_start.hpp"
#include "update/handover.hpp"
#include "update/unpack.hpp"

namespace brisane {
namespace {
namespace fs = std::filesystem;
using testing::file_member;
using testing::read_text;
using testing::ScratchFolder;
using testing::write_text;
using testing::write_zip;

// The new "program": notes where it runs, its process and session ids and its standard output.
const std::string kNewProgram =
    "#!/bin/sh\n"
    "pwd > started.tmp\n"
    "echo $$ $(cut -d' ' -f6 /proc/$$/stat) $(readlink /proc/$$/fd/1) >> started.tmp\n"
    "mv started.tmp started.txt\n";

// The command-interpreter stand-in from the build tree.
fs::path cmd_standin() {
    return testing::path_from_environment("BRISANE_CMD_PATH");
}

bool wait_for(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(HandoverDetached, ReplacesInstallationAndStartsNewProgram) {
    ScratchFolder install;
    const fs::path& root = install.path();
    write_text(root / "Brisane.exe", "old program");
    write_text(root / "_internal/old.dat", "old");
    write_zip(root / "update.zip", {file_member("Brisane.exe", kNewProgram, 0100755),
                                    file_member("_internal/logo.png", "new logo", 0100644)});
    ASSERT_TRUE(extract_package(root / "update.zip", root / "temp_update").ok());
    ASSERT_TRUE(write_handover_script(root, "1.0.2").ok());
    release_handover_lock();  // as the program does by ending

    ASSERT_TRUE(start_detached(cmd_standin(), {"update.bat"}, root));

    ASSERT_TRUE(wait_for([&] { return fs::exists(root / "started.txt"); }));
    ASSERT_TRUE(wait_for([&] { return !fs::exists(root / "update.bat"); }));
    std::istringstream started(read_text(root / "started.txt"));
    std::string cwd, stdout_target;
    pid_t pid = 0, session = 0;
    started >> cwd >> pid >> session >> stdout_target;
    EXPECT_EQ(fs::path(cwd), root);
    EXPECT_EQ(session, pid);
    EXPECT_NE(session, getsid(0));
    EXPECT_EQ(stdout_target, "/dev/null");
    EXPECT_EQ(read_text(root / "Brisane.exe"), kNewProgram);
    EXPECT_EQ(read_text(root / "_internal/logo.png"), "new logo");
    EXPECT_FALSE(fs::exists(root / "_internal/old.dat"));
    EXPECT_FALSE(fs::exists(root / "temp_update"));
    EXPECT_FALSE(fs::exists(root / "update.zip"));
}

// Run only inside a copy of this test program laid out as an installation (below).
TEST(HandoverFromInstallation, DISABLED_StartsScriptInCurrentFolder) {
    EXPECT_TRUE(start_handover_script(fs::current_path()).ok());
}

// The installed layout: the program at the root, the stand-in in "_internal" beside it.
TEST(HandoverFromInstallation, FindsStandinBesideRunningProgram) {
    ScratchFolder install;
    const fs::path& root = install.path();
    fs::copy_file("/proc/self/exe", root / "Brisane.exe");
    fs::create_directories(root / "_internal");
    fs::copy_file(cmd_standin(), root / "_internal/brisane-cmd");
    write_text(root / "temp_update/Brisane.exe", "new program");
    write_text(root / "temp_update/_internal/version.txt", "new");
    ASSERT_TRUE(write_handover_script(root, "1.0.2").ok());
    release_handover_lock();  // as the program does by ending

    const std::string command = "cd '" + root.string() +
                                "' && ./Brisane.exe --gtest_also_run_disabled_tests "
                                "--gtest_filter=HandoverFromInstallation.DISABLED_* > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    EXPECT_TRUE(wait_for([&] { return !fs::exists(root / "update.bat"); }));
    EXPECT_EQ(read_text(root / "_internal/version.txt"), "new");
    EXPECT_EQ(read_text(root / "Brisane.exe"), "new program");
}

TEST(HandoverFromInstallation, FailsWithoutStandin) {
    // This test program lies in the build tree, with no stand-in beside it.
    ScratchFolder folder;
    ASSERT_TRUE(write_handover_script(folder.path(), "1.0.2").ok());
    release_handover_lock();  // as the program does by ending
    const auto started = start_handover_script(folder.path());
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(
        started.message().rfind("the command interpreter brisane-cmd is not installed beside ", 0),
        0u)
        << started.message();
}

TEST(StartDetached, FailsWhenItCannotStart) {
    ScratchFolder folder;
    write_text(folder.path() / "not_executable", "data");
    EXPECT_FALSE(start_detached(folder.path() / "missing", {}, folder.path()));
    EXPECT_FALSE(start_detached(folder.path() / "not_executable", {}, folder.path()));
    EXPECT_FALSE(start_detached(cmd_standin(), {"update.bat"}, folder.path() / "missing"));
}

}  // namespace
}  // namespace brisane
