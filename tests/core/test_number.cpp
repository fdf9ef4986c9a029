/*
 * Checks the conversions between text and double in both directions, together with the rules that
 * decide whether a number field accepts what is typed. Most tests walk a table of inputs with
 * exact expected results, compared without tolerance because the conversions are meant to be
 * correctly rounded. Where a zero's sign matters, the tests look at the sign bit or at the whole
 * bit pattern, since == treats both zeros as equal. read_number is the reference for the rest: the
 * one-pass field reader is compared with it on random texts, and the shortest format is read back
 * through it. The tests share no state and can run in any order.
 */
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
    // Both ends of the distribution are inclusive, so a shortest of 0 can yield an empty text. The
    // spaces are placeholders that the loop overwrites.
    std::string text(
        static_cast<std::size_t>(std::uniform_int_distribution<>(shortest, longest)(random)), ' ');
    // The upper bound is the last index because this distribution includes it. The alphabet must
    // not be empty: size() - 1 would wrap round to the largest size_t and the index would run
    // outside it.
    for (char& c : text)
        c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    return text;
}

// The expected value is compared with ==, which cannot tell -0.0 from 0.0, so a test that cares
// about the sign of zero has to check it separately.
struct ReadCase {
    const char* text;
    double expected;
};

TEST(ReadNumber, ReadsTheGrammar) {
    // A point may lack digits on one side, leading zeros and surrounding blanks are ignored, and
    // the exponent takes either letter case and an optional sign. The last text has 30 digits,
    // more than a double can hold, and must read as the nearest double.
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
        // A refused text ends the test here, before value() is asked of a result that holds none.
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(r.value(), c.expected) << c.text;
    }
}

TEST(ReadNumber, KeepsTheSignOfZeroAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    // signbit is needed because -0.0 == 0.0 is true, so an equality check would pass even if the
    // sign were lost.
    EXPECT_TRUE(std::signbit(read_number("-0").value()));
    EXPECT_TRUE(std::signbit(read_number("-0.0").value()));
    EXPECT_EQ(read_number("1e999999").value(), inf);
    EXPECT_EQ(read_number("-1e999999").value(), -inf);
    // The exponent itself is too large for a 64-bit integer, so a reader that let it overflow
    // could end up with a wrong finite value.
    EXPECT_EQ(read_number("1e99999999999999999999999").value(), inf);
    const double tiny = read_number("1e-999999").value();
    EXPECT_EQ(tiny, 0.0);
    EXPECT_FALSE(std::signbit(tiny));
    EXPECT_TRUE(std::signbit(read_number("-1e-400").value()));
    // Zero digits stay zero whatever the exponent, so a huge exponent alone must not lead to
    // infinity.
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
    // In 0.00001e314 the leading digit stands at 10^-5, which gives 1e309 and overflows, while
    // 0.00001e313 is a plain 1e308. Likewise 12345e-330 is 1.2345e-326, less than half the
    // smallest double, and becomes zero. Judging by the exponent alone would get such texts wrong.
    const ReadCase cases[] = {
        {"0.00001e314", inf},        {"0.00001e313", 1e308},  {"100000e304", inf},
        {"12345e-330", 0.0},         {".5e-323", 5e-324},     {"000.000e999999", 0.0},
        {"99999e-99999999999", 0.0}, {"-00.0001e-400", -0.0}, {"+1.e309", inf},
    };
    for (const auto& c : cases) {
        const auto r = read_number(c.text);
        ASSERT_TRUE(r.ok()) << c.text;
        EXPECT_EQ(r.value(), c.expected) << c.text;
        // The sign is taken from the first character, so the -0.0 row is really tested here; the
        // equality above would accept either zero.
        EXPECT_EQ(std::signbit(r.value()), c.text[0] == '-') << c.text;
    }
}

