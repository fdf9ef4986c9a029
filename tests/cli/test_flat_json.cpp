// The batch line reader and the JSON string writer, checked against nlohmann-json.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "core/flat_json.hpp"
#include "core/json_scan.hpp"
#include "tests/support/flat_members.hpp"

namespace brisane::cli {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Feeds hand-written and seeded random lines to the flat object reader, and texts and doubles to
// the JSON writers, then compares the results with fixed tables, with nlohmann-json or with a
// second pass of the same reader. Most reader tests go through read(), where a Recorder copies
// each member as the visitor calls arrive and a ReadResult carries the outcome away. The tests of
// the quick pass instead set quick_members() against read_in_general() or against members built by
// hand. One reader serves all calls of read(), so a result must not depend on the lines read
// before it.
class Recorder final : public MemberVisitor {
  public:
    Members members;
    // Stays empty unless a value that is no text was met, so tests can tell that stop from a
    // syntax fault. An empty key would look the same as no report.
    std::string non_text_key;
    // The views are copied into strings of the recorder's own, so the members outlast the call.
    // Returning true asks the reader to go on.
    bool on_text(std::string_view key, std::string_view value) override {
        members.emplace_back(key, value);
        return true;
    }
    void on_non_text(std::string_view key) override { non_text_key = key; }
};

// On failure, members still holds what was delivered before the stop. An empty error.what together
// with ok == false means the reading was ended without a syntax fault, by a non-text value or by
// the visitor.
struct ReadResult {
    bool ok;
    Members members;
    ParseError error;
    std::string non_text_key;
};

// Recorder and error are new for each call, so whatever appears in the result comes from this text
// alone.
ReadResult read(std::string_view text) {
    static FlatObjectReader reader;  // shared on purpose: its scratch must not leak between lines
    Recorder recorder;
    ParseError error;
    const bool ok = reader.read(text, recorder, error);
    return {ok, recorder.members, error, recorder.non_text_key};
}

TEST(FlatObjectReader, ReadsObjectsOfTexts) {
    struct Case {
        std::string text;
        Members members;
    };
    const std::vector<Case> cases = {
        {"{}", {}},
        {" \t{ }\r", {}},
        {R"({"a":"1"})", {{"a", "1"}}},
        {R"( { "a" : "1" , "b":"" } )", {{"a", "1"}, {"b", ""}}},
        {R"({"k":"\"\\\/\b\f\n\r\t"})", {{"k", "\"\\/\b\f\n\r\t"}}},
        {R"({"k":"\u0041\u00b3\u20AC"})", {{"k", "A\u00B3\u20AC"}}},
        {R"({"k":"\ud83d\ude00"})", {{"k", "\xF0\x9F\x98\x80"}}},  // a surrogate pair
        {R"({"k":"\uDBFF\uDFFF"})", {{"k", "\xF4\x8F\xBF\xBF"}}},  // U+10FFFF
        {R"({"k":"a\u0000b"})", {{"k", std::string("a\0b", 3)}}},
        {R"({"\u006b":"v"})", {{"k", "v"}}},
        {"{\"m\u00B3\":\"\xE2\x82\xAC\x7F\"}", {{"m\u00B3", "\xE2\x82\xAC\x7F"}}},
        {R"({"a":"x\"y","b":"\\"})", {{"a", "x\"y"}, {"b", "\\"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = read(c.text);
        EXPECT_TRUE(result.ok) << result.error.what;
        EXPECT_EQ(result.members, c.members);
    }
}

