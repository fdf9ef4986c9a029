#include "core/flat_json.hpp"

#include <array>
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

// Where the quotes of `text` lie, when it holds no backslash, no control byte and
// no invalid UTF-8: its strings are then exactly the spans between pairs of quotes
// and need no decoding. False for any other text, or one with too many quotes.
template <std::size_t N>
bool find_plain_quotes(std::string_view text, std::array<std::uint32_t, N>& quotes,
                       std::size_t& count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    count = 0;
    if (text.size() > UINT32_MAX) return false;  // positions are kept in 32 bits
    bool high = false;
    std::size_t i = 0;
    const auto add = [&](std::size_t position) {
        if (count == N) return false;
        quotes[count++] = static_cast<std::uint32_t>(position);
        return true;
    };
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(0x20), quote = _mm_set1_epi8('"'),
                  backslash = _mm_set1_epi8('\\'), top = _mm_set1_epi8(0);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // Taken as signed, bytes from 0x80 lie below zero and below the blank alike.
        const int below_zero = _mm_movemask_epi8(_mm_cmpgt_epi8(top, block));
        const int below_blank = _mm_movemask_epi8(_mm_cmpgt_epi8(blank, block));
        if ((below_blank & ~below_zero) != 0) return false;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, backslash)) != 0) return false;
        high = high || below_zero != 0;
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote)));
             mask != 0; mask &= mask - 1)
            if (!add(i + static_cast<std::size_t>(std::countr_zero(mask)))) return false;
    }
#endif
    for (; i < text.size(); ++i) {
        const unsigned char c = bytes[i];
        if (c < 0x20 || c == '\\') return false;
        high = high || c >= 0x80;
        if (c == '"' && !add(i)) return false;
    }
    if (!high) return true;
    for (std::size_t k = 0; k < text.size();) {
        if (bytes[k] < 0x80) {
            ++k;
            continue;
        }
        const std::size_t length = utf8_sequence_length(bytes + k, bytes + text.size());
        if (length == 0) return false;
        k += length;
    }
    return true;
}

// Whether text[from, to) is blanks around `mark`, or blanks only when `mark` is 0.
bool holds_only(std::string_view text, std::size_t from, std::size_t to, char mark) {
    if (to == from + 1 && mark != 0) return text[from] == mark;  // the usual "," or ":" alone
    bool seen = mark == 0;
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        if (c == mark && !seen) {
            seen = true;
        } else if (!is_json_blank(c)) {
            return false;
        }
    }
    return seen;
}

}  // namespace

// Nearly every batch line is an object of plain strings, as writers produce for
// texts without quotes, backslashes or control bytes. Such a line is taken in one
// quick pass, all of it before the visitor hears of any member, so that a line the
// pass cannot take goes to the general reader as if the pass had never been: both
// give the visitor the same members in the same order.
bool FlatObjectReader::scan_plain_object(std::string_view text) {
    std::array<std::uint32_t, 4 * kMaxPlainMembers> quotes;
    std::size_t count = 0;
    plain_count_ = 0;
    if (!find_plain_quotes(text, quotes, count) || count % 2 != 0) return false;
    if (count == 0) {
        // Only "{}" with blanks around.
        const std::size_t open = text.find('{');
        return open != std::string_view::npos && holds_only(text, 0, open, 0) &&
               holds_only(text, open + 1, text.size(), '}');
    }
    if (!holds_only(text, 0, quotes[0], '{')) return false;
    for (std::size_t q = 0; q < count; q += 4) {
        // "key" : "value" then , or }
        if (q + 3 >= count) return false;
        if (!holds_only(text, quotes[q + 1] + 1, quotes[q + 2], ':')) return false;
        const bool last = q + 4 == count;
        const std::size_t after = quotes[q + 3] + 1;
        if (last ? !holds_only(text, after, text.size(), '}')
                 : !holds_only(text, after, quotes[q + 4], ','))
            return false;
        plain_[plain_count_++] = {
            text.substr(quotes[q] + 1, quotes[q + 1] - quotes[q] - 1),
            text.substr(quotes[q + 2] + 1, quotes[q + 3] - quotes[q + 2] - 1)};
    }
    return true;
}

bool FlatObjectReader::read(std::string_view text, MemberVisitor& visitor, ParseError& error) {
    if (!scan_plain_object(text)) return read_in_general(text, visitor, error);
    error.column = 0;
    error.what.clear();
    for (std::size_t i = 0; i < plain_count_; ++i)
        if (!visitor.on_text(plain_[i].key, plain_[i].value)) return false;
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

void append_json_number(std::string& out, double value) {
    const std::string text = format_shortest(value);
    if (text == "inf" || text == "-inf" || text == "nan") {
        append_json_string(out, text);
    } else {
        out += text;
    }
}

}  // namespace brisane
