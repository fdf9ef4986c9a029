#include "update/cmd_standin.hpp"

#include <optional>

#include "update/handover.hpp"
#include "update/nofollow_fs.hpp"
#include "core/shown_text.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace brisane {
namespace fs = std::filesystem;

#ifndef _WIN32

namespace {

using Done = Outcome<std::monostate>;
using nofollow::Entry;
using nofollow::Folder;
using nofollow::Located;
using nofollow::shown;

// The hand-over script is about 1 KiB; the cap keeps an endless source such as a device from
// being read for ever.
constexpr size_t kMaxScriptBytes = 16 * 1024;
constexpr int kScriptFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The script's text, and the folder holding it with its name there, so that it deletes itself
// where it was read however its folder is reached meanwhile.
struct ScriptFile {
    std::string text;
    Folder holder;
    std::string name;
};

Done check_script_kind(int fd, const std::string& shown_script) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return Failure{"cannot read " + shown_script + ": " + std::strerror(errno)};
    }
    if (S_ISDIR(status.st_mode)) return Failure{shown_script + " is a folder, not a script"};
    if (!S_ISREG(status.st_mode)) return Failure{shown_script + " is not a regular file"};
    return std::monostate{};
}

Outcome<std::string> read_capped(int fd, const std::string& shown_script) {
    std::string text(kMaxScriptBytes + 1, '\0');
    size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failure{"cannot read " + shown_script + ": " + std::strerror(errno)};
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    if (filled > kMaxScriptBytes) {
        return Failure{shown_script + " is larger than " + std::to_string(kMaxScriptBytes / 1024) +
                       " KiB"};
    }
    text.resize(filled);
    return text;
}

// Only a regular file is read, opened without blocking (a FIFO would wait for a writer) and
// without following a link in its own name.
Outcome<ScriptFile> read_script(const fs::path& script) {
    const std::string shown_script = escaped(script.string());
    if (script.empty()) return Failure{"no script named"};
    if (!script.has_filename()) return Failure{shown_script + " names a folder, not a script"};
    Outcome<Folder> holder =
        nofollow::open_folder(script.has_parent_path() ? script.parent_path() : fs::path("."));
    if (!holder) return holder.failure();
    const std::string name = script.filename().string();
    const int fd = openat(holder->fd(), name.c_str(), kScriptFlags);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) return Failure{shown_script + " is a symbolic link, not a script"};
        return Failure{"cannot read " + shown_script + ": " + std::strerror(error)};
    }
    const Outcome<std::string> text = [&]() -> Outcome<std::string> {
        if (Done kind = check_script_kind(fd, shown_script); !kind) return kind.failure();
        return read_capped(fd, shown_script);
    }();
    ::close(fd);
    if (!text) return text.failure();
    return ScriptFile{*text, std::move(holder.value()), name};
}

// The hand-over's steps against the working folder, opened once: every path is walked from it
// and never from a name that could be swapped meanwhile. Like the interpreter, a failed step is
// remembered and the run goes on.
class Handover {
  public:
    Handover(const Folder& root, const fs::path& cwd, const ScriptFile& script,
             const HandoverNames& names, const CmdHooks& hooks)
        : root_(root), cwd_(cwd), script_(script), names_(names), hooks_(hooks) {}

    Done run();

  private:
    fs::path staged(const std::string& name) const {
        return fs::path(names_.staging_folder) / name;
    }
    void done(std::string_view step, const Done& outcome);
    bool may_exist(const fs::path& relative) const;
    bool surely_exists(const fs::path& relative) const;
    Done move(const fs::path& from, const fs::path& to, nofollow::Kind wanted, bool replace) const;
    Done remove_tree(const fs::path& relative) const;
    Done delete_file(const fs::path& relative) const;
    Done start_program(const fs::path& relative) const;
    bool take_lock();
    void release_lock();
    void give_reason(std::string_view reason);
    void swap_installation();
    void restore();
    void run_program_and_delete_script();

    const Folder& root_;
    const fs::path& cwd_;
    const ScriptFile& script_;
    const HandoverNames& names_;
    const CmdHooks& hooks_;
    std::optional<Failure> first_failure_;
    int lock_fd_ = -1;  // the lock file, appended to as the script's ">>" does
};

