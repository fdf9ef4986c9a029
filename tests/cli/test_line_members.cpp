// A batch line's members, read by simdjson and, where it refuses, read again by
// nlohmann-json to name the fault; and the JSON string and number writers.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>

#include "core/number.hpp"
#include "core/text.hpp"
#include "tools/brisane_calc/line_members.hpp"

namespace brisane::cli {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

struct ReadResult {
    bool ok;
    Members members;  // in the order of ROOM_KEYS
    std::string problem;
    bool operator==(const ReadResult&) const = default;
};

// Shared on purpose: what one line leaves behind must not reach the next.
ReadResult read(std::string_view line, bool again = false) {
    static LineMembers reader;
    const bool ok = again ? reader.read_again(line) : reader.read(line);
    Members members;
    for (std::size_t i = 0; i < ROOM_KEYS.size(); ++i)
        if ((reader.keys() & key_bit(static_cast<RoomKey>(i))) != 0)
            members.emplace_back(ROOM_KEYS[i], reader.value(static_cast<RoomKey>(i)));
    return {ok, ok ? members : Members{}, reader.problem()};
}

TEST(LineMembers, ReadObjectsOfTexts) {
    struct Case {
        std::string line;
        Members members;
    };
    const std::vector<Case> cases = {
        {"{}", {}},
        {" \t{ }\r", {}},
        {R"({"length":"1"})", {{"length", "1"}}},
        {R"( { "width" : "1" , "length":"" } )", {{"length", ""}, {"width", "1"}}},
        {R"({"agent":"\"\\\/\b\f\n\r\t"})", {{"agent", "\"\\/\b\f\n\r\t"}}},
        {R"({"agent":"\u0041\u00b3\u20AC"})", {{"agent", "A\u00B3\u20AC"}}},
        {R"({"agent":"\ud83d\ude00"})", {{"agent", "\xF0\x9F\x98\x80"}}},  // a surrogate pair
        {R"({"agent":"\uDBFF\uDFFF"})", {{"agent", "\xF4\x8F\xBF\xBF"}}},  // U+10FFFF
        {R"({"agent":"a\u0000b"})", {{"agent", std::string("a\0b", 3)}}},
        {R"({"\u0068azard":"v"})", {{"hazard", "v"}}},
        {R"({"widt\u0068":"2","length":"1"})", {{"length", "1"}, {"width", "2"}}},
        {"{\"hazard\":\"\xE2\x82\xAC\x7F\"}", {{"hazard", "\xE2\x82\xAC\x7F"}}},
        {R"({"occupied":false,"calculator":"co2"})",
         {{"calculator", "co2"}, {"occupied", "false"}}},
        {R"({"occupied" : true })", {{"occupied", "true"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (const bool again : {false, true}) {
            const auto result = read(c.line, again);
            EXPECT_TRUE(result.ok) << result.problem;
            EXPECT_EQ(result.members, c.members);
        }
    }
}

// The first fault in the line's order, and the byte where it lies: where a token
// at fault starts, or within a string the byte or escape at fault.
// The second reading names a fault in a string from the words of nlohmann-json's lexer;
// these are the words of the version it requires, each made by the fault it is taken for.
TEST(LineMembers, NlohmannNamesEachStringFaultInTheWordsMatched) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[\"\x01\"]", "invalid string: control character"},
        {"[\"\xFF\"]", "invalid string: ill-formed UTF-8 byte"},
        {"[\"abc", "invalid string: missing closing quote"},
        {"[\"\\x\"]", "invalid string: forbidden character after backslash"},
        {"[\"\\u12\"]", "invalid string: '\\u' must be followed by 4 hex digits"},
        {"[\"\\uD800x\"]",
         "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
        {"[\"\\uDC00\"]", "invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF"},
    };
    for (const auto& [text, words] : cases) {
        try {
            const nlohmann::json value = nlohmann::json::parse(text);
            ADD_FAILURE() << text << " was read as " << value.dump();
        } catch (const nlohmann::json::parse_error& error) {
            EXPECT_NE(std::string_view(error.what()).find(" - " + words), std::string_view::npos)
                << error.what();
        }
    }
}

