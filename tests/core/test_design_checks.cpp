/*
 * Feeds typed room data through the FM and CO2 calculations and compares the design checks that
 * follow with known lists. The table cases fix which checks come out, in which order, at which
 * level and with which figure. The plain tests pin the wording, the refusal of unusable
 * temperatures and the minimum CO2 quantities. Control runs from inputs to a calculation result,
 * from there to a check list, and then to expect_checks or a text comparison. The CO2 checks also
 * need the factors the calculation used. The last tests cover the list container and the tables
 * that must stay parallel.
 */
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
    // At 2000 m the step's 0.78 is below the pressure ratio 0.785: no excess.
    {"NovecColdAndHighWithoutExcess",
     {kNovec, "Class A", "10", "8", "3", "-10", "2000", "4.50", "10"},
     {"40", true},
     {{"peak-concentration", ok, 5.93}}},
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
    {"EqualTemperaturesAndTheTableTopAreInOrder",
     {kFm200, "Class A", "10", "8", "3", "20", "2130", "6.70", "10"},
     {"20", true},
     {{"peak-concentration", ok, 7.32}}},
    {"JustAboveTheTableTop",
     {kFm200, "Class A", "10", "8", "3", "20", "2130.01", "6.70", "10"},
     {"", true},
     {{"peak-concentration", ok, 7.32}, {"altitude-beyond-table", note, std::nullopt}}},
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
    // The same room, no longer normally occupied: the figures and the rule stay, and a closing
    // remark in brackets is added. The table cases show the level dropping from warning to note
    // for this change.
    EXPECT_EQ(fm_checks(hfc125, {"25", false}).value()[0].text(),
              "Peak concentration 12.49 % at 25.00 \u00B0C (maximum temperature) is above the "
              "LOAEL of 10.00 % for HFC-125: NFPA 2001 permits no normally occupied space above "
              "the LOAEL (the space is not normally occupied)");

    // One site that triggers two checks. The peak comes first and names the altitude excess, and
    // the note on the altitude table follows at index 1.
    const FmInputs fm200{kFm200, "Class B", "10", "8", "3", "20", "3000", "8.61", "10"};
    const auto high = fm_checks(fm200, {"", true}).value();
    EXPECT_EQ(high[0].text(),
              "Peak concentration 10.10 % at 20.00 \u00B0C (no maximum temperature given: the "
              "minimum) with the altitude correction 0.75 above the air's pressure ratio 0.69 at "
              "3000.00 m is above the NOAEL of 9.00 % for HFC-227ea (FM-200), not above the LOAEL "
              "of 10.50 %: NFPA 2001 permits a normally occupied space only with exposure limited");
    // Chosen so that the altitude alone carries the peak over the limit. 1.1 x 8.2/91.8 = 0.0983
    // would give 8.95 %, within 9.00 %. Multiplied by 0.89/0.866 it becomes 0.1010, and
    // 0.1010/1.1010 = 9.17 %.
    const FmInputs at_1200{kFm200, "Class A", "10", "10", "3", "20", "1200", "8.2", "10"};
    EXPECT_EQ(fm_checks(at_1200, {"", true}).value()[0].text(),
              "Peak concentration 9.17 % at 20.00 \u00B0C (no maximum temperature given: the "
              "minimum) with the altitude correction 0.89 above the air's pressure ratio 0.87 at "
              "1200.00 m is above the NOAEL of 9.00 % for HFC-227ea (FM-200), not above the LOAEL "
              "of 10.50 %: NFPA 2001 permits a normally occupied space only with exposure limited");
    EXPECT_EQ(high[1].text(),
              "Altitude 3000.00 m is above 2130.00 m, the top of the altitude table: the "
              "correction stays at 0.75 and does not follow the thinner air further");

    // With nothing added to the quantity and the peak taken at the minimum temperature, the peak
    // equals the typed concentration: 6/94 = 0.0638, and 0.0638/1.0638 = 6.00 %. The maximum of 15
    // °C would give a lower figure, so it isn't used for the peak.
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

    // The peak is 1.1 x 9.5/90.5 = 0.1155, then 0.1155/1.1155 = 10.35 %, just over the 10.00 %
    // limit. This agent has no established LOAEL to quote, so the sentence takes a different form,
    // and only that fragment is compared.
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
        {"-1e400", "the minimum temperature -inf \u00B0C "},
    };
    // Each temperature is tried with each agent in the table, because every agent has its own
    // linear vapour volume. A new agent is covered without a change here. The text -1e400 reads as
    // minus infinity, so the message must blame the temperature rather than a volume derived from
    // it.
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
    // Both the length and the temperature are unusable here. The whole message is compared, since
    // the temperature's refusal begins with the similar words "Invalid Inputs: ".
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

