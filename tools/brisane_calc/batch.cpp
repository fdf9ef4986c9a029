#include "tools/brisane_calc/batch.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

#include "core/flat_json.hpp"
#include "core/number.hpp"
#include "core/text_writer.hpp"
#include "project/rooms.hpp"

namespace brisane::cli {

// ---------------------------------------------------------------------------
// LineReader

LineReader::LineReader(std::istream& in, std::size_t max_line, std::size_t chunk_size)
    : in_(in), max_line_(max_line), chunk_(chunk_size == 0 ? 1 : chunk_size) {}

bool LineReader::refill() {
    std::streambuf* buffer = in_.rdbuf();
    if (failed_ || buffer == nullptr) return false;
    pos_ = end_ = 0;
    // Takes what the stream buffer already holds before asking it for more, so
    // that a read error loses nothing that was read before it.
    try {
        std::streamsize available = buffer->in_avail();
        if (available == 0) {
            if (buffer->sgetc() == std::streambuf::traits_type::eof()) return false;
            available = buffer->in_avail();
        }
        if (available < 0) return false;
        const auto wanted = available == 0
                                ? chunk_.size()
                                : std::min(chunk_.size(), static_cast<std::size_t>(available));
        end_ = static_cast<std::size_t>(
            buffer->sgetn(chunk_.data(), static_cast<std::streamsize>(wanted)));
    } catch (...) {
        failed_ = true;
        in_.setstate(std::ios::badbit);
    }
    return end_ > 0;
}

LineReader::Status LineReader::finish_line(std::string_view piece, std::string_view& line) {
    const bool was_too_long = too_long_ || carry_.size() + piece.size() > max_line_;
    in_line_ = false;
    too_long_ = false;
    if (was_too_long) {
        carry_.clear();
        line = {};
        return Status::too_long;
    }
    if (carry_.empty()) {
        line = piece;  // the common case: the line lies within the chunk
    } else {
        carry_.append(piece);
        line = carry_;
    }
    return Status::line;
}

LineReader::Status LineReader::next(std::string_view& line) {
    if (!carry_.empty() && !in_line_) carry_.clear();  // the previous line's storage
    while (true) {
        if (pos_ == end_ && !refill()) {
            if (failed_) return Status::read_error;
            if (!in_line_) return Status::end;
            return finish_line({}, line);
        }
        const char* start = chunk_.data() + pos_;
        const auto available = end_ - pos_;
        const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
        if (feed != nullptr) {
            const auto length = static_cast<std::size_t>(feed - start);
            pos_ += length + 1;
            return finish_line(std::string_view(start, length), line);
        }
        in_line_ = true;
        if (!too_long_ && carry_.size() + available <= max_line_) {
            carry_.append(start, available);
        } else {
            too_long_ = true;
            carry_.clear();
        }
        pos_ = end_;
    }
}

// ---------------------------------------------------------------------------
// LineAnswerer

namespace {

// Every key a batch line may hold, whatever its calculator; "calculator" first.
struct KeyTable {
    static constexpr std::size_t kMaxKeys = 1 + 2 * kMaxRoomOptions;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::array<std::string_view, kMaxKeys> keys{};
    std::size_t count = 0;
    // For each calculator and key: the position in its option table, or kNone.
    std::array<std::array<std::size_t, kMaxKeys>, 2> option_of_key{};
    // For each calculator and option: its key's position here.
    std::array<std::array<std::size_t, kMaxRoomOptions>, 2> key_of_option{};
    // The keys that take true or false rather than a text.
    std::array<bool, kMaxKeys> is_switch{};

    KeyTable() {
        add("calculator");
        for (auto id : {Calculator::clean_agent, Calculator::co2})
            for (const auto& option : calculator_form(id).options)
                if (find(option.key) == kNone) add(option.key);
        for (auto id : {Calculator::clean_agent, Calculator::co2}) {
            auto& map = option_of_key[static_cast<std::size_t>(id)];
            map.fill(kNone);
            const auto options = calculator_form(id).options;
            for (std::size_t i = 0; i < options.size(); ++i) {
                map[find(options[i].key)] = i;
                key_of_option[static_cast<std::size_t>(id)][i] = find(options[i].key);
                if (options[i].kind == ValueKind::occupancy) is_switch[find(options[i].key)] = true;
            }
        }
    }

