/*
 * The rows of a calculation are written as a plain summary, as JSON text and as report cells, and
 * the three forms must agree. Four worked examples go through each form and are compared with
 * reference texts. The expected cells are cut from the reference text while the actual ones come
 * from the rows, so neither side relies on the other. Rows built by hand then cover number
 * formats, padding, the rule line and refilling.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "clean_agent/clean_agent_calc.hpp"
#include "co2/co2_calc.hpp"
#include "core/result_rows.hpp"
#include "core/text_writer.hpp"
#include "tests/support/worked_examples.hpp"

using namespace brisane;

namespace {

using Cells = std::array<std::string, 2>;

// The report's table as the summary's lines give it: every line that holds a colon,
// cut there, nothing trimmed. The worked examples' texts are the reference.
std::vector<Cells> cells_of_lines(std::string_view summary) {
    std::vector<Cells> rows;
    std::size_t start = 0;
    // A last line without a line break ends at the text's size, which moves start one past the
    // size and ends the loop. For "a:b" end is 3 and start becomes 4.
    while (start <= summary.size()) {
        std::size_t end = summary.find('\n', start);
        if (end == std::string_view::npos) end = summary.size();
        const std::string_view line = summary.substr(start, end - start);
        // Only the first colon cuts, so "a:b:c" would give "a" and "b:c".
        if (const std::size_t colon = line.find(':'); colon != std::string_view::npos)
            rows.push_back(
                {std::string(line.substr(0, colon)), std::string(line.substr(colon + 1))});
        start = end + 1;
    }
    return rows;
}

std::vector<Cells> cells_of_rows(const ResultRows& rows) {
    std::vector<Cells> cells;
    for (const ResultRow& row : rows.rows) cells.push_back(row_cells(row));
    return cells;
}

// The name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation. The rows are a plain function pointer, which lambdas without captures convert to,
// so each calculation runs inside the test that asks for it and not while the table is set up.
struct WorkedExample {
    const char* name;
    ResultRows (*rows)();
    const char* summary;
};

// The result is taken without a check, so the inputs must be ones the calculation accepts.
ResultRows fm_example(const FmInputs& in) {
    return fm_rows(compute_fm_quantity(in).value());
}

ResultRows co2_example(const Co2Inputs& in) {
    return co2_rows(compute_co2_quantity(in, default_co2_factors()).value());
}

// Inputs and reference text belong together: changing one without the other breaks all three tests
// of that example.
const WorkedExample kExamples[] = {
    {"CleanAgentOne",
     [] {
         return fm_example(
             {"HFC-227ea (FM-200)", "Class A", "10", "8", "3", "20", "0", "6.70", "10"});
     },
     brisane::testing::kCleanAgentExampleOne},
    {"CleanAgentTwo",
     [] {
         return fm_example(
             {"FK-5-1-12 (Novec 1230)", "Class B", "5", "4", "3", "20", "1000", "5.85", "7"});
     },
     brisane::testing::kCleanAgentExampleTwo},
    {"Co2One",
     [] {
         return co2_example({"Surface Fire", "10", "8", "3", "0.5", "1.2"});
     },
     brisane::testing::kCo2ExampleOne},
    {"Co2Two",
     [] {
         return co2_example({"Electrical (Gen) < 56.6m\u00B3", "5", "4", "3", "0.2", "2.5"});
     },
     brisane::testing::kCo2ExampleTwo},
};

class WorkedExampleRows : public ::testing::TestWithParam<WorkedExample> {};

TEST_P(WorkedExampleRows, WriteTheSummaryByteForByte) {
    EXPECT_EQ(format_rows_summary(GetParam().rows()), GetParam().summary);
}

TEST_P(WorkedExampleRows, GiveTheReportTheSummaryLinesCutAtTheirColon) {
    const ResultRows rows = GetParam().rows();
    const std::vector<Cells> expected = cells_of_lines(GetParam().summary);
    // Without this count, a reference text without colons and an empty set of rows would match
    // each other.
    ASSERT_EQ(expected.size(), 9u);
    EXPECT_EQ(cells_of_rows(rows), expected);
    // The label is stored without its padding, which is added only when the row is written.
    EXPECT_EQ(rows.rows.front().label, "System");
}

TEST_P(WorkedExampleRows, WriteTheJsonSummaryAsTheEscapedText) {
    std::string json;
    {
        // The inner block ends the writer before the text is compared, so the check does not
        // depend on when the writer passes its output on.
        TextWriter out(json);
        write_rows_summary_json(out, GetParam().rows());
    }
    std::string expected;
    // Only line breaks are replaced here, which is enough as long as the reference texts hold no
    // quotes, backslashes or other control characters. Bytes beyond ASCII, as in m³, are expected
    // unchanged.
    for (const char c : std::string_view(GetParam().summary))
        expected += c == '\n' ? "\\n" : std::string(1, c);
    EXPECT_EQ(json, expected);
}

INSTANTIATE_TEST_SUITE_P(ResultRows, WorkedExampleRows, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResultRows, EachFormWritesItsNumberFormat) {
    struct Case {
        RowForm form;
        double number;
        int decimals;
        const char* shown;
    };
    // 7.125 is exact in binary and lies halfway, so two decimals give the even 7.12. Negative zero
    // keeps its sign in the fixed and shortest forms but loses it as a whole number. The shortest
    // form ignores the decimals: 12.5 stays 12.5 with 0 of them. 1e20 is beyond any 64-bit
    // integer, so it must not be converted through one.
    const Case cases[] = {
        {RowForm::fixed, 7.125, 2, "7.12"},   {RowForm::fixed, -0.0, 2, "-0.00"},
        {RowForm::fixed, 40, 0, "40"},        {RowForm::shortest, 350, 0, "350.0"},
        {RowForm::shortest, -0.0, 0, "-0.0"}, {RowForm::shortest, 12.5, 0, "12.5"},
        {RowForm::whole, -0.0, 0, "0"},       {RowForm::whole, 1e20, 0, "100000000000000000000"},
    };
    for (const Case& c : cases) {
        ResultRow row;
        // The unit is appended as it stands, so it brings its own space; the percent sign further
        // down has none.
        set_number_row(row, "Figure", 0, c.form, c.number, c.decimals, " kg");
        EXPECT_EQ(row_value_text(row), std::string(c.shown) + " kg") << c.shown;
    }
}

TEST(ResultRows, PadOnlyShorterLabelsAndDrawTheRuleAboveItsRow) {
    ResultRows rows;
    rows.rows.resize(5);
    set_text_row(rows.rows[0], "Name", 8, "a \"quoted\" name");
    set_text_row(rows.rows[1], "A label longer than its width", 8, "x");
    // Widths and labels beyond the 32 blanks a label's padding is taken from.
    set_text_row(rows.rows[2], "Wide", 40, "y");
    // The label is 40 bytes long and its width 0, so it must come out whole and without padding.
    set_text_row(rows.rows[3], "A label of forty bytes, past the blanks.", 0, "z");
    set_number_row(rows.rows[4], "Total", 0, RowForm::fixed, 1.5, 1, "%");
    // An index counted from zero: the rule goes above the fifth row.
    rows.rule_before = 4;
    rows.rule = "---";
    // Four letters and 36 blanks fill the width of 40.
    const std::string wide = "Wide" + std::string(36, ' ') + ": y";
    const std::string forty = "A label of forty bytes, past the blanks.: z";
    EXPECT_EQ(format_rows_summary(rows),
              "Name    : a \"quoted\" name\nA label longer than its width: x\n" + wide + "\n" +
                  forty + "\n---\nTotal: 1.5%");
    std::string json;
    {
        TextWriter out(json);
        write_rows_summary_json(out, rows);
    }
    EXPECT_EQ(json, "Name    : a \\\"quoted\\\" name\\nA label longer than its width: x\\n" + wide +
                        "\\n" + forty + "\\n---\\nTotal: 1.5%");
    // Cells keep the quotes as they are; only the JSON form escapes them. The blank after the
    // colon belongs to the second cell.
    EXPECT_EQ(row_cells(rows.rows[0]), (Cells{"Name    ", " a \"quoted\" name"}));
    EXPECT_EQ(row_cells(rows.rows[2]), (Cells{"Wide" + std::string(36, ' '), " y"}));
    EXPECT_EQ(format_rows_summary(ResultRows{}), "");
}

TEST(ResultRows, RefilledRowsHoldOnlyTheNewRoom) {
    ResultRows rows;
    fill_fm_rows(compute_fm_quantity({"FK-5-1-12 (Novec 1230)", "Class B", "5", "4", "3", "20",
                                      "1000", "5.85", "7"})
                     .value(),
                 rows);
    // The second fill uses the same object. If it appended or kept old values, the text would hold
    // rows or figures of the first room.
    fill_fm_rows(compute_fm_quantity(
                     {"HFC-227ea (FM-200)", "Class A", "10", "8", "3", "20", "0", "6.70", "10"})
                     .value(),
                 rows);
    EXPECT_EQ(format_rows_summary(rows), brisane::testing::kCleanAgentExampleOne);
}

}  // namespace
