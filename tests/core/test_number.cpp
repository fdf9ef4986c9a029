#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/number.hpp"
#include "core/text.hpp"
#include "core/text_writer.hpp"

using namespace brisane;

namespace {

// A text of `shortest` to `longest` characters drawn from `alphabet`, in which a
// character given several times comes up more often.
std::string random_text(std::mt19937_64& random, std::string_view alphabet, int shortest,
                        int longest) {
    std::string text(
        static_cast<std::size_t>(std::uniform_int_distribution<>(shortest, longest)(random)), ' ');
    for (char& c : text)
        c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    return text;
}

struct ReadCase {
    const char* text;
    double expected;
};

TEST(ReadNumber, ReadsTheGrammar) {
    const ReadCase cases[] = {
        {"12", 12},    {"12.", 12},
        {".5", 0.5},   {"0.25", 0.25},
        {"1e3", 1000}, {"2.5E-2", 0.025},
        {"+4", 4},     {" 7", 7},
        {"7 \t\n", 7}, {"5.25", 5.25},
        {"00012", 12}, {"1E+2", 100},
        {"0.1", 0.1},  {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto& c : cases) {
        const auto r = read_number(c.text);
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(r.value(), c.expected) << c.text;
    }
}

TEST(ReadNumber, KeepsTheSignOfZeroAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::signbit(read_number("-0").value()));
    EXPECT_TRUE(std::signbit(read_number("-0.0").value()));
    EXPECT_EQ(read_number("1e999999").value(), inf);
    EXPECT_EQ(read_number("-1e999999").value(), -inf);
    EXPECT_EQ(read_number("1e99999999999999999999999").value(), inf);
    const double tiny = read_number("1e-999999").value();
    EXPECT_EQ(tiny, 0.0);
    EXPECT_FALSE(std::signbit(tiny));
    EXPECT_TRUE(std::signbit(read_number("-1e-400").value()));
    EXPECT_EQ(read_number("0e99999999999").value(), 0.0);
    // The largest double, and the first text that rounds past it.
    EXPECT_EQ(read_number("1.7976931348623157e308").value(), std::numeric_limits<double>::max());
    EXPECT_EQ(read_number("1.7976931348623159e308").value(), inf);
    EXPECT_EQ(read_number("4.9e-324").value(), std::numeric_limits<double>::denorm_min());
}

// Beyond the double's range a text is infinite or zero by the place of its leading
// digit, wherever the point and the exponent put it.
TEST(ReadNumber, SaturatesByThePlaceOfTheLeadingDigit) {
    const double inf = std::numeric_limits<double>::infinity();
    const ReadCase cases[] = {
        {"0.00001e314", inf},        {"0.00001e313", 1e308},  {"100000e304", inf},
        {"12345e-330", 0.0},         {".5e-323", 5e-324},     {"000.000e999999", 0.0},
        {"99999e-99999999999", 0.0}, {"-00.0001e-400", -0.0}, {"+1.e309", inf},
    };
    for (const auto& c : cases) {
        const auto r = read_number(c.text);
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(r.value(), c.expected) << c.text;
        EXPECT_EQ(std::signbit(r.value()), c.text[0] == '-') << c.text;
    }
}

TEST(ReadNumber, RoundsHalfwayToEven) {
    // 2^53 + 1 lies halfway between two doubles: the even one wins.
    EXPECT_EQ(read_number("9007199254740993").value(), 9007199254740992.0);
    EXPECT_EQ(read_number("9007199254740995").value(), 9007199254740996.0);
    // Halfway, but with a digit far beyond the 17th tipping it upwards.
    const std::string above = "9007199254740993." + std::string(400, '0') + "1";
    EXPECT_EQ(read_number(above).value(), 9007199254740994.0);
}

TEST(ReadNumber, RefusesOtherText) {
    for (const char* text :
         {"",     ".",    " ",     "-",        "+",           "1e",       "1e+",       "e5",
          "1,5",  "abc",  "5m",    "1.2.3",    "--1",         "+-1",      "1 2",       "inf",
          "nan",  "0x10", "1e5.5", "-inf",     "+nan",        "infinity", "-Infinity", ".e5",
          "-.",   "1.e",  "1e-",   "1E",       "0x1p3",       "- 1",      "1e5e5",     "1..5",
          "+.e1", "-0x1", "1e+-5", "\xd9\xa3", "\xef\xbc\x91"}) {
        const auto r = read_number(text);
        EXPECT_FALSE(r.ok()) << text;
        // A text refused leaves the figure the chain of fields held.
        double figure = 42;
        Failure failure;
        EXPECT_FALSE(read_field(text, "Length: ", figure, failure)) << text;
        EXPECT_EQ(figure, 42) << text;
        EXPECT_EQ(failure.message.rfind("Length: ", 0), 0u) << text;
    }
}

TEST(ReadNumber, DescriptionNamesTheTextAndStaysShort) {
    EXPECT_NE(read_number("abc").message().find("\"abc\""), std::string::npos);
    EXPECT_NE(read_number("").message().find("\"\""), std::string::npos);
    const std::string nul("1\0002", 3);
    EXPECT_NE(read_number(nul).message().find("\\u0000"), std::string::npos);
    const std::string pasted(4 << 20, '7');
    const auto huge = read_number(pasted + "x");
    ASSERT_FALSE(huge.ok());
    EXPECT_LT(huge.message().size(), 200u);
    // A megabyte of digits is still one number.
    EXPECT_EQ(read_number(pasted).value(), std::numeric_limits<double>::infinity());
}

TEST(ValidateNumbers, FollowsTheFieldRule) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},     {".", true},    {"12", true},     {"12.", true},     {".5", true},
        {"0.25", true}, {"1e3", true},  {"2.5E-2", true}, {"+4", true},      {" 7", true},
        {"-0", true},   {"-0.0", true}, {"-", false},     {"+", false},      {"1e", false},
        {"1e+", false}, {"e5", false},  {" ", false},     {"-5", false},     {"-0.1", false},
        {"1,5", false}, {"abc", false}, {"5m", false},    {"-1e-999", true}, {"1e999999", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validate_numbers(c.text), c.accepted) << '"' << c.text << '"';
    // So close to zero that it reads as negative zero, which the rule lets through.
    EXPECT_TRUE(validate_numbers("-0." + std::string(400, '0') + "1"));
    EXPECT_FALSE(validate_numbers("-0." + std::string(20, '0') + "1"));
}

