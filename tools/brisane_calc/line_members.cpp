#include "tools/brisane_calc/line_members.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#if BRISANE_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "core/text.hpp"

namespace brisane::cli {
namespace {

constexpr std::size_t kKeys = ROOM_KEYS.size();

constexpr std::size_t index_of(RoomKey key) {
    return static_cast<std::size_t>(key);
}

// A key of a batch line: "calculator" or an option of either calculator.
std::optional<RoomKey> batch_key(std::string_view name) {
    const auto key = find_room_key(name);
    if (key == RoomKey::space_tag) return std::nullopt;
    return key;
}

bool is_json_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_blanks(std::string_view text, std::size_t at) {
    while (at < text.size() && is_json_blank(text[at])) ++at;
    return at;
}

// The keys whose texts are numbers, in either calculator.
KeySet number_keys() {
    KeySet keys = 0;
    for (const Calculator id : {Calculator::clean_agent, Calculator::co2})
        for (const RoomOption& option : calculator_form(id).options)
            if (takes_number(option)) keys |= key_bit(option.id);
    return keys;
}

}  // namespace

struct LineMembers::State {
    std::array<std::string_view, kKeys> value{};
    std::array<double, kKeys> number{};
    KeySet numbered = 0;  // the keys whose `number` the reading filled in
    const KeySet number_keys = cli::number_keys();
    std::array<std::string, kKeys> decoded;  // the texts the second reading decoded
    KeySet seen = 0;
    std::string problem;
#if BRISANE_HAVE_SIMDJSON
    simdjson::ondemand::parser parser;
    std::vector<char> padded;  // the line and the room simdjson reads beyond it
#endif

    // Takes a member given once; false when the key was given before.
    bool take(RoomKey key, std::string_view text) {
        if ((seen & key_bit(key)) != 0) return false;
        value[index_of(key)] = text;
        seen |= key_bit(key);
        return true;
    }
};

namespace {

#if BRISANE_HAVE_SIMDJSON
// The line as simdjson reads it: true when it is an object of batch keys, each given
// once, whose values are texts (true or false for a key that takes them), with
// nothing after it. Anything else is left to the second reading, which finds the
// first fault in the line's order.
bool read_quickly(LineMembers::State& s, std::string_view line) {
    namespace od = simdjson::ondemand;
    const std::size_t size = line.size() + simdjson::SIMDJSON_PADDING;
    if (s.padded.size() < size) s.padded.resize(size);
    std::memcpy(s.padded.data(), line.data(), line.size());
    std::memset(s.padded.data() + line.size(), ' ', simdjson::SIMDJSON_PADDING);
    od::document document;
    od::object object;
    if (s.parser.iterate(s.padded.data(), line.size(), s.padded.size()).get(document) ||
        document.get_object().get(object))
        return false;
    for (auto field : object) {
        std::string_view name, text;
        if (field.unescaped_key().get(name)) return false;
        const auto key = batch_key(name);
        if (!key) return false;
        od::value value;
        od::json_type type;
        if (field.value().get(value) || value.type().get(type)) return false;
        if (type == od::json_type::string) {
            // simdjson reads a number key's text that is a JSON number, correctly rounded
            // as from_chars reads it, without copying the text out first. Such a text
            // holds no escape: it ends at the first quote after the opening one. Only a
            // text of at most 19 characters: with more digits after "0.", simdjson 3.0's
            // reading of a text lets its 64-bit sum of the digits wrap around.
            const std::string_view raw = value.raw_json_token();  // quotes and blanks too
            double number = 0;
            if ((s.number_keys & key_bit(*key)) != 0 && raw.size() <= 2 + 19 &&
                value.get_double_in_string().get(number) == simdjson::SUCCESS) {
                text = raw.substr(1, raw.find('"', 1) - 1);
                s.number[index_of(*key)] = number;
                s.numbered |= key_bit(*key);
            } else if (value.get_string().get(text)) {
                return false;
            }
        } else if (type == od::json_type::boolean && takes_true_or_false(*key)) {
            bool yes = false;
            if (value.get_bool().get(yes)) return false;
            text = yes ? "true" : "false";
        } else {
            return false;
        }
        if (!s.take(*key, text)) return false;
    }
    return document.current_location().error() == simdjson::OUT_OF_BOUNDS;
}
#endif

// A pointer into the line that notes how far it has moved: nlohmann's SAX interface
// says what it read but not where, and a refused line's answer names the byte.
class NotingPointer {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    NotingPointer() = default;
    NotingPointer(const char* at, const char** reached) : at_(at), reached_(reached) {}
    reference operator*() const { return *at_; }
    NotingPointer& operator++() {
        *reached_ = ++at_;
        return *this;
    }
    NotingPointer operator++(int) {
        NotingPointer before = *this;
        ++*this;
        return before;
    }
    bool operator==(const NotingPointer& other) const { return at_ == other.at_; }

