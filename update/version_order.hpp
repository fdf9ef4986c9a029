#pragma once
// Release-number ordering of version texts such as "1.0.1", "1.0.10" or "1.1rc1".
// Our own reader: a float or a plain string compare would put 1.0.10 below 1.0.9.

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.hpp"

namespace brisane {

// A parsed version. Numbers are kept as digit strings without leading zeros so that
// arbitrarily long release numbers compare exactly.
struct ReleaseVersion {
    enum class Stage { alpha = 0, beta = 1, candidate = 2, final = 3 };

    std::vector<std::string> release;  // at least one number
    Stage stage = Stage::final;
    std::string stage_number = "0";  // meaningful only before the final release
};

// Reads "N(.N)*" optionally followed by a pre-release tag "aN", "bN" or "rcN".
// Also read: a leading "v", surrounding white space, the spellings "alpha", "beta",
// "c", "pre" and "preview", a ".", "-" or "_" before the tag, a tag without its
// number (counting as 0), and any letter case. Anything else fails.
Outcome<ReleaseVersion> parse_release_version(std::string_view text);

// Release numbers from the left (a missing trailing number counts as 0), then the
// stage (a < b < rc < final release), then the stage's number.
std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b);

// True when `candidate` orders strictly above `current`; fails when either text
// cannot be read.
Outcome<bool> is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace brisane
