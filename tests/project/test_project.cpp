// Computing a project: every room as its page would, and the totals per agent.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "clean_agent/clean_agent_checks.hpp"
#include "co2/co2_checks.hpp"
#include "core/number.hpp"
#include "project/project.hpp"
#include "tests/support/worked_examples.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane::testing {
namespace {

// A room's texts against a plain array of the same edits, for texts of every length
// the packing writes differently (one, two and three length bytes).
TEST(RoomInputs, HoldEveryEditAsAPlainArrayWould) {
    // The lengths sit on both sides of 2^7 and 2^14, where a length written seven bits to the byte
    // grows by one byte: 127 and 128, then 16383 and 16384. Nearly every text has a letter of its
    // own, so a slice taken from the wrong place shows by its content and not only by its length.
    const std::string sizes[] = {"",
                                 "7",
                                 std::string(127, 'a'),
                                 std::string(128, 'b'),
                                 std::string(16383, 'c'),
                                 std::string(16384, 'd'),
                                 std::string(70000, 'e')};
    struct Edit {
        std::size_t option;
        int size;  // an index into sizes; -1 erases the option
    };
    // The order matters: option 5 grows from 1 to 16383 characters, shrinks to 127 and ends given
    // but empty, while lower and higher options come and go around it. Option 0 is erased and set
    // again, and option 3 is erased while its text is empty. The largest index is 11, so
    // kMaxRoomOptions must stay above that.
    const Edit edits[] = {{5, 1}, {0, 3},  {11, 6}, {5, 4}, {3, 0}, {0, -1}, {5, 2},
                          {7, 5}, {11, 1}, {3, -1}, {9, 3}, {0, 1}, {7, -1}, {5, 0}};
    RoomInputs inputs;
    // The optional keeps an option given as empty text apart from one not given, which a plain
    // string could not.
    std::array<std::optional<std::string>, kMaxRoomOptions> expected;
    for (const Edit& edit : edits) {
        if (edit.size < 0) {
            inputs.erase(edit.option);
            expected[edit.option].reset();
        } else {
            inputs.set(edit.option, sizes[edit.size]);
            expected[edit.option] = sizes[edit.size];
        }
        const RoomTextViews views = inputs.views();
        // Every option is compared after each edit, not just the edited one, so an edit that
        // disturbs a neighbour's text fails at once.
        for (std::size_t i = 0; i < kMaxRoomOptions; ++i) {
            SCOPED_TRACE("option " + std::to_string(i) + " after editing " +
                         std::to_string(edit.option));
            ASSERT_EQ(inputs.given(i), expected[i].has_value());
            ASSERT_EQ(views.given[i], expected[i].has_value());
            // An option not given still reads as empty text; only the given flag tells the two
            // cases apart.
            ASSERT_EQ(inputs.value(i), expected[i].value_or(""));
            ASSERT_EQ(views.value[i], expected[i].value_or(""));
        }
    }
}

TEST(RoomInputs, AreEqualExactlyWhenTheirTextsAre) {
    RoomInputs a, b;
    a.set(1, "4");
    a.set(2, "3");
    b.set(2, "3");
    b.set(1, "4");  // set in another order
    EXPECT_EQ(a, b);
    // The same number in another spelling: equality is over the texts, not the values they stand
    // for.
    b.set(1, "4.0");
    EXPECT_NE(a, b);
    b.set(1, "4");
    b.set(3, "");  // given empty is not the same as not given
    EXPECT_NE(a, b);
    // Erasing must leave no trace of the empty entry, or two rooms with the same texts would
    // differ by their history.
    b.erase(3);
    EXPECT_EQ(a, b);
}

// A room costs about what its lines in a file do, so that the largest file opens.
TEST(RoomInputs, ARoomIsSmall) {
    // sizeof counts the object alone, not storage it may hold elsewhere, so a new member in
    // ProjectRoom counts against this limit but longer texts do not.
    EXPECT_LE(sizeof(ProjectRoom), 80u);
}

TEST(Project, WorkedExamplesGiveTheSingleRoomSummariesAndTheirTotals) {
    const ProjectResults results = compute_project(worked_examples_project());
    ASSERT_EQ(results.rooms.size(), 4u);
    // In the order of the project's rooms: two clean agent rooms, then two CO2 rooms. Later tests
    // index the same project by these positions.
    const char* const expected[] = {kCleanAgentExampleOne, kCleanAgentExampleTwo, kCo2ExampleOne,
                                    kCo2ExampleTwo};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(results.rooms[i]) << results.rooms[i].message();
        EXPECT_EQ(format_summary(results.rooms[i].value()), expected[i]) << "room " << i + 1;
    }
    // Cylinders are rounded up per room and then added. The CO2 rooms need 230.80 and 112.58 kg:
    // 230.80 / 45 = 5.13 gives 6 and 112.58 / 45 = 2.50 gives 3, so 9, where the sum 343.38 / 45 =
    // 7.63 would give only 8.
    EXPECT_EQ(format_project_totals(results.totals),
              "Rooms                 : 4\n"
              "HFC-227ea (FM-200)    : 138.48 kg\n"
              "FK-5-1-12 (Novec 1230): 49.39 kg\n"
              "CO2                   : 343.38 kg\n"
              "CO2 Cylinders         : 9 x 45 kg\n"
              "CO2 with NFPA 12 minimums: 398.62 kg in 10 cylinders");
    // Worked example 1 at the 40 % shown: 192 x ln(0.6)/ln(0.66) = 236.04, + 38.80 = 274.84
    // kg in 7; worked example 2 takes the electrical minimum: 274.84 + 123.78 = 398.62 kg.
    EXPECT_NEAR(results.totals.co2_design_mass, 398.62, 0.005);
    // Again rounded per room: 274.84 / 45 = 6.11 gives 7 and 123.78 / 45 = 2.75 gives 3; the sum
    // 398.62 / 45 = 8.86 would give 9.
    EXPECT_EQ(results.totals.co2_design_cylinders, 10);
}

