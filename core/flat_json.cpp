#include "core/flat_json.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "core/json_scan.hpp"
#include "core/number.hpp"

namespace brisane {

namespace {

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One pass over a line; `pos` is the next byte to look at.
class Cursor {
  public:
    Cursor(std::string_view text, ParseError& error) : text_(text), error_(error) {}

    bool fail(std::string what) {
        error_.column = pos_ + 1;
        error_.what = std::move(what);
        return false;
    }

    void skip_blanks() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    std::string_view rest() const { return text_.substr(pos_); }
    void advance() { ++pos_; }

    bool expect(char c, const char* what) {
        skip_blanks();
        if (at_end() || peek() != c) return fail(what);
        ++pos_;
        return true;
    }

    // Reads a string token (the cursor on its opening quote). The decoded text is
    // a view into the line when it holds no escape, else into `scratch`.
    bool read_string(std::string& scratch, std::string_view& decoded) {
        ++pos_;  // the opening quote
        const std::size_t start = pos_;
        if (!scan_plain_run()) return false;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            decoded = text_.substr(start, pos_ - start);
            ++pos_;
            return true;
        }
        scratch.assign(text_.data() + start, pos_ - start);
        while (true) {
            if (at_end()) return fail("unterminated string");
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                decoded = scratch;
                return true;
            }
            if (c == '\\') {
                if (!read_escape(scratch)) return false;
                continue;
            }
            const std::size_t run_start = pos_;
            if (!scan_plain_run()) return false;
            scratch.append(text_.data() + run_start, pos_ - run_start);
        }
    }

    // The whole text as the contents of a string, without its quotes: plain runs
    // and escapes, decoded into `out`.
    bool read_contents(std::string& out) {
        out.clear();
        while (!at_end()) {
            if (text_[pos_] == '\\') {
                if (!read_escape(out)) return false;
                continue;
            }
            const std::size_t run_start = pos_;
            if (!scan_plain_run()) return false;
            if (pos_ == run_start) return fail("a quote inside a string");
            out.append(text_.data() + run_start, pos_ - run_start);
        }
        return true;
    }

  private:
    // Moves over bytes that stand for themselves: stops at a quote, a backslash or
    // the end; fails on a control character or invalid UTF-8.
    bool scan_plain_run() {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
        const auto* end = bytes + text_.size();
        while (pos_ < text_.size()) {
            pos_ += json_plain_prefix(text_.substr(pos_));
            if (pos_ == text_.size()) break;
            const unsigned char c = bytes[pos_];
            if (c == '"' || c == '\\') return true;
            if (c < 0x20) return fail("control character in a string");
            if (c < 0x80) {
                ++pos_;
                continue;
            }
            const std::size_t length = utf8_sequence_length(bytes + pos_, end);
            if (length == 0) return fail("invalid UTF-8 in a string");
            pos_ += length;
        }
        return true;
    }

    bool read_hex4(std::uint32_t& code) {
        if (text_.size() - pos_ < 4) return fail("incomplete \\u escape");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(text_[pos_ + i]);
            if (digit < 0) return fail("incomplete \\u escape");
            code = code * 16 + static_cast<std::uint32_t>(digit);
        }
        pos_ += 4;
        return true;
    }

    bool read_unicode_escape(std::string& out) {
        const std::size_t escape_start = pos_ - 2;  // at the backslash
        std::uint32_t code = 0;
        if (!read_hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) {
            pos_ = escape_start;
            return fail("lone low surrogate in a \\u escape");
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u" || (pos_ += 2, !read_hex4(low)) || low < 0xDC00 ||
                low > 0xDFFF) {
                pos_ = escape_start;
                return fail("high surrogate without its low half in a \\u escape");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, code);
        return true;
    }

    bool read_escape(std::string& out) {
        if (pos_ + 1 >= text_.size()) return fail("unterminated string");
        const char kind = text_[pos_ + 1];
        pos_ += 2;
        switch (kind) {
            case '"':
                out += '"';
                return true;
            case '\\':
                out += '\\';
                return true;
            case '/':
                out += '/';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                return read_unicode_escape(out);
            default:
                pos_ -= 2;
                return fail("unknown escape in a string");
        }
    }

    std::string_view text_;
    ParseError& error_;
    std::size_t pos_ = 0;
};

}  // namespace

