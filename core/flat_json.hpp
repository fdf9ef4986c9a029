#pragma once
// Just enough JSON for the batch lines: one object whose values are strings (or true
// and false, for a visitor that takes them),
// read without a general-purpose library so that a line costs well under a
// microsecond, and the writing side (string escaping, numbers).

#include <array>
#include <cstddef>
#include <span>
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

// One member as the quick pass found it: `value` is the text between the quotes,
// or the literal itself ("true" or "false") when `literal` is set. A key or text
// that holds escapes is given as written, to be decoded by decode_json_text.
struct PlainMember {
    std::string_view key;
    std::string_view value;
    bool literal = false;
    bool key_escaped = false;
    bool value_escaped = false;
};

// The quick pass for the lines nearly every writer produces: one object whose keys
// and texts hold no control byte and only valid UTF-8, whose values are texts,
// true or false, with white space allowed around every token. Its members are
// views into `text`. Fills `members` in the order written and returns how many
// there are, or returns kNotPlain for any other text (also one with more members
// than `members` holds), which the general reader then decides as if this pass had
// never run; so too a line whose escapes do not decode.
inline constexpr std::size_t kNotPlain = static_cast<std::size_t>(-1);
std::size_t scan_plain_object(std::string_view text, std::span<PlainMember> members);

// The contents of a string as the quick pass gives an escaped one, without its
// quotes, decoded into `out` (its capacity kept); false for an escape that the
// general reader refuses, or a quote or control byte standing alone.
bool decode_json_text(std::string_view written, std::string& out);

// Reads `text` as one JSON object of string values, white space allowed around
// every token. Strings must be valid UTF-8 and may use every JSON escape; \u
// escapes with surrogate pairs become UTF-8, a lone surrogate is an error.
// The two scratch strings keep their capacity from call to call.
class FlatObjectReader {
  public:
    // Returns true when the object was read to its end and the visitor never stopped
    // it. On a syntax fault `error` says where and what; a stop by the visitor (or a
    // value that is not a string) leaves `error.what` empty. Takes the quick pass
    // first, and the general reading only for a text the pass does not take.
    bool read(std::string_view text, MemberVisitor& visitor, ParseError& error);

    // The general reading alone, for every text, member by member: for a caller
    // whose own quick pass did not take the text.
    bool read_in_general(std::string_view text, MemberVisitor& visitor, ParseError& error);

  private:
    static constexpr std::size_t kMaxPlainMembers = 32;

    std::string key_;
    std::string value_;
    std::array<PlainMember, kMaxPlainMembers> plain_;
};

// A finite value in the shortest round-trip form (a valid JSON number); a value
// that is not finite as the string "inf", "-inf" or "nan".
void append_json_number(std::string& out, double value);

}  // namespace brisane
