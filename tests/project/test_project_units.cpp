// A project's unit system in its file: "units" after "project", written only for US
// units, read back as it was; the rooms computed from texts typed in it.

#include <gtest/gtest.h>

#include <string>

#include "project/project_file.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane {
namespace {

using testing::make_room;

// Takes one US project, with a room for each calculator, through writing, reading, refusing and
// computing. The rooms hold the texts as typed, in feet and °F, and stay that way in the file;
// conversion to SI happens in compute_project, and formatting turns results back into US units.
// Because the stored texts carry no unit themselves, the project's unit system has to survive the
// round trip or the same numbers would mean other sizes.
Project us_project() {
    Project project;
    project.name = "Warehouse";
    project.units = UnitSystem::us;
    project.rooms = {
        make_room(Calculator::clean_agent, "Server",
                  {{"length", "32.5"}, {"width", "26.25"}, {"height", "9.8425"}, {"temp", "68"},
                   {"altitude", "3000"}, {"max_temp", "-4"}}),
        make_room(Calculator::co2, "Store",
                  {{"length", "20"}, {"width", "15"}, {"height", "10"}, {"area", "1.5"},
                   {"opening_height", "8.75"}}),
    };
    return project;
}

TEST(ProjectUnits, AUsProjectReadsBackWithTheSameTypedTexts) {
    const Project project = us_project();
    const std::string text = project_file_text(project);
    // Fixes the key's place between "project" and "rooms" as well as its value. The version stays
    // 1, as the next check shows.
    EXPECT_NE(text.find("  \"project\": \"Warehouse\",\n  \"units\": \"us\",\n  \"rooms\": ["),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"version\": 1,"), std::string::npos);
    const auto read = parse_project(text, "w.brisane");
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read.value().units, UnitSystem::us);
    EXPECT_EQ(read.value().rooms, project.rooms);
    EXPECT_EQ(project_file_text(read.value()), text);
}

TEST(ProjectUnits, AnSiProjectIsWrittenWithoutTheKey) {
    Project project = testing::worked_examples_project();
    const std::string text = project_file_text(project);
    EXPECT_EQ(text.find("units"), std::string::npos);
    EXPECT_EQ(parse_project(text, "s.brisane").value().units, UnitSystem::si);
    // "si" written by hand reads as SI, and is then written as every SI file is.
    std::string with_key = text;
    // Inserted as a line before the top-level "rooms" key, where the writer itself puts "units".
    with_key.insert(with_key.find("  \"rooms\""), "  \"units\": \"si\",\n");
    const auto read = parse_project(with_key, "s.brisane");
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read.value().units, UnitSystem::si);
    EXPECT_EQ(project_file_text(read.value()), text);
}

TEST(ProjectUnits, RefusesAnUnknownSystemAndIgnoresARoomsOwn) {
    const std::string text = project_file_text(us_project());
    std::string wrong = text;
    // The 4 covers the quotation marks too, so the whole JSON value is replaced. The file name in
    // the message has none because this call passes it bare.
    wrong.replace(wrong.find("\"us\""), 4, "\"imperial\"");
    auto read = parse_project(wrong, "w.brisane");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.message(),
              "Cannot open w.brisane: \"units\": \"imperial\" is neither \"si\" nor \"us\"");
    std::string number = text;
    number.replace(number.find("\"us\""), 4, "2");
    EXPECT_FALSE(parse_project(number, "w.brisane"));

    // One system for the project: a room's "units" is an unknown key, passed over.
    std::string room_units = text;
    // The value is a number, which the project's own "units" has just been refused for. Inside a
    // room it does no harm, and the rooms come out equal to those without it.
    room_units.insert(room_units.find("\"space_tag\": \"Server\""), "\"units\": 5, ");
    read = parse_project(room_units, "w.brisane");
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read.value().rooms, us_project().rooms);
}

TEST(ProjectUnits, RoomsAreComputedFromTheirTextsInTheProjectsUnits) {
    const Project project = us_project();
    // Results stand in the same order as the project's rooms, so index 0 is the clean-agent room
    // and index 1 the CO2 room.
    const ProjectResults results = compute_project(project);
    ASSERT_TRUE(results.rooms[0]) << results.rooms[0].message();
    const auto& fm = std::get<FmResult>(results.rooms[0].value());
    // 3000 ft is 914.4 m: the step from 910 m.
    EXPECT_DOUBLE_EQ(fm.alt, 914.4);
    EXPECT_EQ(fm.cor_factor, 0.89);
    // (68 - 32) / 1.8 = 20 °C.
    EXPECT_DOUBLE_EQ(fm.temp, 20);
    // The factor is cubic metres in a cubic foot, 0.3048 cubed: about 8396.88 ft³ becomes 237.77
    // m³.
    EXPECT_NEAR(fm.vol, 32.5 * 26.25 * 9.8425 * 0.028316846592, 1e-9);
    const auto checks = room_design_checks(project.rooms[0], results.rooms[0].value(), project.units);
    ASSERT_TRUE(checks);
    // -4 °F is -20 °C, below the minimum: the temperatures' order is checked in SI.
    bool order = false;
    for (const DesignCheck& check : checks.value())
        if (const auto* c = std::get_if<TemperatureOrder>(&check.kind)) {
            order = true;
            EXPECT_DOUBLE_EQ(c->maximum, -20);
            // The check holds -20 in °C and converts only when asked for its text, so the user
            // sees the -4 that was typed.
            EXPECT_EQ(check.text(UnitSystem::us).rfind("Maximum temperature -4.00 \u00B0F", 0), 0u);
        }
    EXPECT_TRUE(order);
    ASSERT_TRUE(results.rooms[1]);
    // An area takes the squared factor: 1.5 ft² is about 0.139 m².
    EXPECT_NEAR(std::get<Co2Result>(results.rooms[1].value()).area_open, 1.5 * 0.09290304, 1e-12);

    const std::string totals = format_project_totals(results.totals, UnitSystem::us);
    EXPECT_NE(totals.find("HFC-227ea (FM-200)    : "), std::string::npos) << totals;
    EXPECT_NE(totals.find(" lb\n"), std::string::npos) << totals;
    EXPECT_NE(totals.find("CO2 Cylinders         : "), std::string::npos);
    // One mass left unconverted would show up as "kg" anywhere in the totals.
    EXPECT_EQ(totals.find("kg"), std::string::npos) << totals;
    // Leaving out the unit system means SI.
    EXPECT_EQ(format_project_totals(results.totals), format_project_totals(results.totals,
                                                                           UnitSystem::si));
}

}  // namespace
}  // namespace brisane
