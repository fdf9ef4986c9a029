// brisane-calc project FILE: every room's summary, the totals, --json and the refusals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "project/project_file.hpp"
#include "tools/brisane_calc/project_command.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/worked_examples.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane::cli::testing {
namespace {

namespace fs = std::filesystem;
using brisane::testing::worked_examples_project;

// The initializer runs before main, so source_dir() has to answer without any test being set up.
const fs::path kExample = brisane::testing::source_dir() / "examples" / "data-centre.brisane";

// Gives each test a folder of its own. The process id keeps test programs running side by side
// apart, the test's name the tests within one process. TearDown removes the folder also after a
// failed assertion.
class ProjectCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("brisane-cli-project-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before the tool opens it. A second call with the same name replaces the first file.
    std::string saved(const Project& project, const std::string& name = "site.brisane") {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << project_file_text(project);
        return path.string();
    }

    fs::path folder_;
};

// The room as the single-room command's arguments.
std::vector<std::string> command_of(const ProjectRoom& room) {
    const CalculatorForm& form = calculator_form(room.calculator);
    std::vector<std::string> args{std::string(form.name)};
    // Index i means the same option in form.options and in room.texts. Options not given are left
    // out, so the command fills in its own defaults.
    for (std::size_t i = 0; i < form.options.size(); ++i) {
        if (!room.texts.given(i)) continue;
        // On the command line occupancy is a bare flag that stands for "false". Any other text
        // adds nothing, and the continue keeps the value from following as a stray argument.
        if (form.options[i].kind == ValueKind::occupancy) {
            if (room.texts.value(i) == "false") args.emplace_back(form.options[i].flag);
            continue;
        }
        args.emplace_back(form.options[i].flag);
        args.emplace_back(room.texts.value(i));
    }
    return args;
}

// The room as a batch line.
std::string batch_line_of(const ProjectRoom& room) {
    const CalculatorForm& form = calculator_form(room.calculator);
    nlohmann::json line{{"calculator", form.name}};
    // Occupancy needs no case of its own here: a batch line carries a given text under the
    // option's key, so "false" goes in as a string.
    for (std::size_t i = 0; i < form.options.size(); ++i)
        if (room.texts.given(i)) line[std::string(form.options[i].key)] = room.texts.value(i);
    return line.dump();
}

// The indexes matter: fm_opt positions fit a clean agent room's texts, co2_opt positions a CO2
// room's. The second input makes command_of emit its bare occupancy flag.
Project checked_worked_examples() {
    Project project = worked_examples_project();
    project.rooms[0].texts.set(fm_opt::max_temp, "32");
    project.rooms[2].texts.set(co2_opt::occupied, "false");
    return project;
}

TEST_F(ProjectCommand, PrintsWhatEachRoomsOwnCommandPrintsThenTheTotals) {
    const Project project = checked_worked_examples();
    const auto run = run_tool({"project", saved(project)});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    std::string expected;
    for (const ProjectRoom& room : project.rooms) {
        const auto single = run_tool(command_of(room));
        ASSERT_EQ(single.code, 0) << single.err;
        expected += single.out + "\n";
    }
    // Cylinders are counted per room and then added: 343.38 kg in one lot would fill 8 of 45 kg,
    // but the two CO2 rooms round up separately and need 9.
    expected +=
        "Rooms                 : 4\n"
        "HFC-227ea (FM-200)    : 138.48 kg\n"
        "FK-5-1-12 (Novec 1230): 49.39 kg\n"
        "CO2                   : 343.38 kg\n"
        "CO2 Cylinders         : 9 x 45 kg\n"
        "CO2 with NFPA 12 minimums: 398.62 kg in 10 cylinders\n";
    EXPECT_EQ(run.out, expected);
    // The comparison above sets the tool against itself, so an error shared by both commands would
    // pass it. These fixed summaries tie the figures to the worked examples.
    for (const char* summary :
         {brisane::testing::kCleanAgentExampleOne, brisane::testing::kCleanAgentExampleTwo,
          brisane::testing::kCo2ExampleOne, brisane::testing::kCo2ExampleTwo})
        EXPECT_NE(run.out.find(std::string(summary) + "\n\nDesign checks:\n"), std::string::npos)
            << summary;
    EXPECT_NE(run.out.find("at 32.00 \u00B0C (maximum temperature)"), std::string::npos);
}

TEST_F(ProjectCommand, JsonGivesTheBatchAnswerPerRoomThenTheTotals) {
    const Project project = checked_worked_examples();
    const auto run = run_tool({"project", saved(project), "--json"});
    EXPECT_EQ(run.code, 0);
    const auto lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 5u);
    std::string batch_input;
    for (const ProjectRoom& room : project.rooms) batch_input += batch_line_of(room) + "\n";
    const auto batch = split_lines(run_tool({"batch"}, batch_input).out);
    ASSERT_EQ(batch.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The batch answer plus the room's number, counted from 1, and its tag is the whole
        // expected object. The check on "ok" comes first, since two equal refusals would otherwise
        // match.
        nlohmann::json expected = nlohmann::json::parse(batch[i]);
        ASSERT_EQ(expected["ok"], true) << batch[i];
        expected["room"] = i + 1;
        expected["space_tag"] = project.rooms[i].space_tag;
        EXPECT_EQ(nlohmann::json::parse(lines[i]), expected);
    }
    const auto totals = nlohmann::json::parse(lines[4]);
    EXPECT_EQ(totals["totals"], true);
    EXPECT_EQ(totals["rooms"], 4);
    // A string here, while co2_design_cylinders below is a number; nlohmann::json treats "9" and 9
    // as different.
    EXPECT_EQ(totals["No_of_cylinders"], "9");
    EXPECT_NEAR(totals["co2_total_weight"].get<double>(), 343.38, 0.005);
    EXPECT_NEAR(totals["co2_design_total"].get<double>(), 398.62, 0.005);
    EXPECT_EQ(totals["co2_design_cylinders"], 10);
    // Every CO2 room carries its quantity with the minimums, equal to its own where none applies.
    EXPECT_FALSE(nlohmann::json::parse(lines[0]).contains("design_total"));
    // 274.84 kg takes 6.1 cylinders of 45 kg, rounded up to 7, and the next room's 123.78 kg takes
    // 2.75, rounded up to 3. Together they give the totals' 398.62 kg and 10.
    EXPECT_NEAR(nlohmann::json::parse(lines[2])["design_total"].get<double>(), 274.84, 0.005);
    EXPECT_EQ(nlohmann::json::parse(lines[2])["design_cylinders"], 7);
    EXPECT_NEAR(nlohmann::json::parse(lines[3])["design_total"].get<double>(), 123.78, 0.005);
    EXPECT_EQ(nlohmann::json::parse(lines[3])["design_cylinders"], 3);
}

