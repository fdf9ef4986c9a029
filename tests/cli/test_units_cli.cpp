// brisane-calc in US customary units: the worked examples of both calculators typed in
// feet and °F against their SI figures converted here, a maker's US table, the batch
// line's "units", the project file's "units" and `project --units`.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "project/project_file.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane::cli::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using nlohmann::json;

// The definitions, apart from the program's table.
constexpr double kFoot = 0.3048;                        // m
constexpr double kPound = 0.45359237;                   // kg
// Cubed from the foot it is 0.028316846592 m³, so a room of 10 x 8 x 3 m, 240 m³, is 8475.52 ft³.
constexpr double kCubicFoot = kFoot * kFoot * kFoot;    // m³
constexpr double kSquareFoot = kFoot * kFoot;           // m²

// Rounds as printf does and returns text, so that the tests compare printed digits and not nearly
// equal numbers. The buffer holds 63 characters, and snprintf would cut off a longer figure.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A length typed in feet: all the digits of the metres' figure in feet.
std::string feet(double metres) {
    // 17 significant digits are enough to read back exactly the same double. With fewer, a length
    // such as 10 m, about 32.8084 ft, would convert back slightly off and could change the last
    // decimal of a result.
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", metres / kFoot);
    return text;
}
std::string square_feet(double square_metres) {
    char text[64];
    // Areas need the squared factor: 0.5 m² is about 5.38 ft², where the length factor would give
    // 1.64.
    std::snprintf(text, sizeof text, "%.17g", square_metres / kSquareFoot);
    return text;
}

// EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. After a failed run, parse throws on output that is not JSON, and the
// test ends there.
json json_of(const CliRun& run) {
    EXPECT_EQ(run.code, 0) << run.err;
    return json::parse(run.out);
}

std::string summary_line(const json& record, std::string_view label) {
    const std::string summary = record.at("summary").get<std::string>();
    // The label has to stand at the very start of the line, so "Volume" does not find "Specific
    // Volume". The first match wins, which matters when one label begins another.
    for (const std::string& line : split_lines(summary))
        if (line.rfind(std::string(label), 0) == 0) return line;
    ADD_FAILURE() << "no line " << label << " in\n" << summary;
    return {};
}

// The value of a summary line after its colon and blank.
std::string shown(const json& record, std::string_view label) {
    // Cut at the first colon and blank, whatever padding stands before them: "Total Weight
    // Required: 305.30 lb" gives "305.30 lb".
    const std::string line = summary_line(record, label);
    return line.substr(line.find(": ") + 2);
}

// One room in two notations. Both lists must describe the same conditions, as the test converts
// the SI run's results and expects the US run to print them.
struct CleanAgentExample {
    const char* name;
    Args si;  // the worked example as the SI command gives it
    Args us;  // the same room typed in feet and °F
};

// Lengths go through feet(), while the temperatures are typed because they convert exactly: 20 °C
// is 68 °F, -12.5 °C is 9.5 °F (-22.5 + 32) and 35 °C is 95 °F (63 + 32). Agent and class names
// and the safety factor have no unit and stay the same.
const CleanAgentExample kCleanAgentExamples[] = {
    {"WorkedExample1",
     {"--length", "10", "--width", "8", "--height", "3", "--temp", "20", "--altitude", "0"},
     {"--length", feet(10), "--width", feet(8), "--height", feet(3), "--temp", "68",
      "--altitude", "0"}},
    {"WorkedExample2",
     {"--agent", "FK-5-1-12 (Novec 1230)", "--class", "Class B", "--length", "5", "--width", "4",
      "--height", "3", "--temp", "20", "--altitude", "1000", "--safety", "7"},
     {"--agent", "FK-5-1-12 (Novec 1230)", "--class", "Class B", "--length", feet(5), "--width",
      feet(4), "--height", feet(3), "--temp", "68", "--altitude", feet(1000), "--safety", "7"}},
    {"ColdHighSite",
     {"--length", "12.5", "--width", "7.25", "--height", "2.9", "--temp", "-12.5", "--altitude",
      "1830", "--max-temp", "35"},
     {"--length", feet(12.5), "--width", feet(7.25), "--height", feet(2.9), "--temp", "9.5",
      "--altitude", feet(1830), "--max-temp", "95"}},
};

