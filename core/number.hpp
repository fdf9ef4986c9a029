#pragma once
// The one reader from a field's text to a double, the numeric field rule, and the
// number formats that summaries and fields use. Locale-independent throughout.

#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.hpp"

namespace brisane {

class TextWriter;

// Optional sign, decimal digits with at most one point (at least one digit), an
// optional exponent; white space around it is ignored. Nearest double, ties to
// even; too large gives ±infinity, too small ±0. Other text fails with a
// description that names the text.
Outcome<double> read_number(std::string_view text);

// read_number for a calculation's chain of fields: stores the value, or the
// failure message `prefix` + description, and says which it was.
bool read_field(std::string_view text, std::string_view prefix, double& out, Failure& failure);

// A field as a calculation reads it: its text, or the number a caller has already
// read from that text (the batch reads each number while checking it, and converts
// figures typed in US units to SI). Where `figure` is given the text is not read again.
struct FieldInput {
    std::string_view text;
    std::optional<double> figure;

    FieldInput() = default;
    FieldInput(std::string_view field_text) : text(field_text) {}
    FieldInput(const char* field_text) : text(field_text) {}
    FieldInput(const std::string& field_text) : text(field_text) {}
    static FieldInput number(double value) {
        FieldInput input;
        input.figure = value;
        return input;
    }
    // No text and no number: an optional field left empty.
    bool empty() const { return !figure && text.empty(); }
};

// read_field for a FieldInput: its number where given, else its text read.
bool read_field_input(const FieldInput& input, std::string_view prefix, double& out,
                      Failure& failure);

// The rule every edit of a numeric field must pass: the empty text, a lone ".",
// or a number of zero or more (negative zero counts as zero).
bool validate_numbers(std::string_view text);

// What the field rule and read_number make of one text, from one reading of it:
// `accepted` is the verdict of validate_numbers (validate_signed_numbers when
// negatives are allowed), `read` whether read_number succeeds and `value` its
// number. For callers that check a text and then compute with it.
struct FieldNumber {
    bool accepted = false;
    bool read = false;
    double value = 0.0;
};
FieldNumber read_field_number(std::string_view text, bool negatives_allowed);
// The same for a text already read as `value` by a reader whose grammar is within
// ours (a JSON number's): the verdict then rests on the number alone.
inline FieldNumber field_number(double value, bool negatives_allowed) {
    // Negative zero compares equal to zero and is let through; NaN cannot occur.
    return {.accepted = negatives_allowed || value >= 0.0, .read = true, .value = value};
}

// The rule of the temperature fields, where a design may lie below freezing: the
// same texts, a number of any sign, and the beginnings "-" and "-." that typing a
// negative value from the left passes through.
bool validate_signed_numbers(std::string_view text);

// Fixed notation with exactly `decimals` digits after the point, correctly
// rounded from the double's exact value (ties to even), never an exponent.
std::string format_fixed(double value, int decimals);

// Shortest text that reads back as the same double; positional for decimal
// exponents -4..15 (".0" on whole values), otherwise "1e+16" / "2.5e-05".
std::string format_shortest(double value);

// The same two formats through a writer, for texts written by the thousand.
void write_fixed(TextWriter& out, double value, int decimals);
void write_shortest(TextWriter& out, double value);

// A finite value in the shortest form, which is a valid JSON number; a value that
// is not finite as the JSON string "inf", "-inf" or "nan".
void write_json_number(TextWriter& out, double value);
std::string json_number(double value);

// A whole count written with all digits of its exact value, no sign. The value
// must be finite, whole and not below zero (negative zero writes "0").
std::string format_whole(double value);
void write_whole(TextWriter& out, double value);

}  // namespace brisane
