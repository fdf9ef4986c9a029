#include "core/text.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/shown_text.hpp"
#include "core/text_writer.hpp"

namespace brisane {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    const auto available = static_cast<std::size_t>(end - p);
    auto continuation = [&](std::size_t i) { return i < available && (p[i] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        // No overlong forms, no UTF-16 surrogates.
        if (lead == 0xE0 && p[1] < 0xA0) return 0;
        if (lead == 0xED && p[1] > 0x9F) return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        if (lead == 0xF0 && p[1] < 0x90) return 0;
        if (lead == 0xF4 && p[1] > 0x8F) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

namespace {

// U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR, given a valid sequence.
bool is_line_or_paragraph_separator(const unsigned char* p, std::size_t length) {
    return length == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9);
}

}  // namespace

namespace {

// The escape of an ASCII byte that cannot stand as it is, at most six bytes.
struct AsciiEscape {
    char text[7];
    std::uint8_t length;
};

constexpr auto kAsciiEscapes = [] {
    constexpr char kHex[] = "0123456789abcdef";
    std::array<AsciiEscape, 0x80> escapes{};
    for (int c = 0; c < 0x80; ++c) {
        auto& e = escapes[static_cast<std::size_t>(c)];
        const char two = c == '"'    ? '"'
                         : c == '\\' ? '\\'
                         : c == '\n' ? 'n'
                         : c == '\r' ? 'r'
                         : c == '\t' ? 't'
                         : c == '\b' ? 'b'
                         : c == '\f' ? 'f'
                                     : 0;
        if (two != 0) {
            e = {{'\\', two}, 2};
        } else {
            e = {{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]}, 6};
        }
    }
    return escapes;
}();

// Printable ASCII but the quote and the backslash stands as it is; DEL is escaped
// too, so that a message never carries an invisible control byte. A table, as names
// and messages are written byte by byte: one look-up a byte rather than four tests.
constexpr auto kPlainBytes = [] {
    std::array<bool, 0x100> plain{};
    for (int c = 0x20; c < 0x7F; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    append_written(out, [&](TextWriter& writer) { write_json_string(writer, text); });
}

void write_json_string(TextWriter& out, std::string_view text) {
    out.put('"');
    write_json_string_contents(out, text);
    out.put('"');
}

void write_json_string_contents(TextWriter& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = bytes + text.size();
    const auto* run = bytes;  // start of bytes copied unchanged
    auto plain = [&](const unsigned char* to) {
        out.put(std::string_view(reinterpret_cast<const char*>(run),
                                 static_cast<std::size_t>(to - run)));
    };
    for (const auto* p = bytes; p < end;) {
        if (kPlainBytes[*p]) {
            ++p;
            continue;
        }
        const unsigned char c = *p;
        const std::size_t length = c >= 0x80 ? utf8_sequence_length(p, end) : 1;
        // U+2028 and U+2029 are valid JSON, but line breaks to JavaScript source and
        // to many viewers: they are escaped like the control characters.
        const bool separator = is_line_or_paragraph_separator(p, length);
        if (c >= 0x80 && length > 0 && !separator) {
            p += length;
            continue;
        }
        plain(p);
        if (c < 0x80) {
            const AsciiEscape& e = kAsciiEscapes[c];
            out.put(std::string_view(e.text, e.length));
        } else if (separator) {
            out.put(p[2] == 0xA8 ? "\\u2028" : "\\u2029");
        } else {
            out.put("\\ufffd");
        }
        p += separator ? length : 1;
        run = p;
    }
    plain(end);
}

std::string quoted_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    const std::string_view utf8(reinterpret_cast<const char*>(text.data()), text.size());
#ifdef _WIN32
    // A Windows file name holds no quote and no control character, so its backslashes can
    // stay single, as the user knows the path; what else could turn the text is escaped.
    return '"' + escaped(utf8) + '"';
#else
    std::string out;
    append_json_string(out, utf8);
    return out;
#endif
}

std::string quote_for_message(std::string_view text) {
    constexpr std::size_t kShown = 60;
    if (text.size() <= kShown) {
        std::string out;
        append_json_string(out, text);
        return out;
    }
    std::size_t cut = kShown;
    // Never cut inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string out;
    append_json_string(out, text.substr(0, cut));
    out.insert(out.size() - 1, "...");
    return out;
}

}  // namespace brisane
