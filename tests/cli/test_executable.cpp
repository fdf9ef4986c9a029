// The real brisane-calc program: arguments, standard streams and exit codes as a
// shell script sees them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/version.hpp"
#include "tests/support/build_paths.hpp"

// Each test starts the built program as a child process and compares its exit code, standard
// output and standard error with what is expected. run_program does the work for all of them: it
// writes the input to a file, starts the child with its streams redirected, waits for it, reads
// the results back and removes the files. The tests cover the ordinary exit codes, a batch of
// 20000 lines and an output that cannot be written. The variable below is the process environment,
// which POSIX leaves to the program to declare; it is handed on to the child.
extern char** environ;

namespace {

// The code is the child's exit status, or -1 when a signal ended it.
struct ProcessRun {
    int code;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string. run_program relies on this when standard
// output is not sent to a file, since no output file exists then.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Where the child's standard output goes.
enum class Output { file, full_device, closed };

// Runs the program with `input` on its standard input; stdout and stderr go to files
// so that a large output cannot block the child on a full pipe.
ProcessRun run_program(const std::vector<std::string>& args, const std::string& input = "",
                       Output output = Output::file) {
    // The process id keeps test processes that run side by side in one directory from sharing
    // files. Within one process the names repeat, so runs must follow one another.
    const std::string stem = "exe_" + std::to_string(::getpid());
    const std::filesystem::path in_path = stem + ".in", out_path = stem + ".out",
                                err_path = stem + ".err";
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the child opens it.
    std::ofstream(in_path, std::ios::binary) << input;

    const std::string program =
        brisane::testing::path_from_environment("BRISANE_CALC_EXE").string();
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // posix_spawn wants writable character pointers ending in a null. They point into argv_text,
    // which must therefore stay alive and unchanged until the child has been started.
    std::vector<char*> argv;
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions are carried out in the child in the order they are added, and they leave the
    // test's own streams alone.
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    switch (output) {
        case Output::file:
            posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
            break;
        case Output::full_device:
            // /dev/full opens normally, but every write to it fails as if the disk were full.
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
            break;
        case Output::closed:
            // The child starts without descriptor 1, so the next file it opens could be given that
            // number.
            posix_spawn_file_actions_addclose(&actions, 1);
            break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno, and it takes argv[0]
    // as a path without searching PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program;
    int status = 0;
    // Waiting comes before the files are read, so the output is complete. Without a child the call
    // must be skipped, because a pid of 0 would wait for any child in the process group.
    if (spawned == 0) ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
    ProcessRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path),
                   read_file(err_path)};
    for (const auto& path : {in_path, out_path, err_path}) std::filesystem::remove(path);
    return run;
}

TEST(Executable, ExitCodesAndStreams) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int code;
        // Both texts are prefixes, but an empty one means that the stream must be completely
        // empty.
        std::string out_starts;
        std::string err_starts;
    };
    // An empty --height reaches the calculation and exits with 1, while a missing one is a usage
    // error and exits with 2. The batch case has an unreadable second line and still exits with 0.
    const std::vector<Case> cases = {
        {{"clean-agent", "--length", "10", "--width", "8", "--height", "3"},
         "",
         0,
         "System              : HFC-227ea (FM-200)\n",
         ""},
        {{"co2", "--length", "10", "--width", "8", "--height", "3", "--json"},
         "",
         0,
         "{\"hazard\":\"Surface Fire\",\"vol\":240.0,",
         ""},
        {{"clean-agent", "--length", "10", "--width", "8", "--height", ""},
         "",
         1,
         "",
         "Invalid Inputs: "},
        {{"clean-agent", "--length", "10", "--width", "8"},
         "",
         2,
         "",
         "brisane-calc: clean-agent: option --height is required"},
        {{"--version"}, "", 0, "brisane-calc " + std::string(brisane::CURRENT_VERSION) + "\n", ""},
        {{"co2", "--length", "1e999999", "--width", "1", "--height", "1"},
         "",
         1,
         "",
         "Check Inputs: "},
        {{"co2", "--length", "1,5"}, "", 2, "", "brisane-calc: co2: option --length: \"1,5\""},
        {{"co2", "--colour", "red"}, "", 2, "", "brisane-calc: co2: unknown option"},
        {{}, "", 2, "", "brisane-calc: no command given"},
        {{"--help"}, "", 0, "Usage: brisane-calc", ""},
        {{"batch"},
         "{\"calculator\":\"co2\",\"length\":\"1\",\"width\":\"1\",\"height\":\"1\"}\nx\n",
         0,
         "{\"ok\":true,\"summary\":\"System              : CO2 Total Flooding\\n",
         ""},
        {{"batch", "no-such-file.jsonl"}, "", 1, "", "brisane-calc: batch: cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + c.args.back());
        const auto run = run_program(c.args, c.input);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_EQ(run.out.rfind(c.out_starts, 0), 0u) << run.out;
        EXPECT_EQ(run.err.rfind(c.err_starts, 0), 0u) << run.err;
        // Every string starts with an empty prefix, so the comparison above proves nothing in that
        // case and the stream is checked separately.
        if (c.out_starts.empty()) {
            EXPECT_EQ(run.out, "");
        }
        if (c.err_starts.empty()) {
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST(Executable, BatchAnswersEveryLineOfALargeInput) {
    std::string input;
    constexpr int kRooms = 20000;
    for (int i = 0; i < kRooms; ++i) {
        // Every third room has a negative length and lacks its other sides, so it must fail. The
        // good rooms get a length of i + 1, which makes their lines differ.
        input += i % 3 == 2 ? "{\"calculator\":\"co2\",\"length\":\"-1\"}\n"
                            : "{\"calculator\":\"clean-agent\",\"length\":\"" +
                                  std::to_string(i + 1) + "\",\"width\":\"2\",\"height\":\"3\"}\n";
    }
    const auto run = run_program({"batch", "-"}, input);
    EXPECT_EQ(run.code, 0);
    std::istringstream lines(run.out);
    std::string line;
    int count = 0, good = 0;
    while (std::getline(lines, line)) {
        ++count;
        // The comparison adds 1 for an answer that begins with success and 0 otherwise.
        good += line.rfind("{\"ok\":true,", 0) == 0;
    }
    EXPECT_EQ(count, kRooms);
    // The failing indices are 2, 5 and so on up to 19997, which is 20000 / 3 = 6666 rooms and
    // leaves 13334 good ones.
    EXPECT_EQ(good, kRooms - kRooms / 3);
}

// A full disk or a closed standard output is a failure, never a silent success:
// exit 1 with one message naming the cause, whatever the command printed.
TEST(Executable, OutputThatCannotBeWrittenExitsOneWithOneMessage) {
    // The batch output is large, while the other commands print little. A short output can sit in
    // a buffer and fail only when it is flushed, so both situations are covered.
    std::string rooms;
    for (int i = 0; i < 20000; ++i)
        rooms += R"({"calculator":"co2","length":"2","width":"2","height":"2"})"
                 "\n";
    // The name differs from those run_program uses, so the file survives its clean-up and serves
    // both runs that read it.
    const std::filesystem::path rooms_file = "exe_rooms_" + std::to_string(::getpid()) + ".jsonl";
    std::ofstream(rooms_file, std::ios::binary) << rooms;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    const std::vector<Case> cases = {
        {"summary", {"co2", "--length", "10", "--width", "8", "--height", "3"}, ""},
        {"json", {"clean-agent", "--length", "10", "--width", "8", "--height", "3", "--json"}, ""},
        {"help", {"--help"}, ""},
        {"command help", {"clean-agent", "-h"}, ""},
        {"batch from standard input", {"batch"}, rooms},
        // The file opened for reading must not take the closed descriptor's place.
        {"batch from a file", {"batch", rooms_file.string()}, ""},
    };
    // The endings are the system's own texts for ENOSPC and EBADF, so the cause must come from the
    // write that failed.
    const std::vector<std::pair<Output, std::string>> outputs = {
        {Output::full_device, "brisane-calc: cannot write the output: No space left on device\n"},
        {Output::closed, "brisane-calc: cannot write the output: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        for (const auto& [output, message] : outputs) {
            SCOPED_TRACE(std::string(c.name) + (output == Output::closed ? ", closed" : ", full"));
            const auto run = run_program(c.args, c.input, output);
            EXPECT_EQ(run.code, 1);
            // The comparison is exact, not by prefix, so a second message or a repeated one fails
            // the test.
            EXPECT_EQ(run.err, message);
        }
    }
    std::filesystem::remove(rooms_file);
}

}  // namespace
