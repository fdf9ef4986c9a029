// brisane-calc project FILE: every room's summary, the totals, --json and the refusals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "project/project_file.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/support/worked_examples.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane::cli::testing {
namespace {

namespace fs = std::filesystem;
using brisane::testing::worked_examples_project;

const fs::path kExample = fs::path(BRISANE_SOURCE_DIR) / "examples" / "data-centre.brisane";

class ProjectCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("brisane-cli-project-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string saved(const Project& project, const std::string& name = "site.brisane") {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << project_file_text(project);
        return path.string();
    }

    fs::path folder_;
};

// The output cut at its blank lines.
std::vector<std::string> blocks_of(const std::string& out) {
    std::vector<std::string> blocks;
    std::size_t start = 0;
    while (start < out.size()) {
        const auto gap = out.find("\n\n", start);
        const auto end = gap == std::string::npos ? out.size() : gap;
        blocks.push_back(out.substr(start, end - start));
        start = gap == std::string::npos ? out.size() : gap + 2;
    }
    if (!blocks.empty() && !blocks.back().empty() && blocks.back().back() == '\n')
        blocks.back().pop_back();
    return blocks;
}

TEST_F(ProjectCommand, PrintsEachWorkedExampleAsItsOwnCommandThenTheTotals) {
    const auto run = run_tool({"project", saved(worked_examples_project())});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> expected = {
        brisane::testing::kCleanAgentExampleOne, brisane::testing::kCleanAgentExampleTwo,
        brisane::testing::kCo2ExampleOne, brisane::testing::kCo2ExampleTwo,
        "Rooms                 : 4\n"
        "HFC-227ea (FM-200)    : 138.48 kg\n"
        "FK-5-1-12 (Novec 1230): 49.39 kg\n"
        "CO2                   : 343.38 kg\n"
        "CO2 Cylinders         : 9 x 45 kg"};
    EXPECT_EQ(blocks_of(run.out), expected);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n');
    // The same bytes the single-room command prints.
    const auto single = run_tool({"clean-agent", "--length", "5", "--width", "4", "--height", "3",
                                  "--agent", "FK-5-1-12 (Novec 1230)", "--class", "Class B",
                                  "--altitude", "1000", "--safety", "7"});
    const std::string single_summary = single.out.substr(0, single.out.find("\n\nDesign checks:"));
    EXPECT_NE(run.out.find(single_summary + "\n\n"), std::string::npos);
}

TEST_F(ProjectCommand, JsonGivesTheBatchAnswerPerRoomThenTheTotals) {
    const auto run = run_tool({"project", saved(worked_examples_project()), "--json"});
    EXPECT_EQ(run.code, 0);
    const auto lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 5u);
    const char* const tags[] = {"Server Room", "Fuel Store", "Machine Hall", "Switch Room"};
    const char* const summaries[] = {
        brisane::testing::kCleanAgentExampleOne, brisane::testing::kCleanAgentExampleTwo,
        brisane::testing::kCo2ExampleOne, brisane::testing::kCo2ExampleTwo};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(
            nlohmann::json::parse(lines[i]),
            (nlohmann::json{
                {"ok", true}, {"room", i + 1}, {"space_tag", tags[i]}, {"summary", summaries[i]}}));
    }
    const auto totals = nlohmann::json::parse(lines[4]);
    EXPECT_EQ(totals["totals"], true);
    EXPECT_EQ(totals["rooms"], 4);
    EXPECT_EQ(totals["No_of_cylinders"], "9");
    EXPECT_NEAR(totals["co2_total_weight"].get<double>(), 343.38, 0.005);
}

TEST_F(ProjectCommand, AFailingRoomIsReportedInItsPlaceAndTheRunGoesOn) {
    Project project = worked_examples_project();
    project.rooms[1].texts.set(fm_opt::width, "0");
    const std::string file = saved(project);
    const auto run = run_tool({"project", file});
    EXPECT_EQ(run.code, 1);
    const auto blocks = blocks_of(run.out);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[1], "Room 2 \"Fuel Store\" failed: Invalid Input");
    EXPECT_EQ(blocks[3], brisane::testing::kCo2ExampleTwo);
    EXPECT_EQ(blocks[4].rfind("Rooms                 : 4\nFailed Rooms          : 1\n", 0), 0u);
    EXPECT_EQ(run.err, "brisane-calc: project: 1 of 4 rooms failed\n");

    const auto json = run_tool({"project", file, "--json"});
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(nlohmann::json::parse(split_lines(json.out)[1]),
              (nlohmann::json{{"ok", false},
                              {"room", 2},
                              {"space_tag", "Fuel Store"},
                              {"message", "Invalid Input"}}));
}

TEST_F(ProjectCommand, ABadFileExitsTwoWithTheWindowsMessage) {
    auto project = load_project(kExample);
    ASSERT_TRUE(project);
    project.value().rooms[2].texts.set(fm_opt::length, "-4");
    const std::string file = saved(project.value());
    const auto run = run_tool({"project", file});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, load_project(file).message() + "\n");
    EXPECT_NE(run.err.find("room 3, \"length\": \"-4\""), std::string::npos) << run.err;

    const auto missing = run_tool({"project", (folder_ / "none.brisane").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err,
              "Cannot open \"" + (folder_ / "none.brisane").string() + "\": no such file\n");
}

TEST_F(ProjectCommand, RefusesAMalformedCommandLine) {
    const std::string file = saved(worked_examples_project());
    struct Case {
        std::vector<std::string> args;
        std::string first_line;
    };
    const Case cases[] = {
        {{"project"}, "brisane-calc: project: no FILE given"},
        {{"project", file, file}, "brisane-calc: project: takes one FILE"},
        {{"project", file, "--pdf"}, "brisane-calc: project: option --pdf needs a file name"},
        {{"project", file, "--pdf="}, "brisane-calc: project: option --pdf needs a file name"},
        {{"project", file, "--json", "--json"}, "brisane-calc: project: option --json given twice"},
        {{"project", file, "--csv"}, "brisane-calc: project: unknown option \"--csv\""},
    };
    for (const Case& c : cases) {
        const auto run = run_tool(c.args);
        EXPECT_EQ(run.code, 2) << c.first_line;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(split_lines(run.err).front(), c.first_line);
        EXPECT_NE(run.err.find("Usage: brisane-calc project FILE"), std::string::npos);
    }
    const auto help = run_tool({"project", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: brisane-calc project FILE [--json] [--pdf OUT]\n", 0), 0u);
}

TEST_F(ProjectCommand, AReportThatCannotBeWrittenPrintsNothingAndExitsOne) {
    const auto run = run_tool({"project", saved(worked_examples_project()), "--pdf",
                               (folder_ / "no-folder" / "r.pdf").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Failed to export PDF: ", 0), 0u) << run.err;
}

}  // namespace
}  // namespace brisane::cli::testing