    // Every member of every line is looked up here: one hash and, nearly always,
    // one comparison.
    std::size_t find(std::string_view key) const {
        for (std::size_t slot = hash(key);; slot = (slot + 1) % kSlots) {
            if (slot_key[slot] == kNone) return kNone;
            if (same_text(keys[slot_key[slot]], key)) return slot_key[slot];
        }
    }

  private:
    // A power of two well above the number of keys, so that probes stay short and
    // always meet an empty slot.
    static constexpr std::size_t kSlots = 64;
    static_assert(kSlots >= 2 * kMaxKeys);
    std::array<std::size_t, kSlots> slot_key = filled(kNone);

    static std::array<std::size_t, kSlots> filled(std::size_t value) {
        std::array<std::size_t, kSlots> slots;
        slots.fill(value);
        return slots;
    }
    // Its factors give every key of today's options a slot of its own, so that a
    // lookup makes one comparison; a key added later that meets another is still
    // found, one probe further on.
    static std::size_t hash(std::string_view key) {
        if (key.empty()) return 0;
        const auto first = static_cast<unsigned char>(key.front());
        const auto last = static_cast<unsigned char>(key.back());
        return (key.size() + first * 3 + last * 2) % kSlots;
    }
    void add(std::string_view key) {
        std::size_t slot = hash(key);
        while (slot_key[slot] != kNone) slot = (slot + 1) % kSlots;
        slot_key[slot] = count;
        keys[count++] = key;
    }
};

const KeyTable& key_table() {
    static const KeyTable table;
    return table;
}

// The keys of a line, one bit each at their position in the key table.
using KeySet = std::uint32_t;
static_assert(KeyTable::kMaxKeys <= 32);

constexpr KeySet key_bit(std::size_t key) {
    return KeySet{1} << key;
}

// For each calculator, the keys that apply to it: "calculator" and its options'.
std::array<KeySet, 2> keys_of_calculators(const KeyTable& table) {
    std::array<KeySet, 2> sets{};
    for (std::size_t calculator = 0; calculator < 2; ++calculator) {
        sets[calculator] = key_bit(0);
        for (std::size_t key = 1; key < table.count; ++key)
            if (table.option_of_key[calculator][key] != KeyTable::kNone)
                sets[calculator] |= key_bit(key);
    }
    return sets;
}

// The members of one line, by key. A text stays a view into the line unless it
// holds escapes; only then is it decoded, into storage kept from line to line.
class LineMembers final : public MemberVisitor {
  public:
    const KeyTable& table = key_table();
    std::array<std::string_view, KeyTable::kMaxKeys> value;
    KeySet seen = 0;
    std::string problem;

    void reset(std::string_view next_line) {
        line_ = next_line;
        seen = 0;
        problem.clear();
    }

    // The members the quick pass found, when each is a known key given once, true
    // or false only for a switch, every escape decoding; false sends the line to
    // the general reader, which names the first fault in the line.
    bool take_plain(std::span<const PlainMember> members) {
        for (const PlainMember& member : members) {
            std::string_view key = member.key;
            if (member.key_escaped) {
                if (!decode_json_text(key, decoded_key_)) return false;
                key = decoded_key_;
            }
            const std::size_t index = table.find(key);
            if (index == KeyTable::kNone || (seen & key_bit(index)) != 0 ||
                (member.literal && !table.is_switch[index]))
                return false;
            if (member.value_escaped) {
                if (!decode_json_text(member.value, decoded_[index])) return false;
                value[index] = decoded_[index];
            } else {
                value[index] = member.value;
            }
            seen |= key_bit(index);
        }
        return true;
    }

    bool on_text(std::string_view key, std::string_view text) override {
        const std::size_t index = known_once(key);
        if (index == KeyTable::kNone) return false;
        if (lies_in_line(text)) {
            value[index] = text;
        } else {
            decoded_[index].assign(text);
            value[index] = decoded_[index];
        }
        seen |= key_bit(index);
        return true;
    }

