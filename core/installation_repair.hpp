#pragma once
// What a start of the program does first in its installation folder, before anything is loaded
// from the support folder: a hand-over cut short is finished or undone, and a hand-over that is
// still running is waited for. It needs nothing but the standard library and the system, so that
// the Windows launcher, which must start before any DLL of "_internal" can be found, runs it too.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.hpp"

namespace brisane {

inline constexpr std::string_view INSTALLED_EXECUTABLE = "Brisane.exe";
inline constexpr std::string_view SUPPORT_FOLDER = "_internal";
// The command-line tool beside the program, which the hand-over replaces with it.
#ifdef _WIN32
inline constexpr std::string_view INSTALLED_TOOL = "brisane-calc.exe";
#else
inline constexpr std::string_view INSTALLED_TOOL = "brisane-calc";
#endif

// The names the hand-over script acts on, all directly in the installation folder (the
// staged ones inside `staging_folder`).
struct HandoverNames {
    std::string executable{INSTALLED_EXECUTABLE};
    std::string support{SUPPORT_FOLDER};
    std::string support_aside = "_internal.old";  // the old support folder while the new moves in
    std::string staging_folder = "temp_update";
    std::string staging_file = "update.zip";
    // Held by the program until it has ended, then by the script while it moves and removes;
    // it holds the version being installed and, when the script could not apply it, why.
    std::string lock = "update.lock";
    std::string tool{INSTALLED_TOOL};
    bool operator==(const HandoverNames&) const = default;
};

// A lock on a file that the system drops with its holder, however that ends: on Windows a
// handle that shares nothing with anyone (what "cmd.exe" opens for ">>" is then refused), on
// other systems flock().
class HandoverLock {
  public:
    enum class State { taken, busy, absent, failed };
    HandoverLock() = default;
    HandoverLock(HandoverLock&& other) noexcept;
    HandoverLock& operator=(HandoverLock&& other) noexcept;
    HandoverLock(const HandoverLock&) = delete;
    HandoverLock& operator=(const HandoverLock&) = delete;
    ~HandoverLock();

    // Takes the lock on the existing `file` without waiting.
    static State try_take(const std::filesystem::path& file, HandoverLock& lock);
    // The file made new at `file` (whatever stood there removed, never through a link), holding
    // `text`, locked. The failure names the file.
    static Outcome<HandoverLock> create(const std::filesystem::path& file, std::string_view text);
    bool held() const;
    // Lets the lock go with the process only: it is never closed before the process ends.
    void keep_until_exit();

  private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// How long a start waits for a hand-over that holds the lock, and when a lock still held counts
// as left by a hand-over that will never end (its file not written to for that long).
struct HandoverWait {
    std::chrono::milliseconds busy_wait{2000};
    std::chrono::seconds stale_after{120};
};

// What the repair at start found and did.
enum class HandoverRepair {
    none,         // no hand-over was cut short here
    undone,       // the old installation is back; the staged files are kept
    finished,     // the new installation was in place; the old support folder is removed
    in_progress,  // a hand-over is running here: it starts the program itself when done
};

// Run at start in the installation folder: a hand-over cut short (the old support folder still
// aside) is finished when the new program and support folder are both in place, and undone
// otherwise, so that a whole installation is left. The lock is taken for the repair, so that it
// never runs beside the script; while the script holds it, the repair waits `wait.busy_wait`
// and then answers in_progress, unless the lock is stale. Only a folder holding the program is
// looked at; a failure names what could not be moved or removed. The lock file is removed once
// the update is in place; while the update is still staged it stays, for the program to say why
// it was not applied (failed_handover).
Outcome<HandoverRepair> repair_interrupted_handover(const std::filesystem::path& folder,
                                                    const HandoverNames& names = {},
                                                    const HandoverWait& wait = {});

// An update that the hand-over could not apply: the version it would have installed and why
// (the script's last word, or that the hand-over was cut short).
struct FailedHandover {
    std::string version;
    std::string reason;
};

// After the repair: the update the last hand-over left staged, and forgets it (the lock file is
// removed), so it is told once. Nothing when the lock file is absent, held, or the update is no
// longer staged.
std::optional<FailedHandover> take_failed_handover(const std::filesystem::path& folder,
                                                   const HandoverNames& names = {});

}  // namespace brisane