TEST(ReadNumber, RoundsHalfwayToEven) {
    // 2^53 + 1 lies halfway between two doubles: the even one wins.
    EXPECT_EQ(read_number("9007199254740993").value(), 9007199254740992.0);
    // Above 2^53 doubles are 2 apart, so this lies midway between ...994 and ...996. The tie goes
    // up this time, because ...996 has the even significand, whereas the previous tie went down.
    EXPECT_EQ(read_number("9007199254740995").value(), 9007199254740996.0);
    // Halfway, but with a digit far beyond the 17th tipping it upwards.
    const std::string above = "9007199254740993." + std::string(400, '0') + "1";
    // Without the final 1 this would be the tie above and give ...992. A reader that dropped
    // digits after some fixed count would return that.
    EXPECT_EQ(read_number(above).value(), 9007199254740994.0);
}

TEST(ReadNumber, RefusesOtherText) {
    // The list includes words and hexadecimal forms that strtod would take, such as inf, nan and
    // 0x10, as well as a comma used as decimal point. The last two entries are bytes outside
    // ASCII.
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
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the label passed to read_field.
        EXPECT_EQ(failure.message.rfind("Length: ", 0), 0u) << text;
    }
}

TEST(ReadNumber, DescriptionNamesTheTextAndStaysShort) {
    EXPECT_NE(read_number("abc").message().find("\"abc\""), std::string::npos);
    EXPECT_NE(read_number("").message().find("\"\""), std::string::npos);
    // The length is given because a plain C string would end at the NUL. The octal escape takes at
    // most three digits, so the 2 after it is a character of its own.
    const std::string nul("1\0002", 3);
    EXPECT_NE(read_number(nul).message().find("\\u0000"), std::string::npos);
    const std::string pasted(4 << 20, '7');
    // The added x turns about four million valid digits into a refused text, whose message must
    // quote it in shortened form to stay below 200 characters.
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
    // An empty text and a lone point pass although read_number refuses them, since they can be the
    // start of a number. A minus sign is judged by the value read: -0.1 is refused, but -1e-999
    // underflows to negative zero and passes.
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
    // With 20 zeros the value is -1e-21, which a double can hold as a true negative, so it is
    // refused.
    EXPECT_FALSE(validate_numbers("-0." + std::string(20, '0') + "1"));
}

// Checking a field and reading it in one pass must give what the rule and the
// reader give apart, whatever the text: a verdict that never differs from the rule
// as stated, and the very double read_number reads (negative zero included).
TEST(ReadFieldNumber, AgreesWithTheRuleAndTheReaderOnAnyText) {
    // Works out both expected verdicts from read_number and the stated rules, then compares them
    // with read_field_number for either setting of negatives.
    const auto check = [](const std::string& text) {
        const auto number = read_number(text);
        const bool typing = text.empty() || text == ".";
        // The && keeps value() from being called on a refused text. Negative zero satisfies >= 0.0
        // and is therefore accepted.
        const bool unsigned_ok = typing || (number.ok() && number.value() >= 0.0);
        const bool signed_ok = typing || text == "-" || text == "-." || number.ok();
        for (const bool negatives : {false, true}) {
            const FieldNumber field = read_field_number(text, negatives);
            EXPECT_EQ(field.accepted, negatives ? signed_ok : unsigned_ok)
                << '"' << text << "\" negatives " << negatives;
            // Whether a number was read must not depend on negatives, even when the field refuses
            // it: -5 without negatives is read but not accepted. A failed ASSERT leaves just this
            // lambda, so the remaining texts are still checked.
            ASSERT_EQ(field.read, number.ok()) << '"' << text << '"';
            if (field.read) {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(field.value),
                          std::bit_cast<std::uint64_t>(number.value()))
                    << '"' << text << '"';
            }
        }
    };
    // Covers bare signs and points, integers on both sides of 2^53, and runs of 19 and 20 digits.
    // The last literal is split because a hex escape would otherwise swallow the following 1 as
    // another hex digit.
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
    // The explicit length keeps the trailing NUL as part of the text.
    check(std::string("1\0", 2));
    check("-0." + std::string(400, '0') + "1");
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(12);
    // Zeros, nines and points are repeated to make them more frequent. With few other characters,
    // many texts come close to being numbers.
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
    // A lone minus is a beginning, but a lone plus is not. Blanks may surround the number, as in
    // the -7 row, but may not stand between sign and digit.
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
    // Halves that binary holds exactly go to the even digit: 7.125 gives 7.12 and 0.375 gives
    // 0.38. A tiny negative or positive value is not treated specially, and -0.0 keeps its sign.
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

