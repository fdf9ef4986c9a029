// The atomic file writer on Windows (run under Wine here): new files, replacements,
// refusals, and no temporary file left behind on any path.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/atomic_file.hpp"
#include "core/atomic_file_destination.hpp"
#include "core/text.hpp"

namespace fs = std::filesystem;

namespace {

// Opened in binary so that Windows does not turn CR LF into LF. A missing file reads as an empty
// string, not an error, so comparing with a known text also proves that the file is there.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a scratch folder of its own, so that entries() can count whatever the writer
// left beside the target.
class AtomicFileWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() /
            ("brisane-atomic-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // What an interrupted run left behind under the same name would upset the counts of
        // entries().
        fs::remove_all(folder_);
        // A parameterised test's name holds a slash, as in
        // "LeaveTheOldOrTheNewFileAtTheTarget/Replaced", so the path can be two levels deep and
        // create_directory would not do.
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Everything in the folder but the names the test made itself.
    std::size_t entries() const {
        // Counts the direct children only, the target included: 1 means that nothing stands beside
        // it, and files inside a subfolder do not show.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }

    fs::path folder_;
};

TEST_F(AtomicFileWindows, WritesANewFileAndReplacesAnOldOne) {
    const fs::path target = folder_ / "report.pdf";
    // The length is 5 + 1 + 5 bytes. Without it the string would end at the zero byte, and a
    // writer that stops there would pass.
    ASSERT_TRUE(brisane::replace_file(target, std::string("first\0bytes", 11)));
    EXPECT_EQ(read_bytes(target), std::string("first\0bytes", 11));
    ASSERT_TRUE(brisane::replace_file(target, "second"));
    EXPECT_EQ(read_bytes(target), "second");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileWindows, AFolderIsRefusedAndKept) {
    const fs::path target = folder_ / "reports";
    fs::create_directory(target);
    fs::path inside = target / "kept.txt";
    // The temporary stream closes at the end of the statement, so no open handle of the test's own
    // stands in the writer's way.
    std::ofstream(inside) << "kept";
    const auto written = brisane::replace_file(target, "bytes");
    ASSERT_FALSE(written);
    EXPECT_NE(written.message().find("not a regular file"), std::string::npos) << written.message();
    EXPECT_EQ(read_bytes(inside), "kept");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileWindows, AReadOnlyFileIsRefusedAndKept) {
    const fs::path target = folder_ / "report.pdf";
    std::ofstream(target) << "kept";
    fs::permissions(target,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);  // the read-only attribute
    const auto written = brisane::replace_file(target, "bytes");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.message(),
              "cannot write " + brisane::quoted_path(target) + ": it is read-only");
    EXPECT_EQ(read_bytes(target), "kept");
    EXPECT_EQ(entries(), 1u);
    // Windows will not delete a file that has the read-only attribute, so it is cleared before
    // TearDown removes the folder.
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
}

// Run by tests/windows/full_disk.sh on a small file system that is full: the fresh file, which
// is opened without sharing, must be closed before it can be deleted.
TEST(AtomicFileWindowsOnAFullDisk, DISABLED_FailsAndLeavesNoTemporaryFile) {
    const char* given = std::getenv("BRISANE_FULL_DISK_FOLDER");
    // Must stop the test here: a path cannot be built from a null pointer. The folder has to be
    // prepared by the caller, with "old report" in report.pdf and nothing else in it.
    ASSERT_NE(given, nullptr) << "BRISANE_FULL_DISK_FOLDER names a folder on a full disk";
    const fs::path folder = given;
    const fs::path target = folder / "report.pdf";
    // 4 << 20 is 4,194,304 bytes, so the disk needs less than 4 MiB free for the write to fail.
    const auto written = brisane::replace_file(target, std::string(4 << 20, 'x'));
    ASSERT_FALSE(written);
    EXPECT_NE(written.message().find("cannot write"), std::string::npos) << written.message();
    EXPECT_EQ(read_bytes(target), "old report");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Comparing names instead of a count makes a failure show which file was left.
    EXPECT_EQ(names, std::vector<std::string>{"report.pdf"});
}

TEST_F(AtomicFileWindows, AMissingFolderFailsNamingTheTarget) {
    const fs::path target = folder_ / "missing" / "report.pdf";
    const auto written = brisane::replace_file(target, "bytes");
    ASSERT_FALSE(written);
    EXPECT_NE(written.message().find("report.pdf"), std::string::npos) << written.message();
    // Zero also shows that the writer did not create the missing folder itself.
    EXPECT_EQ(entries(), 0u);
}

TEST_F(AtomicFileWindows, CreateNewFileNeverReplaces) {
    const fs::path target = folder_ / "key";
    ASSERT_TRUE(brisane::create_new_file(target, "secret", fs::perms::owner_read));
    const auto again = brisane::create_new_file(target, "other", fs::perms::owner_read);
    ASSERT_FALSE(again);
    EXPECT_NE(again.message().find("File exists"), std::string::npos) << again.message();
    // The two calls write different texts, so this tells which of them the file came from.
    EXPECT_EQ(read_bytes(target), "secret");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicFileWindows, NonAsciiNamesWork) {
    // Arabic and Cyrillic together fit no single-byte Windows code page, so a name narrowed on its
    // way to the system could not survive.
    const fs::path target = folder_ / fs::path(u8"تقرير-отчёт.pdf");
    ASSERT_TRUE(brisane::replace_file(target, "bytes"));
    EXPECT_EQ(read_bytes(target), "bytes");
}

}  // namespace