void Handover::done(std::string_view step, const Done& outcome) {
    if (!outcome && !first_failure_)
        first_failure_ = Failure{std::string(step) + ": " + outcome.message()};
    if (hooks_.after_step) hooks_.after_step(step);
}

// As "if exist" asks it. A link on the way leaves it open; each step then takes the answer that
// moves back rather than on.
bool Handover::may_exist(const fs::path& relative) const {
    const Outcome<bool> exists = nofollow::exists_below(root_, relative);
    return !exists || *exists;
}

bool Handover::surely_exists(const fs::path& relative) const {
    const Outcome<bool> exists = nofollow::exists_below(root_, relative);
    return exists && *exists;
}

Failure wrong_kind(const fs::path& relative, nofollow::Kind kind) {
    switch (kind) {
        case nofollow::Kind::Missing:
            return Failure{"the system cannot find " + shown(relative)};
        case nofollow::Kind::Link:
            return Failure{shown(relative) + " is a symbolic link, not moved"};
        case nofollow::Kind::Folder:
            return Failure{shown(relative) + " is a folder"};
        default:
            return Failure{shown(relative) + " is not a regular file"};
    }
}

// `from` must be of the kind `wanted` (or anything when it is Missing); `to` must be free, or
// with `replace` anything but a folder, which a rename then takes the place of.
Done Handover::move(const fs::path& from, const fs::path& to, nofollow::Kind wanted,
                    bool replace) const {
    const Outcome<Located> source = nofollow::locate(root_, from);
    if (!source) return source.failure();
    const Outcome<Located> target = nofollow::locate(root_, to);
    if (!target) return target.failure();
    const Outcome<Entry> what = nofollow::entry_at(source->parent, source->name, from);
    if (!what) return what.failure();
    if (what->kind == nofollow::Kind::Missing ||
        (wanted != nofollow::Kind::Missing && what->kind != wanted)) {
        return wrong_kind(from, what->kind);
    }
    const Outcome<Entry> there = nofollow::entry_at(target->parent, target->name, to);
    if (!there) return there.failure();
    if (there->kind == nofollow::Kind::Folder)
        return Failure{shown(to) + " is a folder in the way"};
    return nofollow::rename_entry({source->parent, source->name, from},
                                  {target->parent, target->name, to}, replace);
}

Done Handover::remove_tree(const fs::path& relative) const {
    const Outcome<Located> at = nofollow::locate(root_, relative);
    if (!at) return at.failure();
    return nofollow::remove_tree(at->parent, at->name, relative);  // a link goes as the link
}

Done Handover::delete_file(const fs::path& relative) const {
    const Outcome<Located> at = nofollow::locate(root_, relative);
    if (!at) return at.failure();
    const Outcome<Entry> entry = nofollow::entry_at(at->parent, at->name, relative);
    if (!entry) return entry.failure();
    if (entry->kind == nofollow::Kind::Missing) return Failure{"could not find " + shown(relative)};
    if (entry->kind == nofollow::Kind::Folder) return Failure{shown(relative) + " is a folder"};
    return nofollow::unlink_entry(at->parent, at->name, relative);
}

// The program is checked where it lies, a link refused; it is then started by its name, so a
// swap in the moment between the two is not caught (whoever can do that can replace the
// program itself).
Done Handover::start_program(const fs::path& relative) const {
    const Outcome<Located> at = nofollow::locate(root_, relative);
    if (!at) return at.failure();
    const Outcome<Entry> entry = nofollow::entry_at(at->parent, at->name, relative);
    if (!entry) return entry.failure();
    switch (entry->kind) {
        case nofollow::Kind::Missing:
            return Failure{"the system cannot find " + shown(relative)};
        case nofollow::Kind::Link:
            return Failure{shown(relative) + " is a symbolic link, not started"};
        case nofollow::Kind::File:
            break;
        default:
            return Failure{shown(relative) + " is not a program file"};
    }
    const fs::path exe = cwd_ / relative;
    if (!hooks_.start || !hooks_.start(exe, cwd_))
        return Failure{"cannot start " + shown(relative)};
    return std::monostate{};
}

