// brisane-calc project FILE --pdf OUT: the project report of the example project.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_run.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/build_paths.hpp"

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
    std::string text;
    for (const auto& line : lines) text += line.text + "\n";
    for (const char* expected :
         {"DC-01 Server Hall", "DC-05 Records", "Project Totals:", "973.81 kg", "1339.40 kg",
          "30 x 45 kg", "Space Tag : DC-04 Generator Hall", "Design checks"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_GE(brisane::testing::page_count(pdf), 2);
}

}  // namespace
}  // namespace brisane::cli::testing