TEST(FlatObjectReader, RefusesWhatIsNotAnObjectOfTexts) {
    struct Case {
        std::string text;
        std::size_t column;
        // A part of the message, looked up with find, so the reader's wording may say more than
        // this.
        std::string what;
    };
    // Lines with a zero byte are built with an explicit length. Without it the string would end at
    // that byte and the case would test a different, shorter line.
    const std::vector<Case> cases = {
        {"", 1, "expected a JSON object"},
        {"[1]", 1, "expected a JSON object"},
        {"\"x\"", 1, "expected a JSON object"},
        {"{", 2, "expected a key"},
        {"{\"a\"", 5, "expected ':'"},
        {"{\"a\":", 6, "expected a value"},
        {"{\"a\":\"1\"", 9, "expected ',' or '}'"},
        {"{\"a\":\"1\",}", 10, "expected a key"},
        {"{\"a\":\"1\" \"b\":\"2\"}", 10, "expected ',' or '}'"},
        {"{a:\"1\"}", 2, "expected a key"},
        {"{'a':'1'}", 2, "expected a key"},
        {"{\"a\":\"1\"} x", 11, "text after the object"},
        {"{\"a\":\"1\"}{}", 10, "text after the object"},
        {"{\"a\":\"1", 8, "unterminated string"},
        {"{\"a\":\"1\\", 8, "unterminated string"},
        {"{\"a\":\"\x01\"}", 7, "control character"},
        {std::string("{\"a\":\"\0\"}", 9), 7, "control character"},
        {std::string("{\0}", 3), 2, "expected a key"},
        {"{\"a\":\"\t\"}", 7, "control character"},
        {"{\"a\":\"\\x41\"}", 7, "unknown escape"},
        {"{\"a\":\"\\u12\"}", 9, "incomplete \\u escape"},
        {"{\"a\":\"\\u12G4\"}", 9, "incomplete \\u escape"},
        {"{\"a\":\"\\udc00\"}", 7, "lone low surrogate"},
        {"{\"a\":\"\\ud800\"}", 7, "high surrogate without its low half"},
        {"{\"a\":\"\\ud800\\u0041\"}", 7, "high surrogate without its low half"},
        {"{\"a\":\"\\ud800\\ud800\"}", 7, "high surrogate without its low half"},
        {"{\"a\":\"\xC3\"}", 7, "invalid UTF-8"},
        {"{\"a\":\"\xC0\xAF\"}", 7, "invalid UTF-8"},          // overlong "/"
        {"{\"a\":\"\xED\xA0\x80\"}", 7, "invalid UTF-8"},      // an encoded surrogate
        {"{\"a\":\"\xF4\x90\x80\x80\"}", 7, "invalid UTF-8"},  // beyond U+10FFFF
        {"{\"a\":\"\xFF\"}", 7, "invalid UTF-8"},
        {"{\"x\xB3\":\"1\"}", 4, "invalid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = read(c.text);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.column, c.column);
        EXPECT_NE(result.error.what.find(c.what), std::string::npos) << result.error.what;
    }
}

TEST(FlatObjectReader, StopsAtAValueThatIsNotAText) {
    // The list holds char pointers. Each is turned into a std::string so that it can be joined to
    // the literal in the line below.
    for (const std::string value : {"1", "true", "null", "{}", "[\"1\"]", "-0.5"}) {
        SCOPED_TRACE(value);
        const auto result = read("{\"a\":\"1\",\"len\\u0067th\":" + value + "}");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.what, "");
        EXPECT_EQ(result.non_text_key, "length");
        EXPECT_EQ(result.members, (Members{{"a", "1"}}));
    }
}

TEST(FlatObjectReader, AVisitorCanStopTheReading) {
    // The first call makes seen 1 and returns true, the second makes it 2 and returns false. A
    // third call for "c" would leave seen at 3, so the count below proves that the reading ended
    // at once.
    class StopAtSecond final : public MemberVisitor {
      public:
        int seen = 0;
        bool on_text(std::string_view, std::string_view) override { return ++seen < 2; }
        void on_non_text(std::string_view) override {}
    } visitor;
    FlatObjectReader reader;
    ParseError error;
    EXPECT_FALSE(reader.read(R"({"a":"1","b":"2","c":"3"})", visitor, error));
    EXPECT_EQ(visitor.seen, 2);
    // Being stopped by the visitor is not a fault of the line, so read() returns false with no
    // message.
    EXPECT_EQ(error.what, "");
}