TEST(LineMembers, NameTheFirstFaultAndWhereItLies) {
    struct Case {
        std::string line;
        std::string problem;
    };
    const std::string object = "invalid JSON at byte ";
    const std::vector<Case> cases = {
        {"[1]", object + "1: expected a JSON object"},
        {"  x", object + "3: expected a JSON object"},
        {"\xEF\xBB\xBF{}", object + "1: expected a JSON object"},  // no byte order mark
        {"{", object + "2: expected a key"},
        {"{\"length\"", object + "10: expected ':' after the key"},
        {"{\"length\":", object + "11: expected a value"},
        {"{\"length\":\"1\"", object + "14: expected ',' or '}'"},
        {"{\"length\":\"1\",}", object + "15: expected a key"},
        {"{\"length\":\"1\" \"width\":\"2\"}", object + "15: expected ',' or '}'"},
        {"{length:\"1\"}", object + "2: expected a key"},
        {"{'length':'1'}", object + "2: expected a key"},
        {"{\"length\":\"1\"} x", object + "16: text after the object"},
        {"{\"length\":\"1\"}{}", object + "15: text after the object"},
        {std::string("{\"length\":\"1\"}\0", 15), object + "15: text after the object"},
        {std::string("{\0}", 3), object + "2: expected a key"},
        {"{\"length\":\"1", object + "13: unterminated string"},
        {"{\"length\":\"1\\", object + "13: unterminated string"},
        {"{\"length\":\"\x01\"}", object + "12: control character in a string"},
        {std::string("{\"length\":\"\0\"}", 14), object + "12: control character in a string"},
        {"{\"length\":\"\t\"}", object + "12: control character in a string"},
        {"{\"length\":\"\\x41\"}", object + "12: unknown escape in a string"},
        {"{\"length\":\"\\u12\"}", object + "14: incomplete \\u escape"},
        {"{\"length\":\"\\u12G4\"}", object + "14: incomplete \\u escape"},
        {"{\"length\":\"\\udc00\"}", object + "12: lone low surrogate in a \\u escape"},
        {"{\"length\":\"\\ud800\"}",
         object + "12: high surrogate without its low half in a \\u escape"},
        {"{\"length\":\"\\ud800\\u0041\"}",
         object + "12: high surrogate without its low half in a \\u escape"},
        {"{\"length\":\"\\ud800\\ud800\"}",
         object + "12: high surrogate without its low half in a \\u escape"},
        {"{\"length\":\"\\ud800\\u12G4\"}",
         object + "12: high surrogate without its low half in a \\u escape"},
        // An escaped backslash: "ud800" is text, and the \u after it stands alone.
        {"{\"length\":\"\\\\ud800\\u12G4\"}", object + "21: incomplete \\u escape"},
        {"{\"length\":\"\\ud800\\n\"}",
         object + "12: high surrogate without its low half in a \\u escape"},
        {"{\"length\":\"\\ud800",
         object + "12: high surrogate without its low half in a \\u escape"},
        {"{\"length\":\"\\ud800\\u\"}",
         object + "12: high surrogate without its low half in a \\u escape"},
        {"{\"length\":\"\xC3\"}", object + "12: invalid UTF-8 in a string"},
        {"{\"length\":\"\xC0\xAF\"}", object + "12: invalid UTF-8 in a string"},  // overlong "/"
        {"{\"length\":\"\xED\xA0\x80\"}", object + "12: invalid UTF-8 in a string"},  // a surrogate
        {"{\"length\":\"\xF4\x90\x80\x80\"}",
         object + "12: invalid UTF-8 in a string"},  // past U+10FFFF
        {"{\"length\":\"\xFF\"}", object + "12: invalid UTF-8 in a string"},
        {"{\"length\xB3\":\"1\"}", object + "9: invalid UTF-8 in a string"},
        {"{\"length\":\"\xC3\xA9\x80\"}", object + "14: invalid UTF-8 in a string"},
        {"{\"length\":\"\xE2\x82", object + "12: invalid UTF-8 in a string"},
        {"{\"length\":1}", "the value of \"length\" is not a text"},
        {"{\"length\":null}", "the value of \"length\" is not a text"},
        {"{\"length\":tru}", "the value of \"length\" is not a text"},
        {"{\"length\":-x}", "the value of \"length\" is not a text"},
        {"{\"length\":}", "the value of \"length\" is not a text"},
        {"{\"length\":[1", "the value of \"length\" is not a text"},
        {"{\"length\":{\"x\":1}}", "the value of \"length\" is not a text"},
        {"{\"le\\u006egth\":-0.5}", "the value of \"length\" is not a text"},
        {"{\"colour\":\"red\"}", "unknown key \"colour\""},
        {"{\"colour\":true}", "the value of \"colour\" is not a text"},
        {"{\"length\":true}", "the value of \"length\" is not a text"},
        {"{\"occupied\":true,\"occupied\":false}", "key \"occupied\" given twice"},
        {"{\"length\":\"1\",\"length\":\"2\"}", "key \"length\" given twice"},
        {"{\"occupied\":trueX}", object + "17: expected ',' or '}'"},
        {"{\"space_tag\":\"B2\"}", "unknown key \"space_tag\""},
        {"{\"occupied\" : false , \"length\" : \"2\"", object + "37: expected ',' or '}'"},
        // Keys that begin as a room's key does.
        {"{\"lengthy\":\"1\"}", "unknown key \"lengthy\""},
        {"{\"len\":\"1\"}", "unknown key \"len\""},
        {"{\"c\":\"1\"}", "unknown key \"c\""},
        {"{\"\":\"1\"}", "unknown key \"\""},
        {"{\"area\\\"\":\"1\"}", "unknown key \"area\\\"\""},
        // The fault that comes first ends the reading, whatever follows.
        {"{\"colour\":\"x\", garbage", "unknown key \"colour\""},
        {"{\"colour\":\"\\x\"}", object + "12: unknown escape in a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        for (const bool again : {false, true}) {
            const auto result = read(c.line, again);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.problem, c.problem);
        }
    }
}

