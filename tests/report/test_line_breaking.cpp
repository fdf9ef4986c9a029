// Breaking a text into lines: where each line ends for texts of words, blanks and words
// wider than a line, held case by case and to the plain rule on random texts.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "report/text_layout.hpp"

namespace brisane::testing {
namespace {

// Every character one unit wide, so that a line of width 5 holds five characters.
std::vector<std::string> lines_of(std::string_view text, double max_width) {
    const std::vector<double> widths(text.size(), 1.0);
    std::vector<std::string> lines;
    for (const LineRange& range : break_lines(text, widths, max_width))
        lines.emplace_back(text.substr(range.begin, range.end - range.begin));
    return lines;
}

TEST(LineBreaking, EndsEachLineAfterTheLastWordThatFitsWhole) {
    struct Case {
        const char* name;
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"words", "aaa bbb ccc", 5, {"aaa", "bbb", "ccc"}},
        {"a word that fits exactly", "abcde fg", 5, {"abcde", "fg"}},
        {"no blanks", "abcdefghijk", 5, {"abcde", "fghij", "k"}},
        {"a short word, then a long one", "a bcdefgh", 5, {"a", "bcdef", "gh"}},
        {"blanks between words stay but the one at the break", "ab   cd", 5, {"ab  ", "cd"}},
        {"a leading blank stays", " abc def", 5, {" abc", "def"}},
        {"blanks at a break are dropped", "abcde     fgh", 5, {"abcde", "fgh"}},
        {"trailing blanks", "abc   ", 3, {"abc"}},
        {"only blanks", "     ", 3, {"   "}},
        {"empty", "", 5, {""}},
        {"one character wider than the line", "abc", 0.5, {"a", "b", "c"}},
        {"everything fits", "abc def", 50, {"abc def"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines_of(c.text, c.width), c.lines) << c.name;
}

// The rule as it reads, searching back over the whole text for the last blank before the
// line's end: what the breaking must give, found within the line.
std::vector<std::string> by_the_rule(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.size(), start + std::max<std::size_t>(width, 1));
        std::size_t cut = end;
        if (end < text.size() && text[end] != ' ') {
            const std::size_t blank = text.rfind(' ', end - 1);
            if (blank != std::string::npos && blank > start) {
                const std::size_t word_end = text.find_last_not_of(' ', blank);
                if (word_end != std::string::npos && word_end >= start) cut = blank;
            }
        }
        lines.push_back(text.substr(start, cut - start));
        if (cut == text.size()) break;
        start = text.find_first_not_of(' ', cut);
        if (start == std::string::npos) break;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

TEST(LineBreaking, AgreesWithTheRuleOnRandomTextsOfWordsAndBlanks) {
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> length(0, 60), blank_in(0, 4), width(1, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), 'x');
        const int blanks = blank_in(random);  // how often a blank comes: never to often
        for (char& c : text)
            if (blanks > 0 && blank_in(random) < blanks) c = ' ';
        const int w = width(random);
        ASSERT_EQ(lines_of(text, w), by_the_rule(text, static_cast<std::size_t>(w)))
            << '"' << text << "\" in " << w;
    }
}

}  // namespace
}  // namespace brisane::testing
