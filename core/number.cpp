#include "core/number.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

FieldNumber read_field_number(std::string_view text, bool negatives_allowed) {
    if (text.empty() || text == "." || (negatives_allowed && (text == "-" || text == "-.")))
        return {.accepted = true};  // what a field passes through while it is typed
    // The answer is put together from values held apart, not filled in place: its two
    // flags, stored one by one, would be read back as one word before they settle.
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

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000};

// The one formatter of our own. The library's fixed form with a precision costs
// about 90 ns a figure (GCC 12), which alone keeps a batch of rooms, a dozen
// figures each, well below 800,000 rooms a second. The figures summaries show,
// below 2^53 with at most four decimals, are written here instead, just as exactly:
// value·10^decimals rounded to a whole number, halfway to even, by integer
// arithmetic on the double's mantissa and exponent, its digits written by the
// library's integer conversion. False leaves the value to the library. The decimals
// are a constant, so that the divisions by 10^decimals are multiplications. Flattened:
// the library's integer conversions, inlined, know how many digits each part can have.
// round(|value|·10^decimals), halfway to even, exactly: false for |value| of 2^53 and
// above, or where the result would not fit in 64 bits.
template <int decimals>
inline bool scaled_whole(double value, std::uint64_t& q) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0) mantissa |= std::uint64_t{1} << 52;
    const int shift = 1075 - std::max(biased, 1);  // |value| = mantissa / 2^shift
    if (shift <= 0) return false;                  // 2^53 and above
    // round(mantissa·10^decimals / 2^shift), halfway to even; below 2^-67 the value
    // rounds to zero at any of these decimals.
    const auto rounded = [shift](auto scaled) -> decltype(scaled) {
        if (shift >= 68) return 0;
        const auto q = scaled >> shift;
        const auto rest = scaled - (q << shift), half = decltype(scaled){1} << (shift - 1);
        return q + ((rest > half || (rest == half && (q & 1) != 0)) ? 1 : 0);
    };
    constexpr std::uint64_t unit = kPowersOfTen[decimals];
    if (decimals <= 3 && shift < 64) {
        q = rounded(mantissa * unit);  // below 2^63: 64 bits do
    } else {
        const auto wide = rounded(static_cast<unsigned __int128>(mantissa) * unit);  // below 2^67
        if (wide > UINT64_MAX) return false;
        q = static_cast<std::uint64_t>(wide);
    }
    return true;
}

// `q`/10^decimals in fixed notation, after a minus sign where `negative`.
inline void write_scaled(TextWriter& out, bool negative, std::uint64_t q, int decimals) {
    // A sign, 20 digits, the point and four decimals at most.
    char* at = out.room(32);
    if (negative) *at++ = '-';
    // The conversion of a 32-bit number divides in 32 bits: most whole parts are one.
    const std::uint64_t unit = kPowersOfTen[decimals];
    const std::uint64_t whole = q / unit;
    at = whole <= UINT32_MAX ? std::to_chars(at, at + 20, static_cast<std::uint32_t>(whole)).ptr
                             : std::to_chars(at, at + 20, whole).ptr;
    if (decimals > 0) {
        // unit + fraction has a 1 and then exactly `decimals` digits, zeros included,
        // written in place: its 1 stands where the point goes. Only stores: digits
        // written elsewhere and copied would be read back before their bytes settle.
        char* const point = at;
        const auto fraction = static_cast<std::uint32_t>(unit + q % unit);
        at = std::to_chars(at, at + decimals + 1, fraction).ptr;
        *point = '.';
    }
    out.advance(at);
}

template <int decimals>
[[gnu::flatten]] bool write_fixed_scaled(TextWriter& out, double value) {
    std::uint64_t q = 0;
    if (!scaled_whole<decimals>(value, q)) return false;
    write_scaled(out, std::signbit(value), q, decimals);
    return true;
}

}  // namespace

void write_fixed(TextWriter& out, double value, int decimals) {
    if (!std::isfinite(value)) return out.put(non_finite(value));
    switch (decimals) {
        case 0:
            if (write_fixed_scaled<0>(out, value)) return;
            break;
        case 1:
            if (write_fixed_scaled<1>(out, value)) return;
            break;
        case 2:
            if (write_fixed_scaled<2>(out, value)) return;
            break;
        case 3:
            if (write_fixed_scaled<3>(out, value)) return;
            break;
        case 4:
            if (write_fixed_scaled<4>(out, value)) return;
            break;
    }
    // The largest double has 309 integer digits.
    const std::size_t room = 312 + static_cast<std::size_t>(std::max(decimals, 0));
    char* at = out.room(room);
    const auto [end, ec] = std::to_chars(at, at + room, value, std::chars_format::fixed, decimals);
    if (ec == std::errc()) out.advance(end);
}

