// Reading an asset or any other file whose place may hold a pipe, a device or a folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "core/regular_file.hpp"

namespace brisane {
namespace {

namespace fs = std::filesystem;

// Runs read_regular_file against real files, links, pipes and devices in a scratch folder. The
// fixture makes that folder before each test and removes it afterwards. One test expects exact
// bytes back, also through a link and at the size limit; the other expects a stated reason for
// everything refused. Refusals are read on a second thread, so that a reader that hangs becomes a
// test failure.
class RegularFile : public ::testing::Test {
  protected:
    RegularFile()
        : folder(fs::temp_directory_path() / ("brisane_read_" + std::to_string(::getpid()))) {
        // The process id keeps concurrent runs apart; clearing first matters because an id can
        // recur and a leftover entry would make the symlink calls fail.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~RegularFile() override {
        // The error_code overload keeps a failed cleanup from throwing out of a destructor, which
        // would end the process.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

TEST_F(RegularFile, ReadsTheWholeFileThroughLinks) {
    // The length is explicit because the bytes hold a NUL: without it the string would stop after
    // four.
    const std::string bytes("\x89PNG\0\r\n", 7);
    std::ofstream(folder / "logo.png", std::ios::binary) << bytes;
    fs::create_symlink("logo.png", folder / "link.png");
    for (const char* name : {"logo.png", "link.png"}) {
        const auto read = read_regular_file(folder / name, 1024);
        ASSERT_TRUE(read.ok()) << read.message();
        EXPECT_EQ(read.value(), bytes);
    }
    // The limit is inclusive: zero bytes pass a limit of 0, and the seven bytes of logo.png pass a
    // limit of 7.
    std::ofstream(folder / "empty");
    ASSERT_TRUE(read_regular_file(folder / "empty", 0).ok());
    EXPECT_EQ(read_regular_file(folder / "empty", 0).value(), "");
    const auto exact = read_regular_file(folder / "logo.png", 7);
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact.value(), bytes);
}

// None of these may block or read without end; each fails with its reason.
TEST_F(RegularFile, AnythingElseFailsAtOnce) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> arrange;
        std::string reason;
    };
    const Case cases[] = {
        {"a named pipe without a writer",
         [](const fs::path& f) {
             ::mkfifo((f / "logo.png").c_str(), 0644);
             return f / "logo.png";
         },
         "it is a named pipe, not a regular file"},
        {"a link to an endless device",
         [](const fs::path& f) {
             fs::create_symlink("/dev/zero", f / "logo.png");
             return f / "logo.png";
         },
         "it is a device, not a regular file"},
        {"a folder",
         [](const fs::path& f) {
             fs::create_directory(f / "logo.png");
             return f / "logo.png";
         },
         "it is a folder, not a regular file"},
        {"a missing file", [](const fs::path& f) { return f / "logo.png"; },
         "No such file or directory"},
        {"a dangling link",
         [](const fs::path& f) {
             fs::create_symlink("gone", f / "logo.png");
             return f / "logo.png";
         },
         "No such file or directory"},
        {"a file larger than allowed",
         [](const fs::path& f) {
             // One byte past the limit of 1024 that the loop below passes.
             std::ofstream(f / "logo.png") << std::string(1025, 'x');
             return f / "logo.png";
         },
         "it is larger than 1024 bytes"},
#ifdef __linux__
        {"a link to a file of the kernel, which calls itself regular",
         [](const fs::path& f) {
             // The kernel reports such files as regular with size 0, so neither the type nor the
             // size gives them away.
             fs::create_symlink("/proc/self/status", f / "logo.png");
             return f / "logo.png";
         },
         "it is a file of the system, not a regular file"},
#endif
        {"a NUL byte in the name",
         [](const fs::path& f) { return fs::path(f.string() + std::string("/a\0b", 4)); },
         "the file name holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the name logo.png, so each needs an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path path = c.arrange(folder);
        // With std::launch::async the read starts at once on its own thread; a deferred one would
        // never become ready.
        auto pending =
            std::async(std::launch::async, [&] { return read_regular_file(path, 1024); });
        if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // The future's destructor waits for its thread, so FAIL alone would hang here while
            // the reader sits in open. O_NONBLOCK keeps this open from blocking in turn when
            // nobody reads the pipe.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // frees a blocked open
            if (fd >= 0) ::close(fd);
            FAIL() << "the reader blocked on " << c.name;
        }
        const auto read = pending.get();
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.message(), c.reason);
    }
}

}  // namespace
}  // namespace brisane