TEST_F(ProjectCommand, AFailingRoomIsReportedInItsPlaceAndTheRunGoesOn) {
    Project project = worked_examples_project();
    // The zero width gives the plain "Invalid Input", the lone point below a message with a reason
    // after its colon, of which just the beginning is compared.
    project.rooms[1].texts.set(fm_opt::width, "0");
    project.rooms[0].texts.set(fm_opt::max_temp, ".");  // the calculation's checks refuse it
    const std::string file = saved(project);
    const auto run = run_tool({"project", file});
    EXPECT_EQ(run.code, 1);
    const std::string first = "Room 1 \"Server Room\" failed: Invalid Inputs: ";
    EXPECT_EQ(run.out.substr(0, first.size()), first) << run.out;
    EXPECT_NE(run.out.find("\n\nRoom 2 \"Fuel Store\" failed: Invalid Input\n\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(run_tool(command_of(project.rooms[3])).out + "\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nRooms                 : 4\nFailed Rooms          : 2\n"),
              std::string::npos);
    EXPECT_EQ(run.err, "brisane-calc: project: 2 of 4 rooms failed\n");

    const auto json = run_tool({"project", file, "--json"});
    EXPECT_EQ(json.code, 1);
    // Whole objects are compared, so a failed room may carry no figures beside these four members.
    // Index 1 is room 2 because a failed room still takes one line.
    EXPECT_EQ(nlohmann::json::parse(split_lines(json.out)[1]),
              (nlohmann::json{{"ok", false},
                              {"room", 2},
                              {"space_tag", "Fuel Store"},
                              {"message", "Invalid Input"}}));
}

// A tag's C1 controls and direction marks act on a terminal or turn the text around them: the
// text shows them escaped, and JSON as \u escapes, so that the data stay exact.
TEST_F(ProjectCommand, AFailingRoomsTagIsShownEscapedAndItsJsonStaysExact) {
    Project project = worked_examples_project();
    const std::string tag = "A\u0085B\u202EC\u2066D";
    project.rooms[1].space_tag = tag;
    project.rooms[1].texts.set(fm_opt::width, "0");
    const std::string file = saved(project);
    const auto run = run_tool({"project", file});
    // The text escapes byte by byte: U+0085 is c2 85 in UTF-8, U+202E is e2 80 ae and U+2066 is e2
    // 81 a6. The doubled backslashes look for the escapes as printed characters.
    EXPECT_NE(run.out.find("Room 2 \"A\\xc2\\x85B\\xe2\\x80\\xaeC\\xe2\\x81\\xa6D\" failed: "),
              std::string::npos)
        << run.out;
    for (const char* raw : {"\u0085", "\u202E", "\u2066"})
        EXPECT_EQ(run.out.find(raw), std::string::npos) << "raw in the text output";
    const auto json = run_tool({"project", file, "--json"});
    const std::string line = split_lines(json.out)[1];
    // The raw line is searched before it is parsed, since parsing would turn the escapes back into
    // characters and hide whether they were there.
    EXPECT_NE(line.find("\"space_tag\":\"A\\u0085B\\u202eC\\u2066D\""), std::string::npos) << line;
    EXPECT_EQ(nlohmann::json::parse(line)["space_tag"], tag);  // the data stay exact
}

// The output goes out room by room; once it cannot be written the run stops and says so.
TEST_F(ProjectCommand, AnOutputThatCannotBeWrittenEndsTheRunWithExitOne) {
    const std::string file = saved(worked_examples_project());
    std::ostream closed(nullptr);  // every write fails, as on a closed stdout
    std::ostringstream err;
    const std::vector<std::string> args{file};
    // Called directly so that the test can hand over its own streams; the arguments begin after
    // the word "project".
    EXPECT_EQ(brisane::cli::run_project_command(args, closed, err), 1);
    EXPECT_EQ(err.str(), "brisane-calc: project: the output could not be written\n");
}

TEST_F(ProjectCommand, ABadFileExitsTwoWithTheWindowsMessage) {
    auto project = load_project(kExample);
    ASSERT_TRUE(project);
    project.value().rooms[2].texts.set(fm_opt::length, "-4");
    const std::string file = saved(project.value());
    const auto run = run_tool({"project", file});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    // The expected text comes from loading the same path, so the file name in it agrees. The next
    // check pins the room's number, counted from 1: rooms[2] is room 3.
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
        // The usage follows the message on the error stream, so the first line is compared exactly
        // and the usage only searched for.
        EXPECT_EQ(split_lines(run.err).front(), c.first_line);
        EXPECT_NE(run.err.find("Usage: brisane-calc project FILE"), std::string::npos);
    }
    const auto help = run_tool({"project", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: brisane-calc project FILE [--json] [--pdf OUT] [--units si|us]\n", 0), 0u);
}

TEST_F(ProjectCommand, AReportThatCannotBeWrittenPrintsNothingAndExitsOne) {
    // The rooms are valid and just the report's folder is missing. The empty output means that the
    // report must have succeeded before the first summary is printed.
    const auto run = run_tool({"project", saved(worked_examples_project()), "--pdf",
                               (folder_ / "no-folder" / "r.pdf").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Failed to export PDF: ", 0), 0u) << run.err;
}

}  // namespace
}  // namespace brisane::cli::testing
