// Batch lines from arbitrary bytes: the line read as a batch reads it (simdjson,
// then nlohmann-json for what simdjson refuses) must give what the second reading
// alone gives, the same members or the same problem, and a room read from the line
// must carry, for every given number, what read_number reads from its text.

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/number.hpp"
#include "project/rooms.hpp"
#include "tools/brisane_calc/batch.hpp"
#include "tools/brisane_calc/line_members.hpp"

namespace {

// Each input becomes two lines, its raw bytes and a line built from JSON pieces, and both go
// through the same two checks. One flattens the two readings into strings and compares them; the
// other reads a room and parses its number texts again with read_number. A mismatch ends here: the
// line is printed and abort gives the fuzzer its crash. The readers are static and serve one input
// after another, so what an earlier line left behind can also surface as a mismatch.
void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "%s: '%.*s'\n", what, static_cast<int>(line.size()), line.data());
    std::abort();
}

// What a reading made of the line: its verdict, its members in key order, its problem.
std::string reading_of(const brisane::cli::LineMembers& members, bool ok) {
    std::string out = ok ? "taken" : "refused: " + members.problem();
    for (std::size_t i = 0; i < brisane::ROOM_KEYS.size(); ++i) {
        const auto key = static_cast<brisane::RoomKey>(i);
        // An absent key adds nothing, while a key given with an empty value still adds an entry of
        // size 0, so the two cases compare as different.
        if ((members.keys() & brisane::cli::key_bit(key)) == 0) continue;
        const std::string_view value = members.value(key);
        // The size stands before the value because a value may hold any bytes, even ones that look
        // like the next entry. A key k with the value 12.3456 adds a NUL and then k=7:12.3456.
        out += '\0' + std::string(brisane::ROOM_KEYS[i]) + '=' + std::to_string(value.size()) + ':';
        out += value;
    }
    return out;
}

void check_readings(std::string_view line) {
    static brisane::cli::LineMembers members;
    // Both readings go through the one object, so the first is flattened to a string of its own
    // before read_again runs. reading_of takes the members by reference and its body starts after
    // read has returned, so it sees the finished reading.
    const std::string both = reading_of(members, members.read(line));
    const std::string again = reading_of(members, members.read_again(line));
    if (both != again) fail("the two readings of the line differ", line);
}

void check_room(std::string_view line) {
    static brisane::cli::RoomLineReader reader;
    const brisane::CalculatorForm* form = reader.read(line);
    // A null form is the reader's refusal. That is a valid outcome for arbitrary bytes, provided a
    // problem is there to report.
    if (form == nullptr) {
        if (reader.problem().empty()) fail("a refused line without a problem", line);
        return;
    }
    const brisane::RoomTextViews& room = reader.room();
    // One index serves the form's options and the room's given, value and number alike.
    for (std::size_t option = 0; option < form->options.size(); ++option) {
        const auto kind = form->options[option].kind;
        // Only given options of the two numeric kinds are compared; the others have no number to
        // hold against their text.
        if (!room.given[option] ||
            (kind != brisane::ValueKind::field_text && kind != brisane::ValueKind::signed_text))
            continue;
        const auto number = brisane::read_number(room.value[option]);
        const brisane::FieldNumber& field = room.number[option];
        // The values count only when both sides read a number, and the order of the tests keeps
        // value() from being called on a failed outcome. Comparing bits tells -0.0 from 0.0, which
        // == would treat as equal.
        if (field.read != number.ok() ||
            (field.read && std::bit_cast<std::uint64_t>(field.value) !=
                               std::bit_cast<std::uint64_t>(number.value())))
            fail("a room's number is not what its text reads as", line);
    }
}

// The same bytes as pieces of a batch line: the core is built without coverage
// feedback, so random bytes alone would rarely form an object.
std::string as_line_shaped(std::string_view bytes) {
    // The surrogate halves are separate pieces, so pairs, lone halves and reversed pairs can all
    // occur, as can a UTF-8 lead byte without its continuation. The last piece spells length with
    // an escaped n and brings no quotes. The bytes 0, 22, 3, 16, 1 give {"length":1}.
    static constexpr std::array<std::string_view, 32> kPieces = {"{",
                                                                 "}",
                                                                 "\"",
                                                                 ":",
                                                                 ",",
                                                                 " ",
                                                                 "\\",
                                                                 "\\\"",
                                                                 "\\u00b3",
                                                                 "\\ud83d",
                                                                 "\\ude00",
                                                                 "\\n",
                                                                 "\xC3\xB3",
                                                                 "\xC3",
                                                                 "true",
                                                                 "false",
                                                                 "1",
                                                                 "12.3456",
                                                                 "-4",
                                                                 ".",
                                                                 "\"calculator\"",
                                                                 "\"co2\"",
                                                                 "\"length\"",
                                                                 "\"width\"",
                                                                 "\"height\"",
                                                                 "\"temp\"",
                                                                 "\"occupied\"",
                                                                 "\"clean-agent\"",
                                                                 "\t",
                                                                 "\x7F",
                                                                 "\x01",
                                                                 "le\\u006egth"};
    std::string line;
    // The cast keeps the index within 0 to 255 where char is signed: byte 0xFF gives 255 % 32 =
    // 31, the last piece.
    for (char c : bytes) line += kPieces[static_cast<unsigned char>(c) % kPieces.size()];
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The list owns both strings until the loop ends, so the views passed to the checks stay
    // valid.
    for (const std::string& line : {std::string(bytes), as_line_shaped(bytes)}) {
        check_readings(line);
        check_room(line);
    }
    return 0;
}
