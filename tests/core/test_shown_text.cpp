// Outside texts as every message shows them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/shown_text.hpp"
#include "core/text.hpp"

namespace brisane {
namespace {

TEST(ShownText, EscapesWhatWouldActOnTheTerminalOrTurnTheText) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain words, m\u00B3 and \u00B0C", "plain words, m\u00B3 and \u00B0C"},
        {std::string("a\0b\x1b[2Jc\x7f", 9), "a\\x00b\\x1b[2Jc\\x7f"},
        {"tab\tline\nend\r", "tab\\x09line\\x0aend\\x0d"},
        {"csi \u009B2J and \u0080, \u009F kept out; \u00A0 stays",
         "csi \\xc2\\x9b2J and \\xc2\\x80, \\xc2\\x9f kept out; \u00A0 stays"},
        {"1\u2028"
         "2\u2029"
         "3",
         "1\\xe2\\x80\\xa82\\xe2\\x80\\xa93"},
        // Embeddings and overrides, U+202A to U+202E; the isolates U+2066 to U+2069.
        {"\u202A\u202B\u202C\u202D\u202E",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad\\xe2\\x80\\xae"},
        {"\u2066\u2067\u2068\u2069",
         "\\xe2\\x81\\xa6\\xe2\\x81\\xa7\\xe2\\x81\\xa8\\xe2\\x81\\xa9"},
        // Their neighbours are ordinary characters.
        {"\u2027\u202F\u2065\u206A", "\u2027\u202F\u2065\u206A"},
        {"gdb\xE2\x80", "gdb\\xe2\\x80"},
        {"\xC3\x28", "\\xc3("},
    };
    for (const auto& c : cases) EXPECT_EQ(escaped(c.text), c.shown) << c.text;
}

// In JSON the C1 controls, the separators and the direction marks are \u escapes: the data
// read back exactly, and nothing in them acts on a terminal or turns the text around them.
TEST(JsonString, EscapesWhatActsOnATerminalOrTurnsTheText) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"Room \u0085 A", "\"Room \\u0085 A\""},
        {"\u0080\u009F", "\"\\u0080\\u009f\""},
        {"x\u202Ey", "\"x\\u202ey\""},
        {"\u2066\u2067\u2068\u2069", "\"\\u2066\\u2067\\u2068\\u2069\""},
        {"\u202A\u202B\u202C\u202D", "\"\\u202a\\u202b\\u202c\\u202d\""},
        {"1\u2028" "2\u2029", "\"1\\u20282\\u2029\""},
        // Their neighbours, and letters beyond ASCII, are written as they are.
        {"\u00A0\u00E4\u2027\u202F\u2065\u206A", "\"\u00A0\u00E4\u2027\u202F\u2065\u206A\""},
    };
    for (const auto& c : cases) {
        std::string out;
        append_json_text(out, c.text);
        EXPECT_EQ(out, c.json) << c.text;
    }
}

// A message names a path as the user knows it: on Windows with single backslashes.
// A typed figure is cut after 40 characters, not bytes, and never inside one.
TEST(ShownText, ATypedFigureIsCutAfterFortyCharacters) {
    const auto times = [](std::string_view piece, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += piece;
        return out;
    };
    struct Case {
        std::string typed;
        std::string shown;
    };
    const Case cases[] = {
        {"1e400", "1e400"},
        {"", ""},
        {times("9", 40), times("9", 40)},
        {times("9", 41), times("9", 40) + "\u2026"},
        {times("9", 100'000), times("9", 40) + "\u2026"},
        // The 40th byte is the first of the ä: the whole character is shown.
        {times("a", 39) + "\u00E4bc", times("a", 39) + "\u00E4\u2026"},
        {times("\u00E4", 40), times("\u00E4", 40)},
        {times("\u00E4", 41), times("\u00E4", 40) + "\u2026"},
        {times("\u20AC", 40) + "\U0001F525", times("\u20AC", 40) + "\u2026"},
        {times("\U0001F525", 45), times("\U0001F525", 40) + "\u2026"},
        // An ill-formed byte is one character, shown escaped; so is a control.
        {times("\xFF", 41), times("\\xff", 40) + "\u2026"},
        {"1e400\n\u202E", "1e400\\x0a\\xe2\\x80\\xae"},
    };
    for (const auto& c : cases) EXPECT_EQ(as_typed(c.typed), c.shown) << c.typed.size();
}

TEST(ShownText, APathIsQuotedAsTheUserKnowsIt) {
    EXPECT_EQ(quoted_path("site.brisane"), "\"site.brisane\"");
#ifdef _WIN32
    const std::string typed = "C:\\Users\\ana\\Projekt \u00DCbung \u202E.brisane";
    EXPECT_EQ(quoted_path(std::filesystem::path(std::u8string(typed.begin(), typed.end()))),
              "\"C:\\Users\\ana\\Projekt \u00DCbung \\xe2\\x80\\xae.brisane\"");
#else
    EXPECT_EQ(quoted_path("a\\b \"c\"\n"), "\"a\\\\b \\\"c\\\"\\n\"");
#endif
}

}  // namespace
}  // namespace brisane
