// The command-interpreter stand-in: it runs the hand-over script this program writes, step by
// step as the Windows interpreter would, keeps a whole installation whatever step fails or is
// cut short, and refuses any other text before touching a file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>

#include "tests/update/installation_support.hpp"
#include "update/cmd_standin.hpp"
#include "core/installation_repair.hpp"
#include "update/handover.hpp"

namespace brisane {
namespace {
namespace fs = std::filesystem;
using testing::make_installation_with_update;
using testing::owner_may_execute;
using testing::read_text;
using testing::ScratchFolder;
using testing::started_installation;
using testing::tree_of;
using testing::write_text;

// One launch the script asked for: the program path and its working folder, as the start hook
// received them. The tests compare both, because a program started from another folder would not
// find its support folder by a relative path.
struct Started {
    fs::path exe;
    fs::path cwd;
};

// Records what the script asks for instead of sleeping or starting anything.
class StandinTest : public ::testing::Test {
  protected:
    // Declared before script, whose initializer asks this folder for its path; members are
    // initialized in order of declaration.
    ScratchFolder folder;
    fs::path script = folder.path() / "update.bat";
    std::vector<int> sleeps;
    std::vector<Started> starts;
    std::vector<std::string> steps;
    bool start_succeeds = true;
    // The lambdas hold this and write into the vectors above, so a test can read sleeps, starts
    // and steps once the run is over. A test may also put its own function in one of the hooks
    // before it runs the script.
    CmdHooks hooks{[this](int seconds) { sleeps.push_back(seconds); },
                   [this](const fs::path& exe, const fs::path& cwd) {
                       starts.push_back({exe, cwd});
                       return start_succeeds;
                   },
                   [this](std::string_view step) { steps.emplace_back(step); }};

