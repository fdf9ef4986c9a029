#pragma once
// The members of one batch line: a JSON object whose values are texts (true or
// false for a key that takes them), every key one of a room's and given once.
// simdjson's On-Demand API reads the lines that are such objects; a line it does not
// take is read again by nlohmann-json, which finds the first thing wrong with it and
// where it lies.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "project/rooms.hpp"

namespace brisane::cli {

// Keys of a line, one bit each at their place in ROOM_KEYS.
using KeySet = std::uint32_t;
static_assert(ROOM_KEYS.size() <= 32);

constexpr KeySet key_bit(RoomKey key) {
    return KeySet{1} << static_cast<unsigned>(key);
}

class LineMembers {
  public:
    LineMembers();
    ~LineMembers();
    LineMembers(const LineMembers&) = delete;
    LineMembers& operator=(const LineMembers&) = delete;

    // False when the line is no such object, with problem() saying why. The texts
    // stay valid until the next call.
    bool read(std::string_view line);
    // The second reading alone, which read() leaves every line to that simdjson does
    // not take: for holding the two readings to each other.
    bool read_again(std::string_view line);

    KeySet keys() const;
    std::string_view value(RoomKey key) const;
    // Whether the reading already read the key's text as a number, and which: a text
    // of a number key that is a JSON number is read as the text is found. Its value
    // is read_number's for the same text.
    bool number(RoomKey key, double& value) const;
    const std::string& problem() const;

    // What the reading keeps from line to line.
    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace brisane::cli