void Handover::run_program_and_delete_script() {
    done("start", start_program(names_.executable));
    done("del self", nofollow::unlink_entry(script_.holder, script_.name, script_.name));
}

// "call :swap >> lock": the lock file opened for appending (made when absent), never through a
// link, and locked as the program locks it; a lock the program still holds is not taken.
bool Handover::take_lock() {
    const int fd = ::openat(root_.fd(), names_.lock.c_str(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lock_fd_ = fd;
    return true;
}

void Handover::release_lock() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
}

// "echo REASON" with the subroutine's output in the lock file.
void Handover::give_reason(std::string_view reason) {
    const std::string line = std::string(reason) + "\r\n";
    if (lock_fd_ >= 0 && ::write(lock_fd_, line.data(), line.size()) < 0) {
        // As the interpreter's echo: a line that cannot be written is lost, the steps go on.
    }
}

// The old support folder aside, the new one in, the program replaced, the leftovers removed;
// a step that did not happen moves back what had been moved and says why.
void Handover::swap_installation() {
    const std::string& support = names_.support;
    const std::string& exe = names_.executable;
    if (may_exist(names_.support_aside)) {
        done("ren support",
             Failure{shown(names_.support_aside) + " is a folder in the way"});
        return give_reason(names_.support_aside + " is in the way");
    }
    done("ren support", move(support, names_.support_aside, nofollow::Kind::Missing, false));
    if (may_exist(support))
        return give_reason(support + " could not be moved aside: a program still uses it");
    done("move support", move(staged(support), support, nofollow::Kind::Folder, false));
    if (!surely_exists(support)) {
        give_reason("the new " + support + " could not be moved in");
        return restore();
    }
    done("move exe", move(staged(exe), exe, nofollow::Kind::File, true));
    if (may_exist(staged(exe))) {
        give_reason(exe + " could not be replaced: a program still uses it");
        done("unstage", move(support, staged(support), nofollow::Kind::Missing, false));
        return restore();
    }
    // The command-line tool comes with the program; one that cannot move stays as it was.
    if (surely_exists(staged(names_.tool)))
        done("move tool", move(staged(names_.tool), names_.tool, nofollow::Kind::File, true));
    done("rd aside", remove_tree(names_.support_aside));
    done("rd staging", remove_tree(names_.staging_folder));
    done("del package", delete_file(names_.staging_file));
}

void Handover::restore() {
    done("restore", move(names_.support_aside, names_.support, nofollow::Kind::Missing, false));
}

Done Handover::run() {
    // Without the staged program, whether it moved in could not be told afterwards.
    if (surely_exists(staged(names_.executable))) {
        for (int tries = 0;;) {
            if (take_lock()) {
                done("lock", std::monostate{});
                swap_installation();
                release_lock();
                done("unlock", std::monostate{});
            }
            if (!may_exist(staged(names_.executable))) {
                done("del lock", delete_file(names_.lock));
                break;
            }
            if (++tries >= HANDOVER_TRIES) {
                if (!first_failure_) first_failure_ = Failure{"the update could not be applied"};
                break;
            }
            if (hooks_.sleep) hooks_.sleep(1);
        }
    }
    run_program_and_delete_script();
    if (first_failure_) return *first_failure_;
    return std::monostate{};
}

}  // namespace

Outcome<std::monostate> run_batch_file(const fs::path& script, const fs::path& cwd,
                                       const CmdHooks& hooks) {
    const Outcome<ScriptFile> file = read_script(script);
    if (!file) return file.failure();
    const std::optional<HandoverNames> names = handover_script_names(file->text);
    if (!names) {
        return Failure{escaped(script.filename().string()) +
                       " is not the hand-over script this program writes: nothing of it was run"};
    }
    const Outcome<Folder> root = nofollow::open_folder(cwd);
    if (!root) return root.failure();
    return Handover(*root, cwd, *file, *names, hooks).run();
}

#else

// Windows has the real interpreter; the stand-in's file walk is POSIX only.
Outcome<std::monostate> run_batch_file(const fs::path&, const fs::path&, const CmdHooks&) {
    return Failure{"the stand-in runs only where there is no Windows command interpreter"};
}

#endif

}  // namespace brisane
