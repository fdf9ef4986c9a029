#pragma once
// The rows of a calculation's result: each figure with its label, its unit and how
// it is written. The result summary, the summary inside a JSON record and the
// report's table are all written from these rows, so that no figure is formatted
// in two places and no text is read back.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brisane {

class TextWriter;

// How a row's value is written (the number formats of the summaries).
enum class RowForm : unsigned char {
    text,      // `text` unchanged: an agent name, a hazard label
    fixed,     // `number` in fixed notation with `decimals` decimals
    shortest,  // `number` in the shortest form that reads back the same
    whole,     // `number`, a whole count, in plain digits without a sign
};

struct ResultRow {
    std::string_view label;  // static text, e.g. "Volume"
    // The summary pads the label with blanks to this width before its colon; a
    // longer label is written as it is.
    std::size_t label_width = 0;
    RowForm form = RowForm::text;
    std::string text;   // the value of a text row
    double number = 0;  // the value of a number row
    int decimals = 0;   // of a fixed row
    // What follows the value, its blank included where there is one: " m³", "%".
    std::string_view unit;
};

// A calculation's rows in their order, and the rule of hyphens that the summary
// draws before one of them (the final total).
struct ResultRows {
    static constexpr std::size_t kNoRule = static_cast<std::size_t>(-1);

    std::vector<ResultRow> rows;
    std::size_t rule_before = kNoRule;  // index of the row the rule stands above
    std::string_view rule;              // the hyphens, static text

    bool empty() const { return rows.empty(); }
};

// Fill a row in place, keeping the storage of its text: a batch fills the same rows
// room after room.
inline void set_text_row(ResultRow& row, std::string_view label, std::size_t label_width,
                         std::string_view text) {
    row.label = label;
    row.label_width = label_width;
    row.form = RowForm::text;
    row.text.assign(text);
    row.number = 0;
    row.decimals = 0;
    row.unit = {};
}
inline void set_number_row(ResultRow& row, std::string_view label, std::size_t label_width,
                           RowForm form, double number, int decimals, std::string_view unit) {
    row.label = label;
    row.label_width = label_width;
    row.form = form;
    row.text.clear();
    row.number = number;
    row.decimals = decimals;
    row.unit = unit;
}

// The summary: one line "{label padded}: {value}{unit}" per row, joined by line
// feeds, the rule on a line of its own; no line feed after the last line.
std::string format_rows_summary(const ResultRows& rows);
void write_rows_summary(TextWriter& out, const ResultRows& rows);
// The same summary escaped as the inside of a JSON string.
void write_rows_summary_json(TextWriter& out, const ResultRows& rows);

// The row's value as the summary writes it, with its unit: "240.00 m³".
std::string row_value_text(const ResultRow& row);

// The report table's two cells of a row, as the summary line holds them on either
// side of its colon: the padded label, and the value after the colon's blank.
std::array<std::string, 2> row_cells(const ResultRow& row);

}  // namespace brisane
