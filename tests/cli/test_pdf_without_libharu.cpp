// brisane-calc --pdf on a system whose libharu cannot be loaded (CTest puts a file that is
// no library first on the library path under libharu's name): the report fails by name,
// and the file that was there stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/cli_run.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/build_paths.hpp"

namespace brisane::cli::testing {
namespace {

namespace fs = std::filesystem;

TEST(PdfWithoutLibharu, TheExportFailsNamingTheLibraryAndLeavesTheFileAlone) {
    const fs::path broken = brisane::testing::path_from_environment("BRISANE_BROKEN_LIBRARY");
    brisane::testing::ScratchFolder folder("cli_pdf_no_libharu");
    const fs::path target = folder.path() / "report.pdf";
    std::ofstream(target, std::ios::binary) << "keep me";

    const CliRun run = run_tool({"clean-agent", "--length", "10", "--width", "8", "--height", "3",
                                 "--pdf", target.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    const std::string expected = "Failed to export PDF: " + broken.filename().string() +
                                 " could not be loaded: " + broken.string() + ": ";
    EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
    EXPECT_GT(run.err.size(), expected.size() + 1) << "and the dynamic linker's reason";
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    EXPECT_EQ(brisane::testing::read_bytes(target), "keep me");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"report.pdf"});
}

}  // namespace
}  // namespace brisane::cli::testing