  private:
    const char* at_ = nullptr;
    const char** reached_ = nullptr;
};

std::string syntax(std::string_view what, std::size_t at) {
    return "invalid JSON at byte " + std::to_string(at + 1) + ": " + std::string(what);
}

// A fault in a string is named from the words of nlohmann-json's lexer, which are its own
// English texts rather than an interface: they are those of the version required here, and
// a test holds each text matched below to the fault that makes it
// (tests/cli/test_line_members.cpp). Another version is to be checked against that test
// before this line changes.
static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3 && NLOHMANN_JSON_VERSION_MINOR == 11 &&
                  NLOHMANN_JSON_VERSION_PATCH == 2,
              "the lexer's words matched in string_fault are those of nlohmann-json 3.11.2");

// The lexer's own words in nlohmann's message, after the context it was read in.
std::string_view lexer_words(std::string_view message) {
    const std::size_t dash = message.find(" - ");
    return dash == std::string_view::npos ? message : message.substr(dash + 3);
}

constexpr std::string_view kHighAlone = "high surrogate without its low half in a \\u escape";

// The line read again by nlohmann-json, member by member, as a SAX handler: a key's
// value is judged when it has been read, and the first fault, in the line's order,
// ends the reading with its message. A syntax fault is named by the byte where the
// token at fault starts (in a string, the byte or escape at fault): the reader's
// place after its last event, and the line itself, say which.
class SecondReading {
  public:
    SecondReading(LineMembers::State& state, std::string_view line)
        : s_(state), line_(line), reached_(line.data()) {}

    bool read() {
        const std::size_t first = skip_blanks(line_, 0);
        if (first == line_.size() || line_[first] != '{')
            return fail(syntax("expected a JSON object", first));
        const char* const end = line_.data() + line_.size();
        if (!nlohmann::json::sax_parse(NotingPointer(line_.data(), &reached_),
                                       NotingPointer(end, &reached_), this))
            return false;
        // The reader ends the text at a NUL byte; the line does not.
        const std::size_t after = skip_blanks(line_, event_end_);
        if (after != line_.size()) return fail(syntax("text after the object", after));
        return true;
    }

    // nlohmann's SAX interface.
    bool null() { return not_a_text(); }
    bool boolean(bool yes) {
        noted(Event::value);
        const auto key = batch_key(key_);
        if (!key || !takes_true_or_false(*key)) return not_a_text();
        return s_.take(*key, yes ? "true" : "false") || given_twice();
    }
    bool number_integer(nlohmann::json::number_integer_t) { return not_a_text(); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return not_a_text(); }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return not_a_text(); }
    bool binary(nlohmann::json::binary_t&) { return not_a_text(); }
    bool string(std::string& text) {
        noted(Event::value);
        const auto key = batch_key(key_);
        if (!key) return fail("unknown key " + quote_for_message(key_));
        std::string& kept = s_.decoded[index_of(*key)];
        if ((s_.seen & key_bit(*key)) != 0) return given_twice();
        kept = std::move(text);
        return s_.take(*key, kept);
    }
    bool start_object(std::size_t) {
        if (depth_++ > 0) return not_a_text();
        noted(Event::start);
        return true;
    }
    bool end_object() {
        --depth_;
        noted(Event::end);
        return true;
    }
    bool start_array(std::size_t) { return not_a_text(); }
    bool end_array() { return true; }
    bool key(std::string& name) {
        noted(Event::key);
        key_ = std::move(name);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        return fail(fault_after_last_event(position - 1, lexer_words(error.what())));
    }

  private:
    enum class Event { start, key, value, end };

    void noted(Event event) {
        last_event_ = event;
        event_end_ = static_cast<std::size_t>(reached_ - line_.data());
    }
    bool fail(std::string problem) {
        s_.problem = std::move(problem);
        return false;
    }
    bool not_a_text() { return fail("the value of " + quote_for_message(key_) + " is not a text"); }
    bool given_twice() { return fail("key " + quote_for_message(key_) + " given twice"); }

    // `stop` is the byte the reader stopped at (the line's length at its end).
    std::string fault_after_last_event(std::size_t stop, std::string_view words) const {
        const std::size_t next = skip_blanks(line_, event_end_);
        switch (last_event_) {
            case Event::start:
                return key_expected(next, stop, words);
            case Event::value:
                if (next < line_.size() && line_[next] == ',')
                    return key_expected(skip_blanks(line_, next + 1), stop, words);
                return syntax("expected ',' or '}'", next);
            case Event::key: {
                if (next == line_.size() || line_[next] != ':')
                    return syntax("expected ':' after the key", next);
                const std::size_t value = skip_blanks(line_, next + 1);
                if (value == line_.size()) return syntax("expected a value", value);
                if (line_[value] == '"') return string_fault(stop, words);
                // A value that is no text ends the reading, whatever it is.
                return "the value of " + quote_for_message(key_) + " is not a text";
            }
            case Event::end:
                break;
        }
        return syntax("text after the object", next);
    }

