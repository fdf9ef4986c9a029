/*
 * Runs rooms, given as text fields, through the CO2 calculation with its default factors and
 * checks the numbers, the printed summary and the failure messages. Most tests fill in a Room,
 * which passes its fields to compute_co2_quantity and turns the result into the summary text.
 * Single summary lines are then picked out by position, so adding or moving a line in the summary
 * breaks many tests at once. The leakage curve is also tested directly, and the last two tests
 * cover inputs already read as numbers and inputs that must be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/number.hpp"
#include "co2/co2_calc.hpp"
#include "tests/support/worked_examples.hpp"

using namespace brisane;

namespace {

const std::string kElectricalSmall = "Electrical (Gen) < 56.6m\u00B3";
const std::string kElectricalLarge = "Electrical (Gen) > 56.6m\u00B3";
const std::string kRecord = "Record Storage (Bulk Paper)";
const std::string kFur = "Fur Storage / Dust Collectors";

// The default is a 240 m³ surface fire: factor 0.8, base weight 192 kg. Tests also fill this
// struct by position, so the order hazard, length, width, height, opening area, opening height
// must stay.
struct Room {
    std::string hazard = "Surface Fire";
    std::string l = "10", w = "8", h = "3", area = "0", opening = "0";

    // Leaves out the three optional conditions (required concentration, temperature, ventilation),
    // so they count as not given.
    Outcome<Co2Result> compute() const {
        return compute_co2_quantity({hazard, l, w, h, area, opening}, default_co2_factors());
    }
    // A failed calculation is recorded as a test failure and an empty result is returned, so
    // value() is never called on a failure. ASSERT_TRUE could not stand here, because it returns
    // without a value.
    Co2Result result() const {
        const auto r = compute();
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.message());
        return r.ok() ? r.value() : Co2Result{};
    }
    std::string summary() const { return format_co2_summary(result()); }
};

// Lines count from 1, and the number must exist in the summary: past the last newline find gives
// npos, and npos + 1 is 0, which starts again at the first line.
std::string line(const std::string& summary, int number) {
    std::size_t start = 0;
    for (int i = 1; i < number; ++i) start = summary.find('\n', start) + 1;
    // On a last line without a newline the length becomes very large, and substr cuts it at the
    // end of the text.
    return summary.substr(start, summary.find('\n', start) - start);
}

TEST(Co2Summary, WorkedExampleOneByteExact) {
    Room room;
    // 192 kg base weight plus 0.5 m² x 77.6 = 38.8 kg of compensation gives 230.8 kg, hence 6
    // cylinders.
    room.area = "0.5", room.opening = "1.2";
    EXPECT_EQ(room.summary(),
              brisane::testing::kCo2ExampleOne);
}

TEST(Co2Summary, WorkedExampleTwoByteExact) {
    Room room{kElectricalSmall, "5", "4", "3", "0.2", "2.5"};
    EXPECT_EQ(room.summary(),
              brisane::testing::kCo2ExampleTwo);
    // The label names volumes below 56.6 m³ but the room has 60 m³: the factor follows the volume.
    EXPECT_EQ(room.result().factor, 1.33);
}

TEST(Co2SurfaceSteps, BoundsBelongToTheirStep) {
    struct Case {
        const char* l;
        const char* w;
        const char* h;
        double factor;
    };
    // With width and height 1 the length is the volume. An upper bound belongs to the step it
    // closes: 3.96 still takes 1.15, and 3.9600001 already takes 1.07.
    const Case cases[] = {
        {"0", "8", "3", 1.15},      {"3.96", "1", "1", 1.15},    {"3.9600001", "1", "1", 1.07},
        {"14.15", "1", "1", 1.07},  {"45.28", "1", "1", 1.01},   {"127.35", "1", "1", 0.9},
        {"1415.0", "1", "1", 0.8},  {"1415.0000001", "1", "1", 0.77}, {"1e300", "1", "1", 0.77},
    };
    for (const auto& c : cases) {
        Room room;
        room.l = c.l, room.w = c.w, room.h = c.h;
        EXPECT_EQ(room.result().factor, c.factor) << c.l;
    }
    Room on_bound;
    on_bound.l = "3.96", on_bound.w = "1", on_bound.h = "1";
    // 3.96 x 1.15 = 4.554, printed as 4.55.
    EXPECT_EQ(line(on_bound.summary(), 5), "Base Weight         : 4.55 kg");
}

TEST(Co2Hazards, FactorAndConcentrationByLabel) {
    // 5 x 4 x 2.83 is 56.6 m³ exactly in double arithmetic.
    for (const auto& label : {kElectricalSmall, kElectricalLarge}) {
        Room room{label, "5", "4", "2.83", "0", "0"};
        EXPECT_EQ(room.result().vol, 56.6);
        // Here the bound belongs to the larger side, unlike the surface steps: 56.6 m³ takes 1.33
        // under either label, while the 48 m³ below takes 1.6.
        EXPECT_EQ(room.result().factor, 1.33);
        EXPECT_EQ(line(room.summary(), 5), "Base Weight         : 75.28 kg");
        EXPECT_EQ(line(room.summary(), 2), "Hazard              : " + label);
    }
    Room small{kElectricalLarge, "4", "4", "3", "0", "0"};
    EXPECT_EQ(small.result().factor, 1.6);
    EXPECT_EQ(line(small.summary(), 5), "Base Weight         : 76.80 kg");

    const std::tuple<std::string, int, double> rows[] = {
        {"Surface Fire", 40, 0.8}, {kElectricalSmall, 50, 1.33}, {kRecord, 65, 2.0}, {kFur, 75, 2.66}};
    for (const auto& [label, conc, factor] : rows) {
        Room room;
        room.hazard = label;
        EXPECT_EQ(room.result().conc, conc) << label;
        EXPECT_EQ(room.result().factor, factor) << label;
    }
}

TEST(Co2Leakage, InterpolatesOnTheCurve) {
    struct Case {
        int conc;
        double height;
        double rate;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Above its last point a curve holds its last rate, even for an infinite height: 332 at 65 %,
    // 415 at 75 %.
    const Case cases[] = {
        {40, 0, 0},      {40, 0.5, 58},    {40, 1.2, 77.6},  {50, 2.1, 151.0}, {75, 2.1, 268},
        {75, 0.25, 63},  {65, 6.0, 332},   {65, inf, 332},   {40, 5.0, 156},   {75, 1e300, 415},
    };
    for (const auto& c : cases) EXPECT_NEAR(get_leakage_rate(c.conc, c.height), c.rate, 1e-12);
    // Product first, then quotient, then sum: bit for bit.
    EXPECT_EQ(get_leakage_rate(50, 2.5), 151 + ((2.5 - 2.1) * (180 - 151)) / (3.0 - 2.1));
    // On a point of the curve the tabulated rate comes back without rounding error.
    EXPECT_EQ(get_leakage_rate(50, 2.1), 151.0);
}

TEST(Co2Edges, FurStorageWithAnOpening) {
    // 8 m³ x 2.66 = 21.28 kg, plus 63 x 0.1 = 6.30 kg, makes 27.58 kg: part of a cylinder counts
    // as a whole one.
    Room room{kFur, "2", "2", "2", "0.1", "0.25"};
    const std::string s = room.summary();
    EXPECT_EQ(line(s, 5), "Base Weight         : 21.28 kg");
    EXPECT_EQ(line(s, 6), "Leakage Rate        : 63.00 kg/min/m\u00B2");
    EXPECT_EQ(line(s, 7), "Compensation Weight (Opening): 6.30 kg");
    EXPECT_EQ(line(s, 9), "Total CO2 Required: 27.58 kg");
    EXPECT_EQ(line(s, 10), "Cylinder Size     : 1 x 45 kg");
}

TEST(Co2Edges, ExactMultipleOfTheCylinderAndZeroRooms) {
    Room record{kRecord, "3", "3", "5", "0", "0"};
    EXPECT_EQ(line(record.summary(), 5), "Base Weight         : 90.00 kg");
    // 90 / 45 is exactly 2, and rounding up must not add a third.
    EXPECT_EQ(line(record.summary(), 10), "Cylinder Size     : 2 x 45 kg");

    Room empty;
    empty.l = "0";
    const std::string s = empty.summary();
    EXPECT_EQ(line(s, 3), "Volume              : 0.00 m\u00B3");
    EXPECT_EQ(empty.result().factor, 1.15);
    EXPECT_EQ(line(s, 10), "Cylinder Size     : 0 x 45 kg");

    // The rate is read from the height alone and still shown; the zero area only makes the
    // compensation zero.
    Room zero_area;
    zero_area.opening = "1.2";
    EXPECT_EQ(line(zero_area.summary(), 6), "Leakage Rate        : 77.60 kg/min/m\u00B2");
    EXPECT_EQ(line(zero_area.summary(), 7), "Compensation Weight (Opening): 0.00 kg");
}

TEST(Co2Edges, NegativeZeroInputs) {
    // The sign survives each product, and the total stays negative because -0 + -0 is -0; a single
    // positive zero in that sum would print 0.00. The cylinder count drops the sign.
    Room room{"Surface Fire", "-0", "8", "3", "-0", "0"};
    const std::string s = room.summary();
    EXPECT_EQ(line(s, 3), "Volume              : -0.00 m\u00B3");
    EXPECT_EQ(line(s, 5), "Base Weight         : -0.00 kg");
    EXPECT_EQ(line(s, 7), "Compensation Weight (Opening): -0.00 kg");
    EXPECT_EQ(line(s, 9), "Total CO2 Required: -0.00 kg");
    EXPECT_EQ(line(s, 10), "Cylinder Size     : 0 x 45 kg");
}

TEST(Co2Edges, EnormousVolumeKeepsEveryDigit) {
    Room room{kRecord, "1e100", "1e100", "1e100", "0", "0"};
    const Co2Result r = room.result();
    const std::string s = format_co2_summary(r);
    // The expected text comes from r.vol itself, since the product of three rounded 1e100 values
    // need not be the double nearest to 1e300.
    EXPECT_EQ(line(s, 3), "Volume              : " + format_fixed(r.vol, 2) + " m\u00B3");
    // 301 digits before the point, then the point and two decimals.
    EXPECT_EQ(format_fixed(r.vol, 2).size(), 301u + 3u);
    const std::string count = format_whole(r.No_of_cylinders);
    EXPECT_EQ(count.size(), 299u);
    // 2e300 / 45 is about 4.44e298. After some 16 digits the fours end, because the exact value of
    // the double is printed, not zeros or an exponent.
    EXPECT_EQ(count.substr(0, 20), "44444444444444446777");
    EXPECT_EQ(line(s, 10), "Cylinder Size     : " + count + " x 45 kg");
    EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos);
}

// Numbers read beforehand (the batch's) stand for their texts, conditions included: an
// empty condition is none, a number given for it is that number.
TEST(Co2Failures, FiguresReadBeforehandStandForTheirTexts) {
    const auto read = [](double value) {
        // The text cannot be read as a number, so the calculation succeeds only if the figure is
        // used in its place.
        FieldInput input("no number");
        input.figure = value;
        return input;
    };
    const auto factors = default_co2_factors();
    const Co2Inputs texts{"Surface Fire", "10", "8", "3", "0.5", "1.2", "50", "120", ""};
    const Co2Inputs figures{"Surface Fire", read(10), read(8),   read(3), read(0.5),
                            read(1.2),      read(50), read(120), ""};
    const auto from_texts = compute_co2_quantity(texts, factors).value();
    const auto from_figures = compute_co2_quantity(figures, factors).value();
    EXPECT_EQ(format_co2_summary(from_figures), format_co2_summary(from_texts));
    EXPECT_EQ(from_figures.required_conc, 50);
    EXPECT_EQ(from_figures.enclosure_temp, 120);
    EXPECT_EQ(from_figures.ventilation, 0);

    Co2Inputs unread = figures;
    // Assigning a text replaces the whole field, its figure included.
    unread.opening_height = "x";
    unread.required_conc = read(20);  // refused, but only once everything is read
    EXPECT_EQ(compute_co2_quantity(unread, factors).message(),
              "Check Inputs: could not read a number from \"x\"");
}

TEST(Co2Failures, ReadingOrderAndUnusableArithmetic) {
    struct Case {
        Room room;
        std::string message;
    };
    // Where two fields are unreadable the message quotes the first one read: the area's "" comes
    // before the opening height's ".". 1e200 x 1e200 overflows to infinity, and times a zero
    // height gives nan. A surface fire, whose factor depends on the volume, reports the volume;
    // record storage carries the nan on to the total weight.
    const Case cases[] = {
        {{"Surface Fire", "", "8", "3", "", "0"}, "Check Inputs: could not read a number from \"\""},
        {{"Surface Fire", "10", ".", "3", "0", "0"}, "Check Inputs: could not read a number from \".\""},
        {{"Surface Fire", "10", "8", "3", "", "."}, "Check Inputs: could not read a number from \"\""},
        {{"Surface Fire", "10", "8", "3", "0", ""}, "Check Inputs: could not read a number from \"\""},
        {{"Surface Fire", "1e200", "1e200", "0", "0", "0"},
         "Check Inputs: the volume nan m\u00B3 is not a usable number"},
        {{"Surface Fire", "1e200", "1e200", "1", "0", "0"},
         "Check Inputs: the total weight inf kg gives no whole number of cylinders"},
        {{kRecord, "1e200", "1e200", "0", "0", "0"},
         "Check Inputs: the total weight nan kg gives no whole number of cylinders"},
        // An input beyond the double's range is named itself, before what it spoils.
        // It is shown as typed, cut after 40 characters.
        {{kFur, "1", "1", "1", "1e999", "0"},
         "Check Inputs: the opening area 1e999 m\u00B2 is not a usable number"},
        {{kFur, "1", "1", "1", "1e999", "1"},
         "Check Inputs: the opening area 1e999 m\u00B2 is not a usable number"},
        {{"Surface Fire", "1e400", "8", "3", "0", "0"},
         "Check Inputs: the length 1e400 m is not a usable number"},
        {{kRecord, "10", "8", "1e400", "0", "0"},
         "Check Inputs: the height 1e400 m is not a usable number"},
        {{"Surface Fire", "10", std::string(100'000, '7'), "3", "0", "0"},
         "Check Inputs: the width " + std::string(40, '7') + "\u2026 m is not a usable number"},
        {{kFur, "10", "8", "3", "0." + std::string(42, '0') + "1e999", "0"},
         "Check Inputs: the opening area 0." + std::string(38, '0') +
             "\u2026 m\u00B2 is not a usable number"},
        // A result of finite inputs stays the result's failure.
        {{"Surface Fire", "1e300", "1e300", "1", "0", "0"},
         "Check Inputs: the total weight inf kg gives no whole number of cylinders"},
    };
    for (const auto& c : cases) {
        const auto r = c.room.compute();
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.message(), c.message);
    }
}

}  // namespace