    void on_non_text(std::string_view key) override {
        problem = "the value of " + quote_for_message(key) + " is not a text";
    }

    // Only a switch takes true or false ("occupied"); for any other key it is no text.
    bool on_boolean(std::string_view key, bool value) override {
        const std::size_t index = table.find(key);
        if (index == KeyTable::kNone || !table.is_switch[index]) {
            on_non_text(key);
            return false;
        }
        if (known_once(key) == KeyTable::kNone) return false;
        this->value[index] = value ? "true" : "false";
        seen |= key_bit(index);
        return true;
    }

  private:
    // The key's position, or kNone with the problem noted.
    std::size_t known_once(std::string_view key) {
        const std::size_t index = table.find(key);
        if (index == KeyTable::kNone) {
            problem = "unknown key " + quote_for_message(key);
        } else if ((seen & key_bit(index)) != 0) {
            problem = "key " + quote_for_message(key) + " given twice";
            return KeyTable::kNone;
        }
        return index;
    }

    bool lies_in_line(std::string_view text) const {
        const std::less_equal<const char*> before;
        return before(line_.data(), text.data()) &&
               before(text.data() + text.size(), line_.data() + line_.size());
    }

    std::string_view line_;
    std::array<std::string, KeyTable::kMaxKeys> decoded_;
    std::string decoded_key_;
};

bool is_blank(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r') return false;
    return true;
}

}  // namespace

struct RoomLineReader::State {
    FlatObjectReader reader;
    std::array<PlainMember, KeyTable::kMaxKeys> plain;
    LineMembers members;
    const std::array<KeySet, 2> keys_of = keys_of_calculators(members.table);
    RoomTextViews texts;
    ParseError parse_error;

    // The members of `line`; false with `members.problem` set.
    bool read_members(std::string_view line) {
        members.reset(line);
        const std::size_t count = scan_plain_object(line, plain);
        if (count != kNotPlain && members.take_plain(std::span(plain).first(count))) return true;
        members.reset(line);
        if (reader.read_in_general(line, members, parse_error)) return true;
        if (!parse_error.what.empty())
            members.problem = "invalid JSON at byte " + std::to_string(parse_error.column) + ": " +
                              parse_error.what;
        return false;
    }

