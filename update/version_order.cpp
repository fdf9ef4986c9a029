/*
 * Turns version texts into comparable parts and puts them in order. parse_release_version trims
 * and lower-cases the text, then eats a view of it from the front: take_number removes runs of
 * digits, take_stage removes a pre-release tag, and anything left unread makes the parse fail.
 * compare_versions depends on the digit strings that take_number has normalised. is_newer_version
 * joins the two and passes on the first failure, the candidate's before the current one's.
 */
#include "update/version_order.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/text.hpp"

namespace brisane {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
// Takes a run of digits off the front of `text`; empty when there is none.
std::string take_number(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && is_digit(text[n])) ++n;
    std::string digits(text.substr(0, n));
    text.remove_prefix(n);
    // "007" becomes "7" and "000" becomes "0", while an empty result still means that no digit was
    // there.
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return digits.empty() ? digits : std::string("0");
    return digits.substr(first);
}

struct StageSpelling {
    std::string_view text;
    ReleaseVersion::Stage stage;
};

// Longer spellings first so that "rc" is not read as "r" + "c".
constexpr std::array<StageSpelling, 7> kStageSpellings{{
    {"preview", ReleaseVersion::Stage::candidate},
    {"alpha", ReleaseVersion::Stage::alpha},
    {"beta", ReleaseVersion::Stage::beta},
    {"pre", ReleaseVersion::Stage::candidate},
    {"rc", ReleaseVersion::Stage::candidate},
    {"a", ReleaseVersion::Stage::alpha},
    {"b", ReleaseVersion::Stage::beta},
}};

// On a match the tag is cut off `text`; otherwise both arguments stay as they were. "preview" has
// to be tried before "pre", or "preview1" would leave "view1" unread.
bool take_stage(std::string_view& text, ReleaseVersion::Stage& stage) {
    for (const auto& spelling : kStageSpellings) {
        if (text.substr(0, spelling.text.size()) == spelling.text) {
            stage = spelling.stage;
            text.remove_prefix(spelling.text.size());
            return true;
        }
    }
    if (!text.empty() && text.front() == 'c') {
        stage = ReleaseVersion::Stage::candidate;
        text.remove_prefix(1);
        return true;
    }
    return false;
}

// Without leading zeros the longer number is the larger, so "10" beats "9"; only equal lengths
// need the character compare.
std::strong_ordering compare_numbers(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    const int c = a.compare(b);
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

Failure unreadable(std::string_view text) {
    return Failure{"not a version: \"" + std::string(text) + "\""};
}

}  // namespace

Outcome<ReleaseVersion> parse_release_version(std::string_view text) {
    // `rest` points into this string, so it must outlive the parsing; failures quote the untouched
    // `text`.
    const std::string folded = ascii_lower(trim(text));
    std::string_view rest = folded;
    if (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);

    ReleaseVersion version;
    while (true) {
        std::string number = take_number(rest);
        if (number.empty()) return unreadable(text);
        version.release.push_back(std::move(number));
        // A dot is taken only when a digit follows, so "1.0.rc1" leaves ".rc1" for the tag.
        if (rest.size() >= 2 && rest[0] == '.' && is_digit(rest[1])) {
            rest.remove_prefix(1);
            continue;
        }
        break;
    }
    if (rest.empty()) return version;

    if (rest.front() == '.' || rest.front() == '-' || rest.front() == '_') rest.remove_prefix(1);
    if (!take_stage(rest, version.stage)) return unreadable(text);
    if (!rest.empty() && (rest.front() == '.' || rest.front() == '-' || rest.front() == '_')) {
        rest.remove_prefix(1);
        // "1.0rc" counts as rc 0, but "1.0rc-" fails.
        if (rest.empty()) return unreadable(text);
    }
    std::string number = take_number(rest);
    version.stage_number = number.empty() ? "0" : std::move(number);
    if (!rest.empty()) return unreadable(text);
    return version;
}

std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
    const std::size_t count = std::max(a.release.size(), b.release.size());
    // Pads the shorter release, so "1.0" equals "1.0.0".
    static const std::string zero = "0";
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& x = i < a.release.size() ? a.release[i] : zero;
        const std::string& y = i < b.release.size() ? b.release[i] : zero;
        if (auto c = compare_numbers(x, y); c != 0) return c;
    }
    // Relies on the numeric order of the Stage enumerators.
    if (a.stage != b.stage) return a.stage <=> b.stage;
    if (a.stage == ReleaseVersion::Stage::final) return std::strong_ordering::equal;
    return compare_numbers(a.stage_number, b.stage_number);
}

Outcome<bool> is_newer_version(std::string_view candidate, std::string_view current) {
    auto a = parse_release_version(candidate);
    if (!a) return a.failure();
    auto b = parse_release_version(current);
    if (!b) return b.failure();
    return compare_versions(*a, *b) > 0;
}

}  // namespace brisane
