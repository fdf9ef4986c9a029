#include "core/number.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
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

Failure not_a_number(std::string_view text) {
    return Failure{"could not read a number from " + quote_for_message(text)};
}

// What the grammar scan learned about a valid number text.
struct Scan {
    bool negative = false;
    std::string_view body;   // mantissa and exponent, without the sign
    std::int64_t magnitude;  // decimal exponent of the leading non-zero digit (estimate)
    bool all_zero;
};

// Returns false when the text is not a number of the grammar.
bool scan_number(std::string_view s, Scan& out) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        out.negative = s[i] == '-';
        ++i;
    }
    const std::size_t body_start = i;
    std::size_t digits = 0;
    std::int64_t int_digits_after_lead = 0;  // integer digits from the first non-zero one
    std::int64_t leading_fraction_zeros = 0;
    bool seen_nonzero = false;
    bool seen_point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (is_digit(c)) {
            ++digits;
            if (c != '0' && !seen_nonzero) seen_nonzero = true;
            if (!seen_point) {
                if (seen_nonzero) ++int_digits_after_lead;
            } else if (!seen_nonzero) {
                ++leading_fraction_zeros;
            }
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    std::int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            exp_negative = s[i] == '-';
            ++i;
        }
        std::size_t exp_digits = 0;
        for (; i < s.size() && is_digit(s[i]); ++i, ++exp_digits) {
            // Saturate: anything past a billion is out of range either way.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (exp_digits == 0) return false;
        if (exp_negative) exponent = -exponent;
    }
    if (i != s.size()) return false;
    out.body = s.substr(body_start);
    out.all_zero = !seen_nonzero;
    out.magnitude =
        (int_digits_after_lead > 0 ? int_digits_after_lead - 1 : -(leading_fraction_zeros + 1)) +
        exponent;
    return true;
}

// The division below must be one correctly rounded double operation.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not use a wider format");

constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The texts fields hold nearly always, such as "12.3456": an optional sign, at most
// 19 digits with at most one point, no exponent. When the digits as a whole number
// are at most 2^53, both it and the power of ten are exact doubles, so a single
// correctly rounded division gives the nearest double to the decimal value, which
// is what the general reader returns. False sends every other text to it.
// The digits from `p` as a whole number appended to `whole` (wrapping past 19
// digits, which the caller refuses); returns where they end.
const char* take_digits(const char* p, const char* end, std::uint64_t& whole) {
    for (; p != end && is_digit(*p); ++p) whole = whole * 10 + static_cast<std::uint64_t>(*p - '0');
    return p;
}

