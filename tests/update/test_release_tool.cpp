// The maker's release tool as the maker runs it: what it refuses to sign, how it keeps its key
// file whole on a full disk, and that it never waits at a prompt.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/build_paths.hpp"
#include "tests/update/test_unpack_support.hpp"
#include "tools/brisane_release/release.hpp"
#include "update/manifest.hpp"

namespace brisane {
namespace {
namespace fs = std::filesystem;
using testing::file_member;
using testing::read_text;
using testing::ScratchFolder;
using testing::write_text;
using testing::write_zip;
using testing::ZipMember;

// What one finished run left behind. The two streams stay apart because a refusal must leave
// stdout empty and put its message on stderr; -1 remains when the status shows neither an exit nor
// a signal.
struct ToolRun {
    int exit_code = -1;  // 128 + N when killed by signal N
    std::string out;
    std::string err;
};

// Reads until end of file or an error and then closes `fd`, so the caller must not use or close it
// again. On a pipe the end comes only once every write end is closed, so the caller has to close
// its own copy first or the loop waits for ever.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, got);
    ::close(fd);
    return text;
}

// Folds a waitpid status into one number the way a shell does: exit(1) gives 1, and a kill by
// SIGKILL (9) gives 137. A test that expects 1 therefore also fails when the tool crashes.
int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Replaces the calling process, so it belongs in a forked child only. If execv fails, `_exit` ends
// the child without flushing the stdio buffers or running the exit handlers it inherited from the
// test program, and 127 shows up as an exit code that no test expects.
[[noreturn]] void exec_tool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = brisane::testing::path_from_environment("BRISANE_RELEASE_EXE").string();
    argv.push_back(program.data());
    // execv takes pointers to non-const characters and `args` is const. The vector is complete
    // before the first pointer is taken and stays alive up to execv, so no pointer goes stale.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Runs the tool with `args`; `in_child` runs in the child just before the tool starts. Stdout
// and stderr go to files, so that neither pipe can fill while the other is read.
ToolRun run_tool(const std::vector<std::string>& args,
                 const std::function<void()>& in_child = nullptr) {
    // Made before the fork, so that parent and child agree on both paths. The child leaves through
    // exec or `_exit` and so never runs this object's destructor; the folder is still there when
    // the parent reads the files.
    ScratchFolder capture;
    const fs::path out_file = capture.path() / "out";
    const fs::path err_file = capture.path() / "err";
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // After the redirection, so that what the hook prints is captured, and before exec,
        // because resource limits and ignored signals set here carry over into the tool without
        // touching the test process.
        if (in_child) in_child();
        exec_tool(args);
    }
    // The files are complete only once the child has ended, so the wait comes before they are
    // read.
    int status = 0;
    ::waitpid(child, &status, 0);
    return {exit_code_of(status), read_text(out_file), read_text(err_file)};
}

// Makes the key through the library rather than through `keygen`, so the signing tests do not hang
// on that command. EXPECT is used because ASSERT returns without a value and does not compile in a
// function that returns one.
fs::path make_key(const fs::path& folder) {
    const fs::path file = folder / "maker.key";
    const auto key = release::SigningKey::generate();
    EXPECT_TRUE(key.ok());
    EXPECT_TRUE(key->save(file).ok());
    return file;
}

std::vector<ZipMember> installation() {
    return {file_member("Brisane.exe", "program", 0100755),
            file_member("_internal/brisane-cmd", "stand-in", 0100755),
            file_member("_internal/logo.png", "logo", 0100644)};
}

// Version and URL reach the tool byte for byte, even when empty or holding a line break, because
// no shell stands between the test and execv.
std::vector<std::string> sign_args(const fs::path& package, const fs::path& key,
                                   const std::string& version, const std::string& url) {
    return {"sign", package.string(), "--version", version, "--url", url, "--key", key.string()};
}

const std::string kUrlHere = "https://updates.example/p.zip";

class ReleaseSign : public ::testing::Test {
  protected:
    // Members are initialised in the order they are declared, and both `key` and `package` use the
    // folder's path, so `sandbox` has to stay first.
    ScratchFolder sandbox;
    fs::path key = make_key(sandbox.path());
    fs::path package = sandbox.path() / "package.zip";
    // Each test gets a fresh good package; a test that needs another one writes over the same
    // path.
    void SetUp() override { write_zip(package, installation()); }
};

