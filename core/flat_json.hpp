#pragma once
// Just enough JSON for the batch lines: one object whose values are strings (or true
// and false, for a visitor that takes them),
// read without a general-purpose library so that a line costs well under a
// microsecond, and the writing side (string escaping, numbers).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/text.hpp"

namespace brisane {

// Receives each member of the object in the order written. Returning false stops
// the reading; the visitor is then expected to have noted why.
class MemberVisitor {
  public:
    virtual ~MemberVisitor() = default;
    // `key` and `value` are decoded UTF-8 and stay valid only during the call.
    virtual bool on_text(std::string_view key, std::string_view value) = 0;
    // A member whose value is not a string (number, object, true, ...); the
    // reading stops there, as such a line is refused whatever follows.
    virtual void on_non_text(std::string_view key) = 0;
    // A member whose value is true or false. By default such a value is no text.
    virtual bool on_boolean(std::string_view key, bool) {
        on_non_text(key);
        return false;
    }
};

struct ParseError {
    std::size_t column = 0;  // 1-based byte position of the fault
    std::string what;        // empty when the object was read completely
};

// Reads `text` as one JSON object of string values, white space allowed around
// every token. Strings must be valid UTF-8 and may use every JSON escape; \u
// escapes with surrogate pairs become UTF-8, a lone surrogate is an error.
// The two scratch strings keep their capacity from call to call.
class FlatObjectReader {
  public:
    // Returns true when the object was read to its end and the visitor never stopped
    // it. On a syntax fault `error` says where and what; a stop by the visitor (or a
    // value that is not a string) leaves `error.what` empty.
    bool read(std::string_view text, MemberVisitor& visitor, ParseError& error);

  private:
    struct PlainMember {
        std::string_view key;
        std::string_view value;
    };
    static constexpr std::size_t kMaxPlainMembers = 32;

    bool scan_plain_object(std::string_view text);
    bool read_in_general(std::string_view text, MemberVisitor& visitor, ParseError& error);

    std::string key_;
    std::string value_;
    std::array<PlainMember, kMaxPlainMembers> plain_;
    std::size_t plain_count_ = 0;
};

// A finite value in the shortest round-trip form (a valid JSON number); a value
// that is not finite as the string "inf", "-inf" or "nan".
void append_json_number(std::string& out, double value);

}  // namespace brisane