// Checking a field and reading it in one pass must give what the rule and the
// reader give apart, whatever the text: a verdict that never differs from the rule
// as stated, and the very double read_number reads (negative zero included).
TEST(ReadFieldNumber, AgreesWithTheRuleAndTheReaderOnAnyText) {
    const auto check = [](const std::string& text) {
        const auto number = read_number(text);
        const bool typing = text.empty() || text == ".";
        const bool unsigned_ok = typing || (number.ok() && number.value() >= 0.0);
        const bool signed_ok = typing || text == "-" || text == "-." || number.ok();
        for (const bool negatives : {false, true}) {
            const FieldNumber field = read_field_number(text, negatives);
            EXPECT_EQ(field.accepted, negatives ? signed_ok : unsigned_ok)
                << '"' << text << "\" negatives " << negatives;
            ASSERT_EQ(field.read, number.ok()) << '"' << text << '"';
            if (field.read) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(field.value),
                          std::bit_cast<std::uint64_t>(number.value()))
                    << '"' << text << '"';
            }
        }
    };
    for (const char* text : {"",
                             ".",
                             "-",
                             "-.",
                             "+",
                             "+.",
                             "0",
                             "-0",
                             "-0.0",
                             "+0",
                             "12.3456",
                             "-12.5",
                             "007",
                             "9007199254740992",
                             "9007199254740993",
                             "-9007199254740993",
                             "1234567890123456789",
                             "12345678901234567890",
                             "0000000000000000000001",
                             " 7",
                             "7 ",
                             "1e3",
                             "-1e-999",
                             "1e999",
                             "1.2.3",
                             "--1",
                             "12,5",
                             "abc",
                             "\xe2\x88\x92"
                             "1"})
        check(text);
    check(std::string("1\0", 2));
    check("-0." + std::string(400, '0') + "1");
    std::mt19937_64 random(12);
    const std::string alphabet = "00001234567899..-+e \t";
    for (int i = 0; i < 200000; ++i) check(random_text(random, alphabet, 0, 26));
}