// A full round trip: the manifest is whatever the tool prints on stdout, and it is read back with
// the program's own `read_manifest` under the public key that `pubkey` prints for the same key
// file.
TEST_F(ReleaseSign, SignsAnInstallationPackageWithAManifestTheProgramAccepts) {
    const ToolRun run = run_tool(sign_args(package, key, "1.0.2", "https://updates.example/p.zip"));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto public_key = run_tool({"pubkey", key.string()});
    ASSERT_EQ(public_key.exit_code, 0) << public_key.err;
    // Takes the first line without its line break, since the key is handed on as bare text.
    const std::string key_b64 = public_key.out.substr(0, public_key.out.find('\n'));
    const auto offer = read_manifest(run.out, key_b64);
    ASSERT_TRUE(offer.ok()) << offer.message();
    EXPECT_EQ(offer->version, "1.0.2");
    EXPECT_EQ(offer->package.url, "https://updates.example/p.zip");
    // Compared with the file on disk, so the signed size is that of the very package given to the
    // tool.
    EXPECT_EQ(offer->package.size, fs::file_size(package));
}

// The manifest holds for 90 days unless --expires says otherwise, and not a moment longer.
TEST_F(ReleaseSign, SignsAnExpiryOfNinetyDaysOrAsMany) {
    const auto public_key = run_tool({"pubkey", key.string()});
    const std::string key_b64 = public_key.out.substr(0, public_key.out.find('\n'));
    // Without the option the manifest must hold for 90 days; with `--expires 7` for 7. Both rows
    // go through the same checks.
    for (const auto& [extra, days] :
         {std::pair{std::vector<std::string>{}, 90}, std::pair{std::vector<std::string>{"--expires", "7"}, 7}}) {
        std::vector<std::string> args = sign_args(package, key, "1.0.2", kUrlHere);
        args.insert(args.end(), extra.begin(), extra.end());
        // Taken before the run, so the signing moment lies between this and the clock read
        // afterwards. The lower bound is cut to whole seconds: if the run begins at 12:00:00.7, an
        // expiry counted from 12:00:00 still passes.
        const auto before = ManifestClock::now();
        const ToolRun run = run_tool(args);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const auto expires =
            read_expiry(nlohmann::json::parse(run.out)["brisane"]["expires"].get<std::string>());
        ASSERT_TRUE(expires.has_value()) << run.out;
        EXPECT_GE(*expires, std::chrono::floor<std::chrono::seconds>(before) + std::chrono::days(days));
        EXPECT_LE(*expires, ManifestClock::now() + std::chrono::days(days));
        // Pins the edge from both sides: one second before the expiry the manifest is accepted,
        // and at the expiry itself it is already refused.
        EXPECT_TRUE(read_manifest(run.out, key_b64, *expires - std::chrono::seconds(1)).ok());
        EXPECT_EQ(read_manifest(run.out, key_b64, *expires).message(),
                  "The update information has expired");
    }
    // Zero, a negative number, a word, a fraction, a number beyond the upper limit and an empty
    // value are all refused with the same message, and no manifest is printed.
    for (const char* days : {"0", "-1", "x", "7.5", "3651", ""}) {
        std::vector<std::string> args = sign_args(package, key, "1.0.2", kUrlHere);
        args.insert(args.end(), {"--expires", days});
        const ToolRun run = run_tool(args);
        EXPECT_EQ(run.exit_code, 1) << days;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("--expires takes a whole number of days"), std::string::npos) << run.err;
    }
}

// A Windows installation hands over through cmd.exe: its package needs no stand-in.
TEST_F(ReleaseSign, SignsAWindowsPackageWithoutTheStandIn) {
    write_zip(package, {file_member("Brisane.exe", std::string("MZ\x90\0program", 10), 0100644),
                        file_member("_internal/Brisane.dll", "MZ library", 0100644)});
    const ToolRun run = run_tool(sign_args(package, key, "1.0.2", "https://updates.example/p.zip"));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("\"sha256\""), std::string::npos) << run.out;
}

// One row of the table of bad versions and URLs. The label becomes the test's name and is also
// what PrintTo shows.
struct RefusedSigning {
    const char* label;
    std::string version;
    std::string url;
    std::string complaint;  // part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the type's namespace.
// Without it a failing case would be shown as raw bytes, including pointers that change from run
// to run.
void PrintTo(const RefusedSigning& c, std::ostream* out) {
    *out << c.label;
}

// Inherits the good key and the good package, so that only the version or the URL of the row can
// be the reason for a refusal.
class ReleaseSignRefuses : public ReleaseSign,
                           public ::testing::WithParamInterface<RefusedSigning> {};

// What every refusal here has in common: exit code 1, a message that starts with the tool's name,
// and nothing on stdout, so that output redirected into a file leaves no partial manifest.
TEST_P(ReleaseSignRefuses, WithAMessageAndNoManifest) {
    const ToolRun run = run_tool(sign_args(package, key, GetParam().version, GetParam().url));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.out, "");
    // `rfind` with position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(run.err.rfind("brisane-release: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().complaint), std::string::npos) << run.err;
}

