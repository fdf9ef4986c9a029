#pragma once
// One room as the command line or a batch line describes it: the options each
// calculator takes, the checks a text must pass before it reaches the
// calculation, the pages' defaults for absent options, and the result record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "clean_agent/clean_agent_calc.hpp"
#include "co2/co2_calc.hpp"
#include "co2/co2_checks.hpp"
#include "core/design_check.hpp"
#include "core/number.hpp"
#include "core/outcome.hpp"
#include "core/text.hpp"
#include "core/text_writer.hpp"
#include "core/units.hpp"

namespace brisane {

enum class ValueKind {
    field_text,   // must pass the numeric field rule, as on the pages
    signed_text,  // the temperature fields' rule: the field rule, negatives as well
    occupancy,    // "true" or "false"; on the command line a switch that gives "false"
    agent,        // a name of AGENT_DATA
    fire_class,   // a label of FIRE_CLASSES
    hazard,       // a label of CO2_HAZARD_LABELS
    free_text,    // taken as given
};

// Every key a room may hold, in a batch line, in a project file and on the
// window's pages: the one table of their names. "space_tag" belongs to a project's
// rooms; the others to a calculator (the option tables below say which).
enum class RoomKey : std::uint8_t {
    calculator,
    space_tag,
    length,
    width,
    height,
    agent,
    f_class,
    temp,
    altitude,
    conc,
    safety,
    max_temp,
    occupied,
    hazard,
    area,
    opening_height,
    units,  // a batch line's unit system ("si", "us"); a project's is the project's
    required_conc,
    enclosure_temp,
    ventilation,
};
inline constexpr std::array<std::string_view, 20> ROOM_KEYS{
    "calculator",    "space_tag",      "length",        "width",          "height",
    "agent",         "class",          "temp",          "altitude",       "conc",
    "safety",        "max_temp",       "occupied",      "hazard",         "area",
    "opening_height", "units",         "required_conc", "enclosure_temp", "ventilation"};

constexpr std::string_view key_name(RoomKey key) {
    return ROOM_KEYS[static_cast<std::size_t>(key)];
}
// The key named `name`, or nullopt.
constexpr std::optional<RoomKey> find_room_key(std::string_view name) {
    for (std::size_t i = 0; i < ROOM_KEYS.size(); ++i)
        if (ROOM_KEYS[i] == name) return static_cast<RoomKey>(i);
    return std::nullopt;
}

// One option of a calculator: how a room's input is named on the command line and
// in a batch line, and which texts it takes.
struct RoomOption {
    std::string_view flag;  // on the command line
    RoomKey id;
    ValueKind kind;
    std::string_view help;
    std::string_view key;  // in a batch line and a project file: the key's name
    // What the calculation takes when the option is not given: the page's start value,
    // the one place the fields' defaults (20 °C, 0 m, 10 %, no openings) are written.
    // Empty where there is none, and for the design concentration, whose default is the
    // agent's and class's (default_concentration_text). The help of a numeric option
    // names it after `help`.
    std::string_view default_text;

    constexpr RoomOption(std::string_view flag, RoomKey id, ValueKind kind, std::string_view help,
                         std::string_view default_text = {})
        : flag(flag),
          id(id),
          kind(kind),
          help(help),
          key(key_name(id)),
          default_text(default_text) {}
};

enum class Calculator { clean_agent, co2 };

// The calculator's system as the report's titles, its file name, the project's table
// and the window's questions name it: "Clean Agent" or "CO2".
constexpr std::string_view system_type(Calculator id) {
    return id == Calculator::co2 ? "CO2" : "Clean Agent";
}

// Positions in the clean agent option table.
namespace fm_opt {
enum : std::size_t {
    length,
    width,
    height,
    agent,
    f_class,
    temp,
    altitude,
    conc,
    safety,
    max_temp,
    occupied,
    count
};
}
// Positions in the CO2 option table.
namespace co2_opt {
enum : std::size_t {
    length,
    width,
    height,
    hazard,
    area,
    opening_height,
    occupied,
    required_conc,
    enclosure_temp,
    ventilation,
    count
};
}

inline constexpr std::size_t kMaxRoomOptions = 12;

struct CalculatorForm {
    Calculator id;
    std::string_view name;  // the command and the batch "calculator" value
    std::span<const RoomOption> options;
};

const CalculatorForm& calculator_form(Calculator id);

inline constexpr std::size_t kNoOption = static_cast<std::size_t>(-1);
// The option's default text (RoomOption::default_text): what its page's field starts with
// and what a room takes when it is not given; empty for an option without one.
std::string_view default_text(Calculator id, RoomKey key);
// The position of `key` in the calculator's option table, or kNoOption.
std::size_t option_of_key(Calculator id, RoomKey key);
// Whether the key's value may be JSON true or false rather than a text ("occupied").
bool takes_true_or_false(RoomKey key);
// nullptr for a name that is neither "clean-agent" nor "co2".
const CalculatorForm* find_calculator(std::string_view name);
// "\"clean-agent\", \"co2\"", for messages.
std::string calculator_names();

// The texts of one room, indexed like the calculator's option table. An option
// that was not given takes the page's default when the room is computed.
struct RoomTexts {
    std::array<std::string, kMaxRoomOptions> value;
    std::array<bool, kMaxRoomOptions> given{};
    UnitSystem units = UnitSystem::si;  // the units the figures are typed in