// The surface cases sit on both sides of a step. At 1415 m³ the base weight is 1132 kg and the
// step's minimum 113.5 kg, so no minimum check appears. At 1416 m³ the base weight drops to about
// 1090 kg while the minimum rises to 1135 kg, and the check appears. The life-safety entry closes
// each list, even for a room of zero volume; occupancy changes its level.
const Co2Case kCo2Cases[] = {
    {"SurfaceBelowStepFiveMinimum",
     {kSurface, "10", "13", "1", "0", "0"},
     true,
     {{"surface-minimum", warning, 113.5},
      {"conversion-factor", note, 127.86},
      {"life-safety", warning, std::nullopt}}},
    {"SurfaceBelowStepSixMinimumUnoccupied",
     {kSurface, "1416", "1", "1", "0", "0"},
     false,
     {{"surface-minimum", warning, 1135},
      {"conversion-factor", note, 1340.42},
      {"life-safety", note, std::nullopt}}},
    {"WorkedExampleTwo",
     {kElectricalSmall, "5", "4", "3", "0.2", "2.5"},
     true,
     {{"electrical-minimum", warning, 91},
      {"hazard-label-volume", note, std::nullopt},
      {"leakage-duration", note, std::nullopt},
      {"life-safety", warning, std::nullopt}}},
    {"RecordStorageOpeningAboveTheCurve",
     {kRecords, "3", "3", "5", "0.1", "6"},
     true,
     {{"opening-beyond-curve", note, std::nullopt},
      {"opening-above-room", warning, 5.00},
      {"leakage-duration", note, std::nullopt},
      {"life-safety", warning, std::nullopt}}},
    // An opening as high as the room is not above it; a deep-seated hazard without an
    // opening leaks nothing.
    {"RecordStorageOpeningAtTheCeiling",
     {kRecords, "3", "3", "5", "0", "5"},
     true,
     {{"life-safety", warning, std::nullopt}}},
    // A surface fire needs no holding time: one minute of leakage is its compensation.
    {"SurfaceOpeningAboveTheRoom",
     {kSurface, "10", "8", "3", "0.5", "3.2"},
     false,
     {{"conversion-factor", note, 236.04},
      {"opening-above-room", warning, 3.00},
      {"life-safety", note, std::nullopt}}},
    {"WorkedExampleOne",
     {kSurface, "10", "8", "3", "0.5", "1.2"},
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
     {{"opening-above-room", warning, 2.00},
      {"leakage-duration", note, std::nullopt},
      {"life-safety", warning, std::nullopt}}},
    {"FurStorageOpeningAboveTheLastPoint",
     {kFur, "2", "2", "2", "0.1", "5.01"},
     true,
     {{"opening-beyond-curve", note, std::nullopt},
      {"opening-above-room", warning, 2.00},
      {"leakage-duration", note, std::nullopt},
      {"life-safety", warning, std::nullopt}}},
    {"EmptySurfaceRoomNeedsNoMinimum",
     {kSurface, "0", "8", "3", "0", "0"},
     true,
     {{"conversion-factor", note, 0.0}, {"life-safety", warning, std::nullopt}}},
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
              "for volumes over 127.35 m\u00B3: with the minimum, total 113.50 kg, 3 x 45 kg "
              "cylinders");
    // The conversion is ln(0.60)/ln(0.66) = 1.2294, so 104.00 kg becomes 127.86 kg. It starts from
    // the plain base weight, not from the minimum of 113.50 kg that the check before it reports.
    EXPECT_EQ(surface[1].text(),
              "The surface-fire flooding factors give NFPA 12's 34.00 %; the 40.00 % shown needs "
              "the base weight 104.00 kg \u00D7 ln(1 - 0.40)/ln(1 - 0.34) (1.2294) = 127.86 kg");
    EXPECT_EQ(surface[2].text(),
              "CO2 at the 40.00 % design concentration is lethal: NFPA 12 requires a lock-out, a "
              "pre-discharge alarm with a time delay, and warning signs");

    const auto example = co2_checks({kElectricalSmall, "5", "4", "3", "0.2", "2.5"}, false);
    // The minimum replaces the base weight of 60 x 1.33 = 79.80 kg, and the leakage compensation
    // still comes on top: 91.00 + 32.78 = 123.78 kg. 123.78/45 = 2.75, rounded up to 3 cylinders.
    EXPECT_EQ(example[0].text(),
              "Base weight 79.80 kg for 60.00 m\u00B3 is below the NFPA 12 minimum of 91.00 kg "
              "(200 lb) for a dry electrical hazard of 56.60 m\u00B3 or more: with the minimum, "
              "total 123.78 kg, 3 x 45 kg cylinders");
    // The hazard stands between typographic quotation marks. Straight ones would need escaping in
    // JSON and would fail the comparison in expect_checks.
    EXPECT_EQ(
        example[1].text(),
        "The hazard \u201CElectrical (Gen) < 56.6m\u00B3\u201D names volumes below 56.60 m\u00B3, "
        "the volume is 60.00 m\u00B3: the flooding factor follows the volume, 1.33 kg/m\u00B3");
    EXPECT_EQ(example[2].text(),
              "Compensation 32.78 kg for 0.20 m\u00B2 of openings covers one minute of leakage, "
              "while NFPA 12 requires the 50.00 % of a deep-seated hazard to be held for the "
              "whole holding time: compensate for it");
    EXPECT_EQ(example[3].text(),
              "CO2 at the 50.00 % design concentration is lethal: NFPA 12 requires a lock-out, a "
              "pre-discharge alarm with a time delay, and warning signs (the space is not "
              "normally occupied)");

    const auto large = co2_checks({kElectricalLarge, "4", "4", "3", "0", "0"}, true);
    EXPECT_EQ(
        large[0].text(),
        "The hazard \u201CElectrical (Gen) > 56.6m\u00B3\u201D names volumes of 56.60 m\u00B3 or "
        "more, the volume is 48.00 m\u00B3: the flooding factor follows the volume, 1.60 "
        "kg/m\u00B3");

    // Here the curve's top and the room height are both 5 m, so an opening at 6 m breaks two
    // separate bounds and yields two checks. The fur storage cases part them: in a room 2 m high,
    // an opening at 5.0 m is above the room but still on the curve.
    const auto records = co2_checks({kRecords, "3", "3", "5", "0.1", "6"}, true);
    EXPECT_EQ(records[0].text(),
              "Opening height 6.00 m is above 5.00 m, the top of the 65.00 % leakage curve: its "
              "last rate, 332.00 kg/min/m\u00B2, is used without extrapolation");
    EXPECT_EQ(records[1].text(),
              "Opening height 6.00 m is above the room height 5.00 m: the leakage curve takes the "
              "height of the CO2 column above the opening's centre, which the room cannot exceed");
}