namespace {

// The library's search for the fewest digits costs several hundred instructions a
// figure, and a batch writes the same figures room after room: the altitude correction
// is one of a table's few steps, design values recur. The texts of recent figures are
// kept by their bits, 256 of them, each in the place its bits hash to.
struct ShortestMemo {
    struct Entry {
        std::uint64_t bits;
        std::uint8_t length;  // 0: empty, as no shortest text is
        char text[23];
    };
    static constexpr std::size_t kEntries = 256;
    Entry entries[kEntries];

    static std::size_t place(std::uint64_t bits) {
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> 56);
    }
};

void write_shortest_found(TextWriter& out, double value);

// The library's search stands behind this one shortcut of our own, for the figures a
// summary shows most: an altitude or a percentage as typed, with a few decimals. Below
// 2^39 a double's rounding interval is narrower than 10^-4, so at most one text of four
// decimals reads back as it; that is the one closest to the value, value·10^4 rounded
// (exact, as the fixed formatter rounds), and it reads back exactly when its quotient by
// 10^4 is the value (both exact below 2^53, the division rounds as reading the text
// does). Without its trailing zeros it is then the shortest text, the library's own.
// False leaves the value to the library. Tried before the texts kept of recent figures:
// it costs less than keeping one.
[[gnu::flatten]] bool write_short_decimals(TextWriter& out, double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 0x1p39)) return false;
    std::uint64_t q = 0;
    if (!scaled_whole<4>(magnitude, q) || static_cast<double>(q) / 1e4 != magnitude) return false;
    int decimals = 4;
    for (; decimals > 0 && q % 10 == 0; --decimals) q /= 10;
    write_scaled(out, std::signbit(value), q, decimals);
    if (decimals == 0) out.put(".0");
    return true;
}

}  // namespace

void write_shortest(TextWriter& out, double value) {
    if (write_short_decimals(out, value)) return;
    thread_local ShortestMemo memo;  // zeroed: every entry empty
    static_assert(ShortestMemo::kEntries == std::size_t{1} << (64 - 56));
    const auto bits = std::bit_cast<std::uint64_t>(value);
    ShortestMemo::Entry& entry = memo.entries[ShortestMemo::place(bits)];
    if (entry.length != 0 && entry.bits == bits)
        return out.put(std::string_view(entry.text, entry.length));
    const std::size_t before = out.size();
    write_shortest_found(out, value);
    const std::string_view text = out.written().substr(before);
    if (text.empty() || text.size() > sizeof entry.text) return;
    entry.bits = bits;
    entry.length = static_cast<std::uint8_t>(text.size());
    std::memcpy(entry.text, text.data(), text.size());
}

namespace {

void write_shortest_found(TextWriter& out, double value) {
    if (!std::isfinite(value)) return out.put(non_finite(value));
    char sci[40];
    const auto [sci_end, ec] =
        std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    if (ec != std::errc()) return;
    // "[-]d[.ddd]e±XX": the digits, then the decimal exponent of the first one.
    const std::string_view text(sci, static_cast<std::size_t>(sci_end - sci));
    const std::size_t e_at = text.find('e');
    int exponent = 0;
    std::from_chars(sci + e_at + (text[e_at + 1] == '+' ? 2 : 1), sci_end, exponent);
    if (exponent < -4 || exponent > 15) return out.put(text);
    const bool negative = text.front() == '-';
    char digits[24];  // seventeen at most
    char* digits_end = digits;
    for (char c : text.substr(negative ? 1 : 0, e_at - (negative ? 1 : 0)))
        if (c != '.') *digits_end++ = c;
    // The sign, the digits, and at most 15 zeros and two more characters around them.
    char* at = out.room(40);
    if (negative) *at++ = '-';
    if (exponent < 0) {
        at = std::fill_n(std::copy_n("0.", 2, at), -exponent - 1, '0');
        return out.advance(std::copy(digits, digits_end, at));
    }
    const auto whole = static_cast<std::ptrdiff_t>(exponent) + 1;
    if (digits_end - digits <= whole) {
        at = std::fill_n(std::copy(digits, digits_end, at), whole - (digits_end - digits), '0');
        return out.advance(std::copy_n(".0", 2, at));
    }
    at = std::copy(digits, digits + whole, at);
    *at++ = '.';
    out.advance(std::copy(digits + whole, digits_end, at));
}

}  // namespace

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