// Lines made of pieces on either side of what simdjson takes (blanks, escapes, raw
// UTF-8, DEL, control bytes, broken punctuation, true and false, repeated keys):
// whatever simdjson takes, the second reading takes as the same members, and a line
// simdjson refuses is answered as the second reading answers it.
TEST(LineMembers, TheTwoReadingsAgreeOnLinesNearEveryLimit) {
    const std::vector<std::string> texts = {"",
                                            "12.3456",
                                            "m\u00B3",
                                            "a\x7F",
                                            "\\\"",
                                            "\\u00e9",
                                            "\\n",
                                            "tab\there",
                                            "\xC3",
                                            "\xE2\x82",
                                            "\xF0\x9F\x98\x80",
                                            "1\u2028",
                                            "{\"}",
                                            ",:",
                                            "\\",
                                            "x\\/y",
                                            "\\ud83d\\ude00",
                                            "\\udc00",
                                            std::string(1, '\0')};
    // Among them keys that begin as a room's key does and then differ, or end in an escape.
    const std::vector<std::string> keys = {
        "length", "width",    "height",       "agent",        "class",     "temp", "occupied",
        "hazard", "area",     "colour",       "space_tag",    "",          "len",  "lengthy",
        "c",      "area\\\"", "le\\u006egth", "lengt\\u0068", "ar\\u0065a"};
    const std::vector<std::string> values = {"\"1\"", "true", "false", "1", "null", "{}", "[]"};
    const std::vector<std::string> blanks = {"", " ", "\t", "\r\n", "  "};
    const std::vector<std::string> breaks = {
        "", "x", ",", "::", "\"", "}", "{", "\xEF\xBB\xBF", std::string(1, '\0')};
    std::mt19937 random(99);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string line = pick(blanks) + "{";
        const int members = static_cast<int>(random() % 8);
        for (int m = 0; m < members; ++m) {
            if (m > 0) line += pick(blanks) + ",";
            line += pick(blanks) + "\"" + pick(keys) + "\"" + pick(blanks) + ":" + pick(blanks);
            line += random() % 3 == 0 ? pick(values) : "\"" + pick(texts) + "\"";
        }
        line += pick(blanks) + "}" + pick(blanks);
        if (random() % 4 == 0) line.insert(random() % (line.size() + 1), pick(breaks));
        SCOPED_TRACE(line);
        const auto first = read(line);
        ASSERT_EQ(first, read(line, true));
        taken += first.ok;
    }
    EXPECT_GT(taken, 1000) << "the lines must reach both readings";
}

