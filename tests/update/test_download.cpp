#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/update/tls_server.hpp"
#include "tests/update/http_wait.hpp"
#include "update/package_download.hpp"

namespace brisane {
namespace {

namespace fs = std::filesystem;
using testing::CannedResponse;
using testing::TlsServer;

// A fixed seed yields the same bytes on each run, so a failure can be repeated. Each character
// keeps the low eight bits of one generated number, and NUL bytes and line ends therefore occur
// too.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(gen());
    return out;
}

Sha256Digest sha256(const std::string& data) {
    Sha256Digest digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    return digest;
}

// A file that cannot be opened reads as an empty string, so tests about absence ask the file
// system instead.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the text is on its way to the
// file before the caller goes on. Older content is truncated.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The two numbers of one call of the progress callback, kept in the order the calls came.
struct Progress {
    std::uint64_t count, total;
};

class PackageDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a '/': one folder, not a folder in another.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id keeps this program and the copy it starts for the full-disk tests out of
        // each other's folders. What an earlier process with the same id left behind is removed
        // next.
        folder_ = fs::temp_directory_path() /
                  ("brisane-download-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // 50,000 bytes are six pieces of 8192 and a rest of 848, so a transfer takes several
        // pieces and ends on a partial one.
        package_ = random_bytes(50'000, 7);
        reference_ = PackageReference{server_.url("/p.zip"), package_.size(), sha256(package_)};
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path zip() const { return folder_ / "update.zip"; }

    // Trusts the test server's own CA file. The timeouts of 1.5 seconds keep a test that waits for
    // one of them short.
    HttpSettings settings() const {
        HttpSettings s;
        s.ca_file = server_.ca_file();
        s.connect_timeout = std::chrono::milliseconds(1500);
        s.stall_timeout = std::chrono::milliseconds(1500);
        return s;
    }

    Outcome<std::monostate> download(const CannedResponse& response,
                                     const HttpSettings* custom = nullptr) {
        server_.set("/p.zip", response);
        progress_.clear();
        return testing::download(reference_, zip(), custom ? *custom : settings(),
                                [this](std::uint64_t count, std::uint64_t total) {
                                    progress_.push_back({count, total});
                                });
    }

    CannedResponse serving(const std::string& body) const {
        CannedResponse r;
        r.body = body;
        return r;
    }

    TlsServer server_;
    fs::path folder_;
    std::string package_;
    // Size and digest describe package_ as it was when this was built. If package_ changes alone,
    // a right body would be refused.
    PackageReference reference_;
    std::vector<Progress> progress_;
};

TEST_F(PackageDownload, WritesTheVerifiedPackageAndReportsEachPiece) {
    // 200,000 bytes are four times the package, so any tail of the older file would show in the
    // comparison below.
    write_file(zip(), std::string(200'000, 'o'));  // an older, longer attempt is emptied first
    const auto result = download(serving(package_));
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(read_file(zip()), package_);

    ASSERT_FALSE(progress_.empty());
    std::uint64_t previous = 0;
    for (const auto& p : progress_) {
        EXPECT_EQ(p.total, package_.size());
        EXPECT_GT(p.count, previous);  // one closure per non-empty piece, its own count
        EXPECT_LE(p.count - previous, 8192u);
        previous = p.count;
    }
    EXPECT_EQ(progress_.back().count, package_.size());
    // 50,000 / 8192 is 6 in whole numbers, a lower bound: pieces of at most 8192 bytes need at
    // least seven calls to reach the full count.
    EXPECT_GE(progress_.size(), package_.size() / 8192);
}

TEST_F(PackageDownload, WithoutContentLengthNoProgressIsReportedButThePackageArrives) {
    CannedResponse r = serving(package_);
    // Without an announced length there is no total to hand to the callback. The size and digest
    // of the reference still decide whether the package is accepted.
    r.omit_length = true;
    const auto result = download(r);
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_TRUE(progress_.empty());
    EXPECT_EQ(read_file(zip()), package_);
}

TEST_F(PackageDownload, ContentLengthIsFoundWhateverItsCase) {
    CannedResponse r = serving(package_);
    // The usual header is left out so that the oddly written one is the sole source of the total.
    r.omit_length = true;
    r.headers = {{"cOnTeNt-LeNgTh", std::to_string(package_.size())}};
    ASSERT_TRUE(download(r).ok());
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.back().total, package_.size());
}

class BadContentLength : public PackageDownload,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(BadContentLength, FailsBeforeTheStagingFileIsTouched) {
    // The older text serves as a witness: if the staging file were emptied or removed before the
    // length was judged, the comparison below would fail.
    write_file(zip(), "an earlier attempt");
    CannedResponse r = serving(package_);
    // The body is the right package, so the malformed length alone must cause the failure.
    r.content_length = GetParam();
    const auto result = download(r);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(read_file(zip()), "an earlier attempt");
    EXPECT_TRUE(progress_.empty());
}

// Several values begin with digits and would pass a parser that stops at the first odd character:
// "12.5" as 12, "50000x" as the true size, "0x10" as 0. They must be refused as a whole.
INSTANTIATE_TEST_SUITE_P(Values, BadContentLength,
                         ::testing::Values("12.5", "abc", "-1", "1e3", "50000x", "0x10",
                                           "<b>1</b>\x1b[2J"));

// Qt Network keeps no header without a value: an empty Content-Length announces nothing,
// like a missing one.
TEST_F(PackageDownload, AnEmptyContentLengthAnnouncesNoTotal) {
    CannedResponse r = serving(package_);
    r.content_length = "";
    const auto result = download(r);
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_TRUE(progress_.empty());
    EXPECT_EQ(read_file(zip()), package_);
}

TEST_F(PackageDownload, AnErrorStatusFailsByItsStatusBeforeTheStagingFileIsTouched) {
    write_file(zip(), "an earlier attempt");
    CannedResponse r = serving(package_);  // even the right bytes do not count
    r.status = 404;
    const auto result = download(r);
    ASSERT_FALSE(result.ok());
    // The message carries the status and its reason phrase, which shows that the failure was
    // decided by the status and not by a check of the body.
    EXPECT_EQ(result.message(), "the server answered 404 Not Found");
    EXPECT_EQ(read_file(zip()), "an earlier attempt");
    EXPECT_TRUE(progress_.empty());
}

TEST(ContentLength, ReadsOnlyWholeNumbers) {
    EXPECT_EQ(parse_content_length(" 123 "), 123u);
    EXPECT_EQ(parse_content_length("0"), 0u);
    // This is the largest 64-bit value, so it would fit, yet it is refused for its 20 digits. The
    // largest number of 19 digits, on the next line, lies below it, so accepted numbers cannot
    // overflow.
    EXPECT_EQ(parse_content_length("18446744073709551615"), std::nullopt);  // 20 digits
    EXPECT_EQ(parse_content_length("9999999999999999999"), 9999999999999999999u);
    // Blanks are dropped around the number but not inside it. The last text consists of
    // Arabic-Indic digits, which are not ASCII digits and must not count as a number.
    for (const char* bad : {"", "+1", "-1", "1.0", "1 2", "١٢"}) {
        EXPECT_EQ(parse_content_length(bad), std::nullopt) << bad;
    }
}

// The response is a function of the package because package_ comes into being in SetUp, after the
// parameters have been written down.
struct Rejection {
    const char* name;
    std::function<CannedResponse(const std::string& package)> response;
};

class RejectedPackage : public PackageDownload, public ::testing::WithParamInterface<Rejection> {};

// No file is planted beforehand, so the check covers both ways to succeed: the file was not made
// at all, or it was made and removed again after the failure.
TEST_P(RejectedPackage, FailsAndLeavesNoStagingFile) {
    const auto result = download(GetParam().response(package_));
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(fs::exists(zip())) << result.message();
}

// Does the work of serving() without a fixture, so the parameter lambdas below can use it.
CannedResponse body_of(std::string body) {
    CannedResponse r;
    r.body = std::move(body);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedPackage,
    ::testing::Values(
        Rejection{"error_page",
                  [](const std::string&) {
                      CannedResponse r = body_of("<html><h1>404 Not Found</h1></html>");
                      r.status = 404;
                      return r;
                  }},
        Rejection{"one_flipped_byte",
                  [](const std::string& p) {
                      std::string b = p;
                      // Flipping the lowest bit of the middle byte keeps the size at 50,000, so no
                      // check of the length can notice it and the digest has to.
                      b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x01);
                      return body_of(b);
                  }},
        Rejection{"one_byte_short", [](const std::string& p) { return body_of(p.substr(1)); }},
        Rejection{"one_byte_long", [](const std::string& p) { return body_of(p + "!"); }},
        Rejection{"far_too_long",
                  [](const std::string& p) { return body_of(p + std::string(1 << 20, 'z')); }},
        Rejection{"announced_shorter_than_sent",
                  [](const std::string& p) {
                      // Announces 49,999 bytes for a body of 50,000. The announced length
                      // contradicts the reference, although the body itself is the right one.
                      CannedResponse r = body_of(p);
                      r.content_length = std::to_string(p.size() - 1);
                      return r;
                  }},
        Rejection{"empty_body", [](const std::string&) { return body_of(""); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageDownload, ALongBodyIsCutOffOnceItPassesTheSignedSize) {
    // 4,194,304 bytes follow the 50,000 of the package. As no length is announced, the excess can
    // be noticed only by counting what arrives.
    CannedResponse r = serving(package_ + std::string(4 << 20, 'z'));
    r.omit_length = true;
    const auto result = download(r);
    ASSERT_FALSE(result.ok());
    // The word tells this failure from a digest mismatch: the transfer was refused for its size.
    EXPECT_NE(result.message().find("larger"), std::string::npos) << result.message();
    EXPECT_FALSE(fs::exists(zip()));
}

TEST_F(PackageDownload, ABrokenTransferLeavesNoPartialPackage) {
    CannedResponse r = serving(package_);
    // The server falls silent after 20,000 of 50,000 bytes, and the stall timeout of 1.5 seconds
    // from settings() ends the wait.
    r.stall_after = 20'000;
    const auto result = download(r);
    ASSERT_FALSE(result.ok());
    // symlink_status looks at the name itself. A plain exists() follows links and would report a
    // dangling link as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(zip()))) << result.message();
}

TEST_F(PackageDownload, ASlowLorisServerIsGivenUp) {
    CannedResponse r = serving(package_);
    // 16 bytes every 100 ms make about 160 in a window of one second, far below the floor of 4096.
    // Bytes keep coming well within the stall timeout, so the rate floor has to end this transfer;
    // the whole package would take over five minutes.
    r.trickle_bytes = 16;
    r.trickle_interval = std::chrono::milliseconds(100);
    HttpSettings s = settings();
    s.rate_window = std::chrono::milliseconds(1000);
    s.min_bytes_per_window = 4096;
    const auto start = std::chrono::steady_clock::now();
    const auto result = download(r, &s);
    EXPECT_FALSE(result.ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(fs::symlink_status(zip())));
}

TEST_F(PackageDownload, AStagingFileThatCannotBeMadeFailsWithItsName) {
    // TearDown removes the folder again, which does no harm, as remove_all accepts a missing path.
    fs::remove_all(folder_);  // the working folder gone meanwhile
    const auto result = download(serving(package_));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.message(), "cannot create " + zip().string() + ": No such file or directory");
}

// Whatever stands at "update.zip" is removed and the file made anew, so that nothing is ever
// written through a link, whether the package then passes its check or not.
struct PlantedAtTheName {
    const char* label;
    std::function<void(const fs::path& zip, const fs::path& elsewhere)> plant;
};

// Adds a folder beside the staging file that no download may change, and the means to check that.
// plant() has to run before download().
class PlantedStagingFile : public PackageDownload,
                           public ::testing::WithParamInterface<PlantedAtTheName> {
  protected:
    fs::path elsewhere() const { return folder_ / "elsewhere"; }
    void plant() {
        // The folder and the victim file are made first, since the links planted afterwards lead
        // to them.
        fs::create_directories(elsewhere());
        write_file(elsewhere() / "victim.txt", "untouched");
        GetParam().plant(zip(), elsewhere());
    }
    void expect_elsewhere_untouched() {
        EXPECT_EQ(read_file(elsewhere() / "victim.txt"), "untouched");
        // Listing the folder catches what the victim's text cannot show: a new file such as
        // made.txt, created through a link that led nowhere.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(elsewhere()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"victim.txt"});
    }
};

TEST_P(PlantedStagingFile, IsReplacedByTheVerifiedPackage) {
    plant();
    const auto result = download(serving(package_));
    ASSERT_TRUE(result.ok()) << result.message();
    // read_file follows links, so the right content alone would not prove that the link was
    // replaced by a file of its own.
    EXPECT_FALSE(fs::is_symlink(zip()));
    EXPECT_EQ(read_file(zip()), package_);
    expect_elsewhere_untouched();
}

TEST_P(PlantedStagingFile, IsNeverWrittenThroughByAPackageThatFails) {
    plant();
    std::string forged = package_;
    // One changed bit leaves the size right, so the failure comes from the digest, after the body
    // has been received.
    forged[0] = static_cast<char>(forged[0] ^ 1);
    const auto result = download(serving(forged));
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(zip())));
    expect_elsewhere_untouched();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlantedStagingFile,
    ::testing::Values(PlantedAtTheName{"LinkToAFile",
                                       [](const fs::path& z, const fs::path& e) {
                                           fs::create_symlink(e / "victim.txt", z);
                                       }},
                      PlantedAtTheName{"LinkToNowhere",
                                       [](const fs::path& z, const fs::path& e) {
                                           fs::create_symlink(e / "made.txt", z);
                                       }},
                      PlantedAtTheName{"LinkToAFolder",
                                       [](const fs::path& z, const fs::path& e) {
                                           fs::create_directory_symlink(e, z);
                                       }},
                      PlantedAtTheName{"AFolder",
                                       [](const fs::path& z, const fs::path&) {
                                           fs::create_directories(z / "inner");
                                           write_file(z / "inner/file.txt", "x");
                                       }}),
    [](const auto& info) { return std::string(info.param.label); });

// The package reaches the disk through a buffer of 128 KiB, filled by pieces of at most 8 KiB;
// sizes around a whole number of buffers (640 KiB is five, beyond the full disk's 512 KiB below:
// one byte short leaves the last write to the closing) and around 1 MiB must arrive whole and
// verified all the same.
class PackageSize : public PackageDownload, public ::testing::WithParamInterface<std::size_t> {
  protected:
    // Replaces the package and the reference together, so it has to be called before download();
    // SetUp's package of 50,000 bytes is then no longer used.
    void use_package_of(std::size_t size) {
        package_ = random_bytes(size, 11);
        reference_ = PackageReference{server_.url("/p.zip"), package_.size(), sha256(package_)};
    }
};

TEST_P(PackageSize, ArrivesWholeAndVerified) {
    use_package_of(GetParam());
    const auto result = download(serving(package_));
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_EQ(read_file(zip()), package_);
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.back().count, package_.size());
}

// 5 << 17 is 655,360, five buffers of 131,072 bytes, and 1 << 20 is eight of them. The last size
// is 28 whole buffers and a rest of 4321 bytes.
INSTANTIATE_TEST_SUITE_P(AroundTheWritersBlock, PackageSize,
                         ::testing::Values((5u << 17) - 1, 5u << 17, (5u << 17) + 1, (1u << 20) - 1,
                                           1u << 20, (1u << 20) + 1, (7u << 19) + 4321));

// A full disk: a small file system of its own in a mount namespace of its own, which the
// tests below start this program in.
void mount_small_file_system(const fs::path& folder, const char* size) {
    // Makes the mounts private before anything is mounted, since a shared mount would pass the new
    // file system on to the namespace this one was copied from. The ASSERT macros need a function
    // that returns void.
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0)
        << std::strerror(errno);
    const std::string options = std::string("size=") + size;
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()), 0)
        << std::strerror(errno);
}

