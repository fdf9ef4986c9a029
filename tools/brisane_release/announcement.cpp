// What a manifest may announce: a version the program would offer and an address it can fetch.
#include <optional>
#include <string>
#include <string_view>

#include "tools/brisane_release/release.hpp"
#include "update/manifest.hpp"

namespace brisane::release {
namespace {

// Strict UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF), as code points.
std::optional<std::u32string> decode_utf8(std::string_view text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80                   ? 1
                           : lead >= 0xc2 && lead < 0xe0 ? 2
                           : lead >= 0xe0 && lead < 0xf0 ? 3
                           : lead >= 0xf0 && lead < 0xf5 ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            point = point << 6 | (next & 0x3f);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10ffff || (point >= 0xd800 && point < 0xe000)) {
            return std::nullopt;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

bool is_control(char32_t point) {
    return point < 0x20 || (point >= 0x7f && point < 0xa0);
}

// A text as a message may show it: control characters and bytes that are not UTF-8 as \xNN.
std::string shown(std::string_view text) {
    const bool utf8 = decode_utf8(text).has_value();
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || (byte >= 0x80 && !utf8)) {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(text[i]) != prefix[i]) return false;
    }
    return true;
}

Outcome<std::monostate> check_version(const std::string& version) {
    if (version.empty()) return Failure{"--version is empty"};
    if (auto announced = check_announced_version(version); !announced) {
        return Failure{"--version " + shown(version) + " " + announced.message() +
                       ": the program would not offer it"};
    }
    if (version.front() == ' ' || version.back() == ' ') {
        return Failure{"--version " + shown(version) +
                       " has blanks around it, which the program would show"};
    }
    return std::monostate{};
}

Outcome<std::monostate> check_url(const std::string& url) {
    const std::string prefix = "https://";
    const auto points = decode_utf8(url);
    if (!points) return Failure{"--url " + shown(url) + " is not UTF-8 text"};
    if (url.empty()) return Failure{"--url is empty"};
    for (const char32_t point : *points) {
        if (is_control(point)) return Failure{"--url " + shown(url) + " holds a control character"};
        if (point == ' ') return Failure{"--url " + shown(url) + " holds a blank"};
    }
    if (!starts_with_ignoring_case(url, prefix)) {
        return Failure{"--url " + shown(url) + " is not an https:// address"};
    }
    const std::string_view rest = std::string_view(url).substr(prefix.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') {
        return Failure{"--url " + shown(url) + " names no host"};
    }
    return std::monostate{};
}

}  // namespace

Outcome<std::monostate> check_announcement(const std::string& version, const std::string& url) {
    if (auto usable = check_version(version); !usable) return usable;
    return check_url(url);
}

}  // namespace brisane::release