// The expected total in kg, including the openings' compensation, and the count of 45 kg cylinders
// that holds it.
struct DesignQuantityCase {
    const char* name;
    Co2Inputs in;
    double total;
    double cylinders;
};

// The minimum in place of the base weight, the compensation added; without a minimum the
// summary's own total and count.
const DesignQuantityCase kDesignQuantities[] = {
    {"SurfaceStepFive", {kSurface, "10", "13", "1", "0", "0"}, 113.50, 3},
    {"SurfaceStepSix", {kSurface, "1416", "1", "1", "0", "0"}, 1135.00, 26},
    {"WorkedExampleTwo", {kElectricalSmall, "5", "4", "3", "0.2", "2.5"}, 123.78, 3},
    {"WorkedExampleOne", {kSurface, "10", "8", "3", "0.5", "1.2"}, 230.80, 6},
    {"SurfaceWithOpenings", {kSurface, "10", "13", "1", "1", "3"}, 239.50, 6},
    {"SmallElectricalNeedsNoMinimum", {kElectricalSmall, "4", "4", "3", "0", "0"}, 76.80, 2},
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
    // The base weight of 104 kg would lead to 230.00 kg with the same compensation of 126 kg, and
    // also to 6 cylinders. The total of 239.50 kg is what proves that the minimum was used.
    const auto checks = co2_checks({kSurface, "10", "13", "1", "1", "3"}, true);
    ASSERT_EQ(checks[0].code, "surface-minimum");
    EXPECT_NE(checks[0].text().find("total 239.50 kg, 6 x 45 kg cylinders"), std::string::npos)
        << checks[0].text();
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

TEST(DesignCheckTables, FollowTheCalculationTables) {
    // The two tables are matched by position, so an agent added to one or moved within it must be
    // added or moved in the other. The sizes are asserted before the loop because it indexes both
    // tables with one counter.
    ASSERT_EQ(AGENT_EXPOSURE_LIMITS.size(), AGENT_DATA.size());
    for (std::size_t i = 0; i < AGENT_DATA.size(); ++i)
        EXPECT_EQ(AGENT_EXPOSURE_LIMITS[i].agent, AGENT_DATA[i].name);
    // Only the number of rows is compared here: a volume step added to the surface factors needs
    // its own row of minimums. The contents of the rows are left to the cases above.
    EXPECT_EQ(CO2_SURFACE_MINIMUMS.size(), default_co2_factors().size());
}

}  // namespace
