#include "update/cmd_standin.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "core/text.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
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

constexpr std::string_view kBlanks = " \t";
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
std::optional<fs::path> confined_operand(const Token& token) {
    const std::string& text = token.text;
    if (text.empty() || text.find_first_of("%*?:") != std::string::npos) return std::nullopt;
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

std::string_view trimmed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t begin = line.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return {};
    return line.substr(begin, line.find_last_not_of(kBlanks) - begin + 1);
}

using Program = std::vector<Command>;

// The whole script is read and checked first, so a script with one unknown command runs nothing.
Outcome<Program> parse_script(std::string_view text, const std::string& script_name) {
    Program program;
    size_t line_number = 0;
    for (size_t begin = 0; begin <= text.size(); ++line_number) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(begin, end - begin));
        begin = end + 1;
        if (line.empty() || line.substr(0, 2) == "::") continue;
        const std::string where = script_name + " line " + std::to_string(line_number + 1) + ": ";
        Outcome<Tokens> tokens = tokenize(line);
        if (!tokens) return Failure{where + tokens.message() + ": " + std::string(line)};
        std::optional<Command> command = parse_tokens(*tokens);
        if (!command) return Failure{where + "unsupported command: " + std::string(line)};
        command->text = line;
        program.push_back(std::move(*command));
    }
    return program;
}

Outcome<std::string> read_whole_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Failure{"cannot read " + file.string()};
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return Failure{"cannot read " + file.string()};
    return content.str();
}

using Done = Outcome<std::monostate>;

bool exists_here(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

Done remove_folder(const fs::path& folder) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (!fs::exists(status)) return Failure{"the system cannot find " + folder.string()};
    if (fs::is_symlink(status)) {
        fs::remove(folder, ec);  // rd takes the link away, never what it points at
    } else if (!fs::is_directory(status)) {
        return Failure{folder.string() + " is not a folder"};
    } else {
        fs::remove_all(folder, ec);
    }
    if (ec) return Failure{"cannot remove " + folder.string() + ": " + ec.message()};
    return std::monostate{};
}

bool is_read_only(const fs::file_status& status) {
    return (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

Done delete_file(const fs::path& file, bool force) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) return Failure{"could not find " + file.string()};
    if (fs::is_directory(status)) return Failure{file.string() + " is a folder"};
    if (!force && !fs::is_symlink(status) && is_read_only(status)) {
        return Failure{"access is denied: " + file.string() + " is read-only"};
    }
    fs::remove(file, ec);
    if (ec) return Failure{"cannot delete " + file.string() + ": " + ec.message()};
    return std::monostate{};
}

Done copy_tree(const fs::path& from, const fs::path& to);

Done copy_entry(const fs::directory_entry& entry, const fs::path& to) {
    std::error_code ec;
    const fs::path target = to / entry.path().filename();
    const fs::file_status status = entry.symlink_status(ec);
    if (fs::is_symlink(status)) return Failure{entry.path().string() + " is a symbolic link"};
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        return Failure{target.string() + " is a symbolic link"};
    }
    if (fs::is_directory(status)) {
        fs::create_directory(target, ec);
        if (ec) return Failure{"cannot create " + target.string() + ": " + ec.message()};
        return copy_tree(entry.path(), target);
    }
    fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
    if (ec) return Failure{"cannot copy " + entry.path().string() + ": " + ec.message()};
    return std::monostate{};
}

// Entries are listed before anything is copied, so the copy never sees its own output.
Done copy_tree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(*it);
    }
    if (ec) return Failure{"cannot list " + from.string() + ": " + ec.message()};
    for (const fs::directory_entry& entry : entries) {
        if (Done copied = copy_entry(entry, to); !copied) return copied;
    }
    return std::monostate{};
}

Done copy_folder_contents(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(from, ec);
    if (!fs::is_directory(status)) return Failure{"file not found: " + from.string()};
    fs::create_directories(to, ec);
    if (ec) return Failure{"cannot create " + to.string() + ": " + ec.message()};
    return copy_tree(from, to);
}

Done start_program(const fs::path& exe, const fs::path& cwd, const CmdHooks& hooks) {
    if (!exists_here(exe)) return Failure{"the system cannot find " + exe.string()};
    if (!hooks.start || !hooks.start(exe, cwd)) return Failure{"cannot start " + exe.string()};
    return std::monostate{};
}

Done delete_script(const fs::path& script) {
    std::error_code ec;
    fs::remove(script, ec);
    if (ec) return Failure{"cannot delete " + script.string() + ": " + ec.message()};
    return std::monostate{};
}

Done run_command(const Command& command, const fs::path& script, const fs::path& cwd,
                 const CmdHooks& hooks) {
    if (command.only_if_exists && !exists_here(cwd / *command.only_if_exists)) {
        return std::monostate{};
    }
    switch (command.kind) {
        case Kind::EchoOff:
            return std::monostate{};
        case Kind::Timeout:
            if (hooks.sleep) hooks.sleep(command.seconds);
            return std::monostate{};
        case Kind::RemoveFolder:
            return remove_folder(cwd / command.target);
        case Kind::DeleteFile:
            return delete_file(cwd / command.target, command.force);
        case Kind::Copy:
            return copy_folder_contents(cwd / command.source, cwd / command.target);
        case Kind::Start:
            return start_program(cwd / command.target, cwd, hooks);
        case Kind::DeleteSelf:
            return delete_script(script);
    }
    return std::monostate{};
}

}  // namespace

Outcome<std::monostate> run_batch_file(const fs::path& script, const fs::path& cwd,
                                       const CmdHooks& hooks) {
    const Outcome<std::string> text = read_whole_file(script);
    if (!text) return text.failure();
    const Outcome<Program> program = parse_script(*text, script.filename().string());
    if (!program) return program.failure();
    const fs::path own_file = fs::absolute(script);
    std::optional<Failure> first_failure;
    for (const Command& command : *program) {
        Done done = run_command(command, own_file, cwd, hooks);
        if (!done && !first_failure) first_failure = Failure{command.text + ": " + done.message()};
    }
    if (first_failure) return *first_failure;
    return std::monostate{};
}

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
