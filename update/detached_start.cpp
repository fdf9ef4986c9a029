/*
 * Launches a program with posix_spawn: streams, folder and session are first recorded in a setup
 * object and take effect only in the child, leaving the caller's own unchanged. The Windows
 * variant just reports failure.
 */
#include "update/detached_start.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
extern char** environ;
#endif

namespace brisane {
namespace fs = std::filesystem;

#ifndef _WIN32

namespace {

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // A copy would make two destructors release the same underlying allocations.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

bool prepare(SpawnSetup& setup, const fs::path& cwd) {
    const int modes[] = {O_RDONLY, O_WRONLY, O_WRONLY};
    for (int fd = 0; fd < 3; ++fd) {
        if (posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null", modes[fd], 0)) {
            return false;
        }
    }
    return posix_spawn_file_actions_addchdir_np(&setup.actions, cwd.c_str()) == 0 &&
           posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID) == 0;
}

}  // namespace

bool start_detached(const fs::path& exe, const std::vector<std::string>& args,
                    const fs::path& cwd) {
    SpawnSetup setup;
    if (!prepare(setup, cwd)) return false;
    // Made absolute against the caller's current folder, because the child enters `cwd` before
    // executing: a relative bin/app would otherwise be looked up as cwd/bin/app.
    const std::string program = fs::absolute(exe).string();
    std::vector<char*> argv;
    // The array borrows the text of `program` and `args`, so both must stay alive and unchanged
    // until posix_spawn returns.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    return posix_spawn(&child, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                       environ) == 0;
}

#else

bool start_detached(const fs::path&, const std::vector<std::string>&, const fs::path&) {
    return false;
}

#endif

}  // namespace brisane