TEST(Project, TotalsSumTheUnroundedMassesAndFormatOnce) {
    // Rooms of 1.004985 kg each show "1.00"; their sum is shown "3.01", not "3.00".
    Project project;
    for (int i = 0; i < 3; ++i)
        project.rooms.push_back(make_room(
            Calculator::co2, "Cabinet",
            {{"length", "1"}, {"width", "1"}, {"height", "0.8739"}, {"hazard", "Surface Fire"}}));
    const ProjectResults results = compute_project(project);
    double sum = 0;
    double cylinders = 0;
    for (const auto& room : results.rooms) {
        sum += std::get<Co2Result>(room.value()).total_weight;
        cylinders += std::get<Co2Result>(room.value()).No_of_cylinders;
    }
    // Compared exactly, without a tolerance: masses rounded before adding would give 3.00 instead
    // of about 3.014955.
    EXPECT_EQ(results.totals.co2_mass, sum);
    EXPECT_EQ(results.totals.co2_cylinders, cylinders);
    EXPECT_EQ(results.totals.co2_cylinders, 3);  // one each, not ceil(3.015 / 45) = 1
    const std::string totals = format_project_totals(results.totals);
    EXPECT_NE(totals.find("CO2                   : " + format_fixed(sum, 2) + " kg"),
              std::string::npos)
        << totals;
    EXPECT_NE(totals.find("CO2 Cylinders         : 3 x 45 kg"), std::string::npos) << totals;
}

TEST(Project, AFailingRoomIsCountedAndLeftOutOfTheSums) {
    Project project = worked_examples_project();
    project.rooms[1].texts.set(fm_opt::width, "0");
    const ProjectResults results = compute_project(project);
    ASSERT_FALSE(results.rooms[1]);
    EXPECT_EQ(results.rooms[1].message(), "Invalid Input");
    EXPECT_EQ(results.totals.failed, 1u);
    const std::string totals = format_project_totals(results.totals);
    // A search from the end limited to position 0 is a prefix test, so the failure count must come
    // directly after the room count, which still includes the failed room.
    EXPECT_EQ(totals.rfind("Rooms                 : 4\nFailed Rooms          : 1\n", 0), 0u);
    // Room 2 was the only one with this agent, so its line disappears instead of showing a zero
    // mass.
    EXPECT_EQ(totals.find("FK-5-1-12"), std::string::npos) << totals;
}

TEST(Project, AMaximumTemperatureThePageRefusesFailsTheRoom) {
    Project project = worked_examples_project();
    // A lone point is accepted in a field while typing but reads as no number, so the calculation
    // has to refuse it.
    project.rooms[0].texts.set(fm_opt::max_temp, ".");
    project.rooms[1].texts.set(fm_opt::max_temp, "35");
    const ProjectResults results = compute_project(project);
    ASSERT_FALSE(results.rooms[0]);
    EXPECT_EQ(results.rooms[0].message().rfind("Invalid Inputs: ", 0), 0u)
        << results.rooms[0].message();
    ASSERT_TRUE(results.rooms[1]);
    EXPECT_EQ(results.totals.failed, 1u);
    // Room 1 was the only room of the first agent; failed, it must not be counted there either.
    EXPECT_EQ(results.totals.agent_rooms[0], 0u);
}

