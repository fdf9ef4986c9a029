#include "core/number.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>

#include "core/text.hpp"
#include "core/text_writer.hpp"

namespace brisane {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view without_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

Failure not_a_number(std::string_view text) {
    return Failure{"could not read a number from " + quote_for_message(text)};
}

// The grammar: an optional sign, digits with at most one point and at least one
// digit, an optional exponent, nothing else. from_chars reads just that once the
// sign is passed and a digit or a point comes first; what else it would take
// ("inf", "nan", a second sign) begins otherwise, and a text it stops short of
// ("1e", "1.2.3", "0x1") is refused as not read to its end. Returns where the
// digits start, or nullptr for a text that cannot be a number.
const char* number_body(std::string_view s) {
    const char* p = s.data();
    const char* const end = p + s.size();
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !(is_digit(*p) || *p == '.')) return nullptr;
    return p;
}

// Whether a number of the grammar lies beyond the double's range above rather than
// below it: the decimal exponent of its leading non-zero digit is above zero. Only
// asked of the rare text that from_chars finds out of range.
bool beyond_range_is_large(std::string_view body) {
    const std::size_t e_at = std::min(body.find_first_of("eE"), body.size());
    const std::string_view mantissa = body.substr(0, e_at);
    const std::size_t lead = mantissa.find_first_of("123456789");
    if (lead == std::string_view::npos) return false;  // zero, whatever its exponent
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    auto place = static_cast<std::int64_t>(point) - static_cast<std::int64_t>(lead);
    if (lead < point) --place;  // the digit itself, before the point
    std::int64_t exponent = 0;
    if (e_at < body.size()) {
        std::string_view digits = body.substr(e_at + 1);
        const bool negative = digits.front() == '-';
        if (digits.front() == '+' || negative) digits.remove_prefix(1);
        // Saturated far beyond any double's range.
        for (char c : digits)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

// read_number without its message: false for a text that is no number.
bool parse_number(std::string_view text, double& value) {
    const std::string_view trimmed = without_blanks(text);
    const char* const body = number_body(trimmed);
    if (body == nullptr) return false;
    const char* const end = trimmed.data() + trimmed.size();
    // Read aside: a text refused leaves `value` as it was.
    double read = 0.0;
    const auto [ptr, ec] = std::from_chars(body, end, read);
    if (ptr != end) return false;
    // The standard leaves the value alone when it is out of range.
    if (ec == std::errc::result_out_of_range)
        read = beyond_range_is_large({body, static_cast<std::size_t>(end - body)})
                   ? std::numeric_limits<double>::infinity()
                   : 0.0;
    else if (ec != std::errc())
        return false;
    value = trimmed.front() == '-' ? -read : read;
    return true;
}

}  // namespace

Outcome<double> read_number(std::string_view text) {
    if (double value = 0; parse_number(text, value)) return value;
    return not_a_number(text);
}

bool read_field(std::string_view text, std::string_view prefix, double& out, Failure& failure) {
    if (parse_number(text, out)) return true;
    failure = Failure{std::string(prefix) + not_a_number(text).message};
    return false;
}

bool read_field_input(const FieldInput& input, std::string_view prefix, double& out,
                      Failure& failure) {
    if (!input.figure) return read_field(input.text, prefix, out, failure);
    out = *input.figure;
    return true;
}

FieldNumber read_field_number(std::string_view text, bool negatives_allowed) {
    if (text.empty() || text == "." || (negatives_allowed && (text == "-" || text == "-.")))
        return {.accepted = true};  // what a field passes through while it is typed
    double value = 0.0;
    if (!parse_number(text, value)) return {};
    return field_number(value, negatives_allowed);
}

bool validate_numbers(std::string_view text) {
    return read_field_number(text, false).accepted;
}

bool validate_signed_numbers(std::string_view text) {
    return read_field_number(text, true).accepted;
}

namespace {

// The library writes "-nan" for a NaN with its sign bit set; every NaN is "nan" here.
std::string_view non_finite(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

}  // namespace

void write_fixed(TextWriter& out, double value, int decimals) {
    if (!std::isfinite(value)) return out.put(non_finite(value));
    // The largest double has 309 integer digits; the point and the decimals follow.
    const std::size_t room = 312 + static_cast<std::size_t>(std::max(decimals, 0));
    char usual[360];
    std::string long_form;
    char* const text = room <= sizeof usual ? usual : (long_form.resize(room), long_form.data());
    const auto [end, ec] =
        std::to_chars(text, text + room, value, std::chars_format::fixed, decimals);
    if (ec == std::errc()) out.put(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void write_shortest(TextWriter& out, double value) {
    if (!std::isfinite(value)) return out.put(non_finite(value));
    // The scientific form gives the decimal exponent of the first digit: "[-]d[.ddd]e±XX".
    char scientific[32];
    const auto [sci_end, ec] = std::to_chars(scientific, scientific + sizeof scientific, value,
                                             std::chars_format::scientific);
    if (ec != std::errc()) return;
    const std::string_view sci(scientific, static_cast<std::size_t>(sci_end - scientific));
    const std::size_t e_at = sci.find('e');
    int exponent = 0;
    std::from_chars(scientific + e_at + (sci[e_at + 1] == '+' ? 2 : 1), sci_end, exponent);
    if (exponent < -4 || exponent > 15) return out.put(sci);
    // The same fewest digits in positional form: a sign, at most 16 whole digits, or
    // "0." with four zeros and 17 digits.
    char positional[32];
    const auto [end, fixed_ec] =
        std::to_chars(positional, positional + sizeof positional, value, std::chars_format::fixed);
    if (fixed_ec != std::errc()) return;
    const std::string_view text(positional, static_cast<std::size_t>(end - positional));
    out.put(text);
    if (text.find('.') == std::string_view::npos) out.put(".0");
}

void write_json_number(TextWriter& out, double value) {
    if (std::isfinite(value)) return write_shortest(out, value);
    out.put('"');
    out.put(non_finite(value));
    out.put('"');
}

void write_whole(TextWriter& out, double value) {
    if (value == 0.0) return out.put('0');  // a negative zero too
    write_fixed(out, value, 0);
}

std::string format_fixed(double value, int decimals) {
    return written([&](TextWriter& out) { write_fixed(out, value, decimals); });
}

std::string format_shortest(double value) {
    return written([&](TextWriter& out) { write_shortest(out, value); });
}

std::string json_number(double value) {
    return written([&](TextWriter& out) { write_json_number(out, value); });
}

std::string format_whole(double value) {
    return written([&](TextWriter& out) { write_whole(out, value); });
}

}  // namespace brisane
