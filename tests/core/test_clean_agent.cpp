/*
 * Checks the clean agent calculation from the texts typed into its fields to the summary or
 * failure message the user reads. Room holds the fields as text and passes them to
 * compute_fm_quantity; its helpers turn the outcome into a string, and line() picks one row of it.
 * Two summaries are compared whole, while the other tests change a field or two and look at single
 * rows or at the message. The failure tests fix the order in which fields are read and tested,
 * since that decides which of several errors is reported. The last test compares the JSON form of
 * the clean agent and CO2 summaries with the plain one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clean_agent/clean_agent_calc.hpp"
#include "co2/co2_calc.hpp"
#include "core/text.hpp"
#include "core/text_writer.hpp"
#include "tests/support/worked_examples.hpp"

using namespace brisane;

namespace {

// The page's fresh state, with the dimensions of the first worked example.
struct Room {
    std::string agent = "HFC-227ea (FM-200)";
    std::string f_class = "Class A";
    // A room of 10 x 8 x 3 = 240 m³ at 20 °C and sea level. Many expected figures below rest on
    // these values, so changing one changes them.
    std::string l = "10", w = "8", h = "3", temp = "20", alt = "0", conc = "6.70", safety = "10";

    Outcome<FmResult> compute() const {
        // The braces fill the inputs by position and all the fields are strings, so two that
        // change places would still compile.
        return compute_fm_quantity({agent, f_class, l, w, h, temp, alt, conc, safety});
    }
    std::string summary() const {
        const auto r = compute();
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
        // failure the empty string lets the test go on to its own comparison.
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.message());
        return r.ok() ? format_fm_summary(r.value()) : std::string();
    }
    std::string failure() const {
        const auto r = compute();
        return r.ok() ? std::string("(calculated)") : r.message();
    }
};

// Numbers start at 1: each turn of the loop skips one line break, so 1 returns the text up to the
// first. The number must lie within the summary, because past its end npos + 1 wraps to 0 and the
// count starts again from the top.
std::string line(const std::string& summary, int number) {
    std::size_t start = 0;
    for (int i = 1; i < number; ++i) start = summary.find('\n', start) + 1;
    return summary.substr(start, summary.find('\n', start) - start);
}

TEST(CleanAgentSummary, WorkedExampleOneByteExact) {
    EXPECT_EQ(Room{}.summary(), brisane::testing::kCleanAgentExampleOne);
}

TEST(CleanAgentSummary, WorkedExampleTwoByteExact) {
    Room room;
    room.agent = "FK-5-1-12 (Novec 1230)";
    room.f_class = "Class B";
    // Must follow the agent and the class, as it depends on both.
    room.conc = default_concentration_text(room.agent, room.f_class);
    room.l = "5", room.w = "4", room.alt = "1000", room.safety = "7";
    EXPECT_EQ(room.conc, "5.85");
    EXPECT_EQ(room.summary(), brisane::testing::kCleanAgentExampleTwo);
}

TEST(CleanAgentDefaults, AllNineConcentrations) {
    // Rows follow the order of AGENT_DATA and columns that of FIRE_CLASSES, so reordering either
    // table means reordering this one.
    const char* expected[3][3] = {
        {"6.70", "8.61", "7.00"}, {"4.50", "5.85", "4.50"}, {"8.70", "11.31", "9.00"}};
    for (std::size_t a = 0; a < AGENT_DATA.size(); ++a)
        for (std::size_t c = 0; c < FIRE_CLASSES.size(); ++c)
            EXPECT_EQ(default_concentration_text(AGENT_DATA[a].name, FIRE_CLASSES[c]),
                      expected[a][c]);
    // The number keeps its full value, 8.606, where the text above is rounded to "8.61".
    EXPECT_DOUBLE_EQ(get_design_concentration("HFC-227ea (FM-200)", "Class B"), 6.62 * 1.3);
    // A class named "other" still gets a concentration, not a failure.
    EXPECT_EQ(get_design_concentration("HFC-125", "other"), 9.0);
}

TEST(CleanAgentAltitude, StepsWithoutInterpolation) {
    // Pairs on both sides of a limit show that the limit itself takes the new factor: 299.99 gives
    // 1.0 and 300 gives 0.96, which then holds up to 609.9 with no blending towards 0.93. Beyond
    // the last limit the factor stays at 0.75.
    const std::pair<double, double> cases[] = {
        {-0.0, 1.0},  {0, 1.0},     {299.99, 1.0}, {300, 0.96},    {609.9, 0.96}, {610, 0.93},
        {1000, 0.89}, {1220, 0.86}, {1520, 0.82},  {2129.9, 0.78}, {2130, 0.75},  {1e9, 0.75}};
    for (const auto& [alt, factor] : cases) EXPECT_EQ(get_altitude_factor(alt), factor) << alt;
}

TEST(CleanAgentFailures, FollowTheOrderOfReading) {
    // Builds a fresh Room for each case, so no change carries over to the next.
    const auto with = [](auto change) {
        Room room;
        change(room);
        return room.failure();
    };
    // All three dimensions are read before the zero test.
    EXPECT_EQ(with([](Room& r) { r.l = "", r.w = "0"; }),
              "Invalid Inputs: could not read a number from \"\"");
    EXPECT_EQ(with([](Room& r) { r.h = "."; }),
              "Invalid Inputs: could not read a number from \".\"");
    // The concentration of 150 would fail as well, so the message shows that the zero test comes
    // first. Zero is judged by value, in whatever way it is spelled.
    for (const char* zero : {"0", "0.0", "00", "-0"})
        EXPECT_EQ(with([&](Room& r) { r.w = zero, r.conc = "150"; }), "Invalid Input") << zero;
    EXPECT_EQ(with([](Room& r) { r.temp = ""; }),
              "Invalid Inputs: could not read a number from \"\"");
    // An unreadable altitude is reported ahead of a concentration of 100, which is already too
    // high.
    EXPECT_EQ(with([](Room& r) {
                  r.alt = ".";
                  r.conc = "100";
              }),
              "Invalid Inputs: could not read a number from \".\"");
    EXPECT_EQ(with([](Room& r) {
                  r.conc = "100";
                  r.safety = "";
              }),
              "Concentration is too high");
    // Reads as infinite, and the concentration test catches it before the test for usable numbers
    // can name it.
    EXPECT_EQ(with([](Room& r) { r.conc = "1e999"; }), "Concentration is too high");
    // The safety factor is read last, after the concentration test.
    EXPECT_EQ(with([](Room& r) { r.safety = ""; }),
              "Invalid Inputs: could not read a number from \"\"");
}

// A caller that has read a field already (the batch) hands the calculation its number:
// that number is computed with and the text beside it is not read again, and the failures
// keep their order whichever fields came as numbers.
TEST(CleanAgentFailures, FiguresReadBeforehandStandForTheirTexts) {
    const auto read = [](double value) {
        // The text is unreadable on purpose: if the calculation looked at it despite the figure,
        // it would fail.
        FieldInput input("no number");
        input.figure = value;
        return input;
    };
    const std::string agent = "HFC-227ea (FM-200)", f_class = "Class A";
    const FmInputs texts{agent, f_class, "10", "8", "3", "20", "0", "6.70", "10"};
    const FmInputs figures{agent,    f_class, read(10),   read(8), read(3),
                           read(20), read(0), read(6.70), read(10)};
    EXPECT_EQ(format_fm_summary(compute_fm_quantity(figures).value()),
              format_fm_summary(compute_fm_quantity(texts).value()));

    // Mixes a figure with a text: the zero width wins over the empty temperature, just as when
    // both are typed.
    FmInputs zero_then_text = figures;
    zero_then_text.width = read(0);
    zero_then_text.temp = "";
    EXPECT_EQ(compute_fm_quantity(zero_then_text).message(), "Invalid Input");
    FmInputs text_then_too_high = figures;
    text_then_too_high.altitude = ".";
    text_then_too_high.conc = read(100);
    EXPECT_EQ(compute_fm_quantity(text_then_too_high).message(),
              "Invalid Inputs: could not read a number from \".\"");
}

TEST(CleanAgentEdges, ValuesAndTheirFormats) {
    Room room;
    // Close to 100 the divisor 100 - C nearly vanishes: 240 / 0.1369 x 99.99 / 0.01 x 1.1 gives
    // about 19.28 million kg.
    room.conc = "99.99";
    EXPECT_EQ(line(room.summary(), 10), "Total Weight Required: 19282220.60 kg");

    room = Room{};
    room.conc = "0";
    EXPECT_EQ(line(room.summary(), 10), "Total Weight Required: 0.00 kg");
    // The sign of a negative zero survives the arithmetic and is printed.
    room.conc = "-0";
    EXPECT_EQ(line(room.summary(), 5), "Design Concentration: -0.00%");
    EXPECT_EQ(line(room.summary(), 10), "Total Weight Required: -0.00 kg");

    room = Room{};
    // At 0 °C the temperature term drops out and the agent's constant 0.1269 is left.
    room.temp = "0";
    EXPECT_EQ(line(room.summary(), 4), "Specific Volume     : 0.1269 m\u00B3/kg");
    room.alt = "350";
    EXPECT_EQ(line(room.summary(), 6), "Altitude            : 350.0 m");
    EXPECT_EQ(line(room.summary(), 7), "Altitude Correction : 0.96");
    room.alt = "-0";
    EXPECT_EQ(line(room.summary(), 6), "Altitude            : -0.0 m");
    EXPECT_EQ(line(room.summary(), 7), "Altitude Correction : 1.0");

    room = Room{};
    // 7.125 is exact in binary, a true tie, and goes to the even digit: 7.12. 8.615 has no exact
    // double, so the nearest one decides, and it prints as 8.62.
    room.conc = "7.125";
    EXPECT_EQ(line(room.summary(), 5), "Design Concentration: 7.12%");
    room.conc = "8.615";
    EXPECT_EQ(line(room.summary(), 5), "Design Concentration: 8.62%");

    // The class only names the hazard line; a typed concentration is used as typed.
    room = Room{};
    room.f_class = "Class B";
    EXPECT_EQ(line(room.summary(), 2), "Hazard              : Class B");
    EXPECT_EQ(line(room.summary(), 5), "Design Concentration: 6.70%");

    room = Room{};
    room.safety = "0";
    const auto r = room.compute().value();
    EXPECT_EQ(line(room.summary(), 8), "Safety Factor  : 0.0 %");
    // Exact equality holds because a safety factor of 0 multiplies by exactly 1.
    EXPECT_EQ(r.final_w, r.weight * r.cor_factor);
}

TEST(CleanAgentEdges, SafetyFactorShowsTheFractionTimesHundred) {
    // The factor is kept as a fraction and multiplied back for display, so 7 becomes 0.07 and then
    // 7.000000000000001. The row shows the digits of the double without rounding; 12.5 happens to
    // come back whole.
    const std::pair<const char*, const char*> cases[] = {{"10", "10.0"},
                                                         {"20", "20.0"},
                                                         {"12.5", "12.5"},
                                                         {"7", "7.000000000000001"},
                                                         {"14", "14.000000000000002"},
                                                         {"28", "28.000000000000004"},
                                                         {"29", "28.999999999999996"},
                                                         {"55", "55.00000000000001"},
                                                         {"56", "56.00000000000001"},
                                                         {"57", "56.99999999999999"},
                                                         {"58", "57.99999999999999"},
                                                         {"100", "100.0"}};
    for (const auto& [typed, shown] : cases) {
        Room room;
        room.safety = typed;
        EXPECT_EQ(line(room.summary(), 8), std::string("Safety Factor  : ") + shown + " %");
    }
}

// A figure the summary would print as infinity, as not a number, or with more
// digits than a double holds is no result: the calculation fails and names it.
TEST(CleanAgentEdges, UnusableFiguresFailAndNameTheFigure) {
    struct Case {
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*edit)(Room&);
        const char* message;
    };
    // When several figures are unusable the first one is named: the width before the height. The
    // volume 1e5 x 1e5 x 1e5 = 1e15 is finite but has too many digits to print. At -300 °C the
    // specific volume is 0.1269 - 0.0005 x 300 = -0.0231. A concentration of 99.99999999999999 is
    // still below 100 and passes that test, but the tiny divisor makes the weight too large; its
    // digits are left out of the expected text.
    const Case cases[] = {
        // An input beyond the double's range is named itself, before what it spoils.
        {[](Room& r) { r.l = "1e400"; }, "the length 1e400 m"},
        {[](Room& r) { r.w = "1e400", r.h = "1e400"; }, "the width 1e400 m"},
        {[](Room& r) { r.h = "1e999"; }, "the height 1e999 m"},
        {[](Room& r) { r.l = "1e200", r.w = "1e200"; }, "the volume inf m\u00B3"},
        {[](Room& r) { r.l = "1e5", r.w = "1e5", r.h = "1e5"; },
         "the volume 1000000000000000.0 m\u00B3"},
        {[](Room& r) { r.temp = "1e400"; }, "the minimum temperature 1e400 \u00B0C"},
        {[](Room& r) { r.temp = "1e300"; }, "the specific volume 5e+296 m\u00B3/kg"},
        {[](Room& r) { r.temp = "1e15"; }, "the specific volume 500000000000.1269 m\u00B3/kg"},
        // Below the agent's own zero of s = ka + kb * T the formula has no meaning.
        {[](Room& r) { r.temp = "-300"; }, "the specific volume -0.0231 m\u00B3/kg"},
        {[](Room& r) { r.safety = "1e400"; }, "the safety factor 1e400 %"},
        {[](Room& r) { r.safety = "1e300"; }, "the total weight 1.258928172980489e+300 kg"},
        {[](Room& r) { r.conc = "99.99999999999999"; }, "the total weight "},
    };
    for (const auto& c : cases) {
        Room room;
        c.edit(room);
        const std::string message = room.failure();
        SCOPED_TRACE(message);
        // rfind from position 0 matches only at the start, so this tests the beginning of the
        // message.
        EXPECT_EQ(message.rfind(std::string("Invalid Inputs: ") + c.message, 0), 0u);
        EXPECT_NE(message.find(" is not a usable number"), std::string::npos);
    }
}

// An input beyond the double's range reads as infinite; the failure shows it as it was
// typed, cut after 40 characters, where "inf" would tell the user nothing.
TEST(CleanAgentEdges, AnInputBeyondTheRangeIsNamedAsTyped) {
    struct Case {
        // A pointer to a member lets the table say which field of Room receives the text.
        std::string Room::*field;
        std::string typed;
        std::string message;
    };
    // The cut counts characters of the typed text: "1." and 38 zeros make 40, and the ellipsis
    // follows. "1", 35 zeros and "e400" make exactly 40, so no ellipsis is added.
    const Case cases[] = {
        {&Room::l, "1e400", "Invalid Inputs: the length 1e400 m is not a usable number"},
        {&Room::temp, "-1e400",
         "Invalid Inputs: the minimum temperature -1e400 \u00B0C is not a usable number"},
        {&Room::h, std::string(100'000, '9'),
         "Invalid Inputs: the height " + std::string(40, '9') + "\u2026 m is not a usable number"},
        {&Room::safety, "1." + std::string(45, '0') + "1e400",
         "Invalid Inputs: the safety factor 1." + std::string(38, '0') +
             "\u2026 % is not a usable number"},
        // Forty characters are shown whole.
        {&Room::w, "1" + std::string(35, '0') + "e400",
         "Invalid Inputs: the width 1" + std::string(35, '0') + "e400 m is not a usable number"},
    };
    for (const auto& c : cases) {
        Room room;
        room.*c.field = c.typed;
        EXPECT_EQ(room.failure(), c.message);
    }
    // A result of finite inputs is the result's failure, shown as the figure it is.
    Room room;
    // Both inputs fit a double but their product, 1e600, does not, so the volume is named and not
    // the length.
    room.l = "1e300", room.w = "1e300";
    EXPECT_EQ(room.failure(), "Invalid Inputs: the volume inf m\u00B3 is not a usable number");
}

TEST(CleanAgentEdges, LargeButHeldFiguresStillCalculate) {
    Room room;
    room.conc = "99.99";
    EXPECT_EQ(line(room.summary(), 10), "Total Weight Required: 19282220.60 kg");
    room = Room{};
    // 1e12 m³ still prints in full with its two decimals, whereas 1e15 is refused above.
    room.l = "10000", room.w = "10000", room.h = "10000";
    EXPECT_EQ(line(room.summary(), 3), "Volume              : 1000000000000.00 m\u00B3");
    room = Room{};
    // 0.0005 x 1e10 + 0.1269 = 5000000.1269, so the small constant is still visible beside the
    // large term.
    room.temp = "1e10";
    EXPECT_EQ(line(room.summary(), 4), "Specific Volume     : 5000000.1269 m\u00B3/kg");
}

}  // namespace
namespace {

// A batch writes each summary already escaped for JSON; it must be exactly the
// summary as the JSON writer escapes it, names with quotes, breaks, separators and
// bytes that are no UTF-8 included.
TEST(SummaryForJson, IsTheSummaryAsTheJsonWriterEscapesIt) {
    // The last name is invalid UTF-8 twice over: FF never occurs in it, and C3 starts a two-byte
    // character whose second byte is absent.
    const std::vector<std::string> names = {"HFC-125", "a\"b\\c", "line\nbreak\ttab",
                                            "m\u00B3 \u2028 \x7F", "\xFF\xC3"};
    auto escaped = [](const std::string& summary) {
        std::string out;
        append_json_string(out, summary);
        // append_json_string puts quotes around its text, while the rows are written without them,
        // so the first and last characters are dropped.
        return out.substr(1, out.size() - 2);
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        Room room;
        FmResult fm = room.compute().value();
        // The names go in after the calculation, which therefore runs with a real agent and class.
        fm.agent = name;
        // The added mark keeps the two names different, so rows that changed places would be
        // noticed.
        fm.f_class = name + "!";
        EXPECT_EQ(written([&](TextWriter& out) { write_rows_summary_json(out, fm_rows(fm)); }),
                  escaped(format_fm_summary(fm)));

        Co2Result co2 = compute_co2_quantity({"Surface Fire", "10", "8", "3", "0.5", "1.2"},
                                             default_co2_factors())
                            .value();
        co2.hazard = name;
        EXPECT_EQ(written([&](TextWriter& out) { write_rows_summary_json(out, co2_rows(co2)); }),
                  escaped(format_co2_summary(co2)));
    }
}

}  // namespace