TEST(LineMembers, ReadWhatAnotherJsonWriterWrites) {
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> plane(0, 3);
    for (int round = 0; round < 2000; ++round) {
        std::u32string codes;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            const std::uint32_t limits[] = {0x80, 0x800, 0x10000, 0x110000};
            std::uint32_t code = random() % limits[plane(random)];
            if (code >= 0xD800 && code <= 0xDFFF) code = 0x2028;
            codes += static_cast<char32_t>(code);
        }
        std::string utf8;
        // Build the UTF-8 text by hand so the test does not lean on our own encoder.
        for (char32_t c : codes) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else if (c < 0x800) {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xF0 | (c >> 18));
                utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        const nlohmann::json object = {{"calculator", "co2"}, {"hazard", utf8}};
        for (const bool ascii_only : {false, true}) {
            const std::string line = object.dump(-1, ' ', ascii_only);
            for (const bool again : {false, true}) {
                const auto result = read(line, again);
                ASSERT_TRUE(result.ok) << line << ": " << result.problem;
                ASSERT_EQ(result.members, (Members{{"calculator", "co2"}, {"hazard", utf8}}))
                    << line;
            }
        }
        // And our writer's output is read back by the other reader.
        std::string written;
        append_json_string(written, utf8);
        ASSERT_EQ(nlohmann::json::parse(written).get<std::string>(), utf8) << written;
    }
}

// What JSON requires, and what would be an invisible or a line-breaking character
// in a message or to a JavaScript reader: DEL, U+2028 and U+2029.
// A number key's text is read as the line is read where it is a JSON number: the
// number must be the one read_number gives, to the bit, rounding and range included;
// a text outside JSON's grammar is left to read_number.
TEST(LineMembers, NumbersReadOnTheWayAreThoseOfTheFieldReader) {
    struct Case {
        std::string text;
        bool read_on_the_way;
    };
    const std::vector<Case> cases = {
        {"12.3456", true},
        {"0", true},
        {"-0", true},
        {"0.000", true},
        {"-3.2500", true},
        {"2500.0", true},
        {"1e3", true},
        {"2.5E-2", true},
        {"0.1", true},
        {"1e23", true},
        {"9007199254740993", true},          // halfway between two doubles: to even
        {"2.5e-320", true},                  // subnormal
        {"4.9e-324", true},                  // the smallest subnormal
        {"2e-324", true},                    // below it: zero
        {"-1e-400", true},                   // far below: negative zero
        {"1.797e308", true},                 // near the largest double
        {"2.2250738585072011e-308", false},  // longer than simdjson reads here
        {"1234567890123456789", true},       // 19 digits
        {"1.7976931348623159e308", false},   // rounds beyond the largest: infinity
        {"12345678901234567890", false},     // more digits than 64 bits hold
        {"0.1000000000000000055511151231257827", false},
        {"1e400", false},  // beyond the range: infinity, as read_number has it
        {"08.50", false},
        {".5", false},
        {"1.", false},
        {"+4", false},
        {" 5 ", false},
        {"12,5", false},
        {"", false},
        {"abc", false},
    };
    LineMembers reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string line = R"({"calculator":"co2","length":")" + c.text + R"(","temp":"x"})";
        ASSERT_TRUE(reader.read(line)) << reader.problem();
        EXPECT_EQ(reader.value(RoomKey::length), c.text);
        double value = 0;
        ASSERT_EQ(reader.number(RoomKey::length, value), c.read_on_the_way);
        EXPECT_FALSE(reader.number(RoomKey::temp, value));        // a text that is no number
        EXPECT_FALSE(reader.number(RoomKey::calculator, value));  // a key that takes none
        if (!c.read_on_the_way) continue;
        reader.number(RoomKey::length, value);
        const auto expected = read_number(c.text);
        ASSERT_TRUE(expected.ok());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value),
                  std::bit_cast<std::uint64_t>(expected.value()));
    }
    // And texts of every shape JSON's grammar allows, up to the length read on the way.
    std::mt19937 random(17);
    const auto digits = [&](std::size_t count, bool leading_zero_allowed) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i)
            out += static_cast<char>(
                '0' + (i == 0 && !leading_zero_allowed ? 1 + random() % 9 : random() % 10));
        return out;
    };
    int read_on_the_way = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = random() % 4 == 0 ? "-" : "";
        text += random() % 3 == 0 ? "0" : digits(1 + random() % 10, false);
        if (random() % 3 != 0) text += "." + digits(1 + random() % 10, true);
        if (random() % 3 == 0)
            text += std::string(random() % 2 ? "e" : "E") + (random() % 2 ? "-" : "") +
                    std::to_string(random() % 330);
        SCOPED_TRACE(text);
        ASSERT_TRUE(reader.read(R"({"length":")" + text + "\"}"));
        double value = 0;
        if (!reader.number(RoomKey::length, value)) continue;
        ++read_on_the_way;
        const auto expected = read_number(text);
        ASSERT_TRUE(expected.ok());
        ASSERT_EQ(std::bit_cast<std::uint64_t>(value),
                  std::bit_cast<std::uint64_t>(expected.value()));
    }
    EXPECT_GT(read_on_the_way, 10000);
    // The second reading reads no number on the way: none is left from the line before.
    ASSERT_TRUE(reader.read(R"({"calculator":"co2","length":"7"})"));
    double value = 0;
    ASSERT_TRUE(reader.number(RoomKey::length, value));
    ASSERT_TRUE(reader.read_again(R"({"calculator":"co2","length":"8"})"));
    EXPECT_FALSE(reader.number(RoomKey::length, value));
}

