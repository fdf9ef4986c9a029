// Batch lines from arbitrary bytes: whatever the quick pass takes (escapes decoded
// as its takers decode them) the general reader must take as the same members, and
// a room read from the line must carry, for every given number, what read_number
// reads from its text.

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/flat_json.hpp"
#include "core/number.hpp"
#include "project/rooms.hpp"
#include "tools/brisane_calc/batch.hpp"

namespace {

void fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "%s: '%.*s'\n", what, static_cast<int>(line.size()), line.data());
    std::abort();
}

struct Member {
    std::string key;
    std::string value;
    bool literal;
    bool operator==(const Member&) const = default;
};

class Recorder final : public brisane::MemberVisitor {
  public:
    std::vector<Member> members;
    bool on_text(std::string_view key, std::string_view value) override {
        members.push_back({std::string(key), std::string(value), false});
        return true;
    }
    void on_non_text(std::string_view) override {}
    bool on_boolean(std::string_view key, bool value) override {
        members.push_back({std::string(key), value ? "true" : "false", true});
        return true;
    }
};

void check_quick_pass(std::string_view line) {
    std::array<brisane::PlainMember, 32> found;
    const std::size_t count = brisane::scan_plain_object(line, found);
    if (count == brisane::kNotPlain) return;
    std::vector<Member> quick;
    for (std::size_t i = 0; i < count; ++i) {
        Member member{std::string(found[i].key), std::string(found[i].value), found[i].literal};
        if (found[i].key_escaped && !brisane::decode_json_text(found[i].key, member.key)) return;
        if (found[i].value_escaped && !brisane::decode_json_text(found[i].value, member.value))
            return;
        quick.push_back(member);
    }
    brisane::FlatObjectReader reader;
    Recorder general;
    brisane::ParseError error;
    if (!reader.read_in_general(line, general, error))
        fail("the quick pass takes a line the general reader refuses", line);
    if (general.members != quick) fail("the quick pass and the general reader differ", line);
}

void check_room(std::string_view line) {
    static brisane::cli::RoomLineReader reader;
    const brisane::CalculatorForm* form = reader.read(line);
    if (form == nullptr) {
        if (reader.problem().empty()) fail("a refused line without a problem", line);
        return;
    }
    const brisane::RoomTextViews& room = reader.room();
    for (std::size_t option = 0; option < form->options.size(); ++option) {
        const auto kind = form->options[option].kind;
        if (!room.given[option] ||
            (kind != brisane::ValueKind::field_text && kind != brisane::ValueKind::signed_text))
            continue;
        const auto number = brisane::read_number(room.value[option]);
        const brisane::FieldNumber& field = room.number[option];
        if (field.read != number.ok() ||
            (field.read && std::bit_cast<std::uint64_t>(field.value) !=
                               std::bit_cast<std::uint64_t>(number.value())))
            fail("a room's number is not what its text reads as", line);
    }
}

// The same bytes as pieces of a batch line: the core is built without coverage
// feedback, so random bytes alone would rarely form an object.
std::string as_line_shaped(std::string_view bytes) {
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
    for (char c : bytes) line += kPieces[static_cast<unsigned char>(c) % kPieces.size()];
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& line : {std::string(bytes), as_line_shaped(bytes)}) {
        check_quick_pass(line);
        check_room(line);
    }
    return 0;
}
