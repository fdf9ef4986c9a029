// read_number and validate_numbers on arbitrary bytes: no crash, the field rule
// agrees with the reader, every accepted finite value survives the shortest form,
// and the reader agrees with the C library's strtod on the texts both understand.
// Fixed notation, written by integer arithmetic where it can, agrees with the
// library's exact conversion on every value read and on the input's first eight
// bytes as a double.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/number.hpp"

namespace {

void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Texts made only of what the number grammar uses, so that strtod's extras (hex,
// "inf", "nan", locale words) cannot come in.
bool only_number_characters(std::string_view text) {
    for (char c : text)
        if (std::string_view("0123456789+-.eE").find(c) == std::string_view::npos) return false;
    return true;
}

void check_against_strtod(std::string_view text, const brisane::Outcome<double>& number) {
    const std::string body(trimmed(text));
    if (body.empty() || !only_number_characters(body)) return;
    char* end = nullptr;
    const double expected = std::strtod(body.c_str(), &end);
    const bool whole_text = end == body.c_str() + body.size();
    if (number.ok() != whole_text) fail("read_number and strtod disagree on the text", text);
    if (number.ok() &&
        std::bit_cast<std::uint64_t>(number.value()) != std::bit_cast<std::uint64_t>(expected))
        fail("read_number and strtod disagree on the value", text);
}

void check_shortest_round_trip(std::string_view text, double value) {
    const std::string shortest = brisane::format_shortest(value);
    const auto back = brisane::read_number(shortest);
    if (!back.ok()) fail("the shortest form is no number", text);
    if (std::bit_cast<std::uint64_t>(back.value()) != std::bit_cast<std::uint64_t>(value))
        fail("the shortest form reads back as another double", text);
}

std::string library_fixed(double value, int decimals) {
    char text[400];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

void check_formats(std::string_view text, double value) {
    if (!std::isfinite(value)) return;
    for (const int decimals : {0, 1, 2, 3, 4, 9})
        if (brisane::format_fixed(value, decimals) != library_fixed(value, decimals))
            fail("format_fixed disagrees with the exact conversion", text);
}

// Checking a field and reading it in one pass gives what the rule and the reader
// give apart, for either sign rule.
void check_field_number(std::string_view text, const brisane::Outcome<double>& number) {
    const bool typing = text.empty() || text == ".";
    for (const bool negatives : {false, true}) {
        const brisane::FieldNumber field = brisane::read_field_number(text, negatives);
        const bool accepted = negatives ? typing || text == "-" || text == "-." || number.ok()
                                        : typing || (number.ok() && number.value() >= 0.0);
        if (field.accepted != accepted) fail("read_field_number disagrees with the rule", text);
        if (field.read != number.ok() ||
            (field.read && std::bit_cast<std::uint64_t>(field.value) !=
                               std::bit_cast<std::uint64_t>(number.value())))
            fail("read_field_number disagrees with read_number", text);
    }
}

void check_text(std::string_view text) {
    const auto number = brisane::read_number(text);
    const bool accepted = brisane::validate_numbers(text);

    const bool expected = text.empty() || text == "." || (number.ok() && number.value() >= 0.0);
    if (accepted != expected) fail("validate_numbers disagrees with read_number", text);
    check_field_number(text, number);

    if (!number.ok()) {
        // The description names the text, but a pasted megabyte must not become one:
        // at most 60 of its bytes are shown, each escaped to at most six bytes,
        // with the quotes, an ellipsis and the sentence around them.
        constexpr std::size_t kLongestDescription = 29 + 2 + 3 + 6 * 60;
        if (number.message().empty() || number.message().size() > kLongestDescription)
            fail("unexpected failure description", text);
        return;
    }
    const double value = number.value();
    if (std::isnan(value)) fail("a number read as NaN", text);
    check_formats(text, value);
    if (std::isfinite(value)) {
        check_shortest_round_trip(text, value);
        // Fixed notation writes every integer digit; it must cope with the largest.
        if (brisane::format_fixed(value, 2).empty()) fail("empty fixed notation", text);
    }
    check_against_strtod(text, number);
}

// The same bytes spelled in the number alphabet: the core is built without
// coverage feedback, so random bytes alone would rarely form a number.
std::string as_number_shaped(std::string_view bytes) {
    static constexpr std::string_view kAlphabet = "0123456789000111999..++--eE ";
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) text += kAlphabet[static_cast<unsigned char>(c) % kAlphabet.size()];
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_text(bytes);
    check_text(as_number_shaped(bytes));
    if (size >= 8) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, data, 8);
        const double value = std::bit_cast<double>(bits);
        check_formats(bytes.substr(0, 8), value);
        if (std::isfinite(value)) check_shortest_round_trip(bytes.substr(0, 8), value);
    }
    return 0;
}
