// The design checks from brisane-calc: after the summary as text, as a "checks" array
// in JSON and in every successful batch answer; the options that feed them.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_run.hpp"

namespace brisane::cli::testing {
namespace {

using Args = std::vector<std::string>;

// A 10 x 8 x 3 m room, 240 m³, that yields exactly one check. Tests extend copies of it, so its
// options must stay clear of what they append: a switch given twice, for one, is a usage error.
const Args kHfc125Room = {"clean-agent", "--agent",    "HFC-125", "--class", "Class B",
                          "--length",    "10",         "--width", "8",       "--height",
                          "3",           "--max-temp", "25"};

// Takes the base by value and appends to that copy, so a shared room such as kHfc125Room stays
// unchanged for the next test. The added options come last on the command line.
Args with(Args args, const Args& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The lines after "Design checks:".
std::vector<std::string> check_lines(const std::string& out) {
    // The heading is matched together with the blank line before it, so a summary that runs
    // straight into the checks counts as not found.
    const std::string heading = "\n\nDesign checks:\n";
    const std::size_t at = out.find(heading);
    // An EXPECT, because gtest's ASSERT macros need a function returning void. The empty result
    // then lets the caller's size assertion stop the test before it indexes a line.
    EXPECT_NE(at, std::string::npos) << out;
    if (at == std::string::npos) return {};
    // Takes everything to the end of the output, so any text printed after the checks would count
    // as a further check and break the callers' sizes.
    return split_lines(out.substr(at + heading.size()));
}

TEST(CliChecks, TextFollowsTheSummaryOneLinePerCheck) {
    auto run = run_tool(kHfc125Room);
    ASSERT_EQ(run.code, 0) << run.err;
    auto lines = check_lines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests a prefix. The rest of the
    // sentence may change without breaking the test.
    EXPECT_EQ(lines[0].rfind("Warning: Peak concentration 12.49 % at 25.00 \u00B0C", 0), 0u)
        << lines[0];

    // The same room declared unoccupied keeps its check and its 12.49 %; only the level drops from
    // Warning to Note.
    run = run_tool(with(kHfc125Room, {"--unoccupied"}));
    ASSERT_EQ(run.code, 0) << run.err;
    lines = check_lines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Note: Peak concentration 12.49 %", 0), 0u) << lines[0];
}

TEST(CliChecks, TemperaturesTakeNegativesEveryWayTheyAreWritten) {
    // A value that begins with a dash must not be taken for an option. The value comes as its own
    // argument, after an equals sign, and as -1e1, which is -10 again; the last case also swaps
    // the two options.
    for (const Args& temps :
         {Args{"--temp", "-10", "--max-temp", "40"}, Args{"--temp=-10", "--max-temp=40"},
          Args{"--max-temp", "40", "--temp", "-1e1"}}) {
        SCOPED_TRACE(temps[0] + " " + temps.back());
        const auto run = run_tool(with({"clean-agent", "--agent", "FK-5-1-12 (Novec 1230)",
                                        "--length", "10", "--width", "8", "--height", "3"},
                                       temps));
        ASSERT_EQ(run.code, 0) << run.err;
        // The specific volume follows from --temp, so the same 0.0637 in each round shows that the
        // three spellings were read as one temperature.
        EXPECT_NE(run.out.find("Specific Volume     : 0.0637 m\u00B3/kg\n"), std::string::npos);
        const auto lines = check_lines(run.out);
        ASSERT_EQ(lines.size(), 1u);
        // The peak is stated at --max-temp, not at the design temperature of -10, so this line
        // shows that the second option arrived as well.
        EXPECT_EQ(lines[0].rfind("OK: Peak concentration 5.93 % at 40.00 \u00B0C", 0), 0u)
            << lines[0];
    }
}

TEST(CliChecks, TemperatureTextsFollowTheTemperatureFieldsRule) {
    const Args room = {"clean-agent", "--length", "10", "--width", "8", "--height", "3"};
    // What the field refuses is a usage error naming the option.
    for (const char* flag : {"--temp", "--max-temp"}) {
        // The last text is U+2212, the typographic minus sign, followed by 5. Its literal is split
        // because a hex escape takes every hex digit that follows: joined, the 5 would become part
        // of \x92.
        for (const char* text : {"abc", "--5", "1,5", "-e5",
                                 "\xe2\x88\x92"
                                 "5"}) {
            SCOPED_TRACE(std::string(flag) + " " + text);
            const auto run = run_tool(with(room, {flag, text}));
            // Exit code 2 marks a usage error, found before any calculation, and standard output
            // stays empty. A calculation that fails gives 1 instead, as the lone dash below does.
            EXPECT_EQ(run.code, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(
                run.err.rfind("brisane-calc: clean-agent: option " + std::string(flag) + ": ", 0),
                0u)
                << run.err;
        }
    }
    // What the field holds but is no number fails the calculation as the page does.
    for (const char* flag : {"--temp", "--max-temp"}) {
        // A lone dash passes the option's own test, as the beginning of a negative number, and
        // fails only when the calculation reads it. Hence code 1 and a message without the command
        // and option prefix.
        const auto run = run_tool(with(room, {flag, "-"}));
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Invalid Inputs: could not read a number from \"-\"\n");
    }
    // Far below any design range: refused by the calculation, not silently computed.
    const auto cold = run_tool(with(room, {"--temp", "-300"}));
    // -300 is a well-formed number, so the option takes it and the refusal comes from the
    // calculation: code 1, not 2.
    EXPECT_EQ(cold.code, 1);
    EXPECT_EQ(cold.err.rfind("Invalid Inputs: the specific volume", 0), 0u) << cold.err;
}

TEST(CliChecks, TheSwitchTakesNoValueAndComesOnce) {
    const Args room = {"co2", "--length", "10", "--width", "8", "--height", "3"};
    // Repeating the switch would not change its meaning, yet it is refused like any other usage
    // error instead of being ignored.
    const auto twice = run_tool(with(room, {"--unoccupied", "--unoccupied"}));
    EXPECT_EQ(twice.code, 2);
    EXPECT_EQ(twice.err.rfind("brisane-calc: co2: option --unoccupied given twice", 0), 0u);
    const auto valued = run_tool(with(room, {"--unoccupied=yes"}));
    EXPECT_EQ(valued.code, 2);
    EXPECT_EQ(valued.err.rfind("brisane-calc: co2: option --unoccupied takes no value", 0), 0u);
    // A switch takes no value, so what follows it is the next option.
    const auto next =
        run_tool({"co2", "--unoccupied", "--length", "10", "--width", "8", "--height", "3"});
    EXPECT_EQ(next.code, 0) << next.err;
    // The clean agent's maximum temperature is no CO2 option.
    const auto foreign = run_tool(with(room, {"--max-temp", "30"}));
    EXPECT_EQ(foreign.code, 2);

    const auto help = run_tool({"clean-agent", "--help"});
    // The space after TEXT belongs to the match: the option's name and its placeholder must be
    // followed by a gap. The switch below must appear without a placeholder.
    EXPECT_NE(help.out.find("  --max-temp TEXT "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  --unoccupied "), std::string::npos);
    EXPECT_EQ(help.out.find("--unoccupied TEXT"), std::string::npos);
}

TEST(CliChecks, JsonCarriesEachCheckWithItsCodeLevelValueAndText) {
    // The room is 130 m³, small enough that the surface minimum of 113.5 kg replaces the 104 kg
    // its volume gives. One run thus yields a check with a replaced quantity, one with a converted
    // quantity and one without a value.
    const Args room = {"co2", "--length", "10", "--width", "13", "--height", "1"};
    const auto run = run_tool(with(room, {"--json"}));
    ASSERT_EQ(run.code, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    const auto& checks = json["checks"];
    ASSERT_TRUE(checks.is_array());
    ASSERT_EQ(checks.size(), 3u);
    struct Expected {
        const char* code;
        const char* level;
        // Empty means that the JSON must hold an explicit null; the key itself stays, as the count
        // of four members below requires.
        std::optional<double> value;
    };
    const Expected expected[] = {{"surface-minimum", "warning", 113.5},
                                 // 113.5 kg x ln(0.6)/ln(0.66) = 139.53 kg
                                 {"conversion-factor", "note", 139.53},
                                 {"life-safety", "warning", std::nullopt}};
    // A second run of the same room without --json gives the printed lines. The loop compares them
    // by index, so both forms must list the checks in the same order.
    const auto text_lines = check_lines(run_tool(room).out);
    ASSERT_EQ(text_lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(checks[i].size(), 4u);
        EXPECT_EQ(checks[i]["code"], expected[i].code);
        EXPECT_EQ(checks[i]["level"], expected[i].level);
        if (expected[i].value) {
            ASSERT_TRUE(checks[i]["value"].is_number());
            // Half a unit of the second decimal: the expected values are rounded to two places,
            // while the JSON carries the unrounded number.
            EXPECT_NEAR(checks[i]["value"].get<double>(), *expected[i].value, 0.005);
        } else {
            EXPECT_TRUE(checks[i]["value"].is_null());
        }
        // The same text the plain output prints after the level's word.
        const std::string text = checks[i]["text"];
        // Cuts the line after its first colon and space, so "Warning: Peak" would leave "Peak".
        // Later colons in the sentence are kept.
        EXPECT_EQ(text_lines[i].substr(text_lines[i].find(": ") + 2), text);
    }
    // The electrical label is quoted in its check's text, which stays one JSON string.
    const auto label =
        nlohmann::json::parse(run_tool({"co2", "--hazard", "Electrical (Gen) < 56.6m\u00B3",
                                        "--length", "5", "--width", "4", "--height", "3", "--json"})
                                  .out);
    // The room is 5 x 4 x 3 = 60 m³, above the 56.6 m³ its label names, which raises this check as
    // the second in the list.
    EXPECT_EQ(label["checks"][1]["code"], "hazard-label-volume");
    EXPECT_NE(label["checks"][1]["text"].get<std::string>().find(
                  "\u201CElectrical (Gen) < 56.6m\u00B3\u201D"),
              std::string::npos);
}

TEST(CliChecks, BatchTakesMaxTempAndOccupiedAndAnswersWithChecks) {
    const std::string input =
        R"({"calculator":"clean-agent","agent":"HFC-125","class":"Class B","length":"10","width":"8","height":"3","max_temp":"25"})"
        "\n"
        R"({"calculator":"clean-agent","agent":"HFC-125","class":"Class B","length":"10","width":"8","height":"3","max_temp":"25","occupied":false})"
        "\n"
        R"({"calculator":"co2","length":"10","width":"13","height":"1","occupied": true})"
        "\n"
        R"({"calculator":"co2","length":"10","width":"13","height":"1","occupied":"false"})"
        "\n"
        R"({"calculator":"clean-agent","length":"10","width":"8","height":"3","temp":"-10","max_temp":"-"})"
        "\n"
        R"({"calculator":"co2","length":"10","width":"13","height":"1","occupied":"yes"})"
        "\n"
        R"({"calculator":"co2","length":"10","width":"13","height":"1","occupied":1})"
        "\n"
        R"({"calculator":"co2","length":"10","width":"13","height":"1","max_temp":"30"})"
        "\n"
        R"({"calculator":"co2","length":"10","width":"13","height":"1","area":true})"
        "\n"
        R"({"calculator":"co2","length":"10","width":"13","height":"1","occupied":false,"occupied":true})"
        "\n";
    // Six of the ten lines fail, yet the batch exits with 0: a bad line is reported in its own
    // answer and does not stop those after it.
    const auto run = run_tool({"batch"}, input);
    EXPECT_EQ(run.code, 0);
    const auto lines = split_lines(run.out);
    // One answer per input line, in input order, so answers[i] belongs to line i + 1 in the
    // messages below.
    ASSERT_EQ(lines.size(), 10u);
    std::vector<nlohmann::json> answers;
    for (const auto& line : lines) answers.push_back(nlohmann::json::parse(line));

    EXPECT_EQ(answers[0]["checks"][0]["level"], "warning");
    EXPECT_NEAR(answers[0]["checks"][0]["value"].get<double>(), 12.49, 0.005);
    EXPECT_EQ(answers[1]["checks"][0]["level"], "note");
    EXPECT_EQ(answers[2]["checks"].back()["level"], "warning");
    EXPECT_EQ(answers[3]["checks"].back()["level"], "note");
    // The batch answers what the command answers for the same room.
    const auto command =
        nlohmann::json::parse(run_tool(with(kHfc125Room, {"--unoccupied", "--json"})).out);
    EXPECT_EQ(answers[1]["summary"], command["summary"]);
    EXPECT_EQ(answers[1]["checks"], command["checks"]);
    // A CO2 answer also carries its quantity with NFPA 12's minimums: 113.50 kg in place of
    // 130 x 0.8 = 104 kg, x ln(0.6)/ln(0.66) for the 40 % shown = 139.53 kg in 4.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(answers[i]["ok"], true) << lines[i];
        // Three members are ok, summary and checks; CO2 adds design_total and design_cylinders. An
        // extra member would fail here.
        EXPECT_EQ(answers[i].size(), i < 2 ? 3u : 5u) << lines[i];
    }
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_NEAR(answers[i]["design_total"].get<double>(), 139.53, 0.005) << lines[i];
        EXPECT_EQ(answers[i]["design_cylinders"], 4) << lines[i];
    }

    // Compares the whole object, so a failed line must carry no summary or checks, only its number
    // and the message the command prints for the same input.
    EXPECT_EQ(answers[4],
              (nlohmann::json{{"ok", false},
                              {"line", 5},
                              {"message", "Invalid Inputs: could not read a number from \"-\""}}));
    // "yes" has an accepted type but a wrong value, while the number 1 on the next line has a
    // wrong type; the messages keep the two apart. The literal true is likewise refused for area,
    // which takes only a text.
    EXPECT_EQ(answers[5]["message"], "line 6: \"occupied\": \"yes\" is neither true nor false");
    EXPECT_EQ(answers[6]["message"], "line 7: the value of \"occupied\" is not a text");
    EXPECT_EQ(answers[7]["message"],
              "line 8: key \"max_temp\" does not apply to the co2 calculator");
    EXPECT_EQ(answers[8]["message"], "line 9: the value of \"area\" is not a text");
    // A repeated key is refused, so neither the first nor the last value silently wins.
    EXPECT_EQ(answers[9]["message"], "line 10: key \"occupied\" given twice");
}


// The design quantity's conditions, on the command line and in a batch line alike;
// absent, nothing changes.
TEST(CliChecks, DesignConditionsReachTheDesignQuantity) {
    // 240 m³ at 0.8 kg/m³ is 192 kg, and the 0.5 m² opening adds 38.8 kg. The cases below build on
    // these two figures.
    const Args example1 = {"co2",  "--length", "10",    "--width",          "8",  "--height",
                           "3",    "--area",   "0.5",   "--opening-height", "1.2"};
    struct Case {
        const char* name;
        // Must hold flag and value pairs: the loop below turns each pair into one batch key, so a
        // switch without a value would shift the rest.
        Args extra;
        double total;  // kg
        int cylinders;
    };
    const Case cases[] = {
        // 192 x 1.22938 = 236.04 + 38.80 = 274.84 kg in 7 (the 40 % shown)
        {"shown", {}, 274.84, 7},
        // the flooding factors' own 34 %: the summary's 230.80 kg in 6
        {"at 34", {"--required-conc", "34"}, 230.80, 6},
        // (192 + 38.8) x (1 + (120 - 93)/2.78 %) = 253.22 kg in 6
        {"hot at 34", {"--required-conc", "34", "--enclosure-temp", "120"}, 253.22, 6},
        // 192 + 38.8 + 28.3168 x 0.8 = 253.45 kg in 6
        {"vented at 34", {"--required-conc", "34", "--ventilation", "28.3168"}, 253.45, 6},
    };
    std::string batch_input;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args = with(example1, c.extra);
        const auto run = run_tool(with(args, {"--json"}));
        ASSERT_EQ(run.code, 0) << run.err;
        const auto json = nlohmann::json::parse(run.out);
        EXPECT_NEAR(json["design_total"].get<double>(), c.total, 0.005);
        EXPECT_EQ(json["design_cylinders"], c.cylinders);
        // The room of example1 again, spelled with batch keys. The two must be changed together,
        // or the comparisons below set different rooms side by side.
        nlohmann::json line{{"calculator", "co2"}, {"length", "10"},  {"width", "8"},
                            {"height", "3"},       {"area", "0.5"},   {"opening_height", "1.2"}};
        // Drops the two dashes and turns hyphens into underscores: "--required-conc" becomes
        // "required_conc". Writing i + 1 < size, not size - 1, keeps the unsigned arithmetic from
        // wrapping when extra is empty, as in the first case.
        for (std::size_t i = 0; i + 1 < c.extra.size(); i += 2) {
            std::string key = c.extra[i].substr(2);
            std::replace(key.begin(), key.end(), '-', '_');
            line[key] = c.extra[i + 1];
        }
        const auto batch = nlohmann::json::parse(run_tool({"batch"}, line.dump() + "\n").out);
        // Compared exactly, without a tolerance, because the command and the batch must give the
        // same number, not merely close ones.
        EXPECT_EQ(batch["design_total"], json["design_total"]) << line.dump();
        EXPECT_EQ(batch["checks"], json["checks"]);
        EXPECT_EQ(batch["summary"], json["summary"]);
    }
    const auto refused = run_tool(with(example1, {"--required-conc", "30"}));
    // 30 is a readable number below the 34 % minimum, so the calculation refuses it with 1.
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("NFPA 12's minimum design concentration for surface fires is 34 %"),
              std::string::npos)
        << refused.err;
    // A negative temperature is a legitimate input that only earns a note, whereas the negative
    // ventilation rate further down is a usage error.
    const auto negative = run_tool(with(example1, {"--enclosure-temp", "-40"}));
    EXPECT_EQ(negative.code, 0) << negative.err;
    EXPECT_NE(negative.out.find("Note: Enclosure temperature -40.00 \u00B0C is below -18.00"),
              std::string::npos)
        << negative.out;
    EXPECT_EQ(run_tool(with(example1, {"--ventilation", "-1"})).code, 2);

    const auto no_height =
        run_tool({"co2", "--length", "10", "--width", "8", "--height", "3", "--area", "0.5"});
    EXPECT_NE(no_height.out.find("Warning: Opening area 0.50 m\u00B2 has an opening height of "
                                 "0.00 m and adds no compensation"),
              std::string::npos)
        << no_height.out;
    // In US units a check's value is in the unit its text states: 5 ft² typed, 5.00 ft².
    const auto us = nlohmann::json::parse(
        run_tool({"co2", "--units", "us", "--length", "30", "--width", "30", "--height", "10",
                  "--area", "5", "--json"})
            .out);
    // Without this flag the test would pass if the check were missing, since the loop would then
    // compare nothing.
    bool found = false;
    for (const auto& check : us["checks"]) {
        if (check["code"] != "opening-without-height") continue;
        found = true;
        EXPECT_NEAR(check["value"].get<double>(), 5.0, 0.005);
        EXPECT_NE(check["text"].get<std::string>().find("5.00 ft\u00B2"), std::string::npos);
    }
    EXPECT_TRUE(found) << us.dump();
    const auto help = run_tool({"co2", "--help"});
    for (const char* text : {"height of the CO2 column above the openings' centre, m",
                             "--required-conc TEXT", "--enclosure-temp TEXT", "--ventilation TEXT"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
}

}  // namespace
}  // namespace brisane::cli::testing