const std::string kUrl = "https://updates.example/p.zip";

// Each row breaks one rule and keeps the other value good. A byte of 0xFF occurs nowhere in UTF-8;
// \xc2\x85 is valid UTF-8 for U+0085, so it shows that control characters beyond ASCII are refused
// too. A version with blanks around it is refused, not trimmed: " 1.0.2 " does not become "1.0.2".
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseSignRefuses,
    ::testing::Values(
        RefusedSigning{"UrlNotUtf8", "1.0.2", "\xff\xfe", "UTF-8"},
        RefusedSigning{"UrlEmpty", "1.0.2", "", "empty"},
        RefusedSigning{"UrlPlainHttp", "1.0.2", "http://updates.example/p.zip", "https://"},
        RefusedSigning{"UrlNoHost", "1.0.2", "https://", "host"},
        RefusedSigning{"UrlLineBreak", "1.0.2", "https://updates.example/p\n.zip", "control"},
        RefusedSigning{"UrlDel", "1.0.2", "https://updates.example/p\x7f.zip", "control"},
        RefusedSigning{"UrlNextLine", "1.0.2", "https://updates.example/p\xc2\x85.zip", "control"},
        RefusedSigning{"UrlBlank", "1.0.2", "https://updates.example/p 1.zip", "blank"},
        RefusedSigning{"VersionLineBreak", "1.0.2\n", kUrl, "version"},
        RefusedSigning{"VersionTab", "\t1.0.2", kUrl, "version"},
        RefusedSigning{"VersionBlanks", " 1.0.2 ", kUrl, "version"},
        RefusedSigning{"VersionEmpty", "", kUrl, "version"},
        RefusedSigning{"VersionUnordered", "1.0.2 final", kUrl, "version"},
        RefusedSigning{"VersionNotUtf8", "1.0.\xff", kUrl, "version"}),
    [](const auto& info) { return std::string(info.param.label); });

// `make` receives the path of the good package that SetUp wrote and replaces it with a bad one;
// version and URL stay good.
struct RefusedPackage {
    const char* label;
    std::function<void(const fs::path& package)> make;
    std::string complaint;
};

void PrintTo(const RefusedPackage& c, std::ostream* out) {
    *out << c.label;
}

class ReleaseSignRefusesPackage : public ReleaseSign,
                                  public ::testing::WithParamInterface<RefusedPackage> {};

// Ties the tool to the installing side: a package that unpacking would turn down must not get a
// signature in the first place.
TEST_P(ReleaseSignRefusesPackage, ThatTheProgramWouldNotInstall) {
    GetParam().make(package);
    const ToolRun run = run_tool(sign_args(package, key, "1.0.2", kUrl));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().complaint), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseSignRefusesPackage,
    ::testing::Values(
        RefusedPackage{"Empty", [](const fs::path& p) { write_text(p, ""); }, "empty"},
        RefusedPackage{"NotAZip", [](const fs::path& p) { write_text(p, "<html>"); },
                       "not a ZIP archive"},
        RefusedPackage{"OneFolderDown",
                       [](const fs::path& p) {
                           // The right files, but one folder too deep. The tool does not go
                           // looking for them below `inst`.
                           write_zip(p, {file_member("inst/Brisane.exe", "p"),
                                         file_member("inst/_internal/brisane-cmd", "s")});
                       },
                       "the package does not hold Brisane.exe and _internal at its top"},
        RefusedPackage{"NoStandInBesideAProgramOfThisPlatform",
                       [](const fs::path& p) {
                           write_zip(p, {file_member("Brisane.exe", "program", 0100755),
                                         file_member("_internal/logo.png", "logo", 0100644)});
                       },
                       "no executable _internal/brisane-cmd"},
        RefusedPackage{"TwoMembersOnOnePath",
                       [](const fs::path& p) {
                           // The leading "./" drops out of the path, so this member lands on the
                           // Brisane.exe that `installation()` already holds.
                           auto members = installation();
                           members.push_back(file_member("./Brisane.exe", "other"));
                           write_zip(p, members);
                       },
                       "two members at Brisane.exe"},
        RefusedPackage{"TwoMembersOnOnePathToWindows",
                       [](const fs::path& p) {
                           // Two different names on a file system that minds case, one file on
                           // Windows. The message uses the spelling of the later member.
                           auto members = installation();
                           members.push_back(file_member("BRISANE.EXE", "other"));
                           write_zip(p, members);
                       },
                       "two members at BRISANE.EXE"},
        RefusedPackage{"AFolderNameWithATrailingDot",
                       [](const fs::path& p) {
                           // Windows drops a dot that ends a name, in folders as well, so
                           // `_internal.` and `_internal` are one folder and both members reach
                           // the same brisane-cmd.
                           auto members = installation();
                           members.push_back(file_member("_internal./brisane-cmd", "other"));
                           write_zip(p, members);
                       },
                       "two members at _internal./brisane-cmd"},
        RefusedPackage{"ANameWindowsCannotHold",
                       [](const fs::path& p) {
                           // To Windows the colon would name an alternate data stream of logo.png
                           // instead of a file of its own.
                           auto members = installation();
                           members.push_back(file_member("_internal/logo.png:evil", "other"));
                           write_zip(p, members);
                       },
                       "Windows cannot hold a file named"}),
    [](const auto& info) { return std::string(info.param.label); });

