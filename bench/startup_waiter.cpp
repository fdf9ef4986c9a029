// Measures the time from starting a program to its first top-level window being
// mapped on the X display, for two programs in alternation, and prints the
// medians and their ratio.
//   startup_waiter RUNS WORKDIR_A PROGRAM_A WORKDIR_B PROGRAM_B
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from spawn to the first MapNotify of a child of the root window.
double time_to_map(Display* display, const std::string& workdir, const std::string& program) {
    // Events left over from an earlier window are dropped first; a stale MapNotify would end the
    // wait below at once with a time near zero.
    while (XPending(display)) {
        XEvent discard;
        XNextEvent(display, &discard);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The directory change happens in the child alone, so this process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    // The clock starts just before the spawn, so process creation and loading count towards the
    // result.
    const auto start = Clock::now();
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    // A negative value stands for "no map seen yet" and keeps the loop going.
    double elapsed = -1;
    while (elapsed < 0) {
        XEvent event;
        XNextEvent(display, &event);
        // The root window also reports its children being created, moved or destroyed; those
        // events pass by without stopping the clock.
        if (event.type == MapNotify)
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (std::chrono::duration<double>(Clock::now() - start).count() > 30) break;
    }
    // Killing and reaping the child before returning keeps the two programs from running side by
    // side.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XSync(display, True);
    return elapsed;
}

// Takes a copy, so sorting leaves the caller's samples in run order. Needs at least one value. An
// even count averages the middle pair: 120, 100, 130, 110 sorts to 100, 110, 120, 130 and gives
// 115.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s RUNS WORKDIR_A PROGRAM_A WORKDIR_B PROGRAM_B\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    // Must come before the first spawn: without this selection the server sends no MapNotify for
    // the root's children.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    std::vector<double> a, b;
    time_to_map(display, argv[2], argv[3]);  // warm the file cache for both
    time_to_map(display, argv[4], argv[5]);
    for (int i = 0; i < runs; ++i) {
        a.push_back(time_to_map(display, argv[2], argv[3]));
        b.push_back(time_to_map(display, argv[4], argv[5]));
    }
    const double ma = median(a), mb = median(b);
    std::printf("%-12s median %.1f ms (min %.1f, max %.1f) over %d runs\n", "program", ma,
                *std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()), runs);
    std::printf("%-12s median %.1f ms (min %.1f, max %.1f) over %d runs\n", "bare window", mb,
                *std::min_element(b.begin(), b.end()), *std::max_element(b.begin(), b.end()), runs);
    // Above 1 the first program is the slower: 150 ms against 100 ms prints 1.50.
    std::printf("ratio        %.2f\n", ma / mb);
    XCloseDisplay(display);
    return 0;
}
