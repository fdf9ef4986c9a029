#include "core/text.hpp"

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

namespace {

// U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR, given a valid sequence.
// The code point of the valid sequence at `p` when it is one a JSON string writes escaped: a C1
// control (U+0080 to U+009F), the line and paragraph separators (U+2028, U+2029), a direction
// mark (U+202A to U+202E, U+2066 to U+2069); 0 otherwise.
char32_t invisible_point(const unsigned char* p, std::size_t length) {
    if (length == 2 && p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F) return p[1];
    if (length != 3 || p[0] != 0xE2) return 0;
    const char32_t point = 0x2000 + ((p[1] & 0x3F) << 6) + (p[2] & 0x3F);
    const bool marked = (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
    return marked ? point : 0;
}

// The escape of an ASCII byte that cannot stand as it is.
void write_ascii_escape(TextWriter& out, unsigned char c) {
    switch (c) {
        case '"':
            return out.put("\\\"");
        case '\\':
            return out.put("\\\\");
        case '\n':
            return out.put("\\n");
        case '\r':
            return out.put("\\r");
        case '\t':
            return out.put("\\t");
        case '\b':
            return out.put("\\b");
        case '\f':
            return out.put("\\f");
    }
    constexpr char kHex[] = "0123456789abcdef";
    out.put("\\u00");
    out.put(kHex[c >> 4]);
    out.put(kHex[c & 0xF]);
}

// Printable ASCII but the quote and the backslash stands as it is; DEL is escaped
// too, so that a message never carries an invisible control byte.
bool is_plain(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    append_written(out, [&](TextWriter& writer) { write_json_string(writer, text); });
}

void write_json_string(TextWriter& out, std::string_view text) {
    out.put('"');
    write_json_string_contents(out, text);
    out.put('"');
}

namespace {
void write_json_contents(TextWriter& out, std::string_view text, bool escape_invisible);
}  // namespace

void write_json_string_contents(TextWriter& out, std::string_view text) {
    write_json_contents(out, text, false);
}

void append_json_text(std::string& out, std::string_view text) {
    append_written(out, [&](TextWriter& writer) {
        writer.put('"');
        write_json_contents(writer, text, true);
        writer.put('"');
    });
}

namespace {
void write_json_contents(TextWriter& out, std::string_view text, bool escape_invisible) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = bytes + text.size();
    const auto* run = bytes;  // start of bytes copied unchanged
    auto plain = [&](const unsigned char* to) {
        out.put(std::string_view(reinterpret_cast<const char*>(run),
                                 static_cast<std::size_t>(to - run)));
    };
    for (const auto* p = bytes; p < end;) {
        if (is_plain(*p)) {
            ++p;
            continue;
        }
        const unsigned char c = *p;
        const std::size_t length = c >= 0x80 ? utf8_sequence_length(p, end) : 1;
        // U+2028 and U+2029 are valid JSON, but line breaks to JavaScript source and
        // to many viewers; the C1 controls and the direction marks are valid too, but act on
        // a terminal or turn the text around them: all are escaped like the control
        // characters, so that the data stay exact and show as they are.
        char32_t escaped_point = c >= 0x80 && length > 0 ? invisible_point(p, length) : 0;
        // Only the separators but where the data must show as they are.
        if (!escape_invisible && escaped_point != 0x2028 && escaped_point != 0x2029) escaped_point = 0;
        if (c >= 0x80 && length > 0 && escaped_point == 0) {
            p += length;
            continue;
        }
        plain(p);
        if (c < 0x80) {
            write_ascii_escape(out, c);
        } else if (escaped_point != 0) {
            constexpr char kHex[] = "0123456789abcdef";
            out.put("\\u");
            for (int shift = 12; shift >= 0; shift -= 4) out.put(kHex[(escaped_point >> shift) & 0xF]);
        } else {
            out.put("\\ufffd");
        }
        p += escaped_point != 0 ? length : 1;
        run = p;
    }
    plain(end);
}
}  // namespace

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
