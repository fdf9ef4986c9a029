#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clean_agent/clean_agent_checks.hpp"
#include "co2/co2_checks.hpp"
#include "core/number.hpp"
#include "core/text.hpp"

using namespace brisane;

namespace {

// One check as a case expects it. A value of nullopt means the check must carry no figure at all,
// which is different from a figure of 0.0, as the zero concentration and empty room cases show.
struct Expected {
    std::string_view code;
    CheckLevel level;
    std::optional<double> value;  // within 0.005
};

constexpr auto ok = CheckLevel::ok;
constexpr auto note = CheckLevel::note;
constexpr auto warning = CheckLevel::warning;

// Order matters as well as content, because entries are compared by index. The function returns
// void since gtest's ASSERT macros leave the function they stand in with a plain return; a failed
// one ends this helper, not the calling test. The size is asserted first so that the loop can't
// index past a shorter list.
void expect_checks(const DesignChecks& checks, const std::vector<Expected>& expected) {
    ASSERT_EQ(checks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::string(expected[i].code));
        EXPECT_EQ(checks[i].code, expected[i].code);
        EXPECT_EQ(checks[i].level, expected[i].level);
        // Presence must agree on both sides before either figure is read: if a figure were
        // expected and the check had none, the dereference below would read an empty optional.
        ASSERT_EQ(checks[i].value.has_value(), expected[i].value.has_value());
        if (expected[i].value) {
            // Half a unit of the second decimal, so the expected figures can be written as the
            // texts show them: 7.69 accepts a computed 7.691.
            EXPECT_NEAR(*checks[i].value, *expected[i].value, 0.005);
        }
        const std::string text = checks[i].text();
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        // brisane-calc writes the texts into JSON as they stand: none may need escaping.
        std::string json;
        // The string starts empty, so the result is the text between two quotes only if no
        // character was escaped. The degree and cubic metre signs must therefore pass through as
        // they are.
        append_json_string(json, text);
        EXPECT_EQ(json, '"' + text + '"');
    }
}

constexpr const char* kFm200 = "HFC-227ea (FM-200)";
constexpr const char* kNovec = "FK-5-1-12 (Novec 1230)";
constexpr const char* kHfc125 = "HFC-125";

// The inputs in turn are agent, class, length, width, height, minimum temperature, altitude,
// design concentration and the percentage added to the quantity. The extra pair is the maximum
// temperature, where an empty text means none was given, and whether the space is normally
// occupied. Take 6.70 % with 10 % added: 1.1 x 6.70/93.30 = 0.0790 volumes of vapour per volume of
// room, and 0.0790/1.0790 = 7.32 % at the minimum temperature. A warmer maximum expands the
// vapour, which gives 7.69 % at 35 °C.
struct FmCase {
    // Becomes the last part of the test's name, so gtest needs it to be unique within its table
    // and made of letters, digits or underscores.
    const char* name;
    FmInputs in;
    FmCheckInputs extra;
    std::vector<Expected> expected;
};

