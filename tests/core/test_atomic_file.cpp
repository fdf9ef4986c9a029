// The atomic file writer against what a user's folder can hold: links, pipes, devices,
// folders, long names, other owners, a full disk and a failing sync.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "core/atomic_file.hpp"

namespace fs = std::filesystem;

// fsync is taken over for this test program, so that a failing disk can be played: the
// writer in the core library links against this definition instead of the C library's.
namespace {

// Drives replace_file and create_new_file on real files in a scratch folder, then checks the
// message, the bytes, the mode and the folder's list of names, where a leftover temporary file
// would show. The program defines fsync itself: each call consults the shared sync_script, which
// can make files or folders fail and can record what a watched file held at that moment. Tests
// that set the script must clear it afterwards, since it is one global for the whole program. Some
// cases need root or the right to mount, and skip themselves without it.
struct SyncScript {
    bool fail_files = false;
    bool fail_folders = false;
    // Each call: whether the descriptor was a folder, and what the watched file held then.
    std::vector<std::pair<bool, std::string>> calls;
    // While this is empty, no calls are recorded.
    fs::path watched;
};

SyncScript sync_script;

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    // RTLD_NEXT looks past this program's own definition to the C library's. A plain call to fsync
    // here would call itself without end. The lookup is done once.
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    // A descriptor that fstat cannot describe counts as a file.
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    // Recorded before the call fails or goes through, so the content shows whether the rename had
    // already happened.
    if (!sync_script.watched.empty())
        sync_script.calls.emplace_back(folder, read_bytes(sync_script.watched));
    if ((folder && sync_script.fail_folders) || (!folder && sync_script.fail_files)) {
        // The writer reads errno for its message, so it must be set as a real failure would set
        // it; EIO gives "Input/output error".
        errno = EIO;
        return -1;
    }
    return real(fd);
}

