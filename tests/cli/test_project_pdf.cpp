// brisane-calc project FILE --pdf OUT: the project report of the example project.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "project/project_file.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane::cli::testing {
namespace {

namespace fs = std::filesystem;
using brisane::testing::ScratchFolder;

TEST(ProjectPdf, TheExampleProjectsReportListsItsRoomsAndTotals) {
    ScratchFolder folder("ProjectPdf");
    const fs::path pdf = folder.path() / "data-centre.pdf";
    const fs::path example = brisane::testing::source_dir() / "examples" / "data-centre.brisane";
    const auto run = run_tool({"project", example.string(), "--pdf", pdf.string()});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto lines = brisane::testing::lines_of(pdf);
    EXPECT_NE(brisane::testing::find_line(lines, 1, "Project Report"), nullptr);
    EXPECT_NE(brisane::testing::find_line(lines, 1, "Project: Harbour Data Centre"), nullptr);
    // The text of all pages is joined, so the strings below may stand on any page and in any
    // order.
    std::string text;
    for (const auto& line : lines) text += line.text + "\n";
    for (const char* expected :
         {"DC-01 Server Hall", "DC-05 Records", "Project Totals:", "973.81 kg", "893.93 kg",
          "21 x 45 kg", "Space Tag : DC-04 Generator Hall", "Design checks"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_GE(brisane::testing::page_count(pdf), 2);
}

// The project's details fill the document block on its cover, the first page.
TEST(ProjectPdf, TheProjectsDetailsFillItsDocumentBlock) {
    ScratchFolder folder("ProjectPdfDetails");
    auto project =
        load_project(brisane::testing::source_dir() / "examples" / "data-centre.brisane");
    ASSERT_TRUE(project) << project.message();
    // The details are set on the loaded copy and saved under a new name, which leaves the example
    // in the source tree unchanged.
    project.value().details.document_no = "DC-CALC-01";
    project.value().details.approved_by = "R. Authority";
    const fs::path file = folder.path() / "detailed.brisane";
    ASSERT_TRUE(save_project(file, project.value()));
    const fs::path pdf = folder.path() / "detailed.pdf";
    const auto run = run_tool({"project", file.string(), "--pdf", pdf.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto lines = brisane::testing::lines_of(pdf);
    const int last = 1;
    // The text printed on the label's baseline to its right.
    const auto beside = [&](const std::string& label) {
        // A label that is not found gives an empty string, because the pointer is tested before it
        // is used.
        const auto* at = brisane::testing::find_line(lines, last, label);
        std::string text;
        // The text must share the label's baseline within 0.5 and start less than 140 to the right
        // of its end: for a label ending at 100, between 100 and 240. Text further right on the
        // same line is left out.
        for (const auto& line : lines)
            if (at && line.page == last && std::abs(line.baseline - at->baseline) < 0.5 &&
                line.x_min > at->x_max && line.x_min < at->x_max + 140)
                text += line.text;
        return text;
    };
    EXPECT_EQ(beside("Document No."), "DC-CALC-01");
    EXPECT_EQ(beside("Approved by"), "R. Authority");
    EXPECT_EQ(beside("Revision"), "");  // nothing given: a line to sign
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature is tested by name in an #if of its own, because a compiler without it could not
// parse the call in the same condition. The second test below is for compilers that define a macro
// instead; repeating an identical definition is allowed.
#define BRISANE_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRISANE_TEST_UNDER_ASAN 1
#endif

// The sanitizers reserve far more address space than any limit here would allow.
#if !defined(BRISANE_TEST_UNDER_ASAN)
struct LimitedRun {
    // Either this or the code is set, never both: a program ended by a signal leaves the code at
    // -1.
    int signal = 0;  // what ended the program, if a signal did
    int code = -1;
    std::string err;
};

// brisane-calc with its address space limited to `megabytes`, its errors in a file.
LimitedRun run_with_address_space(const std::vector<std::string>& args, std::size_t megabytes,
                                  const fs::path& err_path) {
    const std::string program =
        brisane::testing::path_from_environment("BRISANE_CALC_EXE").string();
    std::vector<std::string> texts = {program};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken after texts is complete, as a later insertion could move the strings
    // they point into. execv needs the null pointer at the end.
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The codes 99 and 98 tell a failed redirection and a failed start from the program's own
        // exit codes. _exit leaves the parent's copied buffers and exit handlers alone.
        if (!std::freopen(err_path.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
            ::_exit(99);
        // Shifting by 20 turns megabytes into bytes, 48 into 50331648. The limit survives execv,
        // so the program starts under it.
        const rlimit limit{megabytes << 20, megabytes << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        ::execv(argv[0], argv.data());
        ::_exit(98);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    LimitedRun run;
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    // Read after waitpid has returned, when the child can write no more.
    std::ifstream err(err_path);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

// libharu answers a failed allocation with an error and no page; the export stops there
// with the message, at whatever point the memory ran out.
TEST(ProjectPdf, RunningOutOfMemoryAnywhereFailsTheExportWithAMessage) {
    ScratchFolder folder("ProjectPdfMemory");
    Project project;
    for (int i = 1; i <= 20000; ++i)
        project.rooms.push_back(
            brisane::testing::make_room(Calculator::clean_agent, "Room " + std::to_string(i),
                                        {{"length", "10"}, {"width", "8"}, {"height", "3"}}));
    const fs::path file = folder.path() / "campus.brisane";
    ASSERT_TRUE(save_project(file, project));
    const fs::path pdf = folder.path() / "campus.pdf";
    std::size_t refused = 0;
    // The limits must rise: a successful run leaves campus.pdf behind, and a refusal after it
    // would find that file at the exists check below.
    for (const std::size_t megabytes : {48, 64, 96, 128, 192, 256}) {
        const LimitedRun run =
            run_with_address_space({"project", file.string(), "--pdf", pdf.string()}, megabytes,
                                   folder.path() / "err.txt");
        // A crash counts as a failure at any limit. A run that fits into its limit is skipped, and
        // the count of refusals at the end makes sure that the message was tried at least once.
        ASSERT_EQ(run.signal, 0) << megabytes << " MB: " << run.err;
        if (run.code == 0) continue;
        EXPECT_EQ(run.code, 1) << megabytes;
        EXPECT_EQ(run.err, "Failed to export PDF: out of memory while building the PDF document\n")
            << megabytes << " MB";
        EXPECT_FALSE(fs::exists(pdf)) << megabytes << " MB";
        ++refused;
    }
    EXPECT_GT(refused, 0u) << "no limit was tight enough to try the failure";
}
#endif

}  // namespace
}  // namespace brisane::cli::testing