// A 10 x 8 x 3 m room unless said otherwise; the texts are the fields' as typed.
const FmCase kFmCases[] = {
    {"Fm200ClassAWithinNoael",
     {kFm200, "Class A", "10", "8", "3", "20", "0", "6.70", "10"},
     {"35", true},
     {{"peak-concentration", ok, 7.69}}},
    {"Hfc125ClassBAboveLoael",
     {kHfc125, "Class B", "10", "8", "3", "20", "0", "11.31", "10"},
     {"25", true},
     {{"peak-concentration", warning, 12.49}}},
    {"Hfc125ClassBAboveLoaelUnoccupied",
     {kHfc125, "Class B", "10", "8", "3", "20", "0", "11.31", "10"},
     {"25", false},
     {{"peak-concentration", note, 12.49}}},
    {"Fm200ClassBHighSiteNoMaximum",
     {kFm200, "Class B", "10", "8", "3", "20", "3000", "8.61", "10"},
     {"", true},
     {{"peak-concentration", warning, 10.10}, {"altitude-beyond-table", note, std::nullopt}}},
    // The step of 910 m applies 0.89 at 1200 m, where the air's pressure is 0.866 of sea
    // level's: the agent reaches more than the NOAEL.
    {"Fm200AboveTheNoaelAtAltitude",
     {kFm200, "Class A", "10", "10", "3", "20", "1200", "8.2", "10"},
     {"", true},
     {{"peak-concentration", warning, 9.17}}},
    // At 2000 m the step's 0.78 is below the pressure ratio 0.785: no excess, but a
    // shortfall: 4.5/95.5 x 0.78/0.7846 = 0.04685 -> 4.48 %, x 1.1 -> 4.90 % >= 4.5: a note.
    {"NovecColdAndHighWithoutExcess",
     {kNovec, "Class A", "10", "8", "3", "-10", "2000", "4.50", "10"},
     {"40", true},
     {{"peak-concentration", ok, 5.93}, {"altitude-shortfall", note, 4.90}}},
    {"NovecBelowFreezing",
     {kNovec, "Class A", "10", "8", "3", "-10", "0", "4.50", "10"},
     {"40", true},
     {{"peak-concentration", ok, 5.93}}},
    {"Fm200TypedBelowDefaultMaximumBelowMinimum",
     {kFm200, "Class A", "10", "8", "3", "20", "0", "6.0", "0"},
     {"15", true},
     {{"peak-concentration", ok, 6.00},
      {"below-default-concentration", warning, 6.7},
      {"temperature-order", warning, std::nullopt}}},
    // The three defaults of HFC-125 with 10 %: all above its NOAEL.
    {"Hfc125DefaultsClassA",
     {kHfc125, "Class A", "10", "8", "3", "20", "0", "8.70", "10"},
     {"", true},
     {{"peak-concentration", warning, 9.49}}},
    {"Hfc125DefaultsClassC",
     {kHfc125, "Class C", "10", "8", "3", "20", "0", "9.00", "10"},
     {"", true},
     {{"peak-concentration", warning, 9.81}}},
    {"NovecAboveItsNoael",
     {kNovec, "Class A", "10", "8", "3", "20", "0", "9.5", "10"},
     {"", false},
     {{"peak-concentration", note, 10.35}}},
    // The field's default is 8.61; a hand-typed 8.605 is below it, 8.61 is not.
    {"Fm200ClassBJustBelowTheShownDefault",
     {kFm200, "Class B", "10", "8", "3", "20", "0", "8.605", "0"},
     {"", true},
     {{"peak-concentration", ok, 8.605}, {"below-default-concentration", warning, 8.61}}},
    // 0.75 against p(2130) = 0.7720: 6.7/93.3 x 0.75/0.7720 x 1.1 = 0.07675 -> 7.13 %.
    {"EqualTemperaturesAndTheTableTopAreInOrder",
     {kFm200, "Class A", "10", "8", "3", "20", "2130", "6.70", "10"},
     {"20", true},
     {{"peak-concentration", ok, 7.32}, {"altitude-shortfall", note, 7.13}}},
    {"JustAboveTheTableTop",
     {kFm200, "Class A", "10", "8", "3", "20", "2130.01", "6.70", "10"},
     {"", true},
     {{"peak-concentration", ok, 7.32},
      {"altitude-shortfall", note, 7.13},
      {"altitude-beyond-table", note, std::nullopt}}},
    // The stepped factor against the air's pressure ratio p = (1 - 2.25577e-5 h)^5.25588, for
    // a 7 % design (ratio 7/93 = 0.07527): at 1830 m 0.78 < p = 0.8013, so the agent reaches
    // 0.07527 x 0.78/0.8013 = 0.07327 -> 6.83 % before the safety factor; x 1.1 -> 7.46 %,
    // which covers it (a note); with 2 %, 6.95 % and with none 6.83 %: below 7 % (a warning).
    // The peak for the exposure limits keeps the sea-level figure, 7/93 x 1.1 -> 7.65 %.
    {"ShortfallAt1830CoveredByTheSafetyFactor",
     {kFm200, "Class C", "10", "8", "3", "20", "1830", "7", "10"},
     {"", true},
     {{"peak-concentration", ok, 7.65}, {"altitude-shortfall", note, 7.46}}},
    {"ShortfallAt1830WithASmallSafetyFactor",
     {kFm200, "Class C", "10", "8", "3", "20", "1830", "7", "2"},
     {"", true},
     {{"peak-concentration", ok, 7.13}, {"altitude-shortfall", warning, 6.95}}},
    {"ShortfallAt1830WithoutSafetyFactor",
     {kFm200, "Class C", "10", "8", "3", "20", "1830", "7", "0"},
     {"", true},
     {{"peak-concentration", ok, 7.00}, {"altitude-shortfall", warning, 6.83}}},
    // Just above the step of 300 m: 0.96 < p(300) = 0.9649, 7/93 x 0.96/0.9649 -> 6.97 %.
    {"ShortfallJustAboveAStep",
     {kFm200, "Class C", "10", "8", "3", "20", "300", "7", "0"},
     {"", true},
     {{"peak-concentration", ok, 7.00}, {"altitude-shortfall", warning, 6.97}}},
    // Just below a step the factor of the step below is above the pressure ratio: an
    // excess (1.0 against 0.9649 at 299.99 m), no shortfall.
    {"NoShortfallJustBelowAStep",
     {kFm200, "Class C", "10", "8", "3", "20", "299.99", "7", "0"},
     {"", true},
     {{"peak-concentration", ok, 7.24}}},
    {"ZeroConcentration",
     {kFm200, "Class A", "10", "8", "3", "20", "0", "-0", "10"},
     {"", true},
     {{"peak-concentration", ok, 0.0}, {"below-default-concentration", warning, 6.7}}},
    // A maximum beyond the double range expands the vapour without end: 100 %.
    {"UnboundedMaximumSaturates",
     {kFm200, "Class A", "10", "8", "3", "20", "0", "6.70", "10"},
     {"1e400", false},
     {{"peak-concentration", note, 100.0}}},
};

class FmReferenceCases : public ::testing::TestWithParam<FmCase> {};