namespace brisane {
namespace {

// A folder for one test, emptied on entry and removed on exit. The path depends on the test and
// the process alone, so two objects alive in the same test would share it; loops make a new one
// per case, after the last has gone.
class Scratch {
  public:
    Scratch()
        : path_(fs::temp_directory_path() /
                ("brisane_atomic_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "_" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Scratch() {
        // The error_code form does not throw, which a destructor must not do.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }
    std::vector<std::string> entries() const { return entries_of(path_); }
    // Sorted, because a directory iterator gives names in no fixed order and the tests compare
    // whole lists. It is static so that a folder other than the scratch folder can be listed too.
    static std::vector<std::string> entries_of(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path path_;
};

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// lstat does not follow links, so a link reports its own mode. The result includes the file type
// bits; callers mask with 07777 to compare permissions.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// The umask belongs to the whole process, so it is put back even when a failed ASSERT leaves the
// test early.
class UmaskGuard {
  public:
    explicit UmaskGuard(mode_t mask) : before_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(before_); }

  private:
    mode_t before_;
};

TEST(ReplaceFile, WritesTheBytesExactlyAndLeavesNothingElse) {
    Scratch folder;
    // The length is given because the text holds a NUL: without it the string would end after
    // "%PDF", at 4 bytes instead of 14.
    const std::string bytes("%PDF\0binary\r\n\xff", 14);
    for (int round = 0; round < 2; ++round) {  // a new file, then replacing it
        ASSERT_TRUE(replace_file(folder / "report.pdf", bytes).ok());
        EXPECT_EQ(read_bytes(folder / "report.pdf"), bytes);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"report.pdf"}));
    }
    // Empty content is valid and must give an empty file, not a refusal.
    ASSERT_TRUE(replace_file(folder / "empty", "").ok());
    EXPECT_EQ(fs::file_size(folder / "empty"), 0u);
}

TEST(ReplaceFile, ANewFileTakesTheUmask) {
    Scratch folder;
    UmaskGuard mask(027);
    ASSERT_TRUE(replace_file(folder / "new.pdf", "x").ok());
    // A new file starts from 0666 and the umask takes its bits away: 0666 without 027 is 0640.
    EXPECT_EQ(mode_of(folder / "new.pdf") & 07777, 0640u);
}

TEST(ReplaceFile, AReplacedFileKeepsItsMode) {
    Scratch folder;
    UmaskGuard mask(022);
    // The umask of 022 would turn 0664 into 0644 if the mode were only passed when the new file is
    // created, so 0664 and 0606 show that it is restored in full.
    for (const mode_t mode : {0600u, 0640u, 0664u, 0755u, 0606u, 0200u}) {
        SCOPED_TRACE(mode);
        const fs::path target = folder / "report.pdf";
        write_text(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        ASSERT_TRUE(replace_file(target, "new").ok());
        EXPECT_EQ(read_bytes(target), "new");
        EXPECT_EQ(mode_of(target) & 07777, mode);
        // Each mode starts from a file made anew.
        fs::remove(target);
    }
}

TEST(ReplaceFile, AReplacedFileKeepsItsOwnerAndGroupWhereTheWriterMaySetThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    Scratch folder;
    const fs::path target = folder / "report.pdf";
    write_text(target, "old");
    // Two different numbers, so that a swapped owner and group would be noticed. The ids need no
    // account behind them.
    ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(replace_file(target, "new").ok());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_bytes(target), "new");
}

// As an editor does: the link stays a link and the file it leads to gets the new bytes.
TEST(ReplaceFile, FollowsSymbolicLinksToTheFileTheyName) {
    struct Case {
        const char* name;
        std::function<void(const Scratch&)> arrange;
        const char* link;     // what the writer is given
        const char* written;  // where the bytes must land
    };
    const Case cases[] = {
        {"a link to a file",
         [](const Scratch& f) {
             write_text(f / "real.pdf", "old");
             fs::create_symlink("real.pdf", f / "link.pdf");
         },
         "link.pdf", "real.pdf"},
        {"a chain of links, one absolute",
         [](const Scratch& f) {
             write_text(f / "real.pdf", "old");
             fs::create_symlink(f / "real.pdf", f / "second");
             fs::create_symlink("second", f / "link.pdf");
         },
         "link.pdf", "real.pdf"},
        {"a relative link into another folder",
         [](const Scratch& f) {
             fs::create_directories(f / "a" / "b");
             fs::create_directories(f / "c");
             write_text(f / "c" / "real.pdf", "old");
             // A relative link counts from the folder that holds it, not from the working
             // directory: a/b/../../c is c.
             fs::create_symlink("../../c/real.pdf", f / "a" / "b" / "link.pdf");
         },
         "a/b/link.pdf", "c/real.pdf"},
        {"a dangling link: the file it names is made",
         [](const Scratch& f) { fs::create_symlink("made.pdf", f / "link.pdf"); }, "link.pdf",
         "made.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch folder;
        c.arrange(folder);
        ASSERT_TRUE(replace_file(folder / c.link, "new").ok());
        // Replacing the link itself would also leave "new" to be read through its name, so the
        // link and the file it leads to are checked separately.
        EXPECT_TRUE(fs::is_symlink(folder / c.link));
        EXPECT_EQ(read_bytes(folder / c.written), "new");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / c.written)));
        EXPECT_EQ(read_bytes(folder / c.link), "new");
    }
}

TEST(ReplaceFile, ALinkThatLeadsNowhereFailsAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(const Scratch&)> arrange;
        std::string reason;
    };
    const Case cases[] = {
        {"a loop of two",
         [](const Scratch& f) {
             // link.pdf leads to b and b leads back, so following them never ends and the system's
             // limit on links has to stop it.
             fs::create_symlink("b", f / "link.pdf");
             fs::create_symlink("link.pdf", f / "b");
         },
         "Too many levels of symbolic links"},
        {"a link to itself",
         [](const Scratch& f) { fs::create_symlink("link.pdf", f / "link.pdf"); },
         "Too many levels of symbolic links"},
        {"a link into a folder that does not exist",
         [](const Scratch& f) { fs::create_symlink("missing/x.pdf", f / "link.pdf"); },
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch folder;
        c.arrange(folder);
        const auto before = folder.entries();
        const auto outcome = replace_file(folder / "link.pdf", "new");
        ASSERT_FALSE(outcome.ok());
        EXPECT_NE(outcome.message().find(c.reason), std::string::npos) << outcome.message();
        // The message must name the path that was given, which is the one the user knows.
        EXPECT_NE(outcome.message().find((folder / "link.pdf").string()), std::string::npos)
            << outcome.message();
        // The same names as before: neither a temporary file nor the missing target was made.
        EXPECT_EQ(folder.entries(), before);
        EXPECT_TRUE(fs::is_symlink(folder / "link.pdf"));
    }
}