namespace {

bool is_json_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* skip_json_blanks(const char* p, const char* end) {
    while (p != end && is_json_blank(*p)) ++p;
    return p;
}

#if defined(__SSE2__)
// The bytes of the sixteen from `p` that a plain string cannot simply pass over, one
// bit each: quotes, backslashes, control bytes and bytes from 0x80.
unsigned special_bytes_of_block(const char* p) {
    const __m128i blank = _mm_set1_epi8(0x20), quote = _mm_set1_epi8('"'),
                  backslash = _mm_set1_epi8('\\');
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Taken as signed, bytes from 0x80 lie below the blank like control bytes.
    const __m128i special =
        _mm_or_si128(_mm_cmpgt_epi8(blank, block),
                     _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}
#endif

// The first such byte from `p` on, or `end` when there is none; the text starts at
// `begin`.
[[gnu::always_inline]] inline const char* next_special(const char* p, const char* begin,
                                                       const char* end) {
#if defined(__SSE2__)
    // Most texts of a line are shorter than sixteen bytes: one block, one answer.
    for (; end - p >= 16; p += 16)
        if (const unsigned mask = special_bytes_of_block(p); mask != 0)
            return p + std::countr_zero(mask);
    // The last bytes of a line as the end of a block that starts earlier in it.
    if (end - begin >= 16) {
        const auto skipped = static_cast<unsigned>(16 - (end - p));
        const unsigned mask = special_bytes_of_block(end - 16) >> skipped;
        return mask != 0 ? p + std::countr_zero(mask) : end;
    }
#endif
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return p;
    }
    return end;
}

// The closing quote of the string whose contents start at `p`, or nullptr when
// the string holds a control byte or invalid UTF-8, or does not end. Sets
// `escaped` when it holds a backslash: the byte after one is passed over, and the
// escape is decoded (and judged) by whoever takes the text. Kept inline at both its
// uses (key and value): a call per string, with the scan's state saved and
// reloaded around it, would cost more than the string.
[[gnu::always_inline]] inline const char* plain_string_end(const char* p, const char* begin,
                                                           const char* end, bool& escaped) {
    escaped = false;
    while (true) {
        p = next_special(p, begin, end);
        if (p == end) return nullptr;
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') return p;
        if (c == '\\') {
            if (end - p < 2) return nullptr;
            escaped = true;
            p += 2;
            continue;
        }
        if (c < 0x80) return nullptr;  // a control byte
        const std::size_t length = utf8_sequence_length(
            reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(end));
        if (length == 0) return nullptr;
        p += length;
    }
}

// Reads the value at `p` (a string, true or false) into `member`; returns the
// position after it, or nullptr.
const char* scan_plain_value(const char* p, const char* begin, const char* end,
                             PlainMember& member) {
    member.value_escaped = false;
    if (*p == '"') {
        const char* close = plain_string_end(p + 1, begin, end, member.value_escaped);
        if (close == nullptr) return nullptr;
        member.value = std::string_view(p + 1, static_cast<std::size_t>(close - p - 1));
        member.literal = false;
        return close + 1;
    }
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    for (const std::string_view literal : {std::string_view("true"), std::string_view("false")}) {
        if (rest.starts_with(literal)) {
            member.value = rest.substr(0, literal.size());
            member.literal = true;
            return p + literal.size();
        }
    }
    return nullptr;
}

// The position after `mark` and the blanks around it, where `p` stands before them;
// `end` when the mark is not there. Most writers put the mark alone.
const char* after_mark(const char* p, const char* end, char mark) {
    if (p != end && *p == mark && p + 1 != end && !is_json_blank(p[1])) return p + 1;
    p = skip_json_blanks(p, end);
    if (p == end || *p != mark) return end;
    return skip_json_blanks(p + 1, end);
}

}  // namespace