// The calculation and the checks can each refuse their input. Both outcomes are asserted before
// their value is used, so a refusal shows its message instead of a misleading list mismatch.
TEST_P(FmReferenceCases, GiveTheirChecksInOrder) {
    const FmCase& c = GetParam();
    const auto result = compute_fm_quantity(c.in);
    ASSERT_TRUE(result.ok()) << result.message();
    const auto checks = check_fm_design(result.value(), c.extra);
    ASSERT_TRUE(checks.ok()) << checks.message();
    expect_checks(checks.value(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(DesignChecks, FmReferenceCases, ::testing::ValuesIn(kFmCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Chains the two steps for the text tests and hands on the failure of whichever step refuses
// first. A test of the maximum temperature therefore needs room inputs that the calculation
// accepts, or it would see the calculation's failure instead.
Outcome<DesignChecks> fm_checks(const FmInputs& in, FmCheckInputs extra) {
    const auto result = compute_fm_quantity(in);
    if (!result) return result.failure();
    return check_fm_design(result.value(), extra);
}

TEST(FmDesignChecks, TextsStateTheNumbersAndTheRule) {
    const FmInputs hfc125{kHfc125, "Class B", "10", "8", "3", "20", "0", "11.31", "10"};
    EXPECT_EQ(fm_checks(hfc125, {"25", true}).value()[0].text(),
              "Peak concentration 12.49 % at 25.00 \u00B0C (maximum temperature) is above the "
              "LOAEL of 10.00 % for HFC-125: NFPA 2001 permits no normally occupied space above "
              "the LOAEL");
    EXPECT_EQ(fm_checks(hfc125, {"25", false}).value()[0].text(),
              "Peak concentration 12.49 % at 25.00 \u00B0C (maximum temperature) is above the "
              "LOAEL of 10.00 % for HFC-125: NFPA 2001 permits no normally occupied space above "
              "the LOAEL (the space is not normally occupied)");

    const FmInputs fm200{kFm200, "Class B", "10", "8", "3", "20", "3000", "8.61", "10"};
    const auto high = fm_checks(fm200, {"", true}).value();
    EXPECT_EQ(high[0].text(),
              "Peak concentration 10.10 % at 20.00 \u00B0C (no maximum temperature given: the "
              "minimum) with the altitude correction 0.75 above the air's pressure ratio 0.69 at "
              "3000.00 m is above the NOAEL of 9.00 % for HFC-227ea (FM-200), not above the LOAEL "
              "of 10.50 %: NFPA 2001 permits a normally occupied space only with exposure limited");
    const FmInputs at_1200{kFm200, "Class A", "10", "10", "3", "20", "1200", "8.2", "10"};
    EXPECT_EQ(fm_checks(at_1200, {"", true}).value()[0].text(),
              "Peak concentration 9.17 % at 20.00 \u00B0C (no maximum temperature given: the "
              "minimum) with the altitude correction 0.89 above the air's pressure ratio 0.87 at "
              "1200.00 m is above the NOAEL of 9.00 % for HFC-227ea (FM-200), not above the LOAEL "
              "of 10.50 %: NFPA 2001 permits a normally occupied space only with exposure limited");
    EXPECT_EQ(high[1].text(),
              "Altitude 3000.00 m is above 2130.00 m, the top of the altitude table: the "
              "correction stays at 0.75 and does not follow the thinner air further");

    const FmInputs at_1830{kFm200, "Class C", "10", "8", "3", "20", "1830", "7", "0"};
    EXPECT_EQ(fm_checks(at_1830, {"", true}).value()[1].text(),
              "Altitude correction 0.78 at 1830.00 m is below the air's pressure ratio 0.80: the "
              "agent reaches 6.83 % for the 7.00 % design before the safety factor, 6.83 % with "
              "the 0.00 % safety factor, below the design concentration: raise the safety factor "
              "or the design concentration");
    const FmInputs covered{kFm200, "Class C", "10", "8", "3", "20", "1830", "7", "10"};
    EXPECT_EQ(fm_checks(covered, {"", true}).value()[1].text(),
              "Altitude correction 0.78 at 1830.00 m is below the air's pressure ratio 0.80: the "
              "agent reaches 6.83 % for the 7.00 % design before the safety factor, 7.46 % with "
              "the 10.00 % safety factor, which covers it");

    const FmInputs typed{kFm200, "Class A", "10", "8", "3", "20", "0", "6.0", "0"};
    const auto low = fm_checks(typed, {"15", true}).value();
    EXPECT_EQ(low[0].text(),
              "Peak concentration 6.00 % at 20.00 \u00B0C (the minimum: the maximum temperature "
              "is below it) is within the NOAEL of 9.00 % for HFC-227ea (FM-200): NFPA 2001 "
              "permits it in a normally occupied space");
    EXPECT_EQ(low[1].text(),
              "Design concentration 6.00 % is below the default of 6.70 % for HFC-227ea "
              "(FM-200), Class A: NFPA 2001's minimum design concentration for the agent and "
              "class");
    EXPECT_EQ(low[2].text(),
              "Maximum temperature 15.00 \u00B0C is below the minimum temperature 20.00 \u00B0C: "
              "the peak concentration is taken at the minimum; check both temperatures");

    // Within the NOAEL, a space that is not normally occupied is spoken of as such.
    const FmInputs defaults{kFm200, "Class A", "10", "8", "3", "20", "0", "6.70", "10"};
    EXPECT_EQ(fm_checks(defaults, {"", false}).value()[0].text(),
              "Peak concentration 7.32 % at 20.00 \u00B0C (no maximum temperature given: the "
              "minimum) is within the NOAEL of 9.00 % for HFC-227ea (FM-200): NFPA 2001 permits "
              "it in a space that is not normally occupied");

    const FmInputs novec{kNovec, "Class A", "10", "8", "3", "20", "0", "9.5", "10"};
    EXPECT_NE(fm_checks(novec, {"", true})
                  .value()[0]
                  .text()
                  .find("whose LOAEL is not established above 10.00 %"),
              std::string::npos);
}

TEST(FmDesignChecks, MaximumTemperatureMustBeANumber) {
    const FmInputs room{kFm200, "Class A", "10", "8", "3", "20", "0", "6.70", "10"};
    // The first three are beginnings that the signed field rule accepts while someone is typing,
    // yet none is a number to calculate with. They must fail here, unlike an empty text, which
    // stands for no maximum. The message has to quote the text it refuses.
    for (const char* text : {"-", ".", "-.", "abc"}) {
        const auto checks = fm_checks(room, {text, true});
        ASSERT_FALSE(checks.ok()) << text;
        EXPECT_EQ(checks.message().rfind("Invalid Inputs: ", 0), 0u) << checks.message();
        EXPECT_NE(checks.message().find(text), std::string::npos) << checks.message();
    }
    // A sub-zero maximum below a sub-zero minimum is out of order like any other.
    const FmInputs cold{kFm200, "Class A", "10", "8", "3", "-5", "0", "6.70", "10"};
    // -12.5 lies below -5, although its magnitude is larger, so a comparison that dropped the
    // signs would miss it. The concentration is the default one, which leaves the peak and the
    // order check as the two entries.
    const auto order = fm_checks(cold, {"-12.5", true});
    ASSERT_TRUE(order.ok());
    ASSERT_EQ(order.value().size(), 2u);
    EXPECT_EQ(order.value()[1].code, "temperature-order");
}

// A colder room needs more agent; the summary keeps its format for negatives.
TEST(FmSubZeroTemperatures, CalculateWithTheColderVapourVolume) {
    const FmInputs at_zero{kFm200, "Class A", "10", "8", "3", "0", "0", "6.70", "10"};
    const FmInputs below{kFm200, "Class A", "10", "8", "3", "-10", "0", "6.70", "10"};
    const auto warm = compute_fm_quantity(at_zero);
    const auto cold = compute_fm_quantity(below);
    ASSERT_TRUE(warm.ok() && cold.ok());
    // The two rooms differ only in temperature, so everything but the specific volume cancels. The
    // mass goes with its inverse: 0.1269/0.1219 = 1.041, about 4 % more agent at -10 °C than at 0
    // °C.
    EXPECT_NEAR(cold->final_w / warm->final_w, 0.1269 / 0.1219, 1e-9);
    EXPECT_NE(format_fm_summary(cold.value()).find("Specific Volume     : 0.1219 m\u00B3/kg"),
              std::string::npos);

    const FmInputs novec{kNovec, "Class A", "10", "8", "3", "-10", "0", "4.50", "10"};
    EXPECT_NE(format_fm_summary(compute_fm_quantity(novec).value())
                  .find("Specific Volume     : 0.0637 m\u00B3/kg"),
              std::string::npos);
}

// Far below any design range the linear vapour volume reaches zero; the mass
// would be infinite or negative, so the calculation refuses it.
TEST(FmSubZeroTemperatures, RefuseATemperatureWithoutVapourVolume) {
    // A temperature beyond the double's range is itself what is unusable.
    const std::pair<const char*, const char*> cases[] = {
        {"-300", "the specific volume "},
        {"-273.15", "the specific volume "},
        {"-1e6", "the specific volume "},
        {"-1e400", "the minimum temperature -1e400 \u00B0C "},
    };
    for (const auto& [temp, blamed] : cases) {
        for (const auto& agent : AGENT_DATA) {
            const FmInputs in{agent.name, "Class A", "10", "8", "3", temp, "0", "5", "10"};
            const auto result = compute_fm_quantity(in);
            ASSERT_FALSE(result.ok()) << temp << " " << agent.name;
            EXPECT_EQ(result.message().rfind(std::string("Invalid Inputs: ") + blamed, 0), 0u)
                << result.message();
        }
    }
    // The earlier failures keep their order: a zero dimension is still reported first.
    const FmInputs zero{kFm200, "Class A", "0", "8", "3", "-300", "0", "6.70", "10"};
    EXPECT_EQ(compute_fm_quantity(zero).message(), "Invalid Input");
}

// The inputs in turn are hazard, length, width, height, opening area and opening height. The
// figure a check carries depends on its kind: the required minimum in kg, the converted base
// weight in kg, or the room height in m.
struct Co2Case {
    const char* name;
    Co2Inputs in;
    bool occupied;
    std::vector<Expected> expected;
};

constexpr const char* kSurface = "Surface Fire";
// The bound in the label is part of the hazard's name and doesn't choose the flooding factor; the
// volume does. A room of 60 m³ under this label gets 1.33 kg/m³, and one of 48 m³ under the larger
// label gets 1.60 kg/m³.
constexpr const char* kElectricalSmall = "Electrical (Gen) < 56.6m\u00B3";
constexpr const char* kElectricalLarge = "Electrical (Gen) > 56.6m\u00B3";
constexpr const char* kRecords = "Record Storage (Bulk Paper)";
constexpr const char* kFur = "Fur Storage / Dust Collectors";

// A surface fire's conversion factor for the 40 % shown: ln(1 - 0.40)/ln(1 - 0.34) =
// -0.51083/-0.41552 = 1.22938; the check's value is the base weight, or the minimum where
// it stands in, times it.
const Co2Case kCo2Cases[] = {
    // 130 m³ x 0.8 = 104 kg < 113.5 kg: the minimum, x 1.22938 = 139.53 kg.
    {"SurfaceBelowStepFiveMinimum",
     {kSurface, "10", "13", "1", "0", "0"},
     true,
     {{"surface-minimum", warning, 113.5},
      {"conversion-factor", note, 139.53},
      {"life-safety", warning, std::nullopt}}},
    // 1416 m³ x 0.77 = 1090.32 kg < 1135 kg: 1135 x 1.22938 = 1395.34 kg.
    {"SurfaceBelowStepSixMinimumUnoccupied",
     {kSurface, "1416", "1", "1", "0", "0"},
     false,
     {{"surface-minimum", warning, 1135},
      {"conversion-factor", note, 1395.34},
      {"life-safety", note, std::nullopt}}},
    // The compensation of a deep-seated hazard covers one minute only: a warning.
    {"WorkedExampleTwo",
     {kElectricalSmall, "5", "4", "3", "0.2", "2.5"},
     true,
     {{"electrical-minimum", warning, 91},
      {"hazard-label-volume", note, std::nullopt},
      {"opening-column", note, 2.5},
      {"leakage-duration", warning, std::nullopt},
      {"life-safety", warning, std::nullopt}}},
    {"RecordStorageOpeningAboveTheCurve",
     {kRecords, "3", "3", "5", "0.1", "6"},
     true,
     {{"opening-column", note, 6.0},
      {"opening-beyond-curve", note, std::nullopt},
      {"opening-above-room", warning, 5.00},
      {"leakage-duration", warning, std::nullopt},
      {"life-safety", warning, std::nullopt}}},
    // An opening as high as the room is not above it; a deep-seated hazard without an
    // opening leaks nothing.
    {"RecordStorageOpeningAtTheCeiling",
     {kRecords, "3", "3", "5", "0", "5"},
     true,
     {{"life-safety", warning, std::nullopt}}},
    // A surface fire needs no holding time: one minute of leakage is its compensation.
    // 192 kg x 1.22938 = 236.04 kg.
    {"SurfaceOpeningAboveTheRoom",
     {kSurface, "10", "8", "3", "0.5", "3.2"},
     false,
     {{"conversion-factor", note, 236.04},
      {"opening-column", note, 3.2},
      {"opening-above-room", warning, 3.00},
      {"life-safety", note, std::nullopt}}},
    {"WorkedExampleOne",
     {kSurface, "10", "8", "3", "0.5", "1.2"},
     true,
     {{"conversion-factor", note, 236.04},
      {"opening-column", note, 1.2},
      {"life-safety", warning, std::nullopt}}},
    // 0.5 m² with no height: the curve's (0, 0) adds nothing, silently but for the warning.
    {"OpeningWithoutHeight",
     {kSurface, "10", "8", "3", "0.5", "0"},
     true,
     {{"conversion-factor", note, 236.04},
      {"opening-without-height", warning, 0.5},
      {"opening-column", note, 0.0},
      {"life-safety", warning, std::nullopt}}},
    // A deep-seated hazard: the same warning, and the duration's.
    {"DeepSeatedOpeningWithoutHeight",
     {kRecords, "3", "3", "5", "0.1", "0"},
     true,
     {{"opening-without-height", warning, 0.1},
      {"opening-column", note, 0.0},
      {"leakage-duration", warning, std::nullopt},
      {"life-safety", warning, std::nullopt}}},
    // A height with no area: nothing is read from the curve, no check of the opening.
    {"HeightWithoutArea",
     {kSurface, "10", "8", "3", "0", "1.2"},
     true,
     {{"conversion-factor", note, 236.04}, {"life-safety", warning, std::nullopt}}},
    // On a step's bound the step itself applies: 1415 m³ x 0.8 is above 113.5 kg.
    {"SurfaceOnAStepBound",
     {kSurface, "1415", "1", "1", "0", "0"},
     true,
     {{"conversion-factor", note, 1391.66}, {"life-safety", warning, std::nullopt}}},
    {"LargeLabelSmallRoom",
     {kElectricalLarge, "4", "4", "3", "0", "0"},
     true,
     {{"hazard-label-volume", note, std::nullopt}, {"life-safety", warning, std::nullopt}}},
    // Exactly 56.6 m³ belongs to the larger side, whose label it then matches.
    {"LargeLabelOnTheBound",
     {kElectricalLarge, "5", "4", "2.83", "0", "0"},
     true,
     {{"electrical-minimum", warning, 91}, {"life-safety", warning, std::nullopt}}},
    {"SmallLabelOnTheBound",
     {kElectricalSmall, "5", "4", "2.83", "0", "0"},
     false,
     {{"electrical-minimum", warning, 91},
      {"hazard-label-volume", note, std::nullopt},
      {"life-safety", note, std::nullopt}}},
    {"LargeElectricalAboveTheMinimum",
     {kElectricalLarge, "10", "8", "3", "0", "0"},
     true,
     {{"life-safety", warning, std::nullopt}}},
    {"FurStorageOpeningOnTheLastPoint",
     {kFur, "2", "2", "2", "0.1", "5.0"},
     true,
     {{"opening-column", note, 5.0},
      {"opening-above-room", warning, 2.00},
      {"leakage-duration", warning, std::nullopt},
      {"life-safety", warning, std::nullopt}}},
    {"FurStorageOpeningAboveTheLastPoint",
     {kFur, "2", "2", "2", "0.1", "5.01"},
     true,
     {{"opening-column", note, 5.01},
      {"opening-beyond-curve", note, std::nullopt},
      {"opening-above-room", warning, 2.00},
      {"leakage-duration", warning, std::nullopt},
      {"life-safety", warning, std::nullopt}}},
    {"EmptySurfaceRoomNeedsNoMinimum",
     {kSurface, "0", "8", "3", "0", "0"},
     true,
     {{"conversion-factor", note, 0.0}, {"life-safety", warning, std::nullopt}}},
    // Required 34 %: conversion factor 1, the check stays and states 192.00 kg.
    {"RequiredAtTheFactorsOwnConcentration",
     {kSurface, "10", "8", "3", "0.5", "1.2", "34"},
     true,
     {{"conversion-factor", note, 192.0},
      {"opening-column", note, 1.2},
      {"life-safety", warning, std::nullopt}}},
    // Required 50 %: ln(0.5)/ln(0.66) = 1.66816, 192 x 1.66816 = 320.29 kg.
    {"RequiredFifty",
     {kSurface, "10", "8", "3", "0", "0", "50"},
     true,
     {{"conversion-factor", note, 320.29}, {"life-safety", warning, std::nullopt}}},
    // 120 °C: (120 - 93)/2.78 = 9.71 % added; -30 °C: (-18 + 30)/0.55 = 21.82 %.
    {"HotEnclosure",
     {kSurface, "10", "8", "3", "0", "0", "", "120"},
     true,
     {{"conversion-factor", note, 236.04},
      {"temperature-correction", note, 9.71},
      {"life-safety", warning, std::nullopt}}},
    {"ColdDeepSeatedEnclosure",
     {kRecords, "3", "3", "5", "0", "0", "", "-30"},
     true,
     {{"temperature-correction", note, 21.82}, {"life-safety", warning, std::nullopt}}},
    // Within -18 to 93 °C, both ends included, nothing is added and nothing said.
    {"EnclosureAtTheLimits",
     {kRecords, "3", "3", "5", "0", "0", "", "93"},
     true,
     {{"life-safety", warning, std::nullopt}}},
    {"EnclosureAtTheLowLimit",
     {kRecords, "3", "3", "5", "0", "0", "", "-18"},
     true,
     {{"life-safety", warning, std::nullopt}}},
    // 28.3168 m³/min (1000 cfm) x 1 min x 0.8 kg/m³ x 1.22938 = 27.85 kg; at 34 % (factor 1)
    // 22.65 kg = 49.9 lb, NFPA 12's 50 lb for 1000 cfm at 20 ft³/lb.
    {"SurfaceVentilation",
     {kSurface, "10", "8", "3", "0", "0", "", "", "28.3168"},
     true,
     {{"conversion-factor", note, 236.04},
      {"ventilation", note, 27.85},
      {"life-safety", warning, std::nullopt}}},
    {"SurfaceVentilationAt34",
     {kSurface, "10", "8", "3", "0", "0", "34", "", "28.3168"},
     true,
     {{"conversion-factor", note, 192.0},
      {"ventilation", note, 22.65},
      {"life-safety", warning, std::nullopt}}},
    // A deep-seated hazard's ventilation must be shut down: a warning with the flow, no figure.
    {"DeepSeatedVentilation",
     {kRecords, "3", "3", "5", "0", "0", "", "", "5"},
     true,
     {{"ventilation", warning, 5.0}, {"life-safety", warning, std::nullopt}}},
    // The required concentration is a surface fire's: a deep-seated hazard ignores it.
    {"DeepSeatedIgnoresTheRequiredConcentration",
     {kRecords, "3", "3", "5", "0", "0", "20"},
     true,
     {{"life-safety", warning, std::nullopt}}},
};

class Co2ReferenceCases : public ::testing::TestWithParam<Co2Case> {};

TEST_P(Co2ReferenceCases, GiveTheirChecksInOrder) {
    const Co2Case& c = GetParam();
    const Co2Factors factors = default_co2_factors();
    const auto result = compute_co2_quantity(c.in, factors);
    ASSERT_TRUE(result.ok()) << result.message();
    // The checks get the same factors as the calculation, since they judge the result against the
    // table it came from. Unlike the FM checks, they return a plain list and have no failure to
    // test.
    expect_checks(check_co2_design(result.value(), factors, {c.occupied}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(DesignChecks, Co2ReferenceCases, ::testing::ValuesIn(kCo2Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes the calculation's value without testing the outcome, so it is meant for inputs that are
// known to calculate. A case that may be refused should call the two steps itself and assert the
// first.
DesignChecks co2_checks(const Co2Inputs& in, bool occupied) {
    const Co2Factors factors = default_co2_factors();
    return check_co2_design(compute_co2_quantity(in, factors).value(), factors, {occupied});
}

TEST(Co2DesignChecks, TextsStateTheNumbersAndTheRule) {
    const auto surface = co2_checks({kSurface, "10", "13", "1", "0", "0"}, true);
    EXPECT_EQ(surface[0].text(),
              "Base weight 104.00 kg for 130.00 m\u00B3 is below the NFPA 12 minimum of 113.50 kg "
              "for volumes over 127.35 m\u00B3: with the minimum, the design quantity is 139.53 "
              "kg, 4 x 45 kg cylinders");
    EXPECT_EQ(surface[1].text(),
              "The surface-fire flooding factors give NFPA 12's 34.00 %; the 40.00 % shown needs "
              "the NFPA 12 minimum 113.50 kg \u00D7 ln(1 - 0.40)/ln(1 - 0.34) (1.2294) = 139.53 "
              "kg, which the design quantity takes");
    EXPECT_EQ(surface[2].text(),
              "CO2 at the 40.00 % design concentration is lethal: NFPA 12 requires a lock-out, a "
              "pre-discharge alarm with a time delay, and warning signs");

    const auto example = co2_checks({kElectricalSmall, "5", "4", "3", "0.2", "2.5"}, false);
    EXPECT_EQ(example[0].text(),
              "Base weight 79.80 kg for 60.00 m\u00B3 is below the NFPA 12 minimum of 91.00 kg "
              "(200 lb) for a dry electrical hazard of 56.60 m\u00B3 or more: with the minimum, "
              "the design quantity is 123.78 kg, 3 x 45 kg cylinders");
    EXPECT_EQ(
        example[1].text(),
        "The hazard \u201CElectrical (Gen) < 56.6m\u00B3\u201D names volumes below 56.60 m\u00B3, "
        "the volume is 60.00 m\u00B3: the flooding factor follows the volume, 1.33 kg/m\u00B3");
    EXPECT_EQ(example[2].text(),
              "The leakage rate 163.89 kg/min/m\u00B2 is read at a CO2 column of 2.50 m above the "
              "opening's centre");
    EXPECT_EQ(example[3].text(),
              "Compensation 32.78 kg for 0.20 m\u00B2 of openings covers one minute of leakage, "
              "while NFPA 12 requires the 50.00 % of a deep-seated hazard to be held for the "
              "whole holding time: compensate for it");
    EXPECT_EQ(example[4].text(),
              "CO2 at the 50.00 % design concentration is lethal: NFPA 12 requires a lock-out, a "
              "pre-discharge alarm with a time delay, and warning signs (the space is not "
              "normally occupied)");

    const auto large = co2_checks({kElectricalLarge, "4", "4", "3", "0", "0"}, true);
    EXPECT_EQ(
        large[0].text(),
        "The hazard \u201CElectrical (Gen) > 56.6m\u00B3\u201D names volumes of 56.60 m\u00B3 or "
        "more, the volume is 48.00 m\u00B3: the flooding factor follows the volume, 1.60 "
        "kg/m\u00B3");

    const auto records = co2_checks({kRecords, "3", "3", "5", "0.1", "6"}, true);
    EXPECT_EQ(records[1].text(),
              "Opening height 6.00 m is above 5.00 m, the top of the 65.00 % leakage curve: its "
              "last rate, 332.00 kg/min/m\u00B2, is used without extrapolation");
    EXPECT_EQ(records[2].text(),
              "Opening height 6.00 m is above the room height 5.00 m: the leakage curve takes the "
              "height of the CO2 column above the opening's centre, which the room cannot exceed");

    const auto worked = co2_checks({kSurface, "10", "8", "3", "0.5", "1.2"}, true);
    EXPECT_EQ(worked[1].text(),
              "The leakage rate 77.60 kg/min/m\u00B2 is read at a CO2 column of 1.20 m above the "
              "opening's centre");
    const auto no_height = co2_checks({kSurface, "10", "8", "3", "0.5", "0"}, true);
    EXPECT_EQ(no_height[1].text(),
              "Opening area 0.50 m\u00B2 has an opening height of 0.00 m and adds no compensation: "
              "enter the height of the CO2 column above the openings' centre, the room height "
              "3.00 m less the height of the openings' centre above the floor");
    const auto required = co2_checks({kSurface, "10", "8", "3", "0", "0", "45.5"}, true);
    EXPECT_EQ(required[0].text(),
              "The surface-fire flooding factors give NFPA 12's 34.00 %; the 45.50 % required "
              "needs the base weight 192.00 kg \u00D7 ln(1 - 0.455)/ln(1 - 0.34) (1.4608) = "
              "280.47 kg, which the design quantity takes");
    const auto hot = co2_checks({kSurface, "10", "8", "3", "0", "0", "", "120"}, true);
    EXPECT_EQ(hot[1].text(),
              "Enclosure temperature 120.00 \u00B0C is above 93.00 \u00B0C: NFPA 12 adds 1 % of "
              "the quantity for each 2.78 \u00B0C above it, 9.71 % in the design quantity");
    const auto cold = co2_checks({kRecords, "3", "3", "5", "0", "0", "", "-30"}, true);
    EXPECT_EQ(cold[0].text(),
              "Enclosure temperature -30.00 \u00B0C is below -18.00 \u00B0C: NFPA 12 adds 1 % of "
              "the quantity for each 0.55 \u00B0C below it, 21.82 % in the design quantity");
    const auto vented = co2_checks({kSurface, "10", "8", "3", "0", "0", "", "", "28.3168"}, true);
    EXPECT_EQ(vented[1].text(),
              "Forced ventilation 28.32 m\u00B3/min that cannot be shut down adds one minute of "
              "it: 28.32 m\u00B3 \u00D7 0.80 kg/m\u00B3 \u00D7 1.2294 = 27.85 kg in the design "
              "quantity");
    const auto deep = co2_checks({kRecords, "3", "3", "5", "0", "0", "", "", "5"}, true);
    EXPECT_EQ(deep[0].text(),
              "Forced ventilation 5.00 m\u00B3/min in a deep-seated hazard must be shut down "
              "before discharge: the concentration is held only in a closed enclosure");
}

// The expected total in kg, including the openings' compensation, and the count of 45 kg cylinders
// that holds it.
struct DesignQuantityCase {
    const char* name;
    Co2Inputs in;
    double total;
    double cylinders;
};

// The design quantity: (the base weight or the minimum where larger) x the conversion
// factor of the concentration delivered (40 % unless required: 1.22938; 34 %: 1; 50 %:
// ln 0.5/ln 0.66 = 1.66816), plus the compensation read from the curve of that
// concentration, plus one minute of ventilation x factor x conversion, then x (1 + the
// temperature's per cent); cylinders of 45 kg.
const DesignQuantityCase kDesignQuantities[] = {
    // 113.5 x 1.22938 = 139.53 kg -> 3.10 -> 4 cylinders; at 34 %, 113.50 kg in 3.
    {"SurfaceStepFive", {kSurface, "10", "13", "1", "0", "0"}, 139.53, 4},
    {"SurfaceStepFiveAt34", {kSurface, "10", "13", "1", "0", "0", "34"}, 113.50, 3},
    // 1135 x 1.22938 = 1395.34 kg -> 31.01 -> 32.
    {"SurfaceStepSix", {kSurface, "1416", "1", "1", "0", "0"}, 1395.34, 32},
    // 91 + 32.78 = 123.78 kg: deep-seated, no conversion.
    {"WorkedExampleTwo", {kElectricalSmall, "5", "4", "3", "0.2", "2.5"}, 123.78, 3},
    // 192 x 1.22938 = 236.04, + 0.5 x 77.6 = 274.84 kg -> 6.11 -> 7; at 34 % 230.80 in 6.
    {"WorkedExampleOne", {kSurface, "10", "8", "3", "0.5", "1.2"}, 274.84, 7},
    {"WorkedExampleOneAt34", {kSurface, "10", "8", "3", "0.5", "1.2", "34"}, 230.80, 6},
    // 40 % and anything from 34 % reads the 40 % curve; 40.01 % the 50 % curve.
    {"WorkedExampleOneAt40", {kSurface, "10", "8", "3", "0.5", "1.2", "40"}, 274.84, 7},
    // 192 x 1.66816 = 320.29, + 0.5 x (107 + 0.2 x 20/0.5 = 115) = 57.50 -> 377.79 kg, 9.
    {"WorkedExampleOneAt50", {kSurface, "10", "8", "3", "0.5", "1.2", "50"}, 377.79, 9},
    // 75 %: ln 0.25/ln 0.66 = 3.33632, 192 x 3.33632 = 640.57, + 0.5 x (185 + 0.2 x 34/0.5
    // = 198.6) = 99.30 -> 739.87 kg, 17.
    {"WorkedExampleOneAt75", {kSurface, "10", "8", "3", "0.5", "1.2", "75"}, 739.87, 17},
    // 113.5 x 1.22938 = 139.53 + 1 x 126 (40 % curve at 3.0 m) = 265.53 kg -> 5.90 -> 6.
    {"SurfaceWithOpenings", {kSurface, "10", "13", "1", "1", "3"}, 265.53, 6},
    {"SmallElectricalNeedsNoMinimum", {kElectricalSmall, "4", "4", "3", "0", "0"}, 76.80, 2},
    // 192 + 28.3168 x 0.8 = 214.65 kg (34 %) -> 4.77 -> 5.
    {"VentilationAt34", {kSurface, "10", "8", "3", "0", "0", "34", "", "28.3168"}, 214.65, 5},
    // (192 + 38.8) x (1 + 27/2.78 %) = 230.8 x 1.09712 = 253.22 kg -> 6.
    {"HotAt34", {kSurface, "10", "8", "3", "0.5", "1.2", "34", "120"}, 253.22, 6},
    // 230.8 x (1 + 12/0.55 %) = 230.8 x 1.21818 = 281.16 kg -> 7.
    {"ColdAt34", {kSurface, "10", "8", "3", "0.5", "1.2", "34", "-30"}, 281.16, 7},
    // Both, in order: (192 + 38.8 + 22.65344) x 1.09712 = 278.07 kg -> 7.
    {"VentilatedAndHotAt34",
     {kSurface, "10", "8", "3", "0.5", "1.2", "34", "120", "28.3168"},
     278.07,
     7},
    // A deep-seated hazard: 90 x (1 + 7/2.78 %) = 92.27 kg -> 3; its ventilation adds nothing.
    {"HotRecordStorage", {kRecords, "3", "3", "5", "0", "0", "", "100"}, 92.27, 3},
    {"VentilatedRecordStorage", {kRecords, "3", "3", "5", "0", "0", "", "", "5"}, 90.00, 2},
};

class Co2DesignQuantities : public ::testing::TestWithParam<DesignQuantityCase> {};

TEST_P(Co2DesignQuantities, TakeTheMinimumsWhereTheyApply) {
    const Co2Factors factors = default_co2_factors();
    const auto result = compute_co2_quantity(GetParam().in, factors);
    ASSERT_TRUE(result.ok()) << result.message();
    const Co2DesignQuantity design = co2_design_quantity(result.value(), factors);
    EXPECT_NEAR(design.total, GetParam().total, 0.005);
    // The count is a double but a whole number, rounded up from the total, so it is compared
    // exactly: 1135/45 = 25.2 gives 26, and 76.80/45 = 1.7 gives 2.
    EXPECT_EQ(design.cylinders, GetParam().cylinders);
}

INSTANTIATE_TEST_SUITE_P(DesignChecks, Co2DesignQuantities, ::testing::ValuesIn(kDesignQuantities),
                         [](const auto& info) { return std::string(info.param.name); });

// The minimum's total keeps the openings' compensation weight.
TEST(Co2DesignChecks, MinimumTotalAddsTheCompensation) {
    const auto checks = co2_checks({kSurface, "10", "13", "1", "1", "3"}, true);
    ASSERT_EQ(checks[0].code, "surface-minimum");
    EXPECT_NE(checks[0].text().find("the design quantity is 265.53 kg, 6 x 45 kg cylinders"),
              std::string::npos)
        << checks[0].text();
}

// Below 34 % and above 75 % a surface fire's required concentration is refused; the
// conditions are read only where given, after the room's own inputs.
TEST(Co2DesignConditions, RefuseWhatNfpa12DoesNotCover) {
    const Co2Factors factors = default_co2_factors();
    const auto low = compute_co2_quantity({kSurface, "10", "8", "3", "0", "0", "33.99"}, factors);
    EXPECT_EQ(low.message(),
              "Check Inputs: NFPA 12's minimum design concentration for surface fires is 34 %");
    const auto high = compute_co2_quantity({kSurface, "10", "8", "3", "0", "0", "75.01"}, factors);
    ASSERT_FALSE(high.ok());
    EXPECT_NE(high.message().find("75 %"), std::string::npos) << high.message();
    EXPECT_TRUE(compute_co2_quantity({kSurface, "10", "8", "3", "0", "0", "75"}, factors).ok());
    EXPECT_TRUE(compute_co2_quantity({kRecords, "3", "3", "5", "0", "0", "20"}, factors).ok());
    // The room's own texts fail first.
    EXPECT_EQ(compute_co2_quantity({kSurface, "", "8", "3", "0", "0", "20"}, factors)
                  .message()
                  .rfind("Check Inputs: ", 0),
              0u);
    EXPECT_FALSE(compute_co2_quantity({kSurface, "10", "8", "3", "0", "0", "", "."}, factors).ok());
    EXPECT_FALSE(
        compute_co2_quantity({kSurface, "10", "8", "3", "0", "0", "", "", "."}, factors).ok());
}

// Empty conditions change nothing: the summary, the checks and the design quantity are
// those of the room without them.
TEST(Co2DesignConditions, EmptyOnesChangeNothing) {
    const Co2Factors factors = default_co2_factors();
    const auto plain = compute_co2_quantity({kSurface, "10", "8", "3", "0.5", "1.2"}, factors);
    const auto empty =
        compute_co2_quantity({kSurface, "10", "8", "3", "0.5", "1.2", "", "", ""}, factors);
    ASSERT_TRUE(plain.ok() && empty.ok());
    EXPECT_EQ(format_co2_summary(plain.value()), format_co2_summary(empty.value()));
    const auto a = check_co2_design(plain.value(), factors, {});
    const auto b = check_co2_design(empty.value(), factors, {});
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].text(), b[i].text());
    // Conditions change the design quantity only, never the summary.
    const auto all =
        compute_co2_quantity({kSurface, "10", "8", "3", "0.5", "1.2", "50", "120", "10"}, factors);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(format_co2_summary(plain.value()), format_co2_summary(all.value()));
}

// The line under the result box and the report's table: only where the design quantity is
// not the summary's total, naming what makes it so. 48 m³ x 0.9 = 43.20 kg < 45.40 kg: the
// minimum, x 1.22938 = 55.81 kg in 2 cylinders.
TEST(Co2DesignQuantityLine, NamesWhatTheDesignQuantityTakes) {
    const Co2Factors factors = default_co2_factors();
    const auto line = [&](const Co2Inputs& in) {
        const auto r = compute_co2_quantity(in, factors);
        EXPECT_TRUE(r.ok()) << r.message();
        return design_quantity_line(r.value(), co2_design_quantity(r.value(), factors));
    };
    EXPECT_EQ(line({kSurface, "4", "4", "3", "0", "0"}),
              "Design quantity: 55.81 kg in 2 x 45 kg cylinders (the NFPA 12 minimum and the 40 % "
              "shown)");
    EXPECT_EQ(line({kSurface, "10", "8", "3", "0.5", "1.2"}),
              "Design quantity: 274.84 kg in 7 x 45 kg cylinders (the 40 % shown)");
    EXPECT_EQ(line({kSurface, "10", "8", "3", "0.5", "1.2", "34"}), "");
    EXPECT_EQ(line({kSurface, "10", "13", "1", "0", "0", "34"}),
              "Design quantity: 113.50 kg in 3 x 45 kg cylinders (the NFPA 12 minimum)");
    EXPECT_EQ(line({kSurface, "10", "8", "3", "0.5", "1.2", "45.5", "120", "10"}),
              "Design quantity: 383.61 kg in 9 x 45 kg cylinders (the 45.5 % required, one minute "
              "of ventilation and the temperature correction)");
    EXPECT_EQ(line({kRecords, "3", "3", "5", "0", "0"}), "");
    EXPECT_EQ(line({kElectricalSmall, "5", "4", "3", "0.2", "2.5"}),
              "Design quantity: 123.78 kg in 3 x 45 kg cylinders (the NFPA 12 minimum)");
}

TEST(DesignCheckLevels, HaveTheirNamesAndWords) {
    EXPECT_EQ(level_name(CheckLevel::ok), "ok");
    EXPECT_EQ(level_name(CheckLevel::note), "note");
    EXPECT_EQ(level_name(CheckLevel::warning), "warning");
    EXPECT_EQ(level_word(CheckLevel::ok), "OK");
    EXPECT_EQ(level_word(CheckLevel::note), "Note");
    EXPECT_EQ(level_word(CheckLevel::warning), "Warning");
}

// However many checks a list is given, it keeps each of them in its place.
TEST(DesignCheckList, KeepsEveryCheckItIsGiven) {
    // Forty entries are far more than the four of the longest list in the tables above, so the
    // container is tested well past its usual size.
    DesignChecks checks;
    for (int i = 0; i < 40; ++i)
        checks.add(CheckLevel::note, i, TemperatureOrder{static_cast<double>(i), 100});
    ASSERT_EQ(checks.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        // The figure and the text are stored from separate arguments, and both carry the index. A
        // lost, repeated or misplaced entry therefore shows in either, and reading after the last
        // addition shows that growth left the earlier entries intact.
        EXPECT_EQ(checks[i].value, i);
        EXPECT_EQ(checks[i].code, "temperature-order");
        EXPECT_EQ(checks[i].text().rfind("Maximum temperature " + std::to_string(i) + ".00 ", 0),
                  0u)
            << checks[i].text();
    }
    checks.clear();
    EXPECT_TRUE(checks.empty());
}

// The menu's deep-seated hazards and the surface steps the page hands over are the
// calculation's own tables, row for row.
TEST(DesignCheckTables, FollowTheCalculationTables) {
    const DeepSeatedFactors deep = default_deep_seated_factors();
    ASSERT_EQ(deep.size() + 1, CO2_HAZARDS.size());
    for (std::size_t i = 0; i < deep.size(); ++i) {
        EXPECT_EQ(deep[i].label, CO2_HAZARD_LABELS[i + 1]);
        EXPECT_EQ(deep[i].conc, CO2_HAZARDS[i + 1].conc);
    }
    const Co2Factors steps = default_co2_factors();
    ASSERT_EQ(steps.size(), CO2_SURFACE_STEPS.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].minimum, CO2_SURFACE_STEPS[i].minimum);
}

}  // namespace