TEST(FormatFixed, WritesEveryIntegerDigitOfHugeValues) {
    const std::string max = format_fixed(std::numeric_limits<double>::max(), 2);
    // The largest double has 309 integer digits; the other 3 characters are the point and two
    // decimals.
    EXPECT_EQ(max.size(), 309u + 3u);
    // The digits after the 17th are those of the exact binary value, not zeros used as padding.
    EXPECT_EQ(max.substr(0, 20), "17976931348623157081");
    EXPECT_EQ(max.substr(max.size() - 3), ".00");
    EXPECT_EQ(max.find('e'), std::string::npos);
    EXPECT_EQ(format_fixed(1e300, 2).substr(0, 40), "1000000000000000052504760255204420248704");
}

TEST(FormatFixedAndShortest, WriteNonFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one list.
    for (auto* format : {+[](double v) { return format_fixed(v, 2); },
                         +[](double v) { return format_shortest(v); }}) {
        EXPECT_EQ(format(inf), "inf");
        EXPECT_EQ(format(-inf), "-inf");
        EXPECT_EQ(format(nan), "nan");
        // Negating a NaN flips its sign bit, which must not show in the text.
        EXPECT_EQ(format(-nan), "nan");
    }
}

TEST(FormatShortest, ChoosesPositionalOrExponentByTheDecimalExponent) {
    struct Case {
        double value;
        const char* expected;
    };
    // Values from 0.0001 up to just below 1e16 are written positionally, with .0 added to whole
    // numbers; outside that range an exponent of at least two digits is used. The pairs
    // 9999999999999998.0 and 1e16, and 0.0001 and 2.5e-05, sit around the two limits.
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

// The values include a subnormal, 1e-310, and 1e23, which no double holds exactly. The literal
// 9007199254740993.0 is already rounded to ...992 by the compiler, and that double is what must
// come back.
TEST(FormatShortest, ReadsBackToTheSameDouble) {
    for (double v :
         {0.1, 1.0 / 3, 2.0 / 3, 1e-310, 123.456, 1e23, 8.606, 0.07188, 9007199254740993.0}) {
        const auto back = read_number(format_shortest(v));
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.value()), std::bit_cast<std::uint64_t>(v));
    }
}

TEST(TextWriter, ClearKeepsWhatCameBeforeAndWritesAgainFromThere) {
    std::string out = "head";
    TextWriter writer(out);
    writer.put("first part");
    // written() covers what this writer added, so the head already in the string is left out.
    EXPECT_EQ(writer.written(), "first part");
    writer.clear();
    write_fixed(writer, 2.5, 2);
    EXPECT_EQ(writer.written(), "2.50");
    write_whole(writer, 1e20);
    // The string is read while the writer still exists, so the text must be there without a
    // closing step. The second number follows the first directly, with no separator.
    EXPECT_EQ(out, "head2.50" + std::string("1") + std::string(20, '0'));
}

TEST(FormatWhole, WritesAllDigitsWithoutSign) {
    EXPECT_EQ(format_whole(0), "0");
    // Unlike format_fixed, which gives -0.00 for this value with two decimals, the sign of zero is
    // dropped.
    EXPECT_EQ(format_whole(-0.0), "0");
    EXPECT_EQ(format_whole(6), "6");
    EXPECT_EQ(format_whole(1e20), "100000000000000000000");
    EXPECT_EQ(format_whole(1e300), format_fixed(1e300, 0));
    EXPECT_EQ(format_whole(1e300).size(), 301u);
}

}  // namespace
