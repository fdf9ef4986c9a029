#include "core/result_rows.hpp"

#include <algorithm>
#include <cstring>

#include "core/number.hpp"
#include "core/summary_style.hpp"
#include "core/text_writer.hpp"

namespace brisane {
namespace {

// A run of blanks longer than a summary's label widths.
constexpr std::string_view kBlanks = "                                ";

void write_padded_label(TextWriter& out, const ResultRow& row) {
    // The padding as one piece of the run.
    out.put(row.label);
    for (std::size_t at = row.label.size(); at < row.label_width;) {
        const std::size_t step = std::min(row.label_width - at, kBlanks.size());
        out.put(kBlanks.substr(0, step));
        at += step;
    }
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
    out.put(row.unit);
}

// The padded label and ": " of a summary line. Where the padding fits in the run,
// the run is laid down first and the label over its start: the three pieces are
// written as one, with the run's constant length.
void write_head(TextWriter& out, const ResultRow& row) {
    if (row.label_width > kBlanks.size()) {
        write_padded_label(out, row);
        out.put(": ");
        return;
    }
    const std::size_t width = std::max(row.label.size(), row.label_width);
    char* const start = out.room(std::max(width + 2, kBlanks.size()));
    std::memcpy(start, kBlanks.data(), kBlanks.size());
    out.put(row.label);  // at `start`, in the room made
    char* const colon = start + width;
    colon[0] = ':';
    colon[1] = ' ';
    out.advance(colon + 2);
}

template <typename Style>
void write_summary_as(TextWriter& out, const ResultRows& rows) {
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        if (i > 0) out.put(Style::kLineBreak);
        if (i == rows.rule_before) {
            out.put(rows.rule);
            out.put(Style::kLineBreak);
        }
        const ResultRow& row = rows.rows[i];
        write_head(out, row);
        write_value<Style>(out, row);
    }
}

}  // namespace

std::string format_rows_summary(const ResultRows& rows) {
    std::string out;
    out.reserve(400);
    {
        TextWriter writer(out);  // done with `out` before it is returned
        write_rows_summary(writer, rows);
    }
    return out;
}

void write_rows_summary(TextWriter& out, const ResultRows& rows) {
    write_summary_as<PlainSummary>(out, rows);
}

void write_rows_summary_json(TextWriter& out, const ResultRows& rows) {
    write_summary_as<JsonSummary>(out, rows);
}

std::string row_value_text(const ResultRow& row) {
    std::string out;
    {
        TextWriter writer(out);
        write_value<PlainSummary>(writer, row);
    }
    return out;
}

std::array<std::string, 2> row_cells(const ResultRow& row) {
    // Appended to, not " " + text: GCC 12 at -O3 warns of an overlap there that cannot be.
    std::array<std::string, 2> cells{std::string(), std::string(" ")};
    append_written(cells[0], [&](TextWriter& writer) { write_padded_label(writer, row); });
    append_written(cells[1], [&](TextWriter& writer) { write_value<PlainSummary>(writer, row); });
    return cells;
}

}  // namespace brisane