TEST(Project, RoomFiguresAreWhatTheSummaryShows) {
    const ProjectResults results = compute_project(worked_examples_project());
    const RoomFigures fm = room_figures(results.rooms[0].value());
    EXPECT_EQ(fm.system, "HFC-227ea (FM-200)");
    EXPECT_EQ(fm.hazard, "Class A");
    EXPECT_EQ(format_fixed(fm.volume, 2), "240.00");
    EXPECT_EQ(format_fixed(fm.mass, 2), "138.48");
    EXPECT_FALSE(fm.cylinders);
    const RoomFigures co2 = room_figures(results.rooms[3].value());
    EXPECT_EQ(co2.system, "CO2 Total Flooding");
    EXPECT_EQ(co2.hazard, "Electrical (Gen) < 56.6m\u00B3");
    EXPECT_EQ(format_fixed(co2.mass, 2), "112.58");
    EXPECT_EQ(co2.cylinders, 3);

    // requested_figures takes the room itself and no result, so it can describe a room that has
    // not been computed.
    ProjectRoom bare;  // nothing typed: the page's defaults
    EXPECT_EQ(requested_figures(bare).system, "HFC-227ea (FM-200)");
    EXPECT_EQ(requested_figures(bare).hazard, "Class A");
    bare.calculator = Calculator::co2;
    EXPECT_EQ(requested_figures(bare).hazard, "Surface Fire");
}

TEST(Project, JsonTotalsCarryTheUnroundedFiguresAndTheText) {
    const ProjectResults results = compute_project(worked_examples_project());
    const auto json = nlohmann::json::parse(json_project_totals(results.totals));
    EXPECT_EQ(json["rooms"], 4);
    EXPECT_EQ(json["failed"], 0);
    ASSERT_EQ(json["agents"].size(), 2u);
    EXPECT_EQ(json["agents"][0]["agent"], "HFC-227ea (FM-200)");
    // An exact match on doubles, so the JSON has to carry enough digits to read back to the same
    // value; the displayed 138.48 would not do.
    EXPECT_EQ(json["agents"][0]["total_weight"].get<double>(),
              std::get<FmResult>(results.rooms[0].value()).final_w);
    EXPECT_EQ(json["co2_total_weight"].get<double>(), results.totals.co2_mass);
    EXPECT_EQ(json["No_of_cylinders"], "9");
    EXPECT_EQ(json["summary"], format_project_totals(results.totals));
}

TEST(Project, RoomChecksAreThoseOfThePagesCalculation) {
    const Project project = worked_examples_project();
    const ProjectResults results = compute_project(project);
    for (std::size_t i = 0; i < project.rooms.size(); ++i) {
        SCOPED_TRACE("room " + std::to_string(i + 1));
        const auto checks = room_design_checks(project.rooms[i], results.rooms[i].value());
        ASSERT_TRUE(checks) << checks.message();
        // Null for a CO2 room, which selects the other branch below.
        const auto* fm = std::get_if<FmResult>(&results.rooms[i].value());
        const DesignChecks expected =
            fm ? check_fm_design(*fm, {}).value()
               : check_co2_design(std::get<Co2Result>(results.rooms[i].value()),
                                  default_co2_factors(), {});
        ASSERT_EQ(checks->size(), expected.size());
        // Without this, two empty lists would agree and the loop would check nothing.
        ASSERT_FALSE(expected.empty());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ((*checks)[k].code, expected[k].code);
            EXPECT_EQ((*checks)[k].text(), expected[k].text());
        }
    }
}

TEST(Project, TheWorstLevelIsTheMostSeriousCheck) {
    DesignChecks checks;
    EXPECT_EQ(worst_level(checks), std::nullopt);
    checks.add(CheckLevel::ok, std::nullopt, TemperatureOrder{10, 20});
    EXPECT_EQ(worst_level(checks), CheckLevel::ok);
    checks.add(CheckLevel::warning, std::nullopt, TemperatureOrder{10, 20});
    // The note is added after the warning so that neither the first nor the last check is the
    // expected answer.
    checks.add(CheckLevel::note, std::nullopt, TemperatureOrder{10, 20});
    EXPECT_EQ(worst_level(checks), CheckLevel::warning);
}

TEST(Project, AnEmptyProjectHasOnlyARoomCount) {
    const ProjectResults results = compute_project(Project{});
    // Lines for agents, CO2 and failures are left out when there is nothing to report, and the
    // text ends without a line break.
    EXPECT_EQ(format_project_totals(results.totals), "Rooms                 : 0");
}

}  // namespace
}  // namespace brisane::testing