// Runs the tests that match `filter` in a child process and passes if that process exits with 0. A
// trial run of unshare comes first, so a machine without the needed rights skips the test instead
// of failing it.
void run_in_a_mount_namespace(const std::string& filter) {
    if (std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "unshare -m is not available here (it needs root): no private mount";
    // The process id is written out because /proc/self/exe would name unshare itself once it
    // starts the command. The single quotes keep the shell from expanding a '*' in the filter.
    const std::string command = "unshare -m /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_also_run_disabled_tests '--gtest_filter=" + filter +
                                "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << "run " << command << " to see why";
}

// A full disk fails the download with the file's name, whether the refused write comes while
// the package still streams in or only when the file is closed; nothing of it stays.
TEST_P(PackageSize, DISABLED_AFullDiskFailsWithTheFilesName) {
    // Covers the folder made by SetUp, so zip() now lies on a file system of 512 KiB, or 524,288
    // bytes. That is four buffers, and the smallest size tested, 655,359, exceeds it.
    mount_small_file_system(folder_, "512k");
    use_package_of(GetParam());
    const auto result = download(serving(package_));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.message(), "cannot write " + zip().string() + ": No space left on device");
    EXPECT_FALSE(fs::exists(zip()));
    ::umount(folder_.c_str());
}

