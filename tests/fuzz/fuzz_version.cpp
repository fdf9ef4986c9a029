// Release-number ordering on arbitrary text: no crash, and on every pair of
// readable versions a consistent order (reflexive, antisymmetric).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/version_order.hpp"

// The input is split at its first '|' into two versions; without one, the whole text stands on
// both sides. The parsed pair is compared in both directions, and is_newer_version, which takes
// the texts, must agree with that result and must fail when either text is unreadable.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('|');
    const std::string_view first = text.substr(0, split);
    const std::string_view second =
        split == std::string_view::npos ? first : text.substr(split + 1);

    const auto a = brisane::parse_release_version(first);
    const auto b = brisane::parse_release_version(second);
    if (a.ok() && brisane::compare_versions(*a, *a) != 0) std::abort();
    if (a.ok() && b.ok()) {
        const auto ab = brisane::compare_versions(*a, *b);
        const auto ba = brisane::compare_versions(*b, *a);
        // A negative ab needs a positive ba, and a tie must be a tie both ways.
        if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0)) std::abort();
        const auto newer = brisane::is_newer_version(first, second);
        if (!newer.ok() || *newer != (ab > 0)) std::abort();
    } else if (brisane::is_newer_version(first, second).ok()) {
        std::abort();
    }
    return 0;
}