// The options are taken by value, so the insertions leave the example tables as they are. The
// calculator's name has to come first, as the tool reads it as the command.
Args command(const char* calculator, Args options, const Args& more) {
    options.insert(options.begin(), calculator);
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// Every figure the US summary prints is the SI figure converted, to its last decimal.
TEST(UsUnits, CleanAgentWorkedExamplesAgreeWithSiConverted) {
    for (const CleanAgentExample& example : kCleanAgentExamples) {
        SCOPED_TRACE(example.name);
        const json si = json_of(run_tool(command("clean-agent", example.si, {"--json"})));
        const json us =
            json_of(run_tool(command("clean-agent", example.us, {"--json", "--units", "us"})));
        // An SI answer carries no "units" member at all; its absence is what marks the figures as
        // SI.
        EXPECT_FALSE(si.contains("units"));
        EXPECT_EQ(us.at("units"), "us");
        EXPECT_EQ(shown(us, "Volume"),
                  fixed(si.at("vol").get<double>() / kCubicFoot, 2) + " ft\u00B3");
        // From m³/kg to ft³/lb the figure is multiplied by the kilograms in a pound and divided by
        // the cubic metres in a cubic foot, a factor of about 16.018.
        EXPECT_EQ(shown(us, "Specific Volume"),
                  fixed(si.at("s").get<double>() * kPound / kCubicFoot, 4) + " ft\u00B3/lb");
        // Concentration, correction and safety factor have no unit of length or mass, so the whole
        // text must be equal in both runs.
        EXPECT_EQ(shown(us, "Design Concentration"), shown(si, "Design Concentration"));
        EXPECT_EQ(shown(us, "Altitude Correction"), shown(si, "Altitude Correction"));
        EXPECT_EQ(shown(us, "Safety Factor"), shown(si, "Safety Factor"));
        // In the first example 138.48 kg divided by 0.45359237 is 305.30 lb.
        EXPECT_EQ(shown(us, "Total Weight Required"),
                  fixed(si.at("final_w").get<double>() / kPound, 2) + " lb");
        // The JSON figures are in the units shown.
        EXPECT_NEAR(us.at("final_w").get<double>(), si.at("final_w").get<double>() / kPound,
                    1e-9 * si.at("final_w").get<double>());
        // The altitude as a converted field holds it: four decimals.
        EXPECT_NEAR(us.at("alt").get<double>(), si.at("alt").get<double>() / kFoot, 0.00005);
        // The same checks, their values per cent in both.
        ASSERT_EQ(us.at("checks").size(), si.at("checks").size());
        // The sizes are asserted equal first, because indexing a const json array past its end is
        // undefined behaviour.
        for (std::size_t i = 0; i < si.at("checks").size(); ++i) {
            EXPECT_EQ(us["checks"][i]["code"], si["checks"][i]["code"]);
            EXPECT_EQ(us["checks"][i]["level"], si["checks"][i]["level"]);
            EXPECT_EQ(us["checks"][i]["value"], si["checks"][i]["value"]);
        }
    }
}

TEST(UsUnits, Co2WorkedExamplesAgreeWithSiConverted) {
    struct Example {
        const char* name;
        Args si, us;
    };
    // The hazard's name is the same in both lists although it contains a volume: it selects an
    // entry by its text and is not a quantity to convert. The third room leaves the openings out,
    // so the defaults are compared as well.
    const Example examples[] = {
        {"WorkedExample1",
         {"--length", "10", "--width", "8", "--height", "3", "--area", "0.5", "--opening-height",
          "1.2"},
         {"--length", feet(10), "--width", feet(8), "--height", feet(3), "--area",
          square_feet(0.5), "--opening-height", feet(1.2)}},
        {"WorkedExample2",
         {"--hazard", "Electrical (Gen) < 56.6m\u00B3", "--length", "5", "--width", "4",
          "--height", "3", "--area", "0.2", "--opening-height", "2.5"},
         {"--hazard", "Electrical (Gen) < 56.6m\u00B3", "--length", feet(5), "--width", feet(4),
          "--height", feet(3), "--area", square_feet(0.2), "--opening-height", feet(2.5)}},
        {"SmallSurfaceRoomBelowItsMinimum",
         {"--length", "10", "--width", "13", "--height", "1"},
         {"--length", feet(10), "--width", feet(13), "--height", feet(1)}},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        const json si = json_of(run_tool(command("co2", example.si, {"--json"})));
        const json us = json_of(run_tool(command("co2", example.us, {"--json", "--units", "us"})));
        // Turns a mass from the SI answer into the text that the US summary must show; 45.359237
        // kg would give "100.00 lb".
        const auto lb = [&](const char* key) {
            return fixed(si.at(key).get<double>() / kPound, 2) + " lb";
        };
        EXPECT_EQ(shown(us, "Volume"),
                  fixed(si.at("vol").get<double>() / kCubicFoot, 2) + " ft\u00B3");
        EXPECT_EQ(shown(us, "Design Concentration"), shown(si, "Design Concentration"));
        EXPECT_EQ(shown(us, "Base Weight"), lb("base_weight"));
        // A rate per area converts both ways at once: times the square metres in a square foot,
        // divided by the kilograms in a pound, a factor of about 0.2048.
        EXPECT_EQ(shown(us, "Leakage Rate"),
                  fixed(si.at("leak_rate").get<double>() * kSquareFoot / kPound, 2) +
                      " lb/min/ft\u00B2");
        EXPECT_EQ(shown(us, "Compensation Weight (Opening)"), lb("extra_weight"));
        EXPECT_EQ(shown(us, "Total CO2 Required"), lb("total_weight"));
        // The same 45 kg cylinders, sold as 100 lb: the count is SI's.
        EXPECT_EQ(shown(us, "Cylinder Size"),
                  si.at("No_of_cylinders").get<std::string>() + " x 100 lb");
        // The JSON states these with two decimals: SI's rounding, converted, is within
        // 0.005 kg of the US figure, and the US figure's own within 0.005 lb.
        constexpr double kTwoRoundings = 0.005 / kPound + 0.005;
        // The tolerance comes to 0.0110 + 0.0050, about 0.016 lb.
        EXPECT_NEAR(us.at("design_total").get<double>(),
                    si.at("design_total").get<double>() / kPound, kTwoRoundings);
        // The count must be exactly equal: cylinders are whole, and the same room needs the same
        // number in either system.
        EXPECT_EQ(us.at("design_cylinders"), si.at("design_cylinders"));
        ASSERT_EQ(us.at("checks").size(), si.at("checks").size());
        for (std::size_t i = 0; i < si.at("checks").size(); ++i) {
            SCOPED_TRACE(si["checks"][i]["code"].get<std::string>());
            EXPECT_EQ(us["checks"][i]["code"], si["checks"][i]["code"]);
            // A check without a figure has null here, and get<double>() would throw on it. Its
            // code has been compared already.
            if (si["checks"][i]["value"].is_null()) continue;
            const std::string code = si["checks"][i]["code"];
            // Masses in pounds, heights in feet, areas in square feet; a concentration or a
            // per cent as it is.
            const bool mass = code == "surface-minimum" || code == "electrical-minimum" ||
                              code == "conversion-factor";
            const bool length = code == "opening-column" || code == "opening-above-room";
            const bool area = code == "opening-without-height";
            // A code that is in none of the three lists is compared without conversion. A new
            // check whose value has a unit must be added to its list, or this comparison fails for
            // it. An area of 0.5 m² is expected as 5.38 ft².
            const double per = mass ? kPound : length ? kFoot : area ? kSquareFoot : 1;
            const double expected = si["checks"][i]["value"].get<double>() / per;
            EXPECT_NEAR(us["checks"][i]["value"].get<double>(), expected, kTwoRoundings);
        }
    }
}

// A check's value is the number its text states: in US units too, every value with a
// unit must be converted as its text's figure is (a value left in SI would not be there).
TEST(UsUnits, EveryCheckValueIsTheFigureItsTextStates) {
    // Each room is given conditions that bring up design checks, such as openings, running
    // ventilation, unusual enclosure temperatures or a high site. The figures carry no unit of
    // their own.
    const std::vector<Args> rooms = {
        {"co2", "--length", "32.8", "--width", "26.25", "--height", "9.85", "--area", "5.4",
         "--opening-height", "4", "--enclosure-temp", "212", "--ventilation", "1000"},
        {"co2", "--hazard", "Record Storage (Bulk Paper)", "--length", "32.8", "--width", "26.25",
         "--height", "9.85", "--area", "5.4", "--ventilation", "1000"},
        {"co2", "--hazard", "Electrical (Gen) < 56.6m\u00B3", "--length", "16.4", "--width",
         "13.1", "--height", "9.8", "--area", "2", "--opening-height", "12"},
        {"co2", "--length", "32.8", "--width", "42.6", "--height", "3.28", "--area", "1",
         "--opening-height", "20", "--enclosure-temp", "-20"},
        {"clean-agent", "--length", "32.8", "--width", "26.25", "--height", "9.85", "--altitude",
         "7000", "--max-temp", "50", "--conc", "6.5", "--safety", "0"},
        {"clean-agent", "--agent", "HFC-125", "--length", "20", "--width", "20", "--height", "10",
         "--altitude", "6100", "--temp", "40", "--max-temp", "104"},
    };
    std::size_t with_value = 0;
    for (const Args& room : rooms) {
        // The same texts are read as feet and °F in one pass and as metres and °C in the other, so
        // these are two different rooms. Nothing is compared between them; each answer is held
        // against its own texts.
        for (const char* units : {"us", "si"}) {
            SCOPED_TRACE(room[0] + " " + units + " " + room[room.size() - 1]);
            // The first element is the calculator and the rest its options; command() puts them
            // together again with the units at the end.
            const json record = json_of(run_tool(command(room[0].c_str(),
                                                         Args(room.begin() + 1, room.end()),
                                                         {"--json", "--units", units})));
            for (const json& check : record.at("checks")) {
                if (check.at("value").is_null()) continue;
                ++with_value;
                const std::string text = check.at("text");
                // The value is rounded to two decimals and looked for anywhere in the text, so
                // 7.3186 has to appear as "7.32".
                EXPECT_NE(text.find(fixed(check.at("value").get<double>(), 2)), std::string::npos)
                    << check.at("code") << ": " << check.at("value") << " in " << text;
            }
        }
    }
    // Checks without a value are skipped above, so the loops would also pass if there were none to
    // compare. This count rules that out.
    EXPECT_GT(with_value, 20u);
}

// A maker's US design table: HFC-227ea at 70 °F and 7 % takes 0.0341 lb per ft³ of
// room volume (no altitude, no safety factor).
TEST(UsUnits, AgreesWithAMakersUsTable) {
    const json us = json_of(run_tool({"clean-agent", "--units", "us", "--length", "100",
                                      "--width", "100", "--height", "10", "--temp", "70",
                                      "--class", "Class C", "--conc", "7", "--safety", "0",
                                      "--json"}));
    // Both figures are in US units, so their quotient is pounds per cubic foot and the room's size
    // cancels out.
    const double per_cubic_foot = us.at("final_w").get<double>() / us.at("vol").get<double>();
    // Half a per cent is allowed, about 0.00017. By hand: 70 °F is 21.11 °C, where the vapour
    // volume 0.1269 + 0.0005 T is 0.1375 m³/kg; 7/93 divided by that is 0.5476 kg/m³, or 0.0342
    // lb/ft³.
    EXPECT_NEAR(per_cubic_foot, 0.0341, 0.0341 * 0.005);
    EXPECT_EQ(shown(us, "Volume"), "100000.00 ft\u00B3");
}

// In US units the page's defaults are the same conditions: 68 °F is 20 °C, 0 ft is 0 m.
TEST(UsUnits, AbsentOptionsTakeTheSameDefaults) {
    // Neither temperature nor altitude is given. If the default 20 were taken as °F, the weight
    // would differ from the 305.30 lb of the same room at 20 °C.
    const auto us = run_tool({"clean-agent", "--units", "us", "--length", feet(10), "--width",
                              feet(8), "--height", feet(3)});
    ASSERT_EQ(us.code, 0) << us.err;
    EXPECT_NE(us.out.find("Altitude            : 0.0 ft\n"), std::string::npos) << us.out;
    EXPECT_NE(us.out.find("Total Weight Required: 305.30 lb\n"), std::string::npos) << us.out;
    // Without a maximum temperature the peak is stated at the design temperature, here the default
    // shown in °F.
    EXPECT_NE(us.out.find("Peak concentration 7.32 % at 68.00 \u00B0F (no maximum"),
              std::string::npos)
        << us.out;
    const auto si = run_tool({"clean-agent", "--units", "si", "--length", "10", "--width", "8",
                              "--height", "3"});
    // Naming the default system must change nothing, so the two outputs are compared as a whole.
    EXPECT_EQ(si.out, run_tool({"clean-agent", "--length", "10", "--width", "8", "--height", "3"})
                          .out);
}

TEST(UsUnits, FailuresAreTheSameAsInSi) {
    // The fields' rules and the reading order are the same in either system.
    for (const Args& room : {Args{"--length", "", "--width", "0", "--height", "3"},
                             Args{"--length", "0", "--width", "8", "--height", "3"},
                             Args{"--length", "1", "--width", "8", "--height", "3", "--conc",
                                  "100"},
                             Args{"--length", "1", "--width", "8", "--height", "3", "--max-temp",
                                  "-"}}) {
        // The first room breaks two fields at once, an empty length and a zero width. Equal
        // messages therefore also mean that both systems report the same field first.
        const auto si = run_tool(command("clean-agent", room, {}));
        const auto us = run_tool(command("clean-agent", room, {"--units", "us"}));
        EXPECT_EQ(si.code, 1);
        EXPECT_EQ(us.code, si.code);
        EXPECT_EQ(us.err, si.err);
    }
    // A figure a failure names is in the units typed: -500 °F is -295.56 °C, where
    // HFC-227ea's vapour volume 0.1269 + 0.0005 T is below zero.
    EXPECT_EQ(run_tool({"clean-agent", "--units", "us", "--length", "10", "--width", "10",
                        "--height", "10", "--temp", "-500"})
                  .err,
              "Invalid Inputs: the specific volume -0.3344 ft\u00B3/lb is not a usable number\n");
    // 1e400 is beyond the largest double, about 1.8e308. The message repeats the figure as typed,
    // with its unit, and its opening words depend on the calculator: "Check Inputs" for CO2,
    // "Invalid Inputs" for clean agents.
    EXPECT_EQ(run_tool({"co2", "--units", "us", "--length", "1e400", "--width", "1", "--height",
                        "1"})
                  .err,
              "Check Inputs: the length 1e400 ft is not a usable number\n");
    EXPECT_EQ(run_tool({"clean-agent", "--units", "us", "--length", "10", "--width", "10",
                        "--height", "1e400"})
                  .err,
              "Invalid Inputs: the height 1e400 ft is not a usable number\n");
    const auto refused = run_tool({"co2", "--length", "1", "--width", "1", "--height", "1",
                                   "--units", "imperial"});
    // An unknown system is a fault of the command line and ends with 2, where a room that cannot
    // be calculated ends with 1.
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err,
              "brisane-calc: co2: option --units: \"imperial\" is neither si nor us\n");
}

