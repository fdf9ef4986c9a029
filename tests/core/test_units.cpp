// US customary units: the exact factors, the rows converted by their unit, and the
// design checks' texts and values stated in the unit shown. SI is never converted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "clean_agent/clean_agent_calc.hpp"
#include "clean_agent/clean_agent_checks.hpp"
#include "co2/co2_calc.hpp"
#include "co2/co2_checks.hpp"
#include "core/result_rows.hpp"
#include "core/units.hpp"

using namespace brisane;

namespace {

// Checks conversion between SI and US customary units from single figures up to whole texts. The
// first tests compare to_si, from_si and settled with factors written out here. The later ones
// compute FM-200 and CO2 designs from SI inputs, then convert their result rows or ask their
// design checks for US text. Expected figures are therefore the SI inputs seen through the
// factors, such as 240 m³ as 8475.52 ft³. Texts are also searched for SI units left behind.
constexpr auto kUs = UnitSystem::us;
constexpr auto kSi = UnitSystem::si;

// The definitions, written out here apart from the program's table.
constexpr double kFootInMetres = 0.3048;
constexpr double kPoundInKilograms = 0.45359237;

// One known pair, used in both directions: the US figure must convert to the SI figure and the SI
// figure back to the US one.
struct Factor {
    Quantity quantity;
    double us_figure;  // one of the US unit, or a temperature
    double si_figure;  // the same in SI
    std::string_view us_symbol;
};

TEST(Units, ConvertByTheDefinitions) {
    const double cubic_foot = kFootInMetres * kFootInMetres * kFootInMetres;
    // Several temperatures are needed because that conversion has an offset as well as a factor:
    // 32 °F gives 0 °C, and the 180 degrees from there to 212 °F span 100 °C. The compound units
    // are built from the foot and the pound, so specific volume and density are reciprocals of
    // each other.
    const Factor factors[] = {
        {Quantity::length, 1, kFootInMetres, "ft"},
        {Quantity::length, 3000, 914.4, "ft"},  // the altitude
        {Quantity::area, 1, 0.09290304, "ft\u00B2"},
        {Quantity::volume, 1, 0.028316846592, "ft\u00B3"},
        {Quantity::mass, 1, kPoundInKilograms, "lb"},
        {Quantity::mass, 100, 45.359237, "lb"},
        {Quantity::temperature, 68, 20, "\u00B0F"},
        {Quantity::temperature, 32, 0, "\u00B0F"},
        {Quantity::temperature, -40, -40, "\u00B0F"},
        {Quantity::temperature, 212, 100, "\u00B0F"},
        {Quantity::specific_volume, 1, cubic_foot / kPoundInKilograms, "ft\u00B3/lb"},
        {Quantity::density, 1, kPoundInKilograms / cubic_foot, "lb/ft\u00B3"},
        {Quantity::leakage_rate, 1, kPoundInKilograms / (kFootInMetres * kFootInMetres),
         "lb/min/ft\u00B2"},
    };
    for (const Factor& f : factors) {
        SCOPED_TRACE(std::string(f.us_symbol) + " " + std::to_string(f.us_figure));
        // The tolerance is relative above 1 and absolute below it: 914.4 may differ by about
        // 9e-12, while the 0 expected for 32 °F still gets 1e-14 instead of no room at all.
        EXPECT_NEAR(to_si(f.quantity, kUs, f.us_figure), f.si_figure,
                    1e-14 * std::max(1.0, std::fabs(f.si_figure)));
        EXPECT_NEAR(from_si(f.quantity, kUs, f.si_figure), f.us_figure,
                    1e-13 * std::max(1.0, std::fabs(f.us_figure)));
        EXPECT_EQ(unit_symbol(f.quantity, kUs), f.us_symbol);
        // SI is never touched: not even a multiplication by one.
        EXPECT_EQ(to_si(f.quantity, kSi, f.si_figure), f.si_figure);
        EXPECT_EQ(from_si(f.quantity, kSi, f.si_figure), f.si_figure);
    }
    EXPECT_EQ(find_units("us"), kUs);
    EXPECT_EQ(find_units("si"), kSi);
    // The lookup is case-sensitive, and an unknown name yields an empty result, not a default
    // system.
    EXPECT_FALSE(find_units("US").has_value());
    EXPECT_FALSE(find_units("imperial").has_value());
}

// A typed figure goes to metres and back, and settled must then give exactly the typed double,
// hence EXPECT_EQ and not a tolerance.
TEST(Units, ShortestFiguresComeBackAsTyped) {
    // 3000 ft is 914.4 m; back in feet it must read 3000.0, not the conversions' last bit.
    for (const double typed : {3000.0, 1.1, 984.25, 6988.19, 0.1, 12345.678, 1e-3}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(settled(from_si(Quantity::length, kUs, to_si(Quantity::length, kUs, typed))),
                  typed);
    }
    // The result is no longer the exact conversion: 40 / 0.3048 comes back with four decimals,
    // while the large figure on the next line keeps fifteen significant digits.
    EXPECT_EQ(settled(from_si(Quantity::length, kUs, 40)), 131.2336);  // 131.23359580...
    EXPECT_EQ(settled(1e20 / 3), 3.33333333333333e19);
    EXPECT_EQ(settled(0.0), 0.0);
    // Zero and minus zero compare equal, so only the sign bit shows that the sign is kept.
    EXPECT_TRUE(std::signbit(settled(-0.0)));
    EXPECT_TRUE(std::isinf(settled(INFINITY)));
}

// Every row of both summaries in US units holds no SI unit, and its figure is the SI
// figure converted; the text and count rows are as in SI.
TEST(Units, EveryRowOfBothSummariesConverts) {
    // The room is 10 x 8 x 3 m, 240 m³; the altitude of 914.4 m is exactly 3000 ft, which the
    // summary below must show as 3000.0.
    const auto fm = compute_fm_quantity(
        {"HFC-227ea (FM-200)", "Class A", "10", "8", "3", "20", "914.4", "6.70", "10"});
    ASSERT_TRUE(fm);
    const auto co2 = compute_co2_quantity({"Surface Fire", "10", "8", "3", "0.5", "1.2"},
                                          default_co2_factors());
    ASSERT_TRUE(co2);
    for (const ResultRows& si : {fm_rows(fm.value()), co2_rows(co2.value())}) {
        // convert_rows changes the rows in place, so both conversions work on copies and si stays
        // as the reference.
        ResultRows us = si;
        convert_rows(us, kUs);
        ResultRows unchanged = si;
        convert_rows(unchanged, kSi);
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ(us.rows.size(), si.rows.size());
        for (std::size_t i = 0; i < si.rows.size(); ++i) {
            SCOPED_TRACE(std::string(si.rows[i].label));
            EXPECT_EQ(row_value_text(unchanged.rows[i]), row_value_text(si.rows[i]));
            EXPECT_EQ(us.rows[i].label, si.rows[i].label);
            EXPECT_EQ(us.rows[i].label_width, si.rows[i].label_width);
            EXPECT_EQ(us.rows[i].decimals, si.rows[i].decimals);
            // The blank in " m" lets the search find a bare metre without matching the "/min" of a
            // leakage rate.
            for (const std::string_view si_unit : {" m", "m\u00B2", "m\u00B3", "kg"})
                EXPECT_EQ(std::string(us.rows[i].unit).find(si_unit), std::string::npos)
                    << us.rows[i].unit;
        }
        EXPECT_EQ(us.rule, si.rule);
        EXPECT_EQ(us.rule_before, si.rule_before);
    }
    ResultRows us = fm_rows(fm.value());
    convert_rows(us, kUs);
    // Comparing the whole text also fixes the order of the rows, their padding, the rule and the
    // decimals, so a change to any of them in the FM-200 summary shows up here.
    EXPECT_EQ(format_rows_summary(us),
              "System              : HFC-227ea (FM-200)\n"
              "Hazard              : Class A\n"
              "Volume              : 8475.52 ft\u00B3\n"
              "Specific Volume     : 2.1929 ft\u00B3/lb\n"
              "Design Concentration: 6.70%\n"
              "Altitude            : 3000.0 ft\n"
              "Altitude Correction : 0.89\n"
              "Safety Factor  : 10.0 %\n"
              "--------------------------------\n"
              "Total Weight Required: 271.72 lb");
    us = co2_rows(co2.value());
    convert_rows(us, kUs);
    // The rows are picked by position, so adding or moving a CO2 row means changing these indexes.
    EXPECT_EQ(row_value_text(us.rows[5]), "15.89 lb/min/ft\u00B2");  // 77.6 kg/min/m²
    // The size reads 100 lb although 45 kg converts to 99.21 lb: cylinders are named by a round
    // size, not by the converted figure.
    EXPECT_EQ(row_value_text(us.rows[8]), "6 x 100 lb");  // the count from 45 kg
}

// The checks' texts, figure by figure, in feet, pounds and °F; the value in the unit
// its text states.
TEST(Units, CheckTextsAndValuesAreInTheUnitShown) {
    // The altitude of 2438.4 m is 8000 ft, past the table's top at 6988.19 ft, which brings out
    // the third check.
    const auto fm = compute_fm_quantity(
        {"HFC-227ea (FM-200)", "Class A", "10", "8", "3", "20", "2438.4", "6.70", "10"});
    ASSERT_TRUE(fm);
    // A maximum of 15 °C, 59 °F, lies below the 20 °C, 68 °F, given above, which brings out the
    // second check.
    const DesignChecks fm_checks =
        check_fm_design(fm.value(), {FieldInput::number(15.0), true}).value();
    // The checks are then read by index, so their number and order are part of what is tested.
    ASSERT_EQ(fm_checks.size(), 3u);
    EXPECT_NE(fm_checks[0].text(kUs).find(" at 68.00 \u00B0F (the minimum"), std::string::npos);
    EXPECT_EQ(fm_checks[1].text(kUs),
              "Maximum temperature 59.00 \u00B0F is below the minimum temperature 68.00 \u00B0F: "
              "the peak concentration is taken at the minimum; check both temperatures");
    EXPECT_EQ(fm_checks[2].text(kUs),
              "Altitude 8000.00 ft is above 6988.19 ft, the top of the altitude table: the "
              "correction stays at 0.75 and does not follow the thinner air further");
    // A per cent is a per cent in either system.
    EXPECT_EQ(fm_checks[0].shown_value(kUs), fm_checks[0].value);

    // The room is 5 x 4 x 3 m, 60 m³, while the hazard's label names volumes below 56.6 m³. This
    // contradiction leads to the first two checks below.
    const auto co2 = compute_co2_quantity({"Electrical (Gen) < 56.6m\u00B3", "5", "4", "3", "0.2",
                                           "2.5"},
                                          default_co2_factors());
    ASSERT_TRUE(co2);
    const DesignChecks checks = check_co2_design(co2.value(), default_co2_factors(), {true});
    // More checks may follow; only the first four are read by index.
    ASSERT_GE(checks.size(), 4u);
    EXPECT_EQ(checks[0].text(kUs),
              "Base weight 175.93 lb for 2118.88 ft\u00B3 is below the NFPA 12 minimum of 200.62 lb "
              "(91 kg, NFPA 12's 200 lb) for a dry electrical hazard of 1998.81 ft\u00B3 or more: "
              "with the minimum, the design quantity is " +
                  [&] {
                      // The total is worked out from the result's own extra weight, with 91 kg in
                      // place of the lower base weight, then rounded to two decimals like the
                      // text.
                      char text[32];
                      std::snprintf(text, sizeof text, "%.2f",
                                    (91 + co2.value().extra_weight) / kPoundInKilograms);
                      return std::string(text);
                  }() +
                  " lb, 3 x 100 lb cylinders");
    // The value that goes with this text is the minimum, 91 kg or 200.62 lb, not the base weight
    // of 175.93 lb.
    EXPECT_NEAR(*checks[0].shown_value(kUs), 91 / kPoundInKilograms, 1e-9);
    EXPECT_EQ(
        checks[1].text(kUs),
        "The hazard \u201CElectrical (Gen) < 56.6m\u00B3\u201D names volumes below 1998.81 "
        "ft\u00B3, the volume is 2118.88 ft\u00B3: the flooding factor follows the volume, "
        "0.0830 lb/ft\u00B3");
    // The column of 8.20 ft is the last input above, 2.5 m.
    EXPECT_EQ(checks[2].text(kUs),
              "The leakage rate 33.57 lb/min/ft\u00B2 is read at a CO2 column of 8.20 ft above the "
              "opening's centre");
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(checks[3].text(kUs).rfind("Compensation ", 0), 0u);
    EXPECT_NE(checks[3].text(kUs).find(" lb for 2.15 ft\u00B2 of openings"), std::string::npos)
        << checks[3].text(kUs);
    // Every text in US units names no SI unit but where it quotes the standard or a label.
    for (const DesignCheck& check : checks) {
        // The quoted passages are cut from a copy first, since their kg and m³ are meant to stay
        // in SI. The metre is searched for with a blank before it and a blank or punctuation after
        // it, so that words such as "minimum" do not match.
        std::string text = check.text(kUs);
        for (const std::string_view quoted : {"(91 kg, NFPA 12's 200 lb)", "56.6m\u00B3"})
            if (const auto at = text.find(quoted); at != std::string::npos)
                text.erase(at, quoted.size());
        for (const std::string_view si_unit :
             {" m ", " m,", " m:", "m\u00B2", "m\u00B3", " kg", "\u00B0C"})
            EXPECT_EQ(text.find(si_unit), std::string::npos) << text;
        EXPECT_EQ(check.text(kSi), check.text()) << "SI is the default";
    }
}

TEST(Units, OpeningAboveTheRoomStatesBothHeightsInFeet) {
    const auto co2 = compute_co2_quantity({"Surface Fire", "10", "8", "3", "0.5", "6.096"},
                                          default_co2_factors());
    ASSERT_TRUE(co2);
    const DesignChecks checks = check_co2_design(co2.value(), default_co2_factors(), {true});
    for (const DesignCheck& check : checks) {
        // The checks are told apart by their code, so this test does not depend on their order.
        if (check.code == OpeningBeyondCurve::kCode) {
            EXPECT_EQ(check.text(kUs),
                      "Opening height 20.00 ft is above 16.40 ft, the top of the 40.00 % leakage "
                      "curve: its last rate, 31.95 lb/min/ft\u00B2, is used without "
                      "extrapolation");
        }
        if (check.code == OpeningAboveRoom::kCode) {
            // The value here is the room height, 3 m or about 9.84 ft, and not the opening height
            // that the text names first.
            EXPECT_NEAR(*check.shown_value(kUs), 3 / kFootInMetres, 1e-9);
            EXPECT_EQ(check.text(kUs).rfind("Opening height 20.00 ft is above the room height "
                                            "9.84 ft: ",
                                            0),
                      0u);
        }
    }
}

}  // namespace
