// The members of a flat JSON line as the two readers hand them over, in one form
// that a test can compare: the quick pass's members with their escapes decoded as
// its takers decode them, and what a visitor of the general reader is given.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/flat_json.hpp"

namespace brisane::testing {

struct FlatMember {
    std::string key;
    std::string value;
    bool literal;  // true or false rather than a text
    bool operator==(const FlatMember&) const = default;
};

class FlatMemberRecorder final : public MemberVisitor {
  public:
    std::vector<FlatMember> members;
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

// What the quick pass makes of `line`; nullopt when it leaves the line to the
// general reader.
inline std::optional<std::vector<FlatMember>> quick_members(std::string_view line) {
    std::array<PlainMember, 32> found;
    const std::size_t count = scan_plain_object(line, found);
    if (count == kNotPlain) return std::nullopt;
    std::vector<FlatMember> members;
    for (std::size_t i = 0; i < count; ++i) {
        FlatMember member{std::string(found[i].key), std::string(found[i].value), found[i].literal};
        if (found[i].key_escaped && !decode_json_text(found[i].key, member.key))
            return std::nullopt;
        if (found[i].value_escaped && !decode_json_text(found[i].value, member.value))
            return std::nullopt;
        members.push_back(member);
    }
    return members;
}

}  // namespace brisane::testing