TEST_F(PackageDownload, AFullDiskFailsWithTheFilesName) {
    // The stars cover the instantiation's prefix and the index that parameterised tests carry in
    // their names. A renamed test needs its new name here as well.
    run_in_a_mount_namespace("*PackageSize.DISABLED_AFullDiskFailsWithTheFilesName*");
}

TEST_F(PackageDownload, DISABLED_AFullDiskStopsTheTransferBeforeItEnds) {
    mount_small_file_system(folder_, "64k");
    // 8 MiB against a file system of 64 KiB: the first full buffer of 128 KiB already cannot be
    // stored, long before the transfer could end.
    package_ = random_bytes(8u << 20, 5);
    reference_ = PackageReference{server_.url("/p.zip"), package_.size(), sha256(package_)};
    const auto result = download(serving(package_));
    ASSERT_FALSE(result.ok());
    ASSERT_FALSE(progress_.empty());
    // Little more than the file's buffer is taken in before the failed write is seen.
    EXPECT_LE(progress_.back().count, 1u << 20);
    EXPECT_FALSE(fs::exists(zip()));
    ::umount(folder_.c_str());
}

TEST_F(PackageDownload, AFullDiskStopsTheTransferBeforeItEnds) {
    run_in_a_mount_namespace("PackageDownload.DISABLED_AFullDiskStopsTheTransferBeforeItEnds");
}

// Asks only that the limits are set, not for their values. Both kinds are needed: a stall timeout
// ends a silent transfer, a rate floor one that trickles.
TEST(PackageSettings, TheProductionTransferHasAStallAndARateFloor) {
    const HttpSettings s = package_http_settings("ca.pem");
    EXPECT_EQ(s.ca_file, "ca.pem");
    EXPECT_GT(s.stall_timeout.count(), 0);
    EXPECT_GT(s.rate_window.count(), 0);
    EXPECT_GT(s.min_bytes_per_window, 0u);
}

}  // namespace
}  // namespace brisane