// --- keygen ---

std::set<std::string> names_in(const fs::path& folder) {
    // A set makes the comparison independent of the order in which the folder is listed. Hidden
    // names are included, so a temporary file left behind would show up.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(ReleaseKeygen, WritesAnOwnerOnlyKeyAndNeverOverwritesOne) {
    ScratchFolder sandbox;
    const fs::path key = sandbox.path() / "maker.key";
    const ToolRun made = run_tool({"keygen", key.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // The mask keeps the nine permission bits; exactly 0600 must remain, with nothing for group or
    // others.
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string first = read_text(key);
    // `keygen` prints the same public key that `pubkey` later derives from the saved file, which
    // also shows that the file can be read back.
    EXPECT_EQ(made.out, run_tool({"pubkey", key.string()}).out);

    const ToolRun again = run_tool({"keygen", key.string()});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
    // The refusal counts only if the bytes are untouched: an overwritten key could no longer sign
    // for programs that hold its public half.
    EXPECT_EQ(read_text(key), first);
    EXPECT_EQ(names_in(sandbox.path()), std::set<std::string>{"maker.key"});
}

TEST(ReleaseKeygen, AFailedWriteLeavesNoFileAndARetrySucceeds) {
    ScratchFolder sandbox;
    const fs::path key = sandbox.path() / "maker.key";
    // No file may grow beyond 16 bytes: the key's write fails as on a full disk.
    const ToolRun failed = run_tool({"keygen", key.string()}, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit. By default SIGXFSZ would kill the tool at the limit; ignored, which
        // exec preserves, it lets the write fail with an error instead. The limit also holds for
        // the captured stdout and stderr, so at most 16 bytes of the message survive and the text
        // is not checked below.
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(failed.exit_code, 1) << failed.err;
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(names_in(sandbox.path()).empty());

    // Had the failed run left a file behind, this one would stop because a key exists.
    const ToolRun retry = run_tool({"keygen", key.string()});
    EXPECT_EQ(retry.exit_code, 0) << retry.err;
    EXPECT_EQ(names_in(sandbox.path()), std::set<std::string>{"maker.key"});
}

// In a mount namespace of its own, so the small file system is nobody else's and goes with it.
TEST(ReleaseKeygen, OnAFullDiskLeavesNoFile) {
    ScratchFolder sandbox;
    const fs::path disk = sandbox.path() / "disk";
    fs::create_directory(disk);
    // Expectations that fail in a forked child do not reach the parent's test result, so the child
    // only sends its figures through this pipe and the parent judges them.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // The order matters: first an own mount namespace, then every mount below "/" made private
        // so that nothing spreads back to the host, and only then the 16 KiB file system. This
        // usually needs privileges, so any failure ends with 77, which the parent turns into a
        // skip.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0) {
            ::_exit(77);
        }
        // Flushing after each byte hands it to the file system at once, so the loop ends at the
        // first byte that finds no room.
        std::FILE* filler = std::fopen((disk / "filler").c_str(), "w");
        while (filler != nullptr && std::fputc('x', filler) != EOF && std::fflush(filler) == 0) {
        }
        if (filler != nullptr) std::fclose(filler);
        const ToolRun failed = run_tool({"keygen", (disk / "maker.key").string()});
        // Removed before counting, so that `leftovers` holds only what the tool left, and before
        // the retry, which needs the room.
        fs::remove(disk / "filler");
        const std::string leftovers = std::to_string(names_in(disk).size());
        const ToolRun retry = run_tool({"keygen", (disk / "maker.key").string()});
        // Three numbers and then the tool's message. Success reads "1 0 0" on the first line; the
        // rest is there to be shown when a check fails.
        const std::string line = std::to_string(failed.exit_code) + " " + leftovers + " " +
                                 std::to_string(retry.exit_code) + "\n" + failed.err;
        (void)!::write(report[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(report[1]);
    // The parent has closed its write end, so the end of file comes when the child exits. Reading
    // comes before waiting, since a child blocked on a full pipe would never end.
    const std::string line = drain(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (exit_code_of(status) == 77) GTEST_SKIP() << "cannot mount a small file system here";
    ASSERT_EQ(exit_code_of(status), 0);
    int failed = -1, leftovers = -1, retry = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d", &failed, &leftovers, &retry), 3) << line;
    EXPECT_EQ(failed, 1) << line;
    EXPECT_EQ(leftovers, 0) << line;
    EXPECT_EQ(retry, 0) << line;
}

// --- encrypted key files ---

fs::path make_encrypted_key(const fs::path& folder) {
    const fs::path file = folder / "encrypted.key";
    // Passing a cipher is what makes OpenSSL encrypt the PEM. With no passphrase buffer and no
    // callback, the last argument is taken as a NUL-terminated passphrase, so writing the file
    // asks nobody; that parameter is a non-const pointer, hence the array.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    std::FILE* out = std::fopen(file.c_str(), "w");
    char passphrase[] = "correct horse";
    EXPECT_EQ(PEM_write_PrivateKey(out, key, EVP_aes_256_cbc(), nullptr, 0, nullptr, passphrase),
              1);
    // Closing flushes the key to disk before its path is handed on.
    std::fclose(out);
    EVP_PKEY_free(key);
    return file;
}

// Loads in-process: the message must name the encryption, so that the maker does not take the file
// for a damaged one.
TEST(ReleaseKeyFile, AnEncryptedKeySaysSo) {
    ScratchFolder sandbox;
    const auto loaded = release::SigningKey::load(make_encrypted_key(sandbox.path()));
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.message().find("encrypted"), std::string::npos) << loaded.message();
}

// On a terminal, where a prompt would wait for a passphrase.
TEST(ReleaseKeyFile, AnEncryptedKeyNeverPromptsOnATerminal) {
    ScratchFolder sandbox;
    const fs::path key = make_encrypted_key(sandbox.path());
    int terminal = -1;
    // forkpty gives the child the new terminal as stdin, stdout and stderr and as its controlling
    // terminal, so a prompt that opens /dev/tty directly would appear here as well. `run_tool`
    // could not show this, as it redirects only the output.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) exec_tool({"pubkey", key.string()});

    // What the terminal shows until the tool closes it, and then the tool's end: it closes the
    // terminal as it exits, a moment before it can be waited for. A prompt would wait for ever;
    // the limit is generous, so that a slow start on a busy machine never looks like one.
    std::string seen;
    // One deadline for both loops below, so reading and waiting together take about 60 seconds at
    // most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        // Waiting in steps of 100 ms lets the loop look at the deadline even while the terminal
        // stays silent. A timeout and an interrupted poll both just go round again.
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[256];
        // When the other side of a terminal is closed, Linux reports an error (EIO) here rather
        // than 0, so both count as the end; only an interrupted read is tried again.
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            seen.append(buffer, got);
        } else if (got == 0 || errno != EINTR) {
            closed = true;  // the tool has closed the terminal
        }
    }
    int status = 0;
    pid_t ended = 0;
    // With WNOHANG the result is 0 while the tool still runs and its process id once it has ended.
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Killed and reaped, so that no process outlives the test. The status then becomes 137, so the
    // exit code check below fails as well.
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "still waiting after 60 s; the terminal shows: " << seen;
    }
    ::close(terminal);
    EXPECT_EQ(exit_code_of(status), 1) << seen;
    // "pass phrase" is the wording of OpenSSL's own prompt. The terminal carries stdout and stderr
    // together, so `seen` holds the prompt, if there was one, and the tool's message.
    EXPECT_EQ(seen.find("pass phrase"), std::string::npos) << seen;
    EXPECT_NE(seen.find("encrypted"), std::string::npos) << seen;
}

}  // namespace
}  // namespace brisane