// A pipe, a device, a folder or a socket is never replaced by a file and never opened, so a
// pipe with no writer cannot hang the program.
TEST(ReplaceFile, RefusesWhatIsNotARegularFile) {
    struct Case {
        const char* name;
        std::function<bool(const Scratch&)> arrange;  // false: cannot be made here
        const char* target;
        const char* kind;
    };
    const Case cases[] = {
        {"a named pipe",
         [](const Scratch& f) { return ::mkfifo((f / "out.pdf").c_str(), 0644) == 0; }, "out.pdf",
         "a named pipe"},
        {"a link to a named pipe",
         [](const Scratch& f) {
             // A link may be made before the file it names exists, so the order of these two steps
             // is free.
             fs::create_symlink("pipe", f / "out.pdf");
             return ::mkfifo((f / "pipe").c_str(), 0644) == 0;
         },
         "out.pdf", "a named pipe"},
        {"a link to /dev/null",
         [](const Scratch& f) {
             fs::create_symlink("/dev/null", f / "out.pdf");
             return true;
         },
         "out.pdf", "a device"},
        {"a device node",
         [](const Scratch& f) {
             // Only root may make one; others meet a device through a link instead.
             if (::geteuid() != 0) {
                 fs::create_symlink("/dev/zero", f / "out.pdf");
                 return true;
             }
             return ::mknod((f / "out.pdf").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         "out.pdf", "a device"},
        {"a folder", [](const Scratch& f) { return fs::create_directory(f / "out.pdf"); },
         "out.pdf", "a folder"},
        {"a folder named with a slash at its end",
         [](const Scratch& f) { return fs::create_directory(f / "adir"); }, "adir/", "a folder"},
        {"a link to a folder",
         [](const Scratch& f) {
             fs::create_symlink(f.path(), f / "out.pdf");
             return true;
         },
         "out.pdf", "a folder"},
        {"a socket",
         [](const Scratch& f) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const std::string path = (f / "out.pdf").string();
             if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
             // copy writes no closing NUL. The zeroed address and the strict length check above
             // leave one after the path.
             path.copy(address.sun_path, path.size());
             const bool bound =
                 ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             // Closing the descriptor leaves the socket's name in the folder, which is what the
             // case needs.
             return bound;
         },
         "out.pdf", "a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch folder;
        if (!c.arrange(folder)) {
            ADD_FAILURE() << "cannot make " << c.name << ": " << std::strerror(errno);
            continue;
        }
        const auto before = folder.entries();
        // The type of the name itself, without following a link, so a link that was replaced by a
        // file would be noticed.
        const fs::file_type type_before = fs::symlink_status(folder / c.target).type();
        // Run in another thread, so that a writer that blocks becomes a failed test after ten
        // seconds instead of a hang.
        auto pending = std::async(std::launch::async,
                                  [&] { return replace_file(folder.path() / c.target, "new"); });
        // The future from std::async waits for its thread when it is destroyed, so FAIL alone
        // would hang as long as the writer is stuck. Opening the pipe for both reading and writing
        // gives the writer its other end.
        if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Free a writer stuck in opening the pipe before failing.
            const int fd = ::open((folder / "out.pdf").c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            FAIL() << "the writer blocked on " << c.name;
        }
        const auto outcome = pending.get();
        ASSERT_FALSE(outcome.ok());
        // A link is named with the file it leads to.
        const std::string& message = outcome.message();
        const std::string reason = std::string(": it is ") + c.kind + ", not a regular file";
        // Only the start and the end are compared, because for a link the file it leads to is
        // named between them.
        EXPECT_EQ(message.rfind("cannot write \"" + (folder / c.target).string() + "\"", 0), 0u)
            << message;
        EXPECT_TRUE(message.ends_with(reason)) << message;
        EXPECT_EQ(folder.entries(), before);
        EXPECT_EQ(fs::symlink_status(folder / c.target).type(), type_before);
    }
}

TEST(ReplaceFile, PathsThatNameNoFileGiveTheSystemsReason) {
    Scratch folder;
    write_text(folder / "plain", "kept");
    // Each path fails for its own reason: a file used as a folder, a file with a slash after it, a
    // missing folder, a name of 256 bytes where 255 is the limit, and a NUL inside the name.
    const std::pair<std::string, std::string> cases[] = {
        {(folder / "plain" / "x.pdf").string(), "Not a directory"},
        {(folder / "plain").string() + "/", "Not a directory"},
        {(folder / "missing" / "x.pdf").string(), "No such file or directory"},
        {(folder / std::string(256, 'n')).string(), "File name too long"},
        {std::string("nul\0byte.pdf", 12), "the file name holds a NUL byte"},
    };
    for (const auto& [target, reason] : cases) {
        SCOPED_TRACE(reason);
        const auto outcome = replace_file(fs::path(target), "new");
        ASSERT_FALSE(outcome.ok());
        EXPECT_NE(outcome.message().find(reason), std::string::npos) << outcome.message();
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"plain"}));
        EXPECT_EQ(read_bytes(folder / "plain"), "kept");
    }
    // A C call would stop reading the last path at its NUL and make "nul" in the working
    // directory.
    EXPECT_FALSE(fs::exists("nul"));
}

