#include "tools/brisane_calc/batch.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

#include "core/number.hpp"
#include "core/shown_text.hpp"
#include "core/text_writer.hpp"
#include "project/rooms.hpp"
#include "tools/brisane_calc/line_members.hpp"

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

// For each calculator, the keys that apply to it: "calculator", "units" and its options'.
KeySet keys_of(const CalculatorForm& form) {
    KeySet keys = key_bit(RoomKey::calculator) | key_bit(RoomKey::units);
    for (const RoomOption& option : form.options) keys |= key_bit(option.id);
    return keys;
}

bool is_blank(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r') return false;
    return true;
}

}  // namespace

struct RoomLineReader::State {
    LineMembers members;
    const std::array<KeySet, 2> keys_of_calculator = {
        keys_of(calculator_form(Calculator::clean_agent)),
        keys_of(calculator_form(Calculator::co2))};
    RoomTextViews texts;
    std::string problem;

    // Puts the members into `texts`; returns the calculator, or nullptr with
    // `problem` set.
    const CalculatorForm* take_room() {
        const KeySet seen = members.keys();
        if ((seen & key_bit(RoomKey::calculator)) == 0) {
            problem = "no \"calculator\" key; valid calculators: " + calculator_names();
            return nullptr;
        }
        const std::string_view name = members.value(RoomKey::calculator);
        const CalculatorForm* form = find_calculator(name);
        if (form == nullptr) {
            problem = "unknown calculator " + quote_for_message(name) +
                      "; valid calculators: " + calculator_names();
            return nullptr;
        }
        const auto calculator = static_cast<std::size_t>(form->id);
        if (const KeySet stray = seen & ~keys_of_calculator[calculator]; stray != 0) {
            const auto key = static_cast<std::size_t>(std::countr_zero(stray));
            problem = "key " + quote_for_message(ROOM_KEYS[key]) + " does not apply to the " +
                      std::string(form->name) + " calculator";
            return nullptr;
        }
        texts.units = UnitSystem::si;
        if ((seen & key_bit(RoomKey::units)) != 0) {
            const std::string_view units = members.value(RoomKey::units);
            const auto found = find_units(units);
            if (!found) {
                problem = "\"units\": " + quote_for_message(units) + " is neither \"si\" nor \"us\"";
                return nullptr;
            }
            texts.units = *found;
        }
        // In the order of the calculator's options, so that the first text refused is
        // the one the command line would name first. Checking a number reads it,
        // once: the calculation takes what was read.
        texts.given.fill(false);
        for (std::size_t i = 0; i < form->options.size(); ++i) {
            const RoomOption& option = form->options[i];
            if ((seen & key_bit(option.id)) == 0) continue;
            const std::string_view text = members.value(option.id);
            texts.number[i] = FieldNumber{};
            double read = 0;
            const bool passes = members.number(option.id, read)
                                    ? number_passes(option, read, texts.number[i])
                                    : value_passes(option, text, texts.number[i]);
            if (!passes) {
                problem = quote_for_message(option.key) + ": " + check_value(option, text);
                return nullptr;
            }
            texts.value[i] = text;
            texts.given[i] = true;
        }
        return form;
    }
};

RoomLineReader::RoomLineReader() : state_(std::make_unique<State>()) {}
RoomLineReader::~RoomLineReader() = default;

const CalculatorForm* RoomLineReader::read(std::string_view line) {
    State& s = *state_;
    if (is_blank(line)) {
        s.problem = "blank line";
        return nullptr;
    }
    if (!s.members.read(line)) {
        s.problem = s.members.problem();
        return nullptr;
    }
    return s.take_room();
}

const RoomTextViews& RoomLineReader::room() const {
    return state_->texts;
}

const std::string& RoomLineReader::problem() const {
    return state_->problem;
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
    write_json_string_contents(out, escaped(message));
    out.put("\"}");
}

// Messages are escaped as every message of the tool is (core/shown_text.hpp): a
// reader that shows one must not meet a control or a direction mark of the line's.
// A line that could not be taken as a room: its message names the line. Written
// in parts, the message is never put together first.
void append_line_error(TextWriter& out, std::size_t line_number, std::string_view problem) {
    const std::string line = std::to_string(line_number);
    open_error(out, line);
    out.put("line ");
    out.put(line);
    out.put(": ");
    write_json_string_contents(out, escaped(problem));
    out.put("\"}");
}

// The answer of a room computed in SI, shown in `units`: "units" first, every figure in
// the unit shown.
void answer_room_in_units(Calculator id, UnitSystem units, const RoomResults& kept,
                          TextWriter& out) {
    ResultRows rows = id == Calculator::clean_agent ? fm_rows(kept.fm) : co2_rows(kept.co2);
    convert_rows(rows, units);
    out.put("{\"ok\":true,\"units\":\"");
    out.put(units_key(units));
    out.put("\",\"summary\":\"");
    write_rows_summary_json(out, rows);
    out.put("\",\"checks\":");
    write_checks_json(out, kept.checks, units);
    if (id == Calculator::co2) write_design_quantity_json(out, kept.co2, units);
    out.put('}');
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
    if (texts.units != UnitSystem::si) return answer_room_in_units(id, texts.units, kept, out);
    out.put("{\"ok\":true,\"summary\":\"");
    if (id == Calculator::clean_agent)
        fill_fm_rows(kept.fm, kept.rows);
    else
        fill_co2_rows(kept.co2, kept.rows);
    write_rows_summary_json(out, kept.rows);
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
        // Notepad starts a UTF-8 file with a byte order mark: it belongs to no line's JSON.
        if (line_number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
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