    // Writes the text as update.bat first, so a snapshot of the folder taken before this call does
    // not contain the script.
    Outcome<std::monostate> run(const std::string& text) {
        write_text(script, text);
        return run_batch_file(script, folder.path(), hooks);
    }
    Outcome<std::monostate> run_handover() { return run(handover_script()); }
    fs::path at(const std::string& relative) const { return folder.path() / relative; }
};

// The whole tree after a finished hand-over. What is absent counts as much as what is listed:
// old_only, temp_update, _internal.old, update.zip, update.lock and update.bat must all be gone,
// while the user's project stays.
const std::set<std::string> kNewInstallation = {"Brisane.exe",
                                                "brisane-calc",
                                                "_internal",
                                                "_internal/empty",
                                                "_internal/sub",
                                                "_internal/sub/deep.txt",
                                                "_internal/version.txt",
                                                "projects",
                                                "projects/mine.brisane"};

TEST_F(StandinTest, RunsHandoverScriptEndToEnd) {
    make_installation_with_update(folder.path());
    const auto done = run_handover();
    ASSERT_TRUE(done.ok()) << done.message();
    // The tree is compared before started_installation runs the program, since that run leaves a
    // started.txt in the folder which the expected set does not hold.
    EXPECT_EQ(tree_of(folder.path()), kNewInstallation);
    EXPECT_TRUE(owner_may_execute(at("Brisane.exe")));
    EXPECT_EQ(started_installation(folder.path()), "new started");
    EXPECT_EQ(sleeps, std::vector<int>{});  // the lock was free at once
    // The hook only recorded the launch; the real start two checks earlier came from
    // started_installation. Exactly one entry means the script neither skipped the launch nor
    // repeated it.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].exe, at("Brisane.exe"));
    EXPECT_EQ(starts[0].cwd, folder.path());
    // The order is part of the check. The old support folder is renamed aside before the new one
    // moves in, the aside and the staging go only after all the moves, and the start comes after
    // the lock file is deleted.
    EXPECT_EQ(steps, (std::vector<std::string>{"lock", "ren support", "move support", "move exe",
                                               "move tool", "rd aside", "rd staging",
                                               "del package", "unlock", "del lock", "start",
                                               "del self"}));
    EXPECT_EQ(read_text(at("brisane-calc")), "new tool");  // the command-line tool came with it
}

// The program that wrote the script holds the lock until it has ended: the script waits for
// that, a second at a time, and swaps once the lock is free.
TEST_F(StandinTest, WaitsForTheProgramThatHoldsTheLock) {
    make_installation_with_update(folder.path());
    auto lock = HandoverLock::create(at("update.lock"), "1.0.2\r\n");
    ASSERT_TRUE(lock.ok()) << lock.message();
    // Replaces the recording hook, so it has to record the seconds itself. It also plays the part
    // of the old program ending, which lets the wait finish without a second process.
    hooks.sleep = [&](int seconds) {
        sleeps.push_back(seconds);
        // Assigning an empty lock over the held one lets it go. This happens in the third sleep,
        // so the tries before it fail, the next one succeeds, and sleeps ends as 1, 1, 1.
        if (sleeps.size() == 3) lock.value() = HandoverLock();  // the program has ended
    };
    const auto done = run_handover();
    ASSERT_TRUE(done.ok()) << done.message();
    EXPECT_EQ(sleeps, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(tree_of(folder.path()), kNewInstallation);
    EXPECT_EQ(started_installation(folder.path()), "new started");
}

// A program that never lets go: the script gives up after its tries, the old program starts, the
// update stays staged, and the next start tells why it was not applied.
TEST_F(StandinTest, GivesUpOnALockNeverLetGoAndLeavesTheUpdateStaged) {
    make_installation_with_update(folder.path());
    // Taken before run_handover writes update.bat, so the comparison further down also demands
    // that the script removed itself after giving up.
    const std::set<std::string> before = tree_of(folder.path());
    {
        // The inner scope keeps the lock held for the whole run and lets it go at the closing
        // brace, before the failure is read the way the next start would read it.
        auto lock = HandoverLock::create(at("update.lock"), "1.0.2\r\n");
        ASSERT_TRUE(lock.ok()) << lock.message();
        const auto done = run_handover();
        EXPECT_FALSE(done.ok());
        // The script sleeps between tries and not after the last one: with three tries there would
        // be two sleeps.
        EXPECT_EQ(sleeps.size(), std::size_t(HANDOVER_TRIES - 1));
        EXPECT_EQ(started_installation(folder.path()), "old started");
    }
    std::set<std::string> after = tree_of(folder.path());
    // The two files expected on top of the earlier tree: the lock file, left so that the next
    // start can report the failure, and the note written by started_installation.
    after.erase("update.lock");
    after.erase("started.txt");
    EXPECT_EQ(after, before);
    const auto failed = take_failed_handover(folder.path());
    ASSERT_TRUE(failed.has_value());
    // The version is the text the lock was created with, without its line ending.
    EXPECT_EQ(failed->version, "1.0.2");
    EXPECT_EQ(failed->reason, "the hand-over was cut short before it ended");
    EXPECT_FALSE(fs::exists(at("update.lock")));  // told once
}

// A step that cannot be done leaves the old installation whole, keeps what was staged, and starts
// the old program again; the run names the step that failed.
struct FailingStep {
    const char* label;
    // Runs after the installation is built and before the snapshots are taken. The second folder
    // lies outside the installation, for cases that need a link to lead somewhere else.
    std::function<void(const fs::path& root, const fs::path& outside)> spoil;
    const char* failure;  // the start of the first failure's message; nullptr: none
    const char* reason;   // why the next start says the update was not applied; nullptr: none
};

// Takes the recording hooks from StandinTest and the case from the parameter interface, so each
// failing step gets a fresh folder and empty records.
class StandinKeepsTheOldInstallation : public StandinTest,
                                       public ::testing::WithParamInterface<FailingStep> {};

TEST_P(StandinKeepsTheOldInstallation, WhenAStepCannotBeDone) {
    ScratchFolder outside;
    write_text(outside.path() / "x/keep.txt", "outside");
    make_installation_with_update(folder.path());
    GetParam().spoil(folder.path(), outside.path());
    // Both snapshots come after spoil, so they hold the spoiled state. The run must leave the
    // staged files and whatever a link leads to exactly as it found them.
    const std::set<std::string> staged_before = tree_of(at("temp_update"));
    const std::set<std::string> outside_before = tree_of(outside.path());
    const auto done = run_handover();
    // No expected failure means that the run reports success, yet the old installation must still
    // be the one that starts, just as in the failing cases.
    if (GetParam().failure == nullptr) {
        EXPECT_TRUE(done.ok()) << done.message();
    } else {
        ASSERT_FALSE(done.ok());
        // rfind with position 0 matches only at the very start, so the message must begin with the
        // step's name but may go on with further detail.
        EXPECT_EQ(done.message().rfind(GetParam().failure, 0), 0u) << done.message();
    }
    EXPECT_EQ(started_installation(folder.path()), "old started");
    // old_only exists in the old support folder alone, so this file proves that the original
    // folder is back in place and not merely one with a matching version text.
    EXPECT_EQ(read_text(at("_internal/old_only/data.txt")), "old data");
    EXPECT_EQ(tree_of(at("temp_update")), staged_before);
    EXPECT_EQ(read_text(at("update.zip")), "package");
    EXPECT_EQ(tree_of(outside.path()), outside_before);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].exe, at("Brisane.exe"));
    // The script deletes itself after a failed step too, so it cannot be run a second time by
    // accident.
    EXPECT_FALSE(fs::exists(script));
    // The next start says why the update was not applied.
    const auto failed = take_failed_handover(folder.path());
    if (GetParam().reason == nullptr) {
        EXPECT_FALSE(failed.has_value());
    } else {
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->reason, GetParam().reason);
    }
}