// --- Each outcome ReplaceFileW documents, given through the writer's seam ---

namespace replace_outcomes {

using brisane::atomic_file_detail::Destination;
using brisane::atomic_file_detail::place_over;

constexpr unsigned long kUnableToRemoveReplaced = 1175;   // ERROR_UNABLE_TO_REMOVE_REPLACED
constexpr unsigned long kUnableToMoveReplacement = 1176;  // ERROR_UNABLE_TO_MOVE_REPLACEMENT
constexpr unsigned long kUnableToMoveReplacement2 = 1177; // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2

// One scripted result of the system call. In each case below succeeds goes with "new" at the
// target and failure with "old", whatever error the call itself returned.
struct Outcome {
    const char* label;
    // Does to the files what ReplaceFileW reported doing, and returns its error.
    std::function<unsigned long(const fs::path& target, const fs::path& replacement,
                                const fs::path& backup)>
        replace;
    const char* left;  // "old" or "new": what the target must hold afterwards
    bool succeeds;
};

// Takes WithParamInterface, not TestWithParam, because AtomicFileWindows already derives from
// ::testing::Test.
class ReplaceFileOutcomes : public AtomicFileWindows,
                            public ::testing::WithParamInterface<Outcome> {};

TEST_P(ReplaceFileOutcomes, LeaveTheOldOrTheNewFileAtTheTarget) {
    const fs::path target = folder_ / "project.brisane";
    const fs::path replacement = folder_ / ".brisane-new";
    const fs::path backup = folder_ / ".brisane-new.old";
    std::ofstream(target, std::ios::binary) << "old";
    std::ofstream(replacement, std::ios::binary) << "new";
    const auto placed = place_over(Destination{target, target}, replacement, backup,
                                   GetParam().replace);
    EXPECT_EQ(placed.ok(), GetParam().succeeds) << (placed.ok() ? "" : placed.message());
    EXPECT_EQ(read_bytes(target), GetParam().left);
    // The replacement and the backup must both be gone, whichever of them the scripted call left.
    EXPECT_EQ(entries(), 1u) << "a temporary or backup file was left";
}

// The label becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Documented, ReplaceFileOutcomes,
    ::testing::Values(
        Outcome{"Replaced", brisane::atomic_file_detail::system_replace(), "new", true},
        Outcome{"UnableToRemoveReplaced",
                [](const fs::path&, const fs::path&, const fs::path&) {
                    // Nothing was touched: the old file stays, and place_over has to delete the
                    // replacement.
                    return kUnableToRemoveReplaced;
                },
                "old", false},
        Outcome{"UnableToMoveReplacementWithBackup",
                [](const fs::path&, const fs::path&, const fs::path&) {
                    // The same error as in the next case, but with the target still in place. The
                    // code alone therefore does not settle the result; what is on disk has to.
                    return kUnableToMoveReplacement;
                },
                "old", false},
        // Without a backup name Windows deletes the replaced file first: the replacement is then
        // the only copy, and must never be deleted.
        Outcome{"UnableToMoveReplacementTargetGone",
                [](const fs::path& target, const fs::path&, const fs::path&) {
                    fs::remove(target);
                    return kUnableToMoveReplacement;
                },
                "new", true},
        Outcome{"UnableToMoveReplacement2",
                [](const fs::path& target, const fs::path&, const fs::path& backup) {
                    // The old file now exists only under the backup name. The replacement must
                    // still reach the target, and the backup must go after that.
                    fs::rename(target, backup);
                    return kUnableToMoveReplacement2;
                },
                "new", true},
        Outcome{"UnableToMoveReplacement2ReplacementLost",
                [](const fs::path& target, const fs::path& replacement, const fs::path& backup) {
                    fs::rename(target, backup);
                    // With the replacement gone too, the backup is the only copy left. It has to
                    // return to the target, and the call still reports failure because the new
                    // bytes were not stored.
                    fs::remove(replacement);
                    return kUnableToMoveReplacement2;
                },
                "old", false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace replace_outcomes
