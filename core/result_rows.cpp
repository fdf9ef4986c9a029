/*
 * Turns result rows into text through one pair of templates, whose Style parameter supplies the
 * line break and the way names are written. The plain and the JSON summary therefore cannot drift
 * apart, and the single value and the table cells reuse the same helpers in the plain style.
 */
#include "core/result_rows.hpp"

#include "core/number.hpp"
#include "core/summary_style.hpp"
#include "core/text_writer.hpp"

namespace brisane {
namespace {

void write_padded_label(TextWriter& out, const ResultRow& row) {
    out.put(row.label);
    // The test comes first because the subtraction is unsigned and would wrap for a longer label.
    // Widths count bytes: "Volume" at width 10 gets 4 blanks.
    if (row.label.size() < row.label_width) out.put_blanks(row.label_width - row.label.size());
}

template <typename Style>
void write_value(TextWriter& out, const ResultRow& row) {
    switch (row.form) {
        case RowForm::text:
            Style::name(out, row.text);
            break;
        case RowForm::fixed:
            write_fixed(out, row.number, row.decimals);
            break;
        case RowForm::shortest:
            write_shortest(out, row.number);
            break;
        case RowForm::whole:
            write_whole(out, row.number);
            break;
    }
    // The unit goes out unescaped in both styles, as do label and rule, so these must hold nothing
    // that JSON escapes.
    out.put(row.unit);
}

template <typename Style>
void write_summary_as(TextWriter& out, const ResultRows& rows) {
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        if (i > 0) out.put(Style::kLineBreak);
        // kNoRule is the largest size_t, which no row index reaches, so without a rule this never
        // holds.
        if (i == rows.rule_before) {
            out.put(rows.rule);
            out.put(Style::kLineBreak);
        }
        const ResultRow& row = rows.rows[i];
        write_padded_label(out, row);
        out.put(": ");
        write_value<Style>(out, row);
    }
}

}  // namespace

std::string format_rows_summary(const ResultRows& rows) {
    return written([&](TextWriter& out) { write_rows_summary(out, rows); });
}

void write_rows_summary(TextWriter& out, const ResultRows& rows) {
    write_summary_as<PlainSummary>(out, rows);
}

void write_rows_summary_json(TextWriter& out, const ResultRows& rows) {
    write_summary_as<JsonSummary>(out, rows);
}

std::string row_value_text(const ResultRow& row) {
    return written([&](TextWriter& out) { write_value<PlainSummary>(out, row); });
}

std::array<std::string, 2> row_cells(const ResultRow& row) {
    // The second cell begins with the blank that follows the colon in the summary line; the value
    // is added after it.
    std::array<std::string, 2> cells{std::string(), std::string(" ")};
    append_written(cells[0], [&](TextWriter& writer) { write_padded_label(writer, row); });
    append_written(cells[1], [&](TextWriter& writer) { write_value<PlainSummary>(writer, row); });
    return cells;
}

}  // namespace brisane
