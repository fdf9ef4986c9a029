/*
 * Summary texts are cut into report rows, first from a small text made of edge cases, then from
 * real clean agent and CO2 results. The latter pass through calculation and formatter before the
 * cut, so a change in either summary's layout shows here too.
 */
#include <gtest/gtest.h>

#include "clean_agent/clean_agent_calc.hpp"
#include "co2/co2_calc.hpp"
#include "report/report_rows.hpp"

using namespace brisane;

namespace {

TEST(ReportRows, CutsAtEveryColonWithoutTrimming) {
    // Of the six lines, three hold a colon and become rows; "a:b:c" gives three cells and ":" two
    // empty ones.
    const auto rows = summary_to_rows("Label  : value\n-----\n\na:b:c\nno colon\n:");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (ReportRow{"Label  ", " value"}));
    EXPECT_EQ(rows[1], (ReportRow{"a", "b", "c"}));
    EXPECT_EQ(rows[2], (ReportRow{"", ""}));
    EXPECT_TRUE(summary_to_rows("").empty());
    EXPECT_TRUE(summary_to_rows("-----").empty());
}

TEST(ReportRows, EachSummaryGivesNineRowsOfTwoCells) {
    const auto fm = compute_fm_quantity(
        {"HFC-227ea (FM-200)", "Class A", "10", "8", "3", "20", "0", "6.70", "10"});
    const auto co2 = compute_co2_quantity({"Electrical (Gen) < 56.6m\u00B3", "5", "4", "3", "0.2", "2.5"},
                                          default_co2_factors());
    for (const std::string& summary : {format_fm_summary(fm.value()), format_co2_summary(co2.value())}) {
        const auto rows = summary_to_rows(summary);
        ASSERT_EQ(rows.size(), 9u);
        // Two cells in each row also means that no label or value holds a colon itself.
        for (const auto& row : rows) EXPECT_EQ(row.size(), 2u);
        EXPECT_EQ(rows[0][0], "System              ");
        for (const auto& row : rows) EXPECT_EQ(row[1].front(), ' ');
    }
    const auto co2_rows = summary_to_rows(format_co2_summary(co2.value()));
    EXPECT_EQ(co2_rows[1][1], " Electrical (Gen) < 56.6m\u00B3");
    EXPECT_EQ(co2_rows[8][0], "Cylinder Size     ");
}

}  // namespace