// Random code points, written by nlohmann-json with and without escapes, come back whole.
// Lines made of pieces that sit on either side of the quick pass's limits (blanks,
// escapes, raw UTF-8, DEL, control bytes, broken punctuation, many members): what
// the reader makes of each must be what another reader makes of it.
TEST(FlatObjectReader, AgreesWithAnotherReaderOnLinesNearTheQuickPassLimits) {
    // These go into the line undecoded, so "\\n" is a JSON escape but "tab\there" holds a raw
    // control byte. A lone backslash escapes the closing quote after it, and {"} closes its string
    // early. "a\x7F" is split from "b" because the hex escape would otherwise take the b as a
    // further digit.
    const std::vector<std::string> texts = {"",
                                            "12.3456",
                                            "m\u00B3",
                                            "a\x7F"
                                            "b",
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
                                            "x\\/y"};
    const std::vector<std::string> blanks = {"", " ", "\t", "\r\n", "  "};
    const std::vector<std::string> breaks = {"", "x", ",", "::", "\"", "}", "{"};
    // The fixed seed lets a failing line be met again on the next run. Adding an entry to one of
    // the lists changes which lines are drawn.
    std::mt19937 random(99);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int round = 0; round < 10000; ++round) {
        std::string line = pick(blanks) + "{";
        const int members = static_cast<int>(random() % 20);
        for (int m = 0; m < members; ++m) {
            if (m > 0) line += pick(blanks) + ",";
            // The counter in the key keeps the keys apart. Repeated keys would be merged by
            // nlohmann-json, and the comparison of sizes below would no longer hold.
            line += pick(blanks) + "\"k" + std::to_string(m) + pick(texts) + "\"" + pick(blanks) +
                    ":" + pick(blanks) + "\"" + pick(texts) + "\"";
        }
        line += pick(blanks) + "}" + pick(blanks);
        // One line in four gets a break, though the empty one leaves it whole. The + 1 lets the
        // break fall after the last byte too.
        if (random() % 4 == 0) line.insert(random() % (line.size() + 1), pick(breaks));
        SCOPED_TRACE(line);
        const auto ours = read(line);
        nlohmann::json theirs;
        try {
            theirs = nlohmann::json::parse(line);
        } catch (const nlohmann::json::parse_error&) {
            // Refused as broken JSON, or at a value that is no string, which ends the
            // reading whatever follows.
            EXPECT_FALSE(ours.ok);
            // A refusal must come with a reason: either a message or the key whose value was no
            // text.
            EXPECT_TRUE(!ours.error.what.empty() || !ours.non_text_key.empty());
            continue;
        }
        if (!theirs.is_object()) {
            EXPECT_FALSE(ours.ok);
            continue;
        }
        // The keys are distinct, so the other reader keeps every member.
        ASSERT_TRUE(ours.ok) << ours.error.what;
        ASSERT_EQ(ours.members.size(), theirs.size());
        // at() throws on a key that nlohmann-json does not have. With equal sizes and distinct
        // keys, finding each of our members there means that both readers hold the same set.
        for (const auto& [key, value] : ours.members) EXPECT_EQ(theirs.at(key), value) << key;
    }
}

using testing::FlatMember;
using testing::FlatMemberRecorder;
using testing::quick_members;