    std::string key_expected(std::size_t at, std::size_t stop, std::string_view words) const {
        if (at < line_.size() && line_[at] == '"') return string_fault(stop, words);
        return syntax("expected a key", at);
    }

    // A fault inside a string, named as the lexer found it at `stop`.
    std::string string_fault(std::size_t stop, std::string_view words) const {
        const auto says = [&](std::string_view start) { return words.starts_with(start); };
        if (says("invalid string: control character"))
            return syntax("control character in a string", stop);
        if (says("invalid string: ill-formed UTF-8 byte"))
            return syntax("invalid UTF-8 in a string", sequence_start(stop));
        if (says("invalid string: missing closing quote"))
            return syntax("unterminated string", stop);
        if (says("invalid string: forbidden character after backslash"))
            return syntax(
                stop == line_.size() ? "unterminated string" : "unknown escape in a string",
                stop - 1);
        if (says("invalid string: '\\u' must be followed by 4 hex digits")) {
            std::size_t u = stop - 1;  // at most three hex digits lie between
            while (line_[u] != 'u') --u;
            if (u >= 7 && is_high_surrogate_escape(u - 7) && starts_escape(u - 7))
                return syntax(kHighAlone, u - 7);
            return syntax("incomplete \\u escape", u + 1);
        }
        if (says("invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF")) {
            // After the high half: no backslash, no "u", or four digits of no low half.
            for (const std::size_t back : {6, 7, 11})
                if (stop >= back && is_high_surrogate_escape(stop - back))
                    return syntax(kHighAlone, stop - back);
        }
        if (says("invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF"))
            return syntax("lone low surrogate in a \\u escape", stop - 5);
        return syntax(words, stop);
    }

    // The first byte of the UTF-8 sequence that the byte at `stop` breaks: `stop`
    // itself, unless the bytes before it begin a sequence it does not complete.
    std::size_t sequence_start(std::size_t stop) const {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(line_[at]); };
        std::size_t lead = stop;
        while (lead > 0 && stop - lead < 3 && (byte(lead - 1) & 0xC0) == 0x80) --lead;
        if (lead == 0 || byte(lead - 1) < 0xC2) return stop;
        const std::size_t length = byte(lead - 1) >= 0xF0 ? 4 : byte(lead - 1) >= 0xE0 ? 3 : 2;
        return length > stop - (lead - 1) ? lead - 1 : stop;
    }

    // "\uD800" to "\uDBFF" at `at`.
    bool is_high_surrogate_escape(std::size_t at) const {
        if (at + 6 > line_.size() || line_.compare(at, 2, "\\u") != 0) return false;
        unsigned code = 0;
        const char* const digits = line_.data() + at + 2;
        const auto [end, ec] = std::from_chars(digits, digits + 4, code, 16);
        return ec == std::errc() && end == digits + 4 && code >= 0xD800 && code <= 0xDBFF;
    }

    // Whether the backslash at `at` starts an escape rather than ends one: it does
    // when an even number of backslashes stands right before it.
    bool starts_escape(std::size_t at) const {
        std::size_t before = 0;
        while (before < at && line_[at - before - 1] == '\\') ++before;
        return before % 2 == 0;
    }

    LineMembers::State& s_;
    std::string_view line_;
    const char* reached_;  // how far nlohmann has read
    Event last_event_ = Event::start;
    std::size_t event_end_ = 0;  // where the token of the last event ends
    int depth_ = 0;
    std::string key_;  // the key whose value comes next
};

}  // namespace

LineMembers::LineMembers() : state_(std::make_unique<State>()) {}
LineMembers::~LineMembers() = default;

bool LineMembers::read(std::string_view line) {
    State& s = *state_;
    s.seen = 0;
    s.numbered = 0;
    s.problem.clear();
#if BRISANE_HAVE_SIMDJSON
    if (read_quickly(s, line)) return true;
    s.seen = 0;
    s.numbered = 0;
#endif
    return SecondReading(s, line).read();
}

bool LineMembers::read_again(std::string_view line) {
    state_->seen = 0;
    state_->numbered = 0;
    state_->problem.clear();
    return SecondReading(*state_, line).read();
}

KeySet LineMembers::keys() const {
    return state_->seen;
}

std::string_view LineMembers::value(RoomKey key) const {
    return state_->value[index_of(key)];
}

bool LineMembers::number(RoomKey key, double& value) const {
    if ((state_->numbered & key_bit(key)) == 0) return false;
    value = state_->number[index_of(key)];
    return true;
}

const std::string& LineMembers::problem() const {
    return state_->problem;
}

}  // namespace brisane::cli