    void clear() { given.fill(false); }
    void set(std::size_t index, std::string_view text) {
        value[index].assign(text);
        given[index] = true;
    }
};

// The same texts held elsewhere, as views that must outlive it: what a batch
// line gives without copying its texts. A batch also keeps what checking a given
// numeric text read from it (value_passes), so that the room is computed from
// those numbers rather than by reading every text a second time; where `number`
// was not filled in, the texts are read.
struct RoomTextViews {
    std::array<std::string_view, kMaxRoomOptions> value;
    std::array<bool, kMaxRoomOptions> given{};
    std::array<FieldNumber, kMaxRoomOptions> number{};
    UnitSystem units = UnitSystem::si;  // the units the figures are typed in
    // The units a failure names its figures in: those they were typed in, also once
    // they have been converted to SI for the calculation.
    UnitSystem message_units = UnitSystem::si;
};

// What a room's option measures, where it is a figure with a unit; nullopt for the
// others (a concentration, a per cent, a name).
std::optional<Quantity> option_quantity(RoomKey key);

// Why `text` cannot be the value of `option`, or the empty text when it can.
std::string check_value(const RoomOption& option, std::string_view text);
// The verdict of check_value without its message; for a numeric option, also what
// the text reads as.
bool value_passes(const RoomOption& option, std::string_view text, FieldNumber& number);
// Whether the option takes a number (the field rule, or the temperature fields').
constexpr bool takes_number(const RoomOption& option) {
    return option.kind == ValueKind::field_text || option.kind == ValueKind::signed_text;
}
// value_passes for an option that takes a number, on a text already read as `value`
// by a reader whose grammar lies within ours (a JSON number's). Inline, as a batch
// asks it of every number it reads.
inline bool number_passes(const RoomOption& option, double value, FieldNumber& number) {
    const FieldNumber verdict = field_number(value, option.kind == ValueKind::signed_text);
    number = verdict;
    return verdict.accepted;
}

using RoomRecord = std::variant<FmResult, Co2Result>;

// Fills in the defaults and runs the calculation. The texts must have passed
// check_value. A failure carries the message of the page's error dialog.
Outcome<RoomRecord> compute_room(Calculator id, const RoomTextViews& texts);
// The same on texts held here, through views of them.
Outcome<RoomRecord> compute_room(Calculator id, const RoomTexts& texts);
RoomTextViews views_of(const RoomTexts& texts);

// The rows of the record's summary, in `units`, of a room whose figures were typed in
// `typed` (convert_rows).
ResultRows result_rows(const RoomRecord& record, UnitSystem units = UnitSystem::si);
ResultRows result_rows(const RoomRecord& record, UnitSystem units, UnitSystem typed);

std::string format_summary(const RoomRecord& record, UnitSystem units = UnitSystem::si);
std::string format_summary(const RoomRecord& record, UnitSystem units, UnitSystem typed);

// Every field of the result record in its order, then "summary" (written from the
// record's rows) and "checks", and for CO2 the design quantity, as one JSON object
// without a line feed. In US units "units":"us" opens it and every figure is in the
// unit the summary shows; SI names no units.
std::string json_record(const RoomRecord& record, const DesignChecks& checks,
                        UnitSystem units = UnitSystem::si);

// The design checks of a computed room, from its maximum temperature and
// occupancy texts (absent: no maximum, occupied). A maximum temperature that is no
// number fails as the page's calculation would.
Outcome<DesignChecks> compute_room_checks(Calculator id, const RoomTextViews& texts,
                                          const RoomRecord& record);
Outcome<DesignChecks> compute_room_checks(Calculator id, const RoomTexts& texts,
                                          const RoomRecord& record);

// What a caller that computes room after room (a batch) keeps: the result of
// each calculator and the checks, filled in place so that their texts keep their
// storage from room to room.
struct RoomResults {
    FmResult fm{};
    Co2Result co2{};
    DesignChecks checks;
    ResultRows rows;  // the summary's, where the caller writes it
};

// compute_room and compute_room_checks together, into the result of the room's
// calculator and `results.checks`: false, with `failure` set to the message
// either would give, when the room cannot be computed.
bool compute_room_into(Calculator id, const RoomTextViews& texts, RoomResults& results,
                       Failure& failure);

// A CO2 room's quantity with NFPA 12's minimums, on the tables its calculation used.
Co2DesignQuantity room_design_quantity(const Co2Result& r);

// The members that follow "checks" in a CO2 room's JSON answer: ,"design_total" (two
// decimals, a number) and "design_cylinders" (whole). Nothing for a clean agent room.
void write_design_quantity_json(TextWriter& out, const Co2Result& r,
                                UnitSystem units = UnitSystem::si);
void append_design_quantity_json(std::string& out, const RoomRecord& record,
                                 UnitSystem units = UnitSystem::si);

// The checks as a JSON array of {"code","level","value","text"}, "value" null where a
// check has none, appended to `out`; values and texts in `units`.
void append_checks_json(std::string& out, const DesignChecks& checks,
                        UnitSystem units = UnitSystem::si);
void write_checks_json(TextWriter& out, const DesignChecks& checks,
                       UnitSystem units = UnitSystem::si);

// "Design checks:" and one line per check, "{Level}: {text}", each line ended.
void append_checks_text(std::string& out, const DesignChecks& checks,
                        UnitSystem units = UnitSystem::si);

}  // namespace brisane