// Any valid name must work: the temporary name beside it must not be longer than it.
TEST(ReplaceFile, NamesUpToTheSystemsLimitAreWrittenAndReplaced) {
    // Most lengths sit close to the limit of 255, where a temporary name made by adding to the
    // target's name would no longer fit. Length 1 is the other end.
    for (const std::size_t length : {1u, 233u, 234u, 240u, 250u, 254u, 255u}) {
        SCOPED_TRACE(length);
        Scratch folder;
        const std::string name =
            length < 5 ? std::string(length, 'r') : std::string(length - 4, 'r') + ".pdf";
        ASSERT_EQ(name.size(), length);
        ASSERT_TRUE(replace_file(folder / name, "first").ok());
        // The second write takes the path that replaces a file, the first the one that makes it.
        ASSERT_TRUE(replace_file(folder / name, "second").ok());
        EXPECT_EQ(read_bytes(folder / name), "second");
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{name}));
    }
}

TEST(ReplaceFile, AFullDiskFailsAndKeepsTheOldFile) {
    Scratch folder;
    const fs::path mount_point = folder / "tiny";
    fs::create_directory(mount_point);
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    // Declared after the scratch folder, so it is destroyed first: the file system is unmounted
    // before the folder beneath it is removed, also when an ASSERT ends the test early.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{mount_point};
    const fs::path target = mount_point / "report.pdf";
    write_text(target, "old report");
    // One mebibyte, 1048576 bytes, into a file system of 65536: the write must run out of space
    // partway.
    const auto outcome = replace_file(target, std::string(1 << 20, 'x'));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.message(),
              "cannot write \"" + target.string() + "\": No space left on device");
    EXPECT_EQ(read_bytes(target), "old report");
    // The partly written temporary file must be gone, or it would go on filling the disk.
    EXPECT_EQ(Scratch::entries_of(mount_point), (std::vector<std::string>{"report.pdf"}));
}

// A file the user may not write is refused, although the rename would need only the folder's
// permission: with no write permission for anyone even root is held to it.
TEST(ReplaceFile, RefusesAFileWithoutWritePermission) {
    // None of these modes has a write bit for anyone, including 0555, which may be read and run.
    for (const mode_t mode : {0444, 0400, 0440, 0555, 0000}) {
        SCOPED_TRACE(mode);
        Scratch folder;
        const fs::path target = folder / "project.brisane";
        write_text(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const auto outcome = replace_file(target, "new");
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.message(), "cannot write \"" + target.string() + "\": it is read-only");
        EXPECT_EQ(read_bytes(target), "old");
        EXPECT_EQ(mode_of(target) & 07777, mode);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"project.brisane"}));
    }
}

TEST(ReplaceFile, ALinkToAReadOnlyFileIsRefusedNamingBoth) {
    Scratch folder;
    write_text(folder / "real.pdf", "old");
    ASSERT_EQ(::chmod((folder / "real.pdf").c_str(), 0444), 0);
    fs::create_symlink("real.pdf", folder / "link.pdf");
    const auto outcome = replace_file(folder / "link.pdf", "new");
    ASSERT_FALSE(outcome.ok());
    // The full text is compared: the path that was given comes first, then the file that is really
    // read-only.
    EXPECT_EQ(outcome.message(), "cannot write \"" + (folder / "link.pdf").string() +
                                     "\" (a link to \"" + (folder / "real.pdf").string() +
                                     "\"): it is read-only");
    EXPECT_EQ(read_bytes(folder / "real.pdf"), "old");
}