// Each option with a unit states it in both systems, and a default that differs between
// them in both.
TEST(UsUnits, HelpStatesEachOptionsUnitInBothSystems) {
    struct Case {
        const char* command;
        const char* line;
    };
    // Entries that begin with two blanks and end with a newline pin the whole line with its column
    // spacing; the others match a part. The altitude's default is stated once because 0 m is 0 ft,
    // the temperature's twice because 20 °C is 68 °F.
    const Case cases[] = {
        {"clean-agent", "  --length TEXT           room length, m or ft\n"},
        {"clean-agent", "  --altitude TEXT         site altitude, m or ft (default: 0)\n"},
        {"clean-agent",
         "  --temp TEXT             minimum design temperature, \u00B0C or \u00B0F (default: 20 "
         "\u00B0C, 68 \u00B0F)\n"},
        {"clean-agent", "maximum temperature, \u00B0C or \u00B0F, for the peak concentration"},
        {"clean-agent", "safety factor, % (default: 10)\n"},
        {"co2", "  --height TEXT           room height, m or ft\n"},
        {"co2", "cannot be closed, m\u00B2 or ft\u00B2 (default: 0)\n"},
        {"co2", "above the openings' centre, m or ft (default: 0)\n"},
        {"co2", "normal temperature, \u00B0C or \u00B0F (default: within -18 to 93 \u00B0C)\n"},
        {"co2", "cannot be shut down, m\u00B3/min or ft\u00B3/min (default: none)\n"},
        {"co2", "and in the second with --units us"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto run = run_tool({c.command, "--help"});
        EXPECT_EQ(run.code, 0);
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    }
}

TEST(UsUnits, BatchLinesTakeTheirUnits) {
    const std::string input =
        "{\"calculator\":\"co2\",\"units\":\"us\",\"length\":\"" + feet(10) +
        "\",\"width\":\"" + feet(8) + "\",\"height\":\"" + feet(3) + "\",\"area\":\"" +
        square_feet(0.5) + "\",\"opening_height\":\"" + feet(1.2) + "\"}\n" +
        "{\"calculator\":\"co2\",\"units\":\"si\",\"length\":\"10\",\"width\":\"8\","
        "\"height\":\"3\",\"area\":\"0.5\",\"opening_height\":\"1.2\"}\n"
        "{\"calculator\":\"clean-agent\",\"units\":\"metric\",\"length\":\"10\"}\n"
        // Escaped, the key is still the key.
        "{\"calculator\":\"co2\",\"\\u0075nits\":\"us\",\"length\":\"1\",\"width\":\"1\","
        "\"height\":\"1\"}\n";
    const auto run = run_tool({"batch"}, input);
    // The third line is refused, yet the batch ends with 0: the failure is reported in that line's
    // answer.
    ASSERT_EQ(run.code, 0) << run.err;
    const auto lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    // The first batch line as a single command, whose answer serves as the expected one for
    // summary, checks and design total.
    const auto single =
        run_tool({"co2", "--units", "us", "--length", feet(10), "--width", feet(8), "--height",
                  feet(3), "--area", square_feet(0.5), "--opening-height", feet(1.2), "--json"});
    const json us = json::parse(lines[0]);
    // The raw text is compared here, which pins the order of the members as well; parsed JSON
    // would not show it.
    EXPECT_EQ(lines[0].rfind("{\"ok\":true,\"units\":\"us\",\"summary\":", 0), 0u) << lines[0];
    EXPECT_EQ(us.at("summary"), json::parse(single.out).at("summary"));
    EXPECT_EQ(us.at("checks"), json::parse(single.out).at("checks"));
    EXPECT_EQ(us.at("design_total"), json::parse(single.out).at("design_total"));
    // Stating "si" is the same as stating nothing: the summary follows "ok" directly, with no
    // "units" between them.
    EXPECT_EQ(lines[1].rfind("{\"ok\":true,\"summary\":\"System", 0), 0u) << lines[1];
    // The line also lacks its width and height, but the answer names the units alone, so they are
    // examined before the missing fields. The line number stands both in its own member and in the
    // message.
    EXPECT_EQ(lines[2],
              "{\"ok\":false,\"line\":3,\"message\":\"line 3: \\\"units\\\": \\\"metric\\\" is "
              "neither \\\"si\\\" nor \\\"us\\\"\"}");
    EXPECT_EQ(lines[3].rfind("{\"ok\":true,\"units\":\"us\"", 0), 0u) << lines[3];
}

// Gives each test a folder named after the process and the test, removed afterwards, and a small
// project whose figures are in feet.
class UsProject : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("brisane-cli-units-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // There is one fixed file name, so a second call within a test overwrites the project that the
    // first one saved.
    std::string saved(const Project& project) {
        const fs::path path = folder_ / "site.brisane";
        std::ofstream(path, std::ios::binary) << project_file_text(project);
        return path.string();
    }

    // A clean agent room of 10 x 10 x 10 ft at 68 °F and a CO2 room in feet.
    static Project feet_project() {
        using brisane::testing::make_room;
        Project project;
        project.name = "Feet";
        // The rooms' texts carry no unit; this member alone makes "10" ten feet and "68" degrees
        // Fahrenheit.
        project.units = UnitSystem::us;
        project.rooms = {
            make_room(Calculator::clean_agent, "A",
                      {{"length", "10"}, {"width", "10"}, {"height", "10"}, {"temp", "68"}}),
            make_room(Calculator::co2, "B",
                      {{"length", "32.5"},
                       {"width", "26"},
                       {"height", "10"},
                       {"area", "5"},
                       {"opening_height", "4"}}),
        };
        return project;
    }

    fs::path folder_;
};

TEST_F(UsProject, ShowsEveryRoomAndTheTotalsInTheFilesUnits) {
    const std::string file = saved(feet_project());
    const auto text = run_tool({"project", file});
    ASSERT_EQ(text.code, 0) << text.err;
    // Each room as its own command prints it in US units.
    const auto room_a = run_tool({"clean-agent", "--units", "us", "--length", "10", "--width",
                                  "10", "--height", "10", "--temp", "68"});
    // The project's output must begin with exactly what the room's own command prints; what
    // follows is the second room and the totals.
    EXPECT_EQ(text.out.rfind(room_a.out, 0), 0u) << text.out;
    EXPECT_NE(text.out.find("Volume              : 1000.00 ft\u00B3\n"), std::string::npos);
    EXPECT_NE(text.out.find("CO2 Cylinders         : "), std::string::npos);
    EXPECT_NE(text.out.find(" x 100 lb\n"), std::string::npos);
    // No mass may be left in kilograms anywhere, neither in a room nor in the totals.
    EXPECT_EQ(text.out.find(" kg"), std::string::npos) << text.out;

    const auto lines = split_lines(run_tool({"project", file, "--json"}).out);
    // Two rooms and the totals.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("{\"ok\":true,\"units\":\"us\",\"room\":1,", 0), 0u) << lines[0];
    EXPECT_EQ(lines[2].rfind("{\"totals\":true,\"units\":\"us\",\"rooms\":2,", 0), 0u)
        << lines[2];
    const json totals = json::parse(lines[2]);
    const json room_b = json::parse(lines[1]);
    // Room B is the one CO2 room, so the total must equal its quantity. Both are rounded to two
    // decimals, because one may carry more digits than the other.
    EXPECT_EQ(fixed(totals.at("co2_design_total").get<double>(), 2),
              fixed(room_b.at("design_total").get<double>(), 2));
}

TEST_F(UsProject, UnitsOptionChangesTheOutputOnly) {
    const std::string file = saved(feet_project());
    const auto si = run_tool({"project", file, "--units", "si"});
    ASSERT_EQ(si.code, 0) << si.err;
    // 10 x 10 x 10 ft is 28.316846592 m³: the rooms are still read in feet.
    EXPECT_NE(si.out.find("Volume              : 28.32 m\u00B3\n"), std::string::npos) << si.out;
    // 10 ft is exactly 3.048 m, so the same room in metres supplies the expected weight. The two
    // lines below cut out its line from the label up to the newline.
    const auto metres = run_tool(
        {"clean-agent", "--length", "3.048", "--width", "3.048", "--height", "3.048"});
    const std::string total = metres.out.substr(metres.out.find("Total Weight Required"));
    EXPECT_NE(si.out.find(total.substr(0, total.find('\n'))), std::string::npos);
    // This also excludes "ft³", which begins with the same characters.
    EXPECT_EQ(si.out.find(" ft"), std::string::npos);
    // Naming the units that the file already has must leave the output as it is.
    EXPECT_EQ(run_tool({"project", file, "--units", "us"}).out, run_tool({"project", file}).out);

    // An SI project shown in US units.
    const std::string si_file = saved(brisane::testing::worked_examples_project());
    // The second call of saved() has replaced site.brisane, so from here on both names lead to the
    // SI project. Comparisons that need the feet project have to stand above it.
    const auto shown = run_tool({"project", si_file, "--units", "us"});
    EXPECT_NE(shown.out.find("Volume              : 8475.52 ft\u00B3\n"), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("Total Weight Required: 305.30 lb\n"), std::string::npos);

    // A missing value, an unknown system and an option given twice are refused with 2 and no
    // output, so the content of the file plays no part. The last case also uses the form with an
    // equals sign.
    for (const Args& bad : {Args{"project", file, "--units"}, Args{"project", file, "--units", "x"},
                            Args{"project", file, "--units=us", "--units=si"}}) {
        const auto run = run_tool(bad);
        EXPECT_EQ(run.code, 2) << bad.back();
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace brisane::cli::testing
