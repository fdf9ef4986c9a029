#include "update/cmd_standin.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "core/text.hpp"
#include "update/nofollow_fs.hpp"
#include "update/shown_text.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
extern char** environ;
#endif

namespace brisane {
namespace fs = std::filesystem;

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

enum class Kind { EchoOff, Timeout, RemoveFolder, DeleteFile, Copy, Start, DeleteSelf };

struct Command {
    Kind kind = Kind::EchoOff;
    int seconds = 0;
    fs::path target;  // relative to the script's folder; empty for the folder itself
    fs::path source;  // xcopy only
    bool force = false;
    std::optional<fs::path> only_if_exists;
    std::string text;  // the line as written, for messages
};

using Tokens = std::vector<Token>;
using Done = Outcome<std::monostate>;

// Only the blank: the hand-over script holds no tab, and a tab counts as a control byte.
constexpr std::string_view kBlanks = " ";
constexpr std::string_view kUnsupportedOutsideQuotes = "&|<^()";

bool is_word(const Token& token, std::string_view word) {
    return !token.quoted && ascii_lower(token.text) == word;
}

bool is_blank(char c) {
    return kBlanks.find(c) != std::string_view::npos;
}

Outcome<Token> read_quoted(std::string_view line, size_t& pos) {
    const size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos) return Failure{"unterminated quote"};
    Token token{std::string(line.substr(pos + 1, close - pos - 1)), true};
    pos = close + 1;
    if (pos < line.size() && !is_blank(line[pos])) return Failure{"quote inside an operand"};
    return token;
}

Outcome<Token> read_plain(std::string_view line, size_t& pos) {
    const size_t begin = pos;
    while (pos < line.size() && !is_blank(line[pos]) && line[pos] != '>') {
        if (line[pos] == '"') return Failure{"quote inside an operand"};
        if (kUnsupportedOutsideQuotes.find(line[pos]) != std::string_view::npos) {
            return Failure{std::string("unsupported character ") + line[pos]};
        }
        ++pos;
    }
    return Token{std::string(line.substr(begin, pos - begin)), false};
}

Outcome<Tokens> tokenize(std::string_view line) {
    Tokens tokens;
    size_t pos = 0;
    while (true) {
        while (pos < line.size() && is_blank(line[pos])) ++pos;
        if (pos == line.size()) return tokens;
        if (line[pos] == '>') {
            tokens.push_back({">", false});
            ++pos;
            continue;
        }
        Outcome<Token> token = line[pos] == '"' ? read_quoted(line, pos) : read_plain(line, pos);
        if (!token) return token.failure();
        tokens.push_back(std::move(token.value()));
    }
}

// The operand as a path relative to the script's folder, "." parts dropped, or nothing when it
// could reach outside that folder or needs an expansion the stand-in does not do.
bool holds_control_character(std::string_view text) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (control_character_at(text, at) != 0) return true;
    }
    return false;
}

std::optional<fs::path> confined_operand(const Token& token) {
    const std::string& text = token.text;
    if (text.empty() || text.find_first_of("%*?:") != std::string::npos) return std::nullopt;
    if (holds_control_character(text)) return std::nullopt;
    if (text.front() == '\\' || text.front() == '/') return std::nullopt;
    std::string forward = text;
    for (char& c : forward) {
        if (c == '\\') c = '/';
    }
    fs::path relative;
    for (const fs::path& part : fs::path(std::u8string(forward.begin(), forward.end()))) {
        if (part == "..") return std::nullopt;
        if (part != "." && !part.empty()) relative /= part;
    }
    return relative;
}

// A folder other than the script's own one: rd and del must never take the installation along.
std::optional<fs::path> inner_operand(const Token& token) {
    std::optional<fs::path> relative = confined_operand(token);
    if (relative && relative->empty()) return std::nullopt;
    return relative;
}