// The failure texts begin with the step's name as the step hook reports it. The move exe cases
// fail after the new support folder has already moved in, so to pass them the script has to put
// the new folder back into temp_update and the old one back under its name.
INSTANTIATE_TEST_SUITE_P(
    Steps, StandinKeepsTheOldInstallation,
    ::testing::Values(
        FailingStep{
            "AnAsideLeftBefore",
            [](const fs::path& r, const fs::path&) { write_text(r / "_internal.old/x", "x"); },
            "ren support: _internal.old is a folder in the way", "_internal.old is in the way"},
        FailingStep{
            "NoStagedSupportFolder",
            [](const fs::path& r, const fs::path&) { fs::remove_all(r / "temp_update/_internal"); },
            "move support: the system cannot find temp_update/_internal",
            "the new _internal could not be moved in"},
        FailingStep{"StagedSupportFolderIsALink",
                    [](const fs::path& r, const fs::path& o) {
                        // The link leads to the complete staged folder, so nothing but its being a
                        // link can make the move fail.
                        fs::rename(r / "temp_update/_internal", o / "staged");
                        fs::create_directory_symlink(o / "staged", r / "temp_update/_internal");
                    },
                    "move support: temp_update/_internal is a symbolic link, not moved",
                    "the new _internal could not be moved in"},
        FailingStep{"StagedProgramIsALink",
                    [](const fs::path& r, const fs::path& o) {
                        // The link leads to a readable file outside. The comparison of the outside
                        // tree then shows whether that file is still there.
                        fs::remove(r / "temp_update/Brisane.exe");
                        fs::create_symlink(o / "x/keep.txt", r / "temp_update/Brisane.exe");
                    },
                    "move exe: temp_update/Brisane.exe is a symbolic link, not moved",
                    "Brisane.exe could not be replaced: a program still uses it"},
        FailingStep{"AFolderInThePlaceOfTheProgram",
                    [](const fs::path& r, const fs::path&) {
                        // The program is parked under another name first, because a folder can
                        // take the name Brisane.exe only once the file has left it. It then goes
                        // inside that folder, so the staging still holds a program, one level too
                        // deep.
                        fs::rename(r / "temp_update/Brisane.exe", r / "program");
                        fs::create_directories(r / "temp_update/Brisane.exe");
                        fs::rename(r / "program", r / "temp_update/Brisane.exe/Brisane.exe");
                    },
                    "move exe: temp_update/Brisane.exe is a folder",
                    "Brisane.exe could not be replaced: a program still uses it"},
        FailingStep{
            "NoStagedProgram",
            [](const fs::path& r, const fs::path&) { fs::remove(r / "temp_update/Brisane.exe"); },
            nullptr, nullptr},
        FailingStep{"StagingFolderIsALink",
                    [](const fs::path& r, const fs::path& o) {
                        // The staged files are complete behind the link, yet the script has to
                        // leave them alone. The run counts as done and leaves nothing for the next
                        // start to report.
                        fs::rename(r / "temp_update", o / "staging");
                        fs::create_directory_symlink(o / "staging", r / "temp_update");
                    },
                    nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// The old support folder a link to somewhere else: it is moved aside and removed as the link.
TEST_F(StandinTest, ASupportFolderThatIsALinkGoesAsTheLink) {
    ScratchFolder outside;
    make_installation_with_update(folder.path());
    // Renaming keeps the old files intact outside, and the link then makes them reachable under
    // the usual name, so the installation works as before until the hand-over.
    fs::rename(at("_internal"), outside.path() / "old_support");
    fs::create_directory_symlink(outside.path() / "old_support", at("_internal"));
    const auto done = run_handover();
    ASSERT_TRUE(done.ok()) << done.message();
    EXPECT_EQ(tree_of(folder.path()), kNewInstallation);
    // The old files are still there, so removing the folder set aside took away the link and did
    // not follow it into its target.
    EXPECT_EQ(read_text(outside.path() / "old_support/version.txt"), "old");
}

// --- Cut short after any step: the next start of the program repairs the rest ---

class StandinCutShort : public StandinTest, public ::testing::WithParamInterface<std::string> {};

// A child process runs the script and kills itself at the chosen step; the parent then does what
// the next start of the program does, repair first and then the question of what failed, and
// checks which installation is left.
TEST_P(StandinCutShort, LeavesTheOldOrTheNewInstallationWholeAndStartable) {
    make_installation_with_update(folder.path());
    write_text(script, handover_script());
    // The lock object is a temporary and is gone at the end of this statement. The file with the
    // version stays behind, not held by anyone, so the child can take the lock at once and the
    // parent can later read 1.0.2 from it.
    ASSERT_TRUE(HandoverLock::create(at("update.lock"), "1.0.2\r\n").ok());
    const std::string last_step = GetParam();
    // A separate process is needed because SIGKILL gives no chance to clean up: no destructor and
    // no handler runs, much as in a power cut or a forced end. The scratch folder is shared with
    // the parent through the file system.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CmdHooks killed{[](int) {}, [](const fs::path&, const fs::path&) { return true; },
                        [&](std::string_view step) {
                            if (step == last_step) ::kill(::getpid(), SIGKILL);
                        }};
        (void)run_batch_file(script, folder.path(), killed);
        // Reached only if the chosen step was never reported. _Exit skips destructors and exit
        // handlers, so the child neither deletes the parent's scratch folder nor carries on with
        // the test run.
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Death by SIGKILL proves that the step was reached. A misspelt or dropped step name would let
    // the child exit with 0, and the test would then pass without having cut anything short.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "no step " << last_step;

    const auto repaired = repair_interrupted_handover(folder.path());
    ASSERT_TRUE(repaired.ok()) << repaired.message();
    const std::string started = started_installation(folder.path());
    // Either version is acceptable, since it depends on how far the script got. A mix is not: each
    // program starts only beside a support folder of its own version.
    EXPECT_TRUE(started == "old started" || started == "new started") << started;
    EXPECT_FALSE(fs::exists(at("_internal.old")));
    EXPECT_EQ(read_text(at("projects/mine.brisane")), "the user's own");
    // Read once for both outcomes, and after the repair, which decides whether the old or the new
    // installation remains.
    const auto failed = take_failed_handover(folder.path());
    if (started == "old started") {  // the update is still staged for another attempt
        EXPECT_EQ(read_text(at("temp_update/_internal/version.txt")), "new");
        ASSERT_TRUE(failed.has_value()) << "the next start would not say so";
        EXPECT_EQ(failed->version, "1.0.2");
    } else {
        EXPECT_FALSE(failed.has_value());
        // The leftovers go too: the new installation as it is after a whole hand-over, with
        // the command-line tool that came with it.
        EXPECT_EQ(read_text(at("brisane-calc")), "new tool");
        EXPECT_FALSE(fs::exists(at("temp_update")));
        EXPECT_FALSE(fs::exists(at("update.zip")));
    }
    EXPECT_FALSE(fs::exists(at("update.lock")));
}

// The names must match those the step hook receives, in full. A new step in the script needs an
// entry here as well, or a cut at that step goes untested.
INSTANTIATE_TEST_SUITE_P(EveryStep, StandinCutShort,
                         ::testing::Values("lock", "ren support", "move support", "move exe",
                                           "move tool", "rd aside", "rd staging", "del package",
                                           "unlock", "del lock", "start", "del self"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // Test names may hold only letters, digits and underscores, so "ren
                             // support" becomes "ren_support".
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// --- A full disk: renames need no space ---

// Run below, in a mount namespace of its own, by the test after it.
TEST(StandinOnAFullDisk, DISABLED_HandsOverInAFilledFileSystem) {
    ScratchFolder folder;
    const fs::path root = folder.path() / "tiny";
    fs::create_directory(root);
    // Makes every mount in this namespace private, so that the small file system mounted next does
    // not spread to the rest of the machine. Both mounts need the rights that the test below
    // obtains through unshare.
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0)
        << std::strerror(errno);
    ASSERT_EQ(::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
    make_installation_with_update(root);
    // Installation and script are written before the filler, while there is still room for them.
    write_text(root / "update.bat", handover_script());
    {
        std::ofstream filler(root / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes blocks of 4096 bytes until the stream fails, which is how the full file system
        // shows itself. The check that follows confirms that less than one block is left.
        while (filler.write(block.data(), block.size())) {
        }
    }
    ASSERT_LT(fs::space(root).available, 4096u);
    // The sleep and step hooks stay empty; only the start hook is given, and it claims success
    // without launching anything.
    const CmdHooks hooks{{}, [](const fs::path&, const fs::path&) { return true; }, {}};
    const auto done = run_batch_file(root / "update.bat", root, hooks);
    EXPECT_TRUE(done.ok()) << done.message();
    EXPECT_FALSE(fs::exists(root / "_internal.old"));
    EXPECT_FALSE(fs::exists(root / "temp_update"));
    EXPECT_EQ(read_text(root / "_internal/version.txt"), "new");
    // Compares the full text, because a file cut off for lack of space could still exist under the
    // right name.
    EXPECT_EQ(read_text(root / "Brisane.exe"), testing::program_of_version("new"));
}

TEST(StandinOnAFullDisk, HandsOverInAFilledFileSystem) {
    // Tries the command on a harmless program first, so a machine without the needed rights skips
    // the test instead of failing it.
    if (std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "unshare -m is not available here (it needs root): no private mount";
    // Starts this same test program again inside a new mount namespace. The path uses this
    // process's number because /proc/self would mean whichever process opens it, here unshare. The
    // extra flag is needed since the DISABLED_ prefix keeps the inner test out of ordinary runs.
    const std::string command =
        "unshare -m /proc/" + std::to_string(::getpid()) +
        "/exe --gtest_also_run_disabled_tests "
        "--gtest_filter=StandinOnAFullDisk.DISABLED_HandsOverInAFilledFileSystem > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << "run " << command << " to see why";
}

// --- Any other text is refused before a single step ---

class StandinRefuses : public StandinTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(StandinRefuses, BeforeRunningAnything) {
    make_installation_with_update(folder.path());
    write_text(at("keep.txt"), "kept");
    write_text(script, GetParam());
    // Taken after the script is written, so the comparison also demands that a refused script
    // stays where it is and does not delete itself.
    const std::set<std::string> before = tree_of(folder.path());
    const auto done = run_batch_file(script, folder.path(), hooks);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.message(),
              "update.bat is not the hand-over script this program writes: nothing of it was run");
    EXPECT_EQ(tree_of(folder.path()), before);
    EXPECT_TRUE(sleeps.empty());
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(steps.empty());
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Changes the first occurrence only. If the text is not found, find gives npos and replace
    // throws std::out_of_range, so a changed script cannot quietly turn a case into the unaltered
    // script.
    text.replace(text.find(from), from.size(), to);
    return text;
}

const std::string kScript = handover_script();

// Most texts are the genuine script with one small change: a line before, after or inside it,
// another target, another path, or two bytes cut from the front. The one with a zero byte passes
// its length, 13, because a string built from the bare literal would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, StandinRefuses,
    ::testing::Values("", "del /q keep.txt\r\n", "@echo off\r\ndel \"%~f0\"",
                      // The old hand-over script, which copied over a deleted installation.
                      "\r\n            @echo off\r\n            if exist \"_internal\" rd /s /q "
                      "\"_internal\"\r\n",
                      kScript + "\r\ndel /q keep.txt", "del /q keep.txt\r\n" + kScript,
                      replaced(kScript, "rd /s /q \"temp_update\"", "rd /s /q \"keep.txt\""),
                      replaced(kScript, "rd /s /q \"temp_update\"", "rd /s /q \"..\""),
                      replaced(kScript, "goto retry\r\n", "goto retry\r\ndel /q keep.txt\r\n"),
                      replaced(kScript, "\"update.zip\"", std::string("\"update.zip\0\"", 13)),
                      replaced(kScript, "\"update.zip\"", "\"..\\update.zip\""),
                      replaced(kScript, "@echo off", "@echo on"),
                      std::string(kScript).erase(0, 2)));

// --- The script file itself ---

bool holds_raw_control_byte(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20:
        // 0xC3 would be -61. The cast keeps such bytes of a UTF-8 message from being taken for
        // control bytes.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// 16384 bytes. One case below goes a single byte past it, and the last test fills it exactly.
constexpr std::size_t kScriptCap = 16 * 1024;

// A script of exactly `size` bytes whose first line deletes keep.txt.
std::string script_of_size(std::size_t size) {
    std::string text = handover_script();
    // The size must be at least the script's own length; below that the unsigned subtraction wraps
    // round to a huge count.
    text.append(size - text.size(), ' ');
    return text;
}

struct ScriptCase {
    const char* name;
    // Creates whatever the case needs inside the given folder. It may also return a path that was
    // never created or that lies elsewhere.
    std::function<fs::path(const fs::path& folder)> make;  // returns the script to run
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of ScriptCase. It
// prints the case's name where the raw bytes of the struct would otherwise appear.
void PrintTo(const ScriptCase& script_case, std::ostream* out) {
    *out << script_case.name;
}

class StandinRefusesScriptFile : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(StandinRefusesScriptFile, QuicklyAndWithoutRunningIt) {
    ScratchFolder folder;
    write_text(folder.path() / "keep.txt", "kept");
    const fs::path script = GetParam().make(folder.path());
    // Runs on a thread of its own so that the test can stop waiting: opening a FIFO for reading
    // may block until a writer comes, and here none does.
    auto running =
        std::async(std::launch::async, [&] { return run_batch_file(script, folder.path(), {}); });
    if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A blocked or endless read cannot be called off: end the whole run rather than hang.
        std::fprintf(stderr, "run_batch_file did not return on %s\n", GetParam().name);
        // Returning from the test would not help, because the destructor of a future from
        // std::async waits for its thread. Ending the process is the only way past a read that
        // never returns.
        std::_Exit(1);
    }
    const auto done = running.get();
    ASSERT_FALSE(done.ok()) << GetParam().name;
    EXPECT_FALSE(done.message().empty());
    // The message may name the file, and one case has the byte 0x01 in its name; that byte must
    // not appear raw in the text.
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
                       // The link leads to a genuine script, so it is refused for being a link and
                       // not for its text.
                       write_text(f / "real.bat", handover_script());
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
                       // The literal is split because a hex escape takes every hex digit that
                       // follows: joined, the d and a of "date" would become part of the escape.
                       return f /
                              "up\x01"
                              "date.bat";
                   }}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            // Keeps letters and digits only, so "one byte over the cap" becomes
            // "onebyteoverthecap". Two cases must not shrink to the same name, since test names
            // have to be unique.
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        }
        return name;
    });

// The hand-over script with anything after it is no longer that script, however little.
TEST_F(StandinTest, TheScriptPaddedToTheCapIsRefused) {
    write_text(at("keep.txt"), "kept");
    std::string text = handover_script();
    // Brings the text to exactly the cap, so its size alone is not over the limit and the added
    // spaces are what the refusal has to notice.
    text.append(kScriptCap - text.size(), ' ');
    const auto done = run(text);
    ASSERT_FALSE(done.ok());
    EXPECT_TRUE(fs::exists(at("keep.txt")));
}

}  // namespace
}  // namespace brisane