// The quick pass must take every line of the plain form (blanks anywhere, raw UTF-8,
// DEL, escapes, true and false, a CR before the line's end), and whatever it takes
// it must take exactly as the general reader does; every other line it leaves alone.
TEST(FlatObjectReader, TheQuickPassTakesPlainLinesExactlyAsTheGeneralReader) {
    // Some texts are shorter than sixteen bytes and some longer, with and without escapes, so that
    // both short and block-long runs occur.
    const std::vector<std::string> plain_texts = {"",
                                                  "12.3456",
                                                  "m\u00B3",
                                                  "a\x7F"
                                                  "b",
                                                  "\xF0\x9F\x98\x80",
                                                  "Class A",
                                                  "a text of more than sixteen bytes",
                                                  "\\\"",
                                                  "\\u00e9",
                                                  "x\\/y",
                                                  "m\\u00b3 and more than sixteen bytes",
                                                  "\\ud83d\\ude00",
                                                  "\\n\\t\\\\\\b\\f\\r"};
    // None of these may stand in a JSON string as it is: raw control bytes, broken UTF-8, bad or
    // incomplete escapes and lone surrogates. The zero byte is built by count, since a literal
    // would give an empty string.
    const std::vector<std::string> other_texts = {
        "tab\there", "\xC3",    "\xE2\x82", "\xFF", "\\x41",
        "\\u12",     "\\ud800", "\\udc00x", "\\",   std::string(1, '\0')};
    const std::vector<std::string> blanks = {"", " ", "\t", "\r", "\n ", "  "};
    const std::vector<std::string> breaks = {"x", ",", ":", "\"", "}", "{", "tru", "1"};
    std::mt19937 random(5);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    FlatObjectReader reader;
    for (int round = 0; round < 20000; ++round) {
        // Even rounds use plain texts and no breaks, so the quick pass has to take them. Odd
        // rounds may hold anything, and there it is free to decline.
        const bool plain = round % 2 == 0;
        std::string line = pick(blanks) + "{";
        const int members = static_cast<int>(random() % 14);
        for (int m = 0; m < members; ++m) {
            if (m > 0) line += pick(blanks) + ",";
            line += pick(blanks) + "\"k" + std::to_string(m) + pick(plain_texts) + "\"" +
                    pick(blanks) + ":" + pick(blanks);
            const auto kind = random() % 4;
            if (kind == 0) {
                line += random() % 2 ? "true" : "false";
            } else {
                // The condition of the choice is the whole of plain || kind == 1. In an odd round
                // about a quarter of the members are thus true or false, a quarter plain texts and
                // half texts from the other list.
                line += "\"" + (plain || kind == 1 ? pick(plain_texts) : pick(other_texts)) + "\"";
            }
        }
        line += pick(blanks) + "}" + pick(blanks);
        // A break does not have to spoil the line: an "x" that lands inside a string leaves it
        // valid, and the quick pass may still take it.
        if (!plain && random() % 2 == 0) line.insert(random() % (line.size() + 1), pick(breaks));
        SCOPED_TRACE(line);
        FlatMemberRecorder general;
        ParseError error;
        // The general reader is called directly, so that the quick pass cannot answer in its place
        // and be compared with itself.
        const bool general_ok = reader.read_in_general(line, general, error);
        const auto quick = quick_members(line);
        if (plain) {
            ASSERT_TRUE(quick.has_value());
        }
        // The check runs one way. A declined line proves nothing, but a taken one must also be
        // accepted by the general reader, with equal members.
        if (!quick) continue;
        ASSERT_TRUE(general_ok) << error.what;
        EXPECT_EQ(*quick, general.members);
    }
}

// The quick pass looks at sixteen bytes at a time, the end of a line as the end of
// a block that starts earlier: a byte it must not pass over, or an escape, is found
// wherever it lies, in lines of every length.
TEST(FlatObjectReader, TheQuickPassFindsASpecialByteWhereverItLies) {
    // Lengths 0 to 39 reach past two blocks of sixteen. With at running up to length itself, the
    // special byte also lands right before the closing quote, which makes 820 placements in all.
    for (std::size_t length = 0; length < 40; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            // A control byte, a lead byte with no continuation after it, a continuation byte with
            // no lead and a zero byte. Each makes the line invalid, so the quick pass must decline
            // it.
            for (const std::string& special : {std::string(1, '\x01'), std::string("\xC3"),
                                               std::string("\x80"), std::string(1, '\0')}) {
                std::string value(length, 'v');
                value.insert(at, special);
                const std::string line = "{\"k\":\"" + value + "\"}";
                SCOPED_TRACE(line);
                EXPECT_FALSE(quick_members(line).has_value());
            }
            std::string escaped(length, 'v'), decoded(length, 'v');
            // Two bytes go in and one comes out: with length 3 and at 1, v\"vv in the line must be
            // read as v"vv.
            escaped.insert(at, "\\\"");
            decoded.insert(at, "\"");
            const auto members = quick_members("{\"k\":\"" + escaped + "\"}");
            ASSERT_TRUE(members.has_value()) << escaped;
            EXPECT_EQ(*members, (std::vector<FlatMember>{{"k", decoded, false}}));
            // The same length without a special byte must be taken, which shows that the refusals
            // above come from the byte and not from the length.
            const auto clean = quick_members("{\"k\":\"" + std::string(length, 'v') + "\"}");
            ASSERT_TRUE(clean.has_value());
            EXPECT_EQ(*clean, (std::vector<FlatMember>{{"k", std::string(length, 'v'), false}}));
        }
    }
}

