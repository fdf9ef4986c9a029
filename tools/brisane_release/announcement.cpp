// What a manifest may announce: a version the program would offer and an address it can fetch.
#include <string>
#include <string_view>

#include "core/text.hpp"
#include "tools/brisane_release/release.hpp"
#include "update/manifest.hpp"

namespace brisane::release {
namespace {

// Walks the text one sequence at a time. A length of 0 from utf8_sequence_length ends the walk as
// invalid, which also keeps the loop from standing still. Empty text passes.
bool is_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const std::size_t length = utf8_sequence_length(p, end);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

// C0 controls, DEL and, in valid UTF-8, the C1 controls U+0080 to U+009F.
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) return true;
        // In UTF-8 the byte 0xc2 leads U+0080 to U+00BF, so a second byte below 0xa0 picks out the
        // C1 half: c2 85 (U+0085) is refused, c2 a0 (U+00A0) passes.
        const bool c1 =
            byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        if (c1) return true;
    }
    return false;
}

Outcome<std::monostate> check_version(const std::string& version) {
    if (version.empty()) return Failure{"--version is empty"};
    if (auto announced = check_announced_version(version); !announced) {
        return Failure{"--version " + quote_for_message(version) + " " + announced.message() +
                       ": the program would not offer it"};
    }
    // front() and back() need a non-empty string, which the first check of this function ensures.
    if (version.front() == ' ' || version.back() == ' ') {
        return Failure{"--version " + quote_for_message(version) +
                       " has blanks around it, which the program would show"};
    }
    return std::monostate{};
}

Outcome<std::monostate> check_url(const std::string& url) {
    const std::string prefix = "https://";
    // Must come before has_control_character, whose C1 test relies on valid UTF-8.
    if (!is_utf8(url)) return Failure{"--url " + quote_for_message(url) + " is not UTF-8 text"};
    if (url.empty()) return Failure{"--url is empty"};
    if (has_control_character(url)) {
        return Failure{"--url " + quote_for_message(url) + " holds a control character"};
    }
    if (url.find(' ') != std::string::npos) {
        return Failure{"--url " + quote_for_message(url) + " holds a blank"};
    }
    // substr stops at the end of the text, so an address shorter than the prefix is compared as it
    // is and does not throw.
    if (!iequals(std::string_view(url).substr(0, prefix.size()), prefix)) {
        return Failure{"--url " + quote_for_message(url) + " is not an https:// address"};
    }
    const std::string_view rest = std::string_view(url).substr(prefix.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
        return Failure{"--url " + quote_for_message(url) + " names no host"};
    }
    return std::monostate{};
}

}  // namespace

// The version is checked first, so when both are unusable only the version's failure is reported.
Outcome<std::monostate> check_announcement(const std::string& version, const std::string& url) {
    if (auto usable = check_version(version); !usable) return usable;
    return check_url(url);
}

}  // namespace brisane::release