// Another user's file that this user may not write, in a folder this user may write: run as
// that other user in a child process, since only root can play both.
TEST(ReplaceFile, RefusesAnotherUsersFileThatThisUserMayNotWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may act as another user";
    Scratch folder;
    // Everyone may make files in the folder, so a refusal can come only from the file's own
    // permissions.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const fs::path target = folder / "project.brisane";
    write_text(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);  // root's, written by root alone
    write_text(folder / "mine.brisane", "old");
    ASSERT_EQ(::chown((folder / "mine.brisane").c_str(), 65534, 65534), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since after setuid the process no longer has the right to change
        // it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        // One file that must be refused and one that must be written: the second shows that this
        // user can replace files here at all.
        const auto refused = replace_file(target, "new");
        const auto written = replace_file(folder / "mine.brisane", "new");
        // The child answers through its exit code, because a failed expectation in its copy of the
        // process would not reach the parent. _exit also skips the destructors, so the child does
        // not remove the folder that the parent still has to check.
        const bool as_expected =
            !refused.ok() &&
            refused.message() == "cannot write \"" + target.string() + "\": it is read-only" &&
            written.ok();
        ::_exit(as_expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(target), "old");
    EXPECT_EQ(read_bytes(folder / "mine.brisane"), "new");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"mine.brisane", "project.brisane"}));
}

// Clears the shared script after each test, even one that an ASSERT ended early, so a played
// failure does not leak into later tests.
class SyncTest : public ::testing::Test {
  protected:
    ~SyncTest() override { sync_script = {}; }
    Scratch folder;
};

// The file's bytes reach the disk before the rename makes them the target; the folder's
// entry reaches it after.
TEST_F(SyncTest, TheFileIsSyncedBeforeTheRenameAndTheFolderAfter) {
    const fs::path target = folder / "report.pdf";
    write_text(target, "old");
    // Set after the old file is written, so the record holds only the writer's own calls.
    sync_script.watched = target;
    ASSERT_TRUE(replace_file(target, "new").ok());
    // Exactly two calls: the file's, while the target still reads "old", then the folder's, when
    // it already reads "new". A rename before the first sync would show "new" in both.
    EXPECT_EQ(sync_script.calls,
              (std::vector<std::pair<bool, std::string>>{{false, "old"}, {true, "new"}}));
}

TEST_F(SyncTest, AFailedSyncIsAFailure) {
    struct Case {
        bool files, folders;
        std::string message;
        std::string left;  // what the target holds afterwards
    };
    const fs::path target = folder / "report.pdf";
    // What is left depends on the step that fails. A failed file sync comes before the rename, so
    // the old bytes stay; a failed folder sync comes after it, so the new bytes are in place and
    // the message speaks of durability instead.
    const Case cases[] = {
        {true, false, "cannot write \"" + target.string() + "\": Input/output error", "old"},
        {false, true,
         "cannot make the new \"" + target.string() +
             "\" durable: the folder could not be synced: Input/output error",
         "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Both cases share one folder, so the target is set back to "old" each time.
        write_text(target, "old");
        sync_script.fail_files = c.files;
        sync_script.fail_folders = c.folders;
        const auto outcome = replace_file(target, "new");
        // Cleared before the checks, so that the script plays no part beyond the one call it was
        // set for.
        sync_script = {};
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.message(), c.message);
        EXPECT_EQ(read_bytes(target), c.left);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"report.pdf"}));
    }
}

TEST(CreateNewFile, NeverReplacesAnything) {
    Scratch folder;
    write_text(folder / "file", "kept");
    // A link to nothing still takes the name. Following it would make "nowhere", which the check
    // below rules out.
    fs::create_symlink("nowhere", folder / "dangling");
    fs::create_directory(folder / "dir");
    for (const char* name : {"file", "dangling", "dir"}) {
        SCOPED_TRACE(name);
        // The call must fail on the name alone, whether a file, a link or a folder holds it.
        const auto outcome = create_new_file(folder / name, "new", fs::perms::owner_read);
        ASSERT_FALSE(outcome.ok());
        EXPECT_NE(outcome.message().find("File exists"), std::string::npos) << outcome.message();
    }
    EXPECT_EQ(read_bytes(folder / "file"), "kept");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"dangling", "dir", "file"}));
}

TEST(CreateNewFile, MakesTheFileWithTheGivenPermissions) {
    Scratch folder;
    // With a umask of 0, bits beyond the requested ones would not be masked away, so 0600 must
    // come from the call itself.
    UmaskGuard mask(0);
    const auto perms = fs::perms::owner_read | fs::perms::owner_write;
    ASSERT_TRUE(create_new_file(folder / "secret.key", "key", perms).ok());
    EXPECT_EQ(read_bytes(folder / "secret.key"), "key");
    EXPECT_EQ(mode_of(folder / "secret.key") & 07777, 0600u);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"secret.key"}));
}

}  // namespace
}  // namespace brisane