std::size_t scan_plain_object(std::string_view text, std::span<PlainMember> members) {
    const char* const end = text.data() + text.size();
    const char* p = skip_json_blanks(text.data(), end);
    if (p == end || *p != '{') return kNotPlain;
    p = skip_json_blanks(p + 1, end);
    std::size_t count = 0;
    if (p != end && *p == '}') return skip_json_blanks(p + 1, end) == end ? 0 : kNotPlain;
    while (true) {
        // "key" : value, then "," or "}"
        if (p == end || *p != '"' || count == members.size()) return kNotPlain;
        PlainMember& member = members[count++];
        const char* key_end = plain_string_end(p + 1, text.data(), end, member.key_escaped);
        if (key_end == nullptr) return kNotPlain;
        member.key = std::string_view(p + 1, static_cast<std::size_t>(key_end - p - 1));
        p = after_mark(key_end + 1, end, ':');
        if (p == end || (p = scan_plain_value(p, text.data(), end, member)) == nullptr)
            return kNotPlain;
        if (end - p >= 2 && p[0] == ',' && p[1] == '"') {
            ++p;  // the usual "," between members, without blanks
            continue;
        }
        p = skip_json_blanks(p, end);
        if (p == end) return kNotPlain;
        if (*p == '}') return skip_json_blanks(p + 1, end) == end ? count : kNotPlain;
        if (*p != ',') return kNotPlain;
        p = skip_json_blanks(p + 1, end);
    }
}

// Nearly every line is taken by the quick pass, all of it before the visitor hears
// of any member, so that a line the pass cannot take goes to the general reader as
// if the pass had never been: both give the visitor the same members in the same
// order.
bool FlatObjectReader::read(std::string_view text, MemberVisitor& visitor, ParseError& error) {
    const std::size_t count = scan_plain_object(text, plain_);
    const auto escaped = [](const PlainMember& m) { return m.key_escaped || m.value_escaped; };
    if (count == kNotPlain || std::any_of(plain_.begin(), plain_.begin() + count, escaped))
        return read_in_general(text, visitor, error);
    error.column = 0;
    error.what.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const PlainMember& member = plain_[i];
        const bool go_on = member.literal ? visitor.on_boolean(member.key, member.value == "true")
                                          : visitor.on_text(member.key, member.value);
        if (!go_on) return false;
    }
    return true;
}

bool FlatObjectReader::read_in_general(std::string_view text, MemberVisitor& visitor,
                                       ParseError& error) {
    error = ParseError{};
    Cursor cursor(text, error);
    if (!cursor.expect('{', "expected a JSON object")) return false;
    cursor.skip_blanks();
    if (!cursor.at_end() && cursor.peek() == '}') {
        cursor.advance();
    } else {
        while (true) {
            cursor.skip_blanks();
            if (cursor.at_end() || cursor.peek() != '"') return cursor.fail("expected a key");
            std::string_view key;
            if (!cursor.read_string(key_, key)) return false;
            if (!cursor.expect(':', "expected ':' after the key")) return false;
            cursor.skip_blanks();
            if (cursor.at_end()) return cursor.fail("expected a value");
            if (cursor.peek() != '"') {
                const std::string_view rest = cursor.rest();
                const bool is_true = rest.starts_with("true");
                if (!is_true && !rest.starts_with("false")) {
                    visitor.on_non_text(key);
                    return false;
                }
                if (!visitor.on_boolean(key, is_true)) return false;
                for (std::size_t i = is_true ? 4 : 5; i > 0; --i) cursor.advance();
            } else {
                std::string_view value;
                if (!cursor.read_string(value_, value)) return false;
                if (!visitor.on_text(key, value)) return false;
            }
            cursor.skip_blanks();
            if (cursor.at_end()) return cursor.fail("expected ',' or '}'");
            const char next = cursor.peek();
            if (next != ',' && next != '}') return cursor.fail("expected ',' or '}'");
            cursor.advance();
            if (next == '}') break;
        }
    }
    cursor.skip_blanks();
    if (!cursor.at_end()) return cursor.fail("text after the object");
    return true;
}

bool decode_json_text(std::string_view written, std::string& out) {
    ParseError ignored;
    return Cursor(written, ignored).read_contents(out);
}

void append_json_number(std::string& out, double value) {
    const std::string text = format_shortest(value);
    if (text == "inf" || text == "-inf" || text == "nan") {
        append_json_string(out, text);
    } else {
        out += text;
    }
}

}  // namespace brisane