TEST(FlatObjectReader, ReadsWhatAnotherJsonWriterWrites) {
    std::mt19937 random(2024);
    // Chooses the limit below which a code point is drawn, so that short encodings turn up often.
    // Drawn evenly below 0x110000, about 94% would take four bytes.
    std::uniform_int_distribution<int> plane(0, 3);
    for (int round = 0; round < 2000; ++round) {
        std::u32string codes;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            const std::uint32_t limits[] = {0x80, 0x800, 0x10000, 0x110000};
            std::uint32_t code = random() % limits[plane(random)];
            // Surrogates have no valid UTF-8 form, so they are replaced. U+2028 is a useful
            // substitute because the writer must escape it.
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
                // For U+20AC: 0xE0 | 0x2 is E2, the middle six bits give 0x80 | 0x02 = 82, and the
                // low six give 0x80 | 0x2C = AC.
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
        const nlohmann::json object = {{"k", utf8}};
        for (const bool ascii_only : {false, true}) {
            const std::string line = object.dump(-1, ' ', ascii_only);
            const auto result = read(line);
            ASSERT_TRUE(result.ok) << line << ": " << result.error.what;
            ASSERT_EQ(result.members, (Members{{"k", utf8}})) << line;
        }
        // And our writer's output is read back by the other reader.
        std::string written;
        append_json_string(written, utf8);
        ASSERT_EQ(nlohmann::json::parse(written).get<std::string>(), utf8) << written;
    }
}

// What JSON requires, and what would be an invisible or a line-breaking character
// in a message or to a JavaScript reader: DEL, U+2028 and U+2029.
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
        // The text already in the string must survive, since the writer appends and does not start
        // afresh.
        std::string out = "prefix:";
        append_json_string(out, text);
        EXPECT_EQ(out, "prefix:" + expected);
        // Checks the table itself, so that an expected text that is not valid JSON cannot pass
        // unseen.
        EXPECT_TRUE(nlohmann::json::accept(expected)) << expected;
    }
}

// The run of plain bytes is found many bytes at a time; wherever a special byte
// lies in a block, and whatever the length of the text, the run ends just there.
TEST(JsonWriter, PlainRunsEndAtTheFirstSpecialByteWhereverItLies) {
    // The counter is an int because an unsigned char could not reach 256 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        // Bytes from 0x80 up count as special even within valid UTF-8, and so does DEL, so a plain
        // run holds printable ASCII without quote and backslash.
        const bool plain = byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
        for (std::size_t at = 0; at < 40; ++at) {
            // The byte is tried as the last of the text, with eight more after it, and in a text
            // of 48. As at stays below 40, it lies inside the text in each case.
            for (const std::size_t length : {at + 1, at + 9, std::size_t{48}}) {
                std::string text(length, 'a');
                text[at] = static_cast<char>(byte);
                ASSERT_EQ(json_plain_prefix(text), plain ? length : at)
                    << "byte " << byte << " at " << at << " of " << length;
            }
        }
    }
    // The loops above place a byte in each text, so the empty one is checked apart.
    EXPECT_EQ(json_plain_prefix(""), 0u);
}

// Whole values keep their ".0", as in 240.0. JSON has no literal for infinity or NaN, so these are
// written as quoted strings and the line stays parseable.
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
        std::string out;
        append_json_number(out, value);
        EXPECT_EQ(out, expected);
        const auto parsed = nlohmann::json::parse(out);
        // The non-finite outputs parse as strings, from which get<double>() would throw. The sign
        // of -0.0 is held by the text comparison above, since -0.0 == 0.0 is true here.
        if (std::isfinite(value)) {
            EXPECT_EQ(parsed.get<double>(), value);
        }
    }
}

}  // namespace
}  // namespace brisane::cli
