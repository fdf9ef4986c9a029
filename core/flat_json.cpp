#include "core/flat_json.hpp"

#include <array>
#include <cstdint>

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

bool FlatObjectReader::read(std::string_view text, MemberVisitor& visitor, ParseError& error) {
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
                visitor.on_non_text(key);
                return false;
            }
            std::string_view value;
            if (!cursor.read_string(value_, value)) return false;
            if (!visitor.on_text(key, value)) return false;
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

void append_json_number(std::string& out, double value) {
    const std::string text = format_shortest(value);
    if (text == "inf" || text == "-inf" || text == "nan") {
        append_json_string(out, text);
    } else {
        out += text;
    }
}

}  // namespace brisane