std::optional<int> whole_seconds(const Token& token) {
    const std::string& text = token.text;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (token.quoted || text.empty() || text.size() > 5 || error != std::errc() ||
        end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

bool matches_words(const Tokens& tokens, std::initializer_list<std::string_view> words) {
    if (tokens.size() < words.size()) return false;
    size_t i = 0;
    for (std::string_view word : words) {
        if (!is_word(tokens[i++], word)) return false;
    }
    return true;
}

std::optional<Command> with_target(Kind kind, const Token& operand, bool force = false) {
    std::optional<fs::path> target = inner_operand(operand);
    if (!target) return std::nullopt;
    Command command;
    command.kind = kind;
    command.target = *target;
    command.force = force;
    return command;
}

std::optional<Command> parse_removal(const Tokens& tokens) {
    if (tokens.size() == 4 && matches_words(tokens, {"rd", "/s", "/q"})) {
        return with_target(Kind::RemoveFolder, tokens[3]);
    }
    if (tokens.size() == 4 && matches_words(tokens, {"del", "/f", "/q"})) {
        return with_target(Kind::DeleteFile, tokens[3], true);
    }
    if (tokens.size() == 3 && matches_words(tokens, {"del", "/q"})) {
        return with_target(Kind::DeleteFile, tokens[2]);
    }
    return std::nullopt;
}

std::optional<Command> parse_conditional(const Tokens& tokens) {
    if (tokens.size() < 4 || !matches_words(tokens, {"if", "exist"})) return std::nullopt;
    const std::optional<fs::path> condition = inner_operand(tokens[2]);
    std::optional<Command> command = parse_removal(Tokens(tokens.begin() + 3, tokens.end()));
    if (!condition || !command) return std::nullopt;
    command->only_if_exists = *condition;
    return command;
}

std::optional<Command> parse_timeout(const Tokens& tokens) {
    if (tokens.size() != 6 || !matches_words(tokens, {"timeout", "/t"}) ||
        !is_word(tokens[3], "/nobreak") || !is_word(tokens[4], ">") || !is_word(tokens[5], "nul")) {
        return std::nullopt;
    }
    const std::optional<int> seconds = whole_seconds(tokens[2]);
    if (!seconds) return std::nullopt;
    Command command;
    command.kind = Kind::Timeout;
    command.seconds = *seconds;
    return command;
}

// Only the "copy a folder's contents" form: the source names a folder followed by "\*".
std::optional<Command> parse_copy(const Tokens& tokens) {
    if (tokens.size() != 6 || !matches_words(tokens, {"xcopy", "/e", "/y", "/q"})) {
        return std::nullopt;
    }
    std::string source = tokens[4].text;
    if (source.size() < 3 ||
        (source.substr(source.size() - 2) != "\\*" && source.substr(source.size() - 2) != "/*")) {
        return std::nullopt;
    }
    source.resize(source.size() - 2);
    const std::optional<fs::path> from = inner_operand({source, tokens[4].quoted});
    const std::optional<fs::path> to = confined_operand(tokens[5]);
    if (!from || !to) return std::nullopt;
    const auto [mismatch, unused] =
        std::mismatch(from->begin(), from->end(), to->begin(), to->end());
    if (mismatch == from->end()) return std::nullopt;  // into its own source: it would never end
    Command command;
    command.kind = Kind::Copy;
    command.source = *from;
    command.target = *to;
    return command;
}

std::optional<Command> parse_start(const Tokens& tokens) {
    if (tokens.size() != 3 || !is_word(tokens[0], "start") || !tokens[1].quoted ||
        !tokens[1].text.empty()) {
        return std::nullopt;
    }
    return with_target(Kind::Start, tokens[2]);
}

std::optional<Command> parse_tokens(const Tokens& tokens) {
    if (tokens.size() == 2 && matches_words(tokens, {"@echo", "off"})) return Command{};
    if (tokens.size() == 2 && is_word(tokens[0], "del") && tokens[1].text == "%~f0") {
        Command command;
        command.kind = Kind::DeleteSelf;
        return command;
    }
    if (std::optional<Command> command = parse_timeout(tokens)) return command;
    if (std::optional<Command> command = parse_conditional(tokens)) return command;
    if (std::optional<Command> command = parse_removal(tokens)) return command;
    if (std::optional<Command> command = parse_copy(tokens)) return command;
    return parse_start(tokens);
}

using Program = std::vector<Command>;

// A control character in a line, comments included: nothing of such a script is run, since a
// NUL would cut an operand short of its text and the others have no place in the hand-over
// script. The carriage return counts only where it is not the one ending the line before its
// line feed.
Done check_line_bytes(std::string_view line, const std::string& where) {
    for (size_t at = 0; at < line.size(); ++at) {
        const size_t length = control_character_at(line, at);
        if (length == 0) continue;
        return Failure{where + "control character " + escaped(line.substr(at, length)) + ": " +
                       escaped(trim(line))};
    }
    return std::monostate{};
}

// The whole script is read and checked first, so a script with one unknown command runs nothing.
Outcome<Program> parse_script(std::string_view text, const std::string& script_name) {
    Program program;
    size_t line_number = 0;
    for (size_t begin = 0; begin <= text.size(); ++line_number) {
        size_t end = text.find('\n', begin);
        const bool has_line_end = end != std::string_view::npos;
        if (!has_line_end) end = text.size();
        std::string_view raw = text.substr(begin, end - begin);
        if (has_line_end && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        begin = end + 1;
        const std::string where = script_name + " line " + std::to_string(line_number + 1) + ": ";
        if (Done bytes = check_line_bytes(raw, where); !bytes) return bytes.failure();
        const std::string_view line = trim(raw);
        if (line.empty() || line.substr(0, 2) == "::") continue;
        Outcome<Tokens> tokens = tokenize(line);
        if (!tokens) return Failure{where + tokens.message() + ": " + escaped(line)};
        std::optional<Command> command = parse_tokens(*tokens);
        if (!command) return Failure{where + "unsupported command: " + escaped(line)};
        command->text = line;
        program.push_back(std::move(*command));
    }
    return program;
}

#ifndef _WIN32

using nofollow::Entry;
using nofollow::Folder;
using nofollow::Located;
using nofollow::shown;

// The real script is 720 bytes; anything near this is no hand-over script, and the cap keeps an
// endless source such as a device from being read for ever.
constexpr size_t kMaxScriptBytes = 64 * 1024;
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

// Everything a command runs against: the working folder open once, so every operand is walked
// from it and never from a name that could be swapped meanwhile.
struct Context {
    const Folder& root;
    const fs::path& cwd;
    const ScriptFile& script;
    const CmdHooks& hooks;
};

Done remove_folder(const Folder& root, const fs::path& target) {
    const Outcome<Located> at = nofollow::locate(root, target);
    if (!at) return at.failure();
    const Outcome<Entry> entry = nofollow::entry_at(at->parent, at->name, target);
    if (!entry) return entry.failure();
    switch (entry->kind) {
        case nofollow::Kind::Missing:
            return Failure{"the system cannot find " + shown(target)};
        case nofollow::Kind::Link:  // rd takes the link away, never what it points at
            return nofollow::unlink_entry(at->parent, at->name, target);
        case nofollow::Kind::Folder:
            return nofollow::remove_tree(at->parent, at->name, target);
        default:
            return Failure{shown(target) + " is not a folder"};
    }
}

// Read-only stands for the Windows attribute: no write permission for the owner.
bool is_read_only(const Entry& entry) {
    return entry.kind == nofollow::Kind::File && (entry.permissions & S_IWUSR) == 0;
}

Done delete_file(const Folder& root, const fs::path& target, bool force) {
    const Outcome<Located> at = nofollow::locate(root, target);
    if (!at) return at.failure();
    const Outcome<Entry> entry = nofollow::entry_at(at->parent, at->name, target);
    if (!entry) return entry.failure();
    if (entry->kind == nofollow::Kind::Missing) return Failure{"could not find " + shown(target)};
    if (entry->kind == nofollow::Kind::Folder) return Failure{shown(target) + " is a folder"};
    if (!force && is_read_only(*entry)) {
        return Failure{"access is denied: " + shown(target) + " is read-only"};
    }
    return nofollow::unlink_entry(at->parent, at->name, target);  // a link goes as the link
}

// A copy goes on past what it leaves out (a link or a special file in the source, a link in the
// destination) and reports the first of them at its end: by then the old installation is gone,
// and the more of the new one arrives the better. Any other failure stops it, as in xcopy.
struct CopyRun {
    std::optional<Failure> first_left_out;
    void leave_out(std::string why) {
        if (!first_left_out) first_left_out = Failure{std::move(why)};
    }
};

// A folder of the copy and its path for messages.
using CopySide = nofollow::CopyEnds;

Done copy_tree(CopySide from, CopySide to, CopyRun& run);

Done copy_folder_entry(const std::string& name, CopySide from, CopySide to, CopyRun& run) {
    const fs::path from_path = from.relative / name;
    const fs::path to_path = to.relative / name;
    const Outcome<Folder> source = nofollow::open_child_folder(from.folder, name, from_path);
    if (!source) return source.failure();
    const Outcome<Folder> target = nofollow::make_child_folder(to.folder, name, to_path);
    if (!target) return target.failure();
    return copy_tree({*source, from_path}, {*target, to_path}, run);
}

Done copy_entry(const std::string& name, CopySide from, CopySide to, CopyRun& run) {
    const fs::path from_path = from.relative / name;
    const fs::path to_path = to.relative / name;
    const Outcome<Entry> source = nofollow::entry_at(from.folder, name, from_path);
    if (!source) return source.failure();
    const Outcome<Entry> target = nofollow::entry_at(to.folder, name, to_path);
    if (!target) return target.failure();
    switch (source->kind) {
        case nofollow::Kind::Missing:  // gone since the listing
            return std::monostate{};
        case nofollow::Kind::Link:
            run.leave_out(shown(from_path) + " is a symbolic link, left out");
            return std::monostate{};
        case nofollow::Kind::Other:
            run.leave_out(shown(from_path) + " is not a regular file, left out");
            return std::monostate{};
        default:
            break;
    }
    if (target->kind == nofollow::Kind::Link) {
        run.leave_out(shown(to_path) + " is a symbolic link, left alone");
        return std::monostate{};
    }
    if (source->kind == nofollow::Kind::Folder) return copy_folder_entry(name, from, to, run);
    return nofollow::copy_file(name, {from.folder, from_path}, {to.folder, to_path});
}

// Entries are listed before anything is copied, so the copy never sees its own output.
Done copy_tree(CopySide from, CopySide to, CopyRun& run) {
    const Outcome<std::vector<std::string>> names =
        nofollow::list_names(from.folder, from.relative);
    if (!names) return names.failure();
    for (const std::string& name : *names) {
        if (Done copied = copy_entry(name, from, to, run); !copied) return copied;
    }
    return std::monostate{};
}

Done copy_folder_contents(const Folder& root, const fs::path& source, const fs::path& target) {
    const Outcome<Folder> from = nofollow::open_below(root, source);
    if (!from) return from.failure();
    const Outcome<Folder> to = nofollow::make_below(root, target);
    if (!to) return to.failure();
    CopyRun run;
    if (Done copied = copy_tree({*from, source}, {*to, target}, run); !copied) return copied;
    if (run.first_left_out) return *run.first_left_out;
    return std::monostate{};
}

// The program is checked where it lies, a link refused; it is then started by its name, so a
// swap in the moment between the two is not caught (whoever can do that can replace the
// program itself).
Done start_program(const Context& context, const fs::path& target) {
    const Outcome<Located> at = nofollow::locate(context.root, target);
    if (!at) return at.failure();
    const Outcome<Entry> entry = nofollow::entry_at(at->parent, at->name, target);
    if (!entry) return entry.failure();
    switch (entry->kind) {
        case nofollow::Kind::Missing:
            return Failure{"the system cannot find " + shown(target)};
        case nofollow::Kind::Link:
            return Failure{shown(target) + " is a symbolic link, not started"};
        case nofollow::Kind::File:
            break;
        default:
            return Failure{shown(target) + " is not a program file"};
    }
    const fs::path exe = context.cwd / target;
    if (!context.hooks.start || !context.hooks.start(exe, context.cwd)) {
        return Failure{"cannot start " + shown(target)};
    }
    return std::monostate{};
}

Done delete_script(const ScriptFile& script) {
    return nofollow::unlink_entry(script.holder, script.name, script.name);
}

Done run_command(const Command& command, const Context& context) {
    if (command.only_if_exists) {
        const Outcome<bool> exists = nofollow::exists_below(context.root, *command.only_if_exists);
        if (!exists) return exists.failure();
        if (!*exists) return std::monostate{};
    }
    switch (command.kind) {
        case Kind::EchoOff:
            return std::monostate{};
        case Kind::Timeout:
            if (context.hooks.sleep) context.hooks.sleep(command.seconds);
            return std::monostate{};
        case Kind::RemoveFolder:
            return remove_folder(context.root, command.target);
        case Kind::DeleteFile:
            return delete_file(context.root, command.target, command.force);
        case Kind::Copy:
            return copy_folder_contents(context.root, command.source, command.target);
        case Kind::Start:
            return start_program(context, command.target);
        case Kind::DeleteSelf:
            return delete_script(context.script);
    }
    return std::monostate{};
}

#endif  // _WIN32

}  // namespace

#ifndef _WIN32

Outcome<std::monostate> run_batch_file(const fs::path& script, const fs::path& cwd,
                                       const CmdHooks& hooks) {
    const Outcome<ScriptFile> file = read_script(script);
    if (!file) return file.failure();
    const Outcome<Program> program = parse_script(file->text, escaped(script.filename().string()));
    if (!program) return program.failure();
    const Outcome<Folder> root = nofollow::open_folder(cwd);
    if (!root) return root.failure();
    const Context context{*root, cwd, *file, hooks};
    std::optional<Failure> first_failure;
    for (const Command& command : *program) {
        Done done = run_command(command, context);
        if (!done && !first_failure) {
            first_failure = Failure{escaped(command.text) + ": " + done.message()};
        }
    }
    if (first_failure) return *first_failure;
    return std::monostate{};
}

#else

// Windows has the real interpreter; the stand-in's file walk is POSIX only.
Outcome<std::monostate> run_batch_file(const fs::path&, const fs::path&, const CmdHooks&) {
    return Failure{"the stand-in runs only where there is no Windows command interpreter"};
}

#endif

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
    const std::string program = fs::absolute(exe).string();
    std::vector<char*> argv;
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
