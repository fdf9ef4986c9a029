#include "core/number.hpp"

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
bool read_digits_as_word(const char* p, std::size_t n, std::uint64_t& whole,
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

bool read_short_decimal(std::string_view s, double& out) {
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

FieldNumber read_field_number(std::string_view text, bool negatives_allowed) {
    FieldNumber field;
    // The common text, such as "12.3456": read once, and the rule decided by its sign
    // (negative zero counts as zero).
    if (read_short_decimal(text, field.value)) {
        field.read = true;
        field.accepted = negatives_allowed || !(field.value < 0.0);
        return field;
    }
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

}  // namespace

namespace {

constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};

using u128 = unsigned __int128;

// q = round(|value|·10^decimals), halfway to even, by integer arithmetic on the
// double's exact binary value mantissa·2^e. Covers every value below 2^63 with up
// to nine decimals, the magnitudes a calculation produces; false otherwise.
bool scale_exactly(double value, int decimals, u128& q) {
    if (decimals < 0 || decimals > 9) return false;
    // Read from the bits: no library call on the way.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int e = (biased == 0 ? 1 : biased) - 1075;
    if (e > 10) return false;                                            // 2^63 and above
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

template <int kDecimals>
char* write_fixed_backwards(char* last, std::uint64_t scaled) {
    // A constant divisor: the compiler multiplies instead of dividing.
    constexpr std::uint64_t kUnit = kPow10[kDecimals];
    char* first = last;
    if constexpr (kDecimals > 0) {
        first = write_digits_backwards(first, scaled % kUnit, kDecimals);
        *--first = '.';
    }
    return write_digits_backwards(first, scaled / kUnit, 1);
}

char* write_fixed_backwards(char* last, std::uint64_t scaled, int decimals) {
    switch (decimals) {
        case 0:
            return write_fixed_backwards<0>(last, scaled);
        case 1:
            return write_fixed_backwards<1>(last, scaled);
        case 2:
            return write_fixed_backwards<2>(last, scaled);
        case 3:
            return write_fixed_backwards<3>(last, scaled);
        case 4:
            return write_fixed_backwards<4>(last, scaled);
        case 5:
            return write_fixed_backwards<5>(last, scaled);
        case 6:
            return write_fixed_backwards<6>(last, scaled);
        case 7:
            return write_fixed_backwards<7>(last, scaled);
        case 8:
            return write_fixed_backwards<8>(last, scaled);
        default:
            return write_fixed_backwards<9>(last, scaled);
    }
}

// q/10^decimals in fixed notation, with at least one integer digit.
void append_scaled(std::string& out, u128 q, int decimals, bool negative) {
    char text[48];
    char* const last = text + sizeof text;
    char* first = last;
    if (q <= UINT64_MAX) {
        first = write_fixed_backwards(first, static_cast<std::uint64_t>(q), decimals);
    } else {
        // Beyond 64 bits (values near 2^63 with many decimals): digit by digit.
        int written = 0;
        while (q != 0 || written <= decimals) {
            *--first = static_cast<char>('0' + static_cast<int>(q % 10));
            q /= 10;
            if (++written == decimals) *--first = '.';
        }
    }
    if (negative) *--first = '-';
    out.append(first, static_cast<std::size_t>(last - first));
}

bool append_fixed_by_integers(std::string& out, double value, int decimals) {
    u128 q = 0;
    if (!scale_exactly(value, decimals, q)) return false;
    append_scaled(out, q, decimals, std::signbit(value));
    return true;
}

// The shortest form of the values summaries show most, such as 1234.5 or 0.96:
// the fewest decimals whose correctly rounded text reads back as the value. With
// the decimals as few as can be, that text is also the nearest of its length, so
// it is the very text the general shortest conversion writes. Zero, magnitudes
// outside 0.001 to 10^14 and values needing more than nine decimals go to it.
bool append_shortest_positional(std::string& out, double value) {
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return true;
    }
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-3 && magnitude < 1e14)) return false;
    for (int decimals = 0; decimals <= 9; ++decimals) {
        u128 q = 0;
        if (!scale_exactly(magnitude, decimals, q) || q > (u128{1} << 53)) return false;
        // Both q and 10^decimals are exact doubles: the division rounds as reading
        // the text back would.
        if (static_cast<double>(static_cast<std::uint64_t>(q)) /
                static_cast<double>(kPow10[decimals]) !=
            magnitude)
            continue;
        append_scaled(out, q, decimals, value < 0);
        if (decimals == 0) out += ".0";
        return true;
    }
    return false;
}

}  // namespace

void append_fixed(std::string& out, double value, int decimals) {
    if (!std::isfinite(value)) {
        out += non_finite(value);
        return;
    }
    if (append_fixed_by_integers(out, value, decimals)) return;
    // The largest double has 309 integer digits; small values need no heap.
    char small[64];
    const bool fits = std::fabs(value) < 1e30 && decimals <= 20;
    std::string large;
    if (!fits) large.resize(320 + static_cast<std::size_t>(decimals));
    char* first = fits ? small : large.data();
    char* last = fits ? small + sizeof small : large.data() + large.size();
    const auto [ptr, ec] = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    if (ec == std::errc()) out.append(first, ptr);
}

void append_shortest(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += non_finite(value);
        return;
    }
    if (append_shortest_positional(out, value)) return;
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
    if (exponent < -4 || exponent > 15) {
        out += sci;
        return;
    }
    const bool negative = sci.front() == '-';
    char digits[24];
    std::size_t n = 0;
    for (char c : sci.substr(negative ? 1 : 0, e_pos - (negative ? 1 : 0)))
        if (c != '.') digits[n++] = c;
    const std::string_view all(digits, n);

    if (negative) out += '-';
    if (exponent >= 0) {
        const auto int_len = static_cast<std::size_t>(exponent) + 1;
        if (n <= int_len) {
            out += all;
            out.append(int_len - n, '0');
            out += ".0";
        } else {
            out += all.substr(0, int_len);
            out += '.';
            out += all.substr(int_len);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += all;
    }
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
    if (value == 0.0) return "0";
    return format_fixed(value, 0);
}

}  // namespace brisane