// Four to eight bytes of digits with at most one point, the texts fields hold
// nearly always ("12.3456"), decided and read as one 64-bit word rather than byte
// by byte: the point taken out, the digits moved to the top and padded with
// zeros, every byte checked to be a digit, and eight digits combined by three
// multiplications. Little-endian byte order.
[[gnu::always_inline]] inline bool read_digits_as_word(const char* p, std::size_t n,
                                                       std::uint64_t& whole,
                                                       std::ptrdiff_t& decimals) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    std::uint32_t low = 0, high = 0;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    // Where the halves overlap they hold the same bytes.
    std::uint64_t word = low | (std::uint64_t{high} << (8 * (n - 4)));
    const std::uint64_t used = n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    // Bytes equal to the point, of which the first is exact; a second point is
    // refused below as no digit.
    const std::uint64_t x = word ^ (kOnes * '.');
    const std::uint64_t points = (x - kOnes) & ~x & (kOnes * 0x80) & used;
    std::size_t digits = n;
    decimals = 0;
    if (points != 0) {
        const auto before = static_cast<std::size_t>(std::countr_zero(points)) / 8;
        const std::uint64_t below = (std::uint64_t{1} << (8 * before)) - 1;
        word = (word & below) | ((word >> 8) & ~below);
        digits = n - 1;
        decimals = static_cast<std::ptrdiff_t>(digits - before);
    }
    const std::size_t pad = 8 - digits;
    word = (word << (8 * pad)) | ((kOnes * '0') & ((std::uint64_t{1} << (8 * pad)) - 1));
    if ((word & (kOnes * 0xF0)) != kOnes * 0x30 ||
        ((word + kOnes * 0x06) & (kOnes * 0xF0)) != kOnes * 0x30)
        return false;
    word -= kOnes * '0';
    word = (word * 10) + (word >> 8);
    word = (((word & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((word >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
    whole = static_cast<std::uint32_t>(word);
    return true;
}

[[gnu::always_inline]] inline bool read_short_decimal(std::string_view s, double& out) {
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    std::uint64_t whole = 0;
    std::ptrdiff_t decimals = 0;
    const auto length = static_cast<std::size_t>(end - p);
    if (std::endian::native == std::endian::little && length >= 4 && length <= 8) {
        if (!read_digits_as_word(p, length, whole, decimals)) return false;
    } else {
        const char* const first = p;
        p = take_digits(p, end, whole);
        std::ptrdiff_t digits = p - first;
        if (p != end && *p == '.') {
            const char* const fraction = p + 1;
            p = take_digits(fraction, end, whole);
            decimals = p - fraction;
            digits += decimals;
        }
        if (p != end || digits == 0 || digits > 19 || whole > (std::uint64_t{1} << 53))
            return false;
    }
    const double value = static_cast<double>(whole) / kExactPow10[decimals];
    out = negative ? -value : value;
    return true;
}

}  // namespace

Outcome<double> read_number(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && is_blank(text[first])) ++first;
    while (last > first && is_blank(text[last - 1])) --last;
    const std::string_view trimmed = text.substr(first, last - first);
    if (double value = 0; read_short_decimal(trimmed, value)) return value;
    Scan scan{};
    if (!scan_number(trimmed, scan)) return not_a_number(text);

    double value = 0.0;
    if (!scan.all_zero) {
        const char* begin = scan.body.data();
        const char* end = begin + scan.body.size();
        const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
        if (ec == std::errc::result_out_of_range) {
            value = scan.magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        } else if (ec != std::errc() || ptr != end) {
            return not_a_number(text);
        }
    }
    return scan.negative ? -value : value;
}

bool read_field(std::string_view text, std::string_view prefix, double& out, Failure& failure) {
    // The common text without blanks around it reads as read_number would read it.
    if (read_short_decimal(text, out)) return true;
    auto number = read_number(text);
    if (!number) {
        failure = Failure{std::string(prefix) + number.message()};
        return false;
    }
    out = number.value();
    return true;
}

namespace {

// read_field_number for every text the common form does not cover; apart, so that
// the common path saves and restores nothing for it.
[[gnu::noinline]] FieldNumber read_any_field_number(std::string_view text, bool negatives_allowed) {
    FieldNumber field;
    if (text.empty() || text == "." || (negatives_allowed && (text == "-" || text == "-."))) {
        field.accepted = true;  // what a field passes through while it is typed
        return field;
    }
    const auto number = read_number(text);
    if (!number) return field;
    field.read = true;
    field.value = number.value();
    // Negative zero compares equal to zero and is let through; NaN cannot occur.
    field.accepted = negatives_allowed || field.value >= 0.0;
    return field;
}

}  // namespace

FieldNumber read_field_number(std::string_view text, bool negatives_allowed) {
    // The common text, such as "12.3456": read once, and the rule decided by its sign
    // (negative zero counts as zero). Without a minus the verdict need not wait for
    // the division that gives the value.
    if (FieldNumber field; read_short_decimal(text, field.value)) {
        field.read = true;
        field.accepted = negatives_allowed || text.front() != '-' || !(field.value < 0.0);
        return field;
    }
    return read_any_field_number(text, negatives_allowed);
}

bool validate_numbers(std::string_view text) {
    return read_field_number(text, false).accepted;
}

bool validate_signed_numbers(std::string_view text) {
    return read_field_number(text, true).accepted;
}

namespace {

const char* non_finite(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

constexpr std::uint64_t kPow10[] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000,
                                    10000000000000000000u};

using u128 = unsigned __int128;

// A double's exact binary value: mantissa·2^exponent.
struct BinaryValue {
    std::uint64_t mantissa;
    int exponent;
    bool power_of_two;  // a normal value whose neighbour below lies half as far as the one above
};

// Read from the bits: no library call on the way.
BinaryValue binary_value(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    return {mantissa, (biased == 0 ? 1 : biased) - 1075, fraction == 0 && biased > 1};
}

// q = round(|value|·10^decimals), halfway to even, by integer arithmetic on the
// double's exact binary value mantissa·2^e. Covers every value below 2^63 with up
// to nine decimals, the magnitudes a calculation produces; false otherwise.
// round(mantissa·10^d / 2^shift), halfway to even, when mantissa·10^d stays below
// 2^64 and the shift is 1 to 63.
std::uint64_t round_shifted(std::uint64_t scaled, int shift) {
    const std::uint64_t below = scaled >> shift;
    const std::uint64_t rest = scaled - (below << shift);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return below + ((rest > half || (rest == half && (below & 1) != 0)) ? 1 : 0);
}

// q = round(|value|·10^decimals), halfway to even, by integer arithmetic on the
// double's exact binary value mantissa·2^e. Covers every value below 2^63 with up
// to nine decimals, the magnitudes a calculation produces; false otherwise.
bool scale_exactly(double value, int decimals, u128& q) {
    if (decimals < 0 || decimals > 9) return false;
    const auto [mantissa, e, power_of_two] = binary_value(value);
    if (e > 10) return false;  // 2^63 and above
    if (decimals <= 3 && e < 0) {
        // The figures summaries show most: mantissa·10^d stays below 2^63, so one
        // 64-bit product and shift do, without 128-bit arithmetic. Below 2^-11 it is
        // under half a unit at three decimals.
        q = -e >= 64 ? 0 : round_shifted(mantissa * kPow10[decimals], -e);
        return true;
    }
    const u128 scaled = static_cast<u128>(mantissa) * kPow10[decimals];  // < 2^83
    q = 0;
    if (e >= 0) {
        q = scaled << e;
    } else if (-e < 128) {
        const int shift = -e;
        q = scaled >> shift;
        const u128 rest = scaled - (q << shift);
        const u128 half = static_cast<u128>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    }  // else: below 2^-74, it rounds to zero at nine decimals or fewer.
    return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of `value`, one for zero.
int count_digits(std::uint64_t value) {
    // floor(log10(2^bits)) by a multiplication, then one comparison to settle it.
    // Setting the lowest bit changes no count (powers of ten are even) and makes zero one.
    const std::uint64_t odd = value | 1;
    const int guess = ((64 - std::countl_zero(odd)) * 1233) >> 12;
    return guess + 1 - (odd < kPow10[guess] ? 1 : 0);
}

// Writes the decimal digits of `value`, `width` of them at least (zero-padded),
// backwards from `last`, two at a time; returns the first written.
char* write_digits_backwards(char* last, std::uint64_t value, int width) {
    char* first = last;
    while (value >= 100 || last - first < width - 1) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        *--first = kDigitPairs[pair + 1];
        *--first = kDigitPairs[pair];
    }
    if (value >= 10) {
        *--first = kDigitPairs[value * 2 + 1];
        *--first = kDigitPairs[value * 2];
    } else if (value > 0 || last - first < width || first == last) {
        *--first = static_cast<char>('0' + value);
    }
    return first;
}

void put_pair(char* at, std::uint64_t pair) {
    std::memcpy(at, kDigitPairs + 2 * pair, 2);
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The bytes a whole of up to four digits may take beyond its own: see below.
constexpr std::size_t kWholeSlack = 3;

// The digits of `value`, which has `count` of them, at `at`; returns their end.
// Summaries' figures have at most four integer digits nearly always: written as
// four, leading zeros shifted out and stored in one go, so that their number of
// digits, which varies from figure to figure, costs no branch to mispredict. The
// store may reach kWholeSlack bytes past the digits.
[[gnu::always_inline]] inline char* write_whole_digits(char* at, std::uint64_t value, int count) {
    if (value >= 10000) {
        write_digits_backwards(at + count, value, 1);
        return at + count;
    }
    if constexpr (kLittleEndian) {
        std::uint32_t high = 0, low = 0;
        std::memcpy(&high, kDigitPairs + 2 * (value / 100), 2);
        std::memcpy(&low, kDigitPairs + 2 * (value % 100), 2);
        const std::uint32_t four = (high | low << 16) >> (8 * (4 - count));
        std::memcpy(at, &four, 4);
    } else {
        char four[4];
        put_pair(four, value / 100);
        put_pair(four + 2, value % 100);
        std::memcpy(at, four + 4 - count, static_cast<std::size_t>(count));
    }
    return at + count;
}

// `value` as exactly `count` digits, leading zeros included, at `at`.
[[gnu::always_inline]] inline void write_padded_digits(char* at, std::uint64_t value, int count) {
    switch (count) {
        case 1:
            *at = static_cast<char>('0' + value);
            break;
        case 2:
            put_pair(at, value);
            break;
        case 4:
            put_pair(at, value / 100);
            put_pair(at + 2, value % 100);
            break;
        default:
            write_digits_backwards(at + count, value, count);
    }
}

// q/10^decimals in fixed notation, as written by `out`: counted first, so that
// the room asked for is the text's own and each part goes straight to its place.
// `unit` is 10^decimals; inlined with a constant, it is a multiplication rather
// than a division.
[[gnu::always_inline]] inline void put_scaled(TextWriter& out, std::uint64_t q, std::uint64_t unit,
                                              int decimals, bool negative) {
    const std::uint64_t whole = q / unit;
    // Below 10^4 by comparisons that run side by side rather than a table look-up.
    const int digits =
        whole < 10000 ? 1 + (whole >= 10) + (whole >= 100) + (whole >= 1000) : count_digits(whole);
    const std::size_t length = (negative ? 1u : 0u) + static_cast<std::size_t>(digits) +
                               (decimals > 0 ? static_cast<std::size_t>(decimals) + 1 : 0u);
    char* at = out.room(length + kWholeSlack);
    char* const end = at + length;
    if (negative) *at++ = '-';
    at = write_whole_digits(at, whole, digits);
    if (decimals > 0) {
        *at++ = '.';
        write_padded_digits(at, q % unit, decimals);
    }
    out.advance(end);
}

void put_scaled(TextWriter& out, std::uint64_t q, int decimals, bool negative) {
    switch (decimals) {
        case 0:
            return put_scaled(out, q, kPow10[0], 0, negative);
        case 1:
            return put_scaled(out, q, kPow10[1], 1, negative);
        case 2:
            return put_scaled(out, q, kPow10[2], 2, negative);
        case 3:
            return put_scaled(out, q, kPow10[3], 3, negative);
        case 4:
            return put_scaled(out, q, kPow10[4], 4, negative);
        default:
            // Fixed formats here ask for four decimals at most; the shortest form may
            // need up to nineteen.
            return put_scaled(out, q, kPow10[decimals], decimals, negative);
    }
}

// A fixed form beyond 64 bits (values near 2^63 with many decimals): digit by digit.
void write_wide_scaled(TextWriter& out, u128 q, int decimals, bool negative) {
    char text[64];
    char* const last = text + sizeof text;
    char* first = last;
    int written = 0;
    while (q != 0 || written <= decimals) {
        *--first = static_cast<char>('0' + static_cast<int>(q % 10));
        q /= 10;
        if (++written == decimals) *--first = '.';
    }
    if (negative) *--first = '-';
    out.put(std::string_view(first, static_cast<std::size_t>(last - first)));
}

// Every value the integer paths do not cover: non-finite, at or above 2^63, more
// than nine decimals. The library's conversion is exact too.
void write_fixed_by_library(TextWriter& out, double value, int decimals) {
    if (!std::isfinite(value)) return out.put(non_finite(value));
    // The largest double has 309 integer digits.
    const std::size_t room = 340 + static_cast<std::size_t>(std::max(decimals, 0));
    char* at = out.room(room);
    const auto [end, ec] = std::to_chars(at, at + room, value, std::chars_format::fixed, decimals);
    if (ec == std::errc()) out.advance(end);
}

// Where a double's neighbours lie, for the test whether a decimal reads back as it.
struct Neighbours {
    int shift;          // value·10^d = scaled / 2^shift
    bool even;          // an exact tie reads back as the even mantissa
    bool power_of_two;  // the neighbour below lies half as far as the one above

    // round(scaled / 2^shift), halfway to even, when it reads back as the value:
    // when it lies within half the gap to a neighbour, the gap being 10^d in these
    // units (half that below a power of two). `scaled` is mantissa·10^d.
    template <typename Int>
    bool nearest_reading_back(Int scaled, std::uint64_t gap, Int& nearest) const {
        const Int step = static_cast<Int>(1) << shift;  // one unit of the decimal
        const Int below = scaled >> shift;
        const Int rest = scaled - (below << shift);
        const bool up = rest > step / 2 || (rest == step / 2 && (below & 1) != 0);
        const Int distance = up ? step - rest : rest;
        const Int twice = (up || !power_of_two) ? 2 * distance : 4 * distance;
        if (twice > gap || (twice == gap && !even)) return false;
        nearest = below + (up ? 1 : 0);
        return true;
    }
};

// The shortest form of the values summaries show, such as 1234.5, 0.96 or
// 12.340000000000002: the fewest decimals d for which round(|value|·10^d) reads
// back as the value. That is exactly when it lies within half the gap to the
// neighbouring doubles, tested here by integer arithmetic on the exact binary
// value, with the reader's tie to the even mantissa. With the decimals as few as
// can be, round() also gives the nearest text of that length (halfway to even),
// so it is the very text the general shortest conversion writes. Zero and
// magnitudes outside 0.001 to 10^14 go to that conversion: returns false.
bool shortest_positional(double value, std::uint64_t& q, int& decimals) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-3 && magnitude < 1e14)) return false;
    // Normal and below 2^47 with a 53-bit mantissa: the exponent lies in -62..-6.
    const auto [mantissa, e, power_of_two] = binary_value(magnitude);
    const Neighbours neighbours{-e, (mantissa & 1) == 0, power_of_two};
    // Up to three decimals mantissa·10^d stays below 2^63: 64-bit arithmetic.
    for (decimals = 0; decimals <= 3; ++decimals)
        if (neighbours.nearest_reading_back<std::uint64_t>(mantissa * kPow10[decimals],
                                                           kPow10[decimals], q))
            return true;
    for (; decimals <= 19; ++decimals) {
        u128 nearest = 0;
        if (!neighbours.nearest_reading_back<u128>(static_cast<u128>(mantissa) * kPow10[decimals],
                                                   kPow10[decimals], nearest))
            continue;
        if (nearest > UINT64_MAX) return false;
        q = static_cast<std::uint64_t>(nearest);
        return true;
    }
    return false;
}

// The general shortest conversion, reshaped: positional for decimal exponents
// -4..15, otherwise the library's "1e+16" / "2.5e-05" form.
void write_shortest_by_library(TextWriter& out, double value) {
    char buf[64];
    const auto [ptr, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec != std::errc()) return;
    const std::string_view sci(buf, static_cast<std::size_t>(ptr - buf));

    // sci is "[-]d[.ddd]e±XX": split it into sign, digits and decimal exponent.
    const std::size_t e_pos = sci.find('e');
    int exponent = 0;
    std::from_chars(sci.data() + e_pos + (sci[e_pos + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    if (exponent < -4 || exponent > 15) return out.put(sci);
    const bool negative = sci.front() == '-';
    char digits[48];  // 17 at most; room enough that no copy of them can reach past it
    std::size_t n = 0;
    for (char c : sci.substr(negative ? 1 : 0, e_pos - (negative ? 1 : 0)))
        if (c != '.') digits[n++] = c;
    const std::string_view all(digits, n);

    if (negative) out.put('-');
    if (exponent >= 0) {
        const auto int_len = static_cast<std::size_t>(exponent) + 1;
        if (n <= int_len) {
            out.put(all);
            for (std::size_t i = n; i < int_len; ++i) out.put('0');
            out.put(".0");
        } else {
            out.put(all.substr(0, int_len));
            out.put('.');
            out.put(all.substr(int_len));
        }
    } else {
        out.put("0.");
        for (int i = 0; i < -exponent - 1; ++i) out.put('0');
        out.put(all);
    }
}

void write_fixed_in_general(TextWriter& out, double value, int decimals) {
    u128 q = 0;
    if (!scale_exactly(value, decimals, q)) return write_fixed_by_library(out, value, decimals);
    const bool negative = std::signbit(value);
    if (q > UINT64_MAX) return write_wide_scaled(out, q, decimals, negative);
    put_scaled(out, static_cast<std::uint64_t>(q), decimals, negative);
}

// The summaries' and checks' own formats (no, two or four decimals), each as one
// straight run: the decimals constant throughout, the common magnitudes (below
// 2^52 for up to three decimals) in 64-bit arithmetic. Everything else as in general.
template <int kDecimals>
void write_fixed_as(TextWriter& out, double value) {
    const auto [mantissa, e, power_of_two] = binary_value(value);
    std::uint64_t q = 0;
    if constexpr (kDecimals <= 3) {
        if (e >= 0) return write_fixed_in_general(out, value, kDecimals);
        q = -e >= 64 ? 0 : round_shifted(mantissa * kPow10[kDecimals], -e);
    } else {
        u128 wide = 0;
        if (!scale_exactly(value, kDecimals, wide) || wide > UINT64_MAX)
            return write_fixed_in_general(out, value, kDecimals);
        q = static_cast<std::uint64_t>(wide);
    }
    put_scaled(out, q, kPow10[kDecimals], kDecimals, std::signbit(value));
}

}  // namespace

void write_fixed(TextWriter& out, double value, int decimals) {
    if (decimals == 2) return write_fixed_as<2>(out, value);
    if (decimals == 4) return write_fixed_as<4>(out, value);
    if (decimals == 0) return write_fixed_as<0>(out, value);
    write_fixed_in_general(out, value, decimals);
}

void write_shortest(TextWriter& out, double value) {
    if (!std::isfinite(value)) return out.put(non_finite(value));
    if (value == 0) return out.put(std::signbit(value) ? "-0.0" : "0.0");
    std::uint64_t q = 0;
    int decimals = 0;
    if (!shortest_positional(value, q, decimals)) return write_shortest_by_library(out, value);
    put_scaled(out, q, decimals, value < 0);
    if (decimals == 0) out.put(".0");
}

void write_whole(TextWriter& out, double value) {
    if (value == 0.0) return out.put('0');
    write_fixed(out, value, 0);
}

void append_fixed(std::string& out, double value, int decimals) {
    TextWriter writer(out);
    write_fixed(writer, value, decimals);
}

void append_shortest(std::string& out, double value) {
    TextWriter writer(out);
    write_shortest(writer, value);
}

std::string format_fixed(double value, int decimals) {
    std::string out;
    append_fixed(out, value, decimals);
    return out;
}

std::string format_shortest(double value) {
    std::string out;
    append_shortest(out, value);
    return out;
}

std::string format_whole(double value) {
    std::string out;
    TextWriter writer(out);
    write_whole(writer, value);
    writer.finish();
    return out;
}

}  // namespace brisane