TEST(JsonWriter, EscapesWhatJsonRequiresAndWhatWouldHideInAMessage) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"l1\nl2\r\t\b\f", R"("l1\nl2\r\t\b\f")"},
        {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"m\u00B3 \u20AC \xF0\x9F\x98\x80 /", "\"m\u00B3 \u20AC \xF0\x9F\x98\x80 /\""},
        {"a\x7F"
         "b",
         R"("a\u007fb")"},
        {"1\u2028"
         "2\u2029"
         "3\u2027\u202A",
         "\"1\\u20282\\u20293\u2027\u202A\""},
        {"\xE2\x80\xA8\xE2\x80", R"("\u2028\ufffd\ufffd")"},
        // Bytes that are not UTF-8 must not make the line invalid.
        {"a\xFF"
         "b",
         R"("a\ufffdb")"},
        {"\xC3", R"("\ufffd")"},
        {"\xE2\x82", R"("\ufffd\ufffd")"},
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
    };
    for (const auto& [text, expected] : cases) {
        std::string out = "prefix:";
        append_json_string(out, text);
        EXPECT_EQ(out, "prefix:" + expected);
        EXPECT_TRUE(nlohmann::json::accept(expected)) << expected;
    }
}

TEST(JsonWriter, NumbersAreShortestAndNonFiniteOnesAreStrings) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {240.0, "240.0"},
        {0.1369, "0.1369"},
        {1e16, "1e+16"},
        {2.5e-5, "2.5e-05"},
        {1e300, "1e+300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "\"inf\""},
        {-std::numeric_limits<double>::infinity(), "\"-inf\""},
        {std::numeric_limits<double>::quiet_NaN(), "\"nan\""},
    };
    for (const auto& [value, expected] : cases) {
        const std::string out = json_number(value);
        EXPECT_EQ(out, expected);
        const auto parsed = nlohmann::json::parse(out);
        if (std::isfinite(value)) {
            EXPECT_EQ(parsed.get<double>(), value);
        }
    }
}

}  // namespace
}  // namespace brisane::cli
