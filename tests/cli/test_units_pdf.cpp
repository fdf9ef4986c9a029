// Reports in US customary units, read back: the table, the Inputs as typed in feet and
// °F, the design basis with its constants converted and said so, the checks; the
// project report's list, totals and sections in the project's units or in those asked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "project/project_file.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane::cli::testing {
namespace {

namespace fs = std::filesystem;
using brisane::testing::ScratchFolder;

// The lines joined with blanks: a sentence of the design basis reads whole wherever it wraps.
std::string text_of(const fs::path& pdf) {
    std::string text;
    for (const auto& line : brisane::testing::lines_of(pdf)) text += line.text + " ";
    return text;
}

void expect_all(const std::string& text, std::initializer_list<const char*> expected) {
    for (const char* piece : expected) EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

TEST(UsReport, StatesEveryFigureInTheUnitsShown) {
    ScratchFolder folder("UsReport");
    const fs::path pdf = folder.path() / "room.pdf";
    const auto run = run_tool({"clean-agent", "--units", "us", "--length", "32.8084", "--width",
                               "26.2467", "--height", "9.8425", "--altitude", "3000",
                               "--max-temp", "86", "--pdf", pdf.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string text = text_of(pdf);
    expect_all(text, {"8475.50 ft\u00B3", "2.1929 ft\u00B3/lb", "3000.0 ft", "271.72 lb",
                      // the Inputs as typed, the untouched temperature as 68 °F
                      "32.8084 ft", "9.8425 ft", "68 \u00B0F", "86 \u00B0F", "3000 ft",
                      // s = k1 + k2 T in ft³/lb with T in °F: 16.0185 (0.1269 - 0.0005 x 32/1.8)
                      // and 16.0185 x 0.0005/1.8
                      "k1 = 1.8904 ft\u00B3/lb", "k2 = 0.004450 ft\u00B3/(lb\u00B7\u00B0F)",
                      "converted from the SI constants", "3000.0 ft (914.4 m)",
                      "at 86.00 \u00B0F (maximum temperature)"});
    for (const char* si : {" kg", "m\u00B3/kg ", "\u00B0C "})
        EXPECT_EQ(text.find(std::string("271.72") + si), std::string::npos);

    const fs::path co2 = folder.path() / "co2.pdf";
    ASSERT_EQ(run_tool({"co2", "--units", "us", "--length", "32.8084", "--width", "26.2467",
                        "--height", "9.8425", "--area", "5.38", "--opening-height", "3.94",
                        "--pdf", co2.string()})
                  .code,
              0);
    expect_all(text_of(co2), {"6 x 100 lb", "15.90 lb/min/ft\u00B2", "5.38 ft\u00B2",
                              "0.0499 lb/ft\u00B3 (0.8 kg/m\u00B3)", "cylinders of 100 lb (45 kg)",
                              "= 520.38 lb"});
}

TEST(UsReport, TheProjectReportFollowsTheProjectOrTheUnitsAsked) {
    ScratchFolder folder("UsProjectReport");
    Project project = brisane::testing::worked_examples_project();
    const fs::path si_file = folder.path() / "si.brisane";
    std::ofstream(si_file, std::ios::binary) << project_file_text(project);
    const fs::path pdf = folder.path() / "us.pdf";
    const auto run = run_tool({"project", si_file.string(), "--units", "us", "--pdf",
                               pdf.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string text = text_of(pdf);
    // The rooms typed in metres, shown in feet: the inputs converted as a field would hold them.
    expect_all(text, {"(ft\u00B3)", "Total (lb)", "8475.52", "305.30", "Project Totals:",
                      "x 100 lb", "32.8084 ft", "68 \u00B0F", "Total Weight Required"});
    EXPECT_EQ(text.find(" kg\n"), std::string::npos);
}

// The header row of the project report's list of rooms, read back: its words from "No." to
// "Checks" on the first page.
std::vector<brisane::testing::Word> list_header(const fs::path& pdf) {
    std::vector<brisane::testing::Word> header;
    for (const auto& word : brisane::testing::words_of(pdf)) {
        if (word.page != 1 || (header.empty() && word.text != "No.")) continue;
        header.push_back(word);
        if (word.text == "Checks") break;
    }
    return header;
}

// In US units the list's header cells break where the SI ones do: "(ft³)" on the line of
// "(m³)", "(lb)" on that of "(kg)", and the first room's row where it stands in SI.
TEST(UsReport, TheRoomListsHeaderLaysOutAsInSi) {
    ScratchFolder folder("UsListHeader");
    const fs::path file = folder.path() / "si.brisane";
    std::ofstream(file, std::ios::binary)
        << project_file_text(brisane::testing::worked_examples_project());
    const fs::path si_pdf = folder.path() / "si.pdf";
    const fs::path us_pdf = folder.path() / "us.pdf";
    ASSERT_EQ(run_tool({"project", file.string(), "--pdf", si_pdf.string()}).code, 0);
    ASSERT_EQ(run_tool({"project", file.string(), "--units", "us", "--pdf", us_pdf.string()}).code,
              0);
    const auto si = list_header(si_pdf);
    const auto us = list_header(us_pdf);
    ASSERT_FALSE(si.empty());
    ASSERT_EQ(us.size(), si.size());
    EXPECT_EQ(us.back().text, "Checks");
    for (std::size_t i = 0; i < si.size(); ++i) {
        SCOPED_TRACE(si[i].text + " / " + us[i].text);
        EXPECT_NEAR(us[i].y_min, si[i].y_min, 0.5);
    }
    const auto first_row = [](const fs::path& pdf) {
        for (const auto& word : brisane::testing::words_of(pdf))
            if (word.page == 1 && word.text == "Server") return word.y_min;
        return 0.0;
    };
    EXPECT_NEAR(first_row(us_pdf), first_row(si_pdf), 0.5);
    EXPECT_GT(first_row(si_pdf), 0.0);
}

// A US project shown in SI gives each altitude typed in feet as a field converted to
// metres would hold it (at most four decimals), in the summary, the JSON summary and the
// report alike; shown in US, as typed. The last case would print 40.00000128 m unrounded.
TEST(UsReport, FiguresTypedInFeetShowInSiAsAConvertedFieldHoldsThem) {
    struct Case {
        const char* feet;
        const char* metres;  // as the summary, the report's table and design basis show it
    };
    const Case cases[] = {
        {"3000", "914.4 m"},     // 914.4 m exactly
        {"131", "39.9288 m"},    // 39.9288 m exactly, all four decimals
        {"0.0001", "0.0 m"},     // 0.00003048 m: below the fourth decimal
        {"131.2336", "40.0 m"},  // 40.00000128 m
    };
    ScratchFolder folder("UsProjectInSi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet);
        Project project;
        project.name = "Feet";
        project.units = UnitSystem::us;
        project.rooms = {brisane::testing::make_room(
            Calculator::clean_agent, "A",
            {{"length", "10"}, {"width", "10"}, {"height", "10"}, {"altitude", c.feet}})};
        const fs::path file = folder.path() / "feet.brisane";
        std::ofstream(file, std::ios::binary) << project_file_text(project);
        const fs::path pdf = folder.path() / "si.pdf";
        const auto text =
            run_tool({"project", file.string(), "--units", "si", "--pdf", pdf.string()});
        ASSERT_EQ(text.code, 0) << text.err;
        const std::string row = std::string("Altitude            : ") + c.metres + "\n";
        EXPECT_NE(text.out.find(row), std::string::npos) << text.out;
        const auto json = run_tool({"project", file.string(), "--units", "si", "--json"});
        EXPECT_NE(json.out.find(std::string("Altitude            : ") + c.metres + "\\n"),
                  std::string::npos)
            << json.out;
        const std::string report = text_of(pdf);
        EXPECT_NE(report.find(std::string("Altitude ") + c.metres), std::string::npos) << report;
        EXPECT_NE(report.find(std::string("from the stepped table at ") + c.metres + "."),
                  std::string::npos)
            << report;

        const auto us = run_tool({"project", file.string()});
        EXPECT_NE(us.out.find(std::string("Altitude            : ") + c.feet), std::string::npos)
            << us.out;
    }
}

}  // namespace
}  // namespace brisane::cli::testing