// The temperature fields' rule: what the field rule takes, every negative number,
// and the two beginnings of one typed from the left; nothing else.
TEST(ValidateSignedNumbers, TakesNegativesAndTheirBeginnings) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},
        {".", true},
        {"-", true},
        {"-.", true},
        {"-1", true},
        {"-12.5", true},
        {"-.5", true},
        {"-40", true},
        {"-1e3", true},
        {"12", true},
        {"+4", true},
        {" -7 ", true},
        {"-0", true},
        {"+", false},
        {"+.", false},
        {"--1", false},
        {"-e5", false},
        {"1-", false},
        {"- 1", false},
        {"-1e", false},
        {"-1,5", false},
        {"abc", false},
        {" ", false},
        {"-inf", false},
        {"-nan", false},
        {"\xe2\x88\x92"
         "1",
         false},  // U+2212 MINUS SIGN is not the sign the reader takes
    };
    for (const auto& c : cases)
        EXPECT_EQ(validate_signed_numbers(c.text), c.accepted) << '"' << c.text << '"';
    // Every text the field rule lets through, the signed rule does too.
    for (const char* text : {"", ".", "12.", "1e3", "-0", "-0.0", "-1e-999", "1e999999"})
        EXPECT_TRUE(validate_numbers(text) && validate_signed_numbers(text)) << text;
}

TEST(FormatFixed, RoundsFromTheExactValue) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {7.125, 2, "7.12"},  // exact tie: to even
        {7.135, 2, "7.13"},  // the double lies below the half
        {8.615, 2, "8.62"},  // the double lies above the half
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {0.07188, 4, "0.0719"},
        {240, 2, "240.00"},
        {-0.0, 2, "-0.00"},
        {1e16, 2, "10000000000000000.00"},
        {123456789012345678.0, 2, "123456789012345680.00"},
        {1e-300, 2, "0.00"},
        {6.62 * 1.3, 2, "8.61"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_fixed(c.value, c.decimals), c.expected) << c.value;
}

// The library's correctly rounded conversion, as the reference.
std::string reference_fixed(double value, int decimals) {
    std::string out(400, '\0');
    const auto result = std::to_chars(out.data(), out.data() + out.size(), value,
                                      std::chars_format::fixed, decimals);
    out.resize(static_cast<std::size_t>(result.ptr - out.data()));
    return out;
}

TEST(FormatFixed, AgreesWithTheExactConversionAcrossMagnitudes) {
    std::mt19937_64 random(20261220);
    std::uniform_int_distribution<int> exponent(-80, 70);
    std::uniform_int_distribution<std::uint64_t> mantissa(0, (1ull << 52) - 1);
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t bits = (static_cast<std::uint64_t>(exponent(random) + 1023) << 52) |
                                   mantissa(random) | (i % 2 ? 1ull << 63 : 0);
        const double value = std::bit_cast<double>(bits);
        const int decimals = i % 10;
        ASSERT_EQ(format_fixed(value, decimals), reference_fixed(value, decimals))
            << format_shortest(value) << " with " << decimals;
    }
    // Exact ties at every position, and values that only just miss one.
    for (int decimals = 0; decimals <= 9; ++decimals) {
        for (double tie : {0.5, 2.5, 0.125, 7.125, 1.0 / 1024, 1e-10, 5e-324, 123456789.5}) {
            for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300), -tie})
                ASSERT_EQ(format_fixed(v, decimals), reference_fixed(v, decimals)) << v;
        }
    }
}

// The figures summaries and checks show: volumes, weights, concentrations and
// specific volumes typed or computed from typed dimensions, with two or four
// decimals, and the doubles beside exact ties, where rounding goes wrong first.
TEST(FormatFixed, AgreesWithTheExactConversionOnSummaryFigures) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> magnitude(-4, 8);
    for (int i = 0; i < 200000; ++i) {
        const double value = std::pow(10.0, magnitude(random));
        for (int decimals : {0, 1, 2, 3, 4}) {
            ASSERT_EQ(format_fixed(value, decimals), reference_fixed(value, decimals))
                << std::hexfloat << value << " with " << decimals;
        }
    }
    for (int decimals = 0; decimals <= 4; ++decimals) {
        for (std::int64_t n = 0; n < 20000; n += 7) {
            // n + 0.5 units of the last decimal: an exact tie whenever it is a double.
            const double tie = (static_cast<double>(n) + 0.5) / std::pow(10.0, decimals);
            for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300), -tie})
                ASSERT_EQ(format_fixed(v, decimals), reference_fixed(v, decimals)) << v;
        }
    }
}