    // Puts the members into `texts`; returns the calculator, or nullptr with
    // `members.problem` set.
    const CalculatorForm* take_room() {
        const KeyTable& table = members.table;
        if ((members.seen & key_bit(0)) == 0) {
            members.problem = "no \"calculator\" key; valid calculators: " + calculator_names();
            return nullptr;
        }
        const CalculatorForm* form = find_calculator(members.value[0]);
        if (form == nullptr) {
            members.problem = "unknown calculator " + quote_for_message(members.value[0]) +
                              "; valid calculators: " + calculator_names();
            return nullptr;
        }
        const auto calculator = static_cast<std::size_t>(form->id);
        if (const KeySet stray = members.seen & ~keys_of[calculator]; stray != 0) {
            const auto key = static_cast<std::size_t>(std::countr_zero(stray));
            members.problem = "key " + quote_for_message(table.keys[key]) +
                              " does not apply to the " + std::string(form->name) + " calculator";
            return nullptr;
        }
        // In the order of the calculator's options, so that the first text refused is
        // the one the command line would name first. Checking a number reads it,
        // once: the calculation takes what was read.
        texts.given.fill(false);
        for (std::size_t option = 0; option < form->options.size(); ++option) {
            const std::size_t key = table.key_of_option[calculator][option];
            if ((members.seen & key_bit(key)) == 0) continue;
            const std::string_view text = members.value[key];
            texts.number[option] = FieldNumber{};
            if (!value_passes(form->options[option], text, texts.number[option])) {
                members.problem = quote_for_message(table.keys[key]) + ": " +
                                  check_value(form->options[option], text);
                return nullptr;
            }
            texts.value[option] = text;
            texts.given[option] = true;
        }
        return form;
    }
};

RoomLineReader::RoomLineReader() : state_(std::make_unique<State>()) {}
RoomLineReader::~RoomLineReader() = default;

const CalculatorForm* RoomLineReader::read(std::string_view line) {
    State& s = *state_;
    if (is_blank(line)) {
        s.members.problem = "blank line";
        return nullptr;
    }
    if (!s.read_members(line)) return nullptr;
    return s.take_room();
}

const RoomTextViews& RoomLineReader::room() const {
    return state_->texts;
}

const std::string& RoomLineReader::problem() const {
    return state_->members.problem;
}

struct LineAnswerer::State {
    RoomLineReader room_reader;
    RoomResults results;
};

LineAnswerer::LineAnswerer() : state_(std::make_unique<State>()) {}
LineAnswerer::~LineAnswerer() = default;

namespace {

void open_error(TextWriter& out, const std::string& line) {
    out.put("{\"ok\":false,\"line\":");
    out.put(line);
    out.put(",\"message\":\"");
}

void append_error(TextWriter& out, std::size_t line_number, std::string_view message) {
    open_error(out, std::to_string(line_number));
    write_json_string_contents(out, message);
    out.put("\"}");
}

// A line that could not be taken as a room: its message names the line. Written
// in parts, the message is never put together first.
void append_line_error(TextWriter& out, std::size_t line_number, std::string_view problem) {
    const std::string line = std::to_string(line_number);
    open_error(out, line);
    out.put("line ");
    out.put(line);
    out.put(": ");
    write_json_string_contents(out, problem);
    out.put("\"}");
}

}  // namespace

void LineAnswerer::answer(std::size_t line_number, std::string_view line, TextWriter& out) {
    RoomLineReader& reader = state_->room_reader;
    const CalculatorForm* form = reader.read(line);
    if (form == nullptr) return append_line_error(out, line_number, reader.problem());
    answer_room(line_number, form->id, reader.room(), state_->results, out);
}

void answer_room(std::size_t line_number, Calculator id, const RoomTextViews& texts,
                 RoomResults& kept, TextWriter& out) {
    if (Failure failure; !compute_room_into(id, texts, kept, failure))
        return append_error(out, line_number, failure.message);
    out.put("{\"ok\":true,\"summary\":\"");
    if (id == Calculator::clean_agent)
        write_fm_summary_json(out, kept.fm);
    else
        write_co2_summary_json(out, kept.co2);
    out.put("\",\"checks\":");
    write_checks_json(out, kept.checks);
    if (id == Calculator::co2) write_design_quantity_json(out, kept.co2);
    out.put('}');
}

void LineAnswerer::answer_too_long(std::size_t line_number, std::size_t max_line, TextWriter& out) {
    append_line_error(out, line_number, "longer than " + std::to_string(max_line) + " bytes");
}

// ---------------------------------------------------------------------------

namespace {

// Hands the answers written so far to `out`; false once `out` has stopped taking them.
bool pass_on(TextWriter& pending, std::ostream& out) {
    const std::string_view text = pending.written();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    pending.clear();
    return static_cast<bool>(out);
}

}  // namespace

int run_batch(std::istream& in, std::ostream& out, std::ostream& err, BatchLimits limits) {
    constexpr std::size_t kFlushAt = 64 * 1024;
    LineReader reader(in, limits.max_line, limits.chunk_size);
    LineAnswerer answerer;
    // The answers are written through one writer for the whole run: its room,
    // made once, is reused after each hand-over.
    std::string buffer;
    buffer.reserve(kFlushAt + 4096);
    TextWriter pending(buffer);
    std::size_t line_number = 0;
    std::string_view line;
    while (true) {
        const auto status = reader.next(line);
        if (status == LineReader::Status::end) break;
        if (status == LineReader::Status::read_error) {
            if (pass_on(pending, out)) out.flush();
            err << "brisane-calc: batch: read error after line " << line_number << "\n";
            return 1;
        }
        ++line_number;
        if (status == LineReader::Status::too_long) {
            answerer.answer_too_long(line_number, limits.max_line, pending);
        } else {
            answerer.answer(line_number, line, pending);
        }
        pending.put('\n');
        // Answers that cannot be delivered are not worth computing.
        if (pending.size() >= kFlushAt && !pass_on(pending, out)) return 1;
    }
    return pass_on(pending, out) && out.flush() ? 0 : 1;
}

}  // namespace brisane::cli
