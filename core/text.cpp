#include "core/text.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/json_scan.hpp"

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

// Writes into `out` through a pointer, keeping room for the rest of the text as it
// stands plus one escape, so that plain runs need no check of their own.
class EscapedWriter {
  public:
    EscapedWriter(std::string& out, std::size_t text_size) : out_(out), at_(out.size()) {
        out_.resize(at_ + text_size + kSlack);
    }
    ~EscapedWriter() { out_.resize(at_); }

    void plain(const unsigned char* bytes, std::size_t count) {
        std::memcpy(out_.data() + at_, bytes, count);
        at_ += count;
    }
    // `left` is the number of bytes of the text still to come after this escape.
    void escape(const char* text, std::size_t count, std::size_t left) {
        if (out_.size() - at_ < count + left + kSlack) out_.resize(at_ + count + 2 * left + kSlack);
        std::memcpy(out_.data() + at_, text, count);
        at_ += count;
    }

  private:
    static constexpr std::size_t kSlack = 8;
    std::string& out_;
    std::size_t at_;
};

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    append_json_string_contents(out, text);
    out += '"';
}

void append_json_string_contents(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = bytes + text.size();
    {
        EscapedWriter writer(out, text.size());
        const auto* run = bytes;  // start of bytes copied unchanged
        // DEL is escaped too, so that a message never carries an invisible control byte.
        for (const auto* p = bytes; p < end;) {
            p += json_plain_prefix(std::string_view(reinterpret_cast<const char*>(p),
                                                    static_cast<std::size_t>(end - p)));
            if (p == end) break;
            const unsigned char c = *p;
            const std::size_t length = c >= 0x80 ? utf8_sequence_length(p, end) : 1;
            // U+2028 and U+2029 are valid JSON, but line breaks to JavaScript source and
            // to many viewers: they are escaped like the control characters.
            const bool separator = is_line_or_paragraph_separator(p, length);
            if (c >= 0x80 && length > 0 && !separator) {
                p += length;
                continue;
            }
            writer.plain(run, static_cast<std::size_t>(p - run));
            const std::size_t consumed = separator ? length : 1;
            const auto left = static_cast<std::size_t>(end - p) - consumed;
            if (c < 0x80) {
                const AsciiEscape& e = kAsciiEscapes[c];
                writer.escape(e.text, e.length, left);
            } else if (separator) {
                writer.escape(p[2] == 0xA8 ? "\\u2028" : "\\u2029", 6, left);
            } else {
                writer.escape("\\ufffd", 6, left);
            }
            p += consumed;
            run = p;
        }
        writer.plain(run, static_cast<std::size_t>(end - run));
    }
}

std::string quoted_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    std::string out;
    append_json_string(out,
                       std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    return out;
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