TEST(FormatFixed, WritesEveryIntegerDigitOfHugeValues) {
    const std::string max = format_fixed(std::numeric_limits<double>::max(), 2);
    EXPECT_EQ(max.size(), 309u + 3u);
    EXPECT_EQ(max.substr(0, 20), "17976931348623157081");
    EXPECT_EQ(max.substr(max.size() - 3), ".00");
    EXPECT_EQ(max.find('e'), std::string::npos);
    EXPECT_EQ(format_fixed(1e300, 2).substr(0, 40), "1000000000000000052504760255204420248704");
}

TEST(FormatFixedAndShortest, WriteNonFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (auto* format : {+[](double v) { return format_fixed(v, 2); },
                         +[](double v) { return format_shortest(v); }}) {
        EXPECT_EQ(format(inf), "inf");
        EXPECT_EQ(format(-inf), "-inf");
        EXPECT_EQ(format(nan), "nan");
        EXPECT_EQ(format(-nan), "nan");
    }
}

TEST(FormatShortest, ChoosesPositionalOrExponentByTheDecimalExponent) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0.0"},
        {-0.0, "-0.0"},
        {350, "350.0"},
        {12.5, "12.5"},
        {1.0, "1.0"},
        {0.96, "0.96"},
        {0.1 + 0.2, "0.30000000000000004"},
        {7.000000000000001, "7.000000000000001"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {2.5e-05, "2.5e-05"},
        {1e-05, "1e-05"},
        {1e300, "1e+300"},
        {5e-324, "5e-324"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {-1234.5, "-1234.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_shortest(c.value), c.expected) << c.expected;
}

// Recent figures are written from the texts kept of them: a figure written again, after
// thousands of others that share its place, is written as it was the first time, and
// each text still reads back to its own double.
TEST(FormatShortest, WritesARecurringFigureAsTheFirstTime) {
    std::mt19937_64 random(11);
    std::vector<double> figures;
    for (int i = 0; i < 4000; ++i) {
        const double magnitude = std::pow(10.0, static_cast<int>(random() % 40) - 20);
        const double figure = static_cast<double>(random() % 100000) / 1000 * magnitude;
        figures.push_back(i % 3 == 0 ? -figure : figure);
        if (i % 5 == 0) figures.push_back(1 + static_cast<double>(i % 7) / 100);  // recurring
    }
    std::vector<std::string> first;
    for (double v : figures) first.push_back(format_shortest(v));
    std::string again, expected;
    {
        TextWriter out(again);
        for (std::size_t i = figures.size(); i-- > 0;) {
            write_shortest(out, figures[i]);
            out.put('|');
            expected += first[i] + '|';
        }
    }
    EXPECT_EQ(again, expected);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const auto back = read_number(first[i]);
        ASSERT_TRUE(back.ok()) << first[i];
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.value()),
                  std::bit_cast<std::uint64_t>(figures[i]))
            << first[i];
    }
}

// Positional figures, which a summary shows most, against the library's own shortest
// fixed form: figures of a few decimals as typed, their neighbours one step away, the
// figures around powers of two and ten, and any double of the positional range.
TEST(FormatShortest, PositionalFiguresAreTheLibrarysShortestFixedForm) {
    const auto library = [](double v) {
        char text[400];
        const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
        EXPECT_EQ(ec, std::errc());
        std::string out(text, end);
        if (out.find('.') == std::string::npos) out += ".0";
        return out;
    };
    std::mt19937_64 random(41);
    std::vector<double> figures;
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(random() % 6);
        const double whole = std::pow(10.0, static_cast<double>(random() % 17));
        const double typed =
            static_cast<double>(random() % static_cast<std::uint64_t>(whole * 10)) /
            std::pow(10.0, decimals);
        figures.push_back(typed);
        figures.push_back(std::nextafter(typed, 0.0));
        figures.push_back(std::nextafter(typed, 1e300));
        figures.push_back(-typed);
        // Any double from 2^-14 to 2^54.
        figures.push_back(std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52,
                                     static_cast<int>(random() % 69) - 14));
    }
    for (int e = -13; e <= 53; ++e)
        for (const double v : {std::ldexp(1.0, e), std::nextafter(std::ldexp(1.0, e), 0.0)})
            figures.push_back(v);
    for (int e = -4; e <= 15; ++e)
        for (const double v : {std::pow(10.0, e), std::nextafter(std::pow(10.0, e), 0.0)})
            figures.push_back(v);
    for (const double v : figures) {
        if (!(std::fabs(v) >= 1e-4 && std::fabs(v) < 1e16) && v != 0) continue;
        ASSERT_EQ(format_shortest(v), library(v)) << std::bit_cast<std::uint64_t>(v);
    }
}

