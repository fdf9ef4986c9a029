// brisane-calc --pdf on a system whose FriBidi cannot be loaded (CTest puts a file that is
// no library first on the library path under FriBidi's name): a report of left-to-right
// text is written as ever, one with right-to-left text fails by name rather than print its
// letters unjoined and in the wrong order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_run.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/build_paths.hpp"

namespace brisane::cli::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

Args room_report(const fs::path& target, const Args& more) {
    Args args = {"clean-agent", "--length", "10",    "--width",      "8",
                 "--height",    "3",        "--pdf", target.string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(PdfWithoutFribidi, LeftToRightTextNeedsNoFribidi) {
    brisane::testing::ScratchFolder folder("cli_pdf_no_fribidi_ltr");
    const fs::path target = folder.path() / "report.pdf";
    const CliRun run =
        run_tool(room_report(target, {"--project", "Склад 7", "--space-tag", "Serverraum Süd"}));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string text =
        brisane::testing::run("pdftotext -layout " + brisane::testing::shell_quote(target) + " -");
    EXPECT_NE(text.find("Project: Склад 7"), std::string::npos) << text;
    EXPECT_NE(text.find("Serverraum Süd"), std::string::npos) << text;
}

struct RightToLeftCase {
    const char* name;
    Args options;
};

TEST(PdfWithoutFribidi, RightToLeftTextFailsNamingTheLibrary) {
    const fs::path broken = brisane::testing::path_from_environment("BRISANE_BROKEN_LIBRARY");
    const std::string expected = "Failed to export PDF: " + broken.filename().string() +
                                 " could not be loaded: " + broken.string() + ": ";
    const RightToLeftCase cases[] = {
        {"an Arabic project name", {"--project", "مستودع الرياض"}},
        {"a Hebrew space tag", {"--space-tag", "חדר שרתים"}},
    };
    for (const RightToLeftCase& c : cases) {
        SCOPED_TRACE(c.name);
        brisane::testing::ScratchFolder folder("cli_pdf_no_fribidi_rtl");
        const CliRun run = run_tool(room_report(folder.path() / "report.pdf", c.options));
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
        EXPECT_TRUE(folder.entries().empty()) << "no report and no temporary file";
    }
}

}  // namespace
}  // namespace brisane::cli::testing