TEST(FormatShortest, ReadsBackToTheSameDouble) {
    for (double v :
         {0.1, 1.0 / 3, 2.0 / 3, 1e-310, 123.456, 1e23, 8.606, 0.07188, 9007199254740993.0}) {
        const auto back = read_number(format_shortest(v));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.value()), std::bit_cast<std::uint64_t>(v));
    }
}

// Many figures and texts into one string, as a summary or a batch writes them:
// the same text as the one-number formats give, however the pieces fall against
// the room the writer makes.
TEST(TextWriter, WritesWhatTheFormatsWriteAfterWhatTheStringHeld) {
    std::mt19937_64 random(3);
    std::string expected = "kept: ";
    std::string out = expected;
    {
        TextWriter writer(out);
        for (int i = 0; i < 20000; ++i) {
            const double value = std::ldexp(static_cast<double>(random() % 100000), -(i % 20));
            switch (i % 4) {
                case 0:
                    write_fixed(writer, value, i % 5);
                    expected += format_fixed(value, i % 5);
                    break;
                case 1:
                    write_shortest(writer, value);
                    expected += format_shortest(value);
                    break;
                case 2: {
                    // Longer than the room the writer makes at a time, now and then.
                    const std::string text(static_cast<std::size_t>(random() % 700),
                                           static_cast<char>('a' + i % 26));
                    writer.put(text);
                    expected += text;
                    break;
                }
                default:
                    writer.put(" m\u00B3\n");
                    expected += " m\u00B3\n";
            }
        }
        EXPECT_EQ(writer.written(), std::string_view(expected).substr(6));
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.size(), expected.size()) << "the unused room is cut off at the end";
}

// Short texts are copied in overlapping blocks rather than byte by byte: every
// length across the block sizes, at every alignment, keeps every byte in its place.
TEST(TextWriter, CopiesTextsOfEveryLengthByteForByte) {
    std::string source;
    for (int i = 0; i < 100; ++i) source += static_cast<char>(' ' + i % 95);
    std::string expected, out;
    {
        TextWriter writer(out);
        for (std::size_t offset = 0; offset < 9; ++offset) {
            for (std::size_t n = 0; n <= 80; ++n) {
                const std::string_view text = std::string_view(source).substr(offset, n);
                writer.put(text);
                expected += text;
            }
        }
    }
    EXPECT_EQ(out, expected);
}

TEST(TextWriter, ClearKeepsWhatCameBeforeAndWritesAgainFromThere) {
    std::string out = "head";
    TextWriter writer(out);
    writer.put("first part");
    EXPECT_EQ(writer.written(), "first part");
    writer.clear();
    write_fixed(writer, 2.5, 2);
    EXPECT_EQ(writer.written(), "2.50");
    writer.finish();
    EXPECT_EQ(out, "head2.50");
    write_whole(writer, 1e20);  // the writer goes on after finish()
    writer.finish();
    EXPECT_EQ(out, "head2.50" + std::string("1") + std::string(20, '0'));
}

TEST(FormatWhole, WritesAllDigitsWithoutSign) {
    EXPECT_EQ(format_whole(0), "0");
    EXPECT_EQ(format_whole(-0.0), "0");
    EXPECT_EQ(format_whole(6), "6");
    EXPECT_EQ(format_whole(1e20), "100000000000000000000");
    EXPECT_EQ(format_whole(1e300), format_fixed(1e300, 0));
    EXPECT_EQ(format_whole(1e300).size(), 301u);
}

// Short texts are compared a word at a time: a difference at any byte of any
// length must still make them unequal, and the same bytes equal.
TEST(SameText, AgreesWithEqualityAtEveryLengthAndPosition) {
    for (std::size_t length = 0; length <= 24; ++length) {
        const std::string text(length, 'k');
        EXPECT_TRUE(same_text(text, std::string(length, 'k'))) << length;
        EXPECT_FALSE(same_text(text, std::string(length + 1, 'k'))) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string other = text;
            other[at] = 'j';
            EXPECT_FALSE(same_text(text, other)) << length << " at " << at;
            other[at] = static_cast<char>('k' ^ 0x80);
            EXPECT_FALSE(same_text(other, text)) << length << " at " << at;
        }
    }
}

}  // namespace
