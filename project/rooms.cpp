/*
 * Turns the texts of one room's options into a computed record, its design checks and their JSON
 * or plain text, for either of two calculators. Each calculator has an option table, and an
 * option's position there is also its index into the given, value and number arrays of the texts.
 * Texts in other units pass through in_si once, so calculation, records and checks work on SI
 * figures, and conversion back happens only when output is written. The checks read a finished
 * record, so the quantity has to be computed first. Default figures and CO2 factors are
 * function-local statics, built on first use and then shared.
 */
#include "project/rooms.hpp"

#include <cmath>

#include "clean_agent/clean_agent_checks.hpp"
#include "co2/co2_checks.hpp"
#include "core/number.hpp"

namespace brisane {
namespace {

// The order of the entries must match the fm_opt indices, since the code looks up
// CLEAN_AGENT_OPTIONS[fm_opt::temp] and the like by position. The last field is the default text,
// and an entry without one has no default. The default "true" of --unoccupied is the value stored
// under the key occupied, so an absent option means an occupied room.
constexpr std::array<RoomOption, fm_opt::count> CLEAN_AGENT_OPTIONS{{
    {"--length", RoomKey::length, ValueKind::field_text, "room length, m"},
    {"--width", RoomKey::width, ValueKind::field_text, "room width, m"},
    {"--height", RoomKey::height, ValueKind::field_text, "room height, m"},
    {"--agent", RoomKey::agent, ValueKind::agent, "agent name (default: the first agent)",
     AGENT_DATA.front().name},
    {"--class", RoomKey::f_class, ValueKind::fire_class, "fire class (default: \"Class A\")",
     FIRE_CLASSES.front()},
    {"--temp", RoomKey::temp, ValueKind::signed_text, "minimum design temperature, \u00B0C", "20"},
    {"--altitude", RoomKey::altitude, ValueKind::field_text, "site altitude, m", "0"},
    {"--conc", RoomKey::conc, ValueKind::field_text,
     "design concentration, % (default: the agent's and class's default)"},
    {"--safety", RoomKey::safety, ValueKind::field_text, "safety factor, %", "10"},
    {"--max-temp", RoomKey::max_temp, ValueKind::signed_text,
     "maximum temperature, \u00B0C, for the peak concentration (default: none)"},
    {"--unoccupied", RoomKey::occupied, ValueKind::occupancy,
     "the space is not normally occupied (design checks)", "true"},
}};

// Ordered as the co2_opt indices, for the same lookup by position. The last three entries have no
// default text, so when absent they reach the calculation as an empty FieldInput and not as a
// zero.
constexpr std::array<RoomOption, co2_opt::count> CO2_OPTIONS{{
    {"--length", RoomKey::length, ValueKind::field_text, "room length, m"},
    {"--width", RoomKey::width, ValueKind::field_text, "room width, m"},
    {"--height", RoomKey::height, ValueKind::field_text, "room height, m"},
    {"--hazard", RoomKey::hazard, ValueKind::hazard, "hazard label (default: \"Surface Fire\")",
     SURFACE_FIRE},
    {"--area", RoomKey::area, ValueKind::field_text,
     "area of openings that cannot be closed, m\u00B2", "0"},
    {"--opening-height", RoomKey::opening_height, ValueKind::field_text,
     "height of the CO2 column above the openings' centre, m", "0"},
    {"--unoccupied", RoomKey::occupied, ValueKind::occupancy,
     "the space is not normally occupied (design checks)", "true"},
    {"--required-conc", RoomKey::required_conc, ValueKind::field_text,
     "concentration the design quantity delivers, % (surface fire, 34 to 75; default: the 40 "
     "% shown)"},
    {"--enclosure-temp", RoomKey::enclosure_temp, ValueKind::signed_text,
     "the enclosure's normal temperature, \u00B0C (default: within -18 to 93 \u00B0C)"},
    {"--ventilation", RoomKey::ventilation, ValueKind::field_text,
     "forced ventilation that cannot be shut down, m\u00B3/min (default: none)"},
}};

// Option positions index the fixed arrays of the room texts, which views_of walks up to
// kMaxRoomOptions. A longer table would index past their end, so it must not compile.
static_assert(CLEAN_AGENT_OPTIONS.size() <= kMaxRoomOptions);
static_assert(CO2_OPTIONS.size() <= kMaxRoomOptions);

// calculator_form and find_calculator hand out references and pointers to these two objects, which
// stay valid for as long as the program runs.
const CalculatorForm CLEAN_AGENT_FORM{Calculator::clean_agent, "clean-agent", CLEAN_AGENT_OPTIONS};
const CalculatorForm CO2_FORM{Calculator::co2, "co2", CO2_OPTIONS};

template <typename Names>
std::string quoted_list(const Names& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += quote_for_message(std::string_view(name));
    }
    return out;
}

std::string agent_names() {
    std::array<std::string_view, AGENT_DATA.size()> names;
    for (std::size_t i = 0; i < AGENT_DATA.size(); ++i) names[i] = AGENT_DATA[i].name;
    return quoted_list(names);
}

template <typename Names>
bool contains(const Names& names, std::string_view text) {
    for (const auto& name : names)
        if (name == text) return true;
    return false;
}

// The given flag decides, not the text: an option given as an empty text yields that empty text,
// not the fallback.
std::string_view text_or(const RoomTextViews& texts, std::size_t index, std::string_view fallback) {
    return texts.given[index] ? texts.value[index] : fallback;
}

// What the options' default texts read as: an absent option is computed with the figure
// of the page's start value.
template <std::size_t N>
std::array<double, N> default_figures(const std::array<RoomOption, N>& options) {
    // Options without a numeric default keep 0 here. That zero is only a filler: field_input looks
    // at the default text first and never uses the figure when the text is empty.
    std::array<double, N> figures{};
    for (std::size_t i = 0; i < N; ++i)
        if (takes_number(options[i]) && !options[i].default_text.empty())
            figures[i] = read_number(options[i].default_text).value();
    return figures;
}
const std::array<double, fm_opt::count>& fm_default_figures() {
    // Built on the first call and reused, so computing many rooms does not read the default texts
    // again. Initialisation of a local static is thread-safe in C++.
    static const auto figures = default_figures(CLEAN_AGENT_OPTIONS);
    return figures;
}
const std::array<double, co2_opt::count>& co2_default_figures() {
    static const auto figures = default_figures(CO2_OPTIONS);
    return figures;
}

// A numeric option as the calculation reads it: where absent, the figure of its default
// text (none where it has none: a dimension then fails as its empty text does); where
// given, its text with the number the check has read, if any (else the calculation reads
// the text, to fail as it fails on it).
FieldInput field_input(const RoomTextViews& texts, std::size_t option,
                       std::string_view default_text, double default_figure) {
    // For example, an absent altitude gives the figure 0 from its default text "0", while an
    // absent length gives an empty FieldInput.
    if (!texts.given[option])
        return default_text.empty() ? FieldInput{} : FieldInput::number(default_figure);
    // With the number, the text: a failure that blames the figure shows it as typed.
    FieldInput input(texts.value[option]);
    // The figure may already have been converted to SI by in_si while the text is still in the
    // units typed, so the two can differ on purpose.
    if (texts.number[option].read) input.figure = texts.number[option].value;
    return input;
}
FieldInput fm_input(const RoomTextViews& texts, std::size_t option) {
    return field_input(texts, option, CLEAN_AGENT_OPTIONS[option].default_text,
                       fm_default_figures()[option]);
}
FieldInput co2_input(const RoomTextViews& texts, std::size_t option) {
    return field_input(texts, option, CO2_OPTIONS[option].default_text,
                       co2_default_figures()[option]);
}

// What the text of the default concentration reads as, for each agent and class,
// found once: the page computes from that two-decimal text, not from the table.
double default_concentration_figure(std::string_view agent, std::string_view f_class) {
    // One figure for each pair of agent and class, indexed [agent][class] in the order of
    // AGENT_DATA and FIRE_CLASSES.
    static const auto figures = [] {
        std::array<std::array<double, FIRE_CLASSES.size()>, AGENT_DATA.size()> table{};
        for (std::size_t a = 0; a < AGENT_DATA.size(); ++a)
            for (std::size_t c = 0; c < FIRE_CLASSES.size(); ++c)
                table[a][c] =
                    read_number(default_concentration_text(AGENT_DATA[a].name, FIRE_CLASSES[c]))
                        .value();
        return table;
    }();
    // An unknown agent falls back to the first agent and an unknown class to the last class, so
    // the lookup below cannot leave the table.
    std::size_t agent_index = 0, class_index = FIRE_CLASSES.size() - 1;  // as the table falls back
    for (std::size_t a = 0; a < AGENT_DATA.size(); ++a)
        if (AGENT_DATA[a].name == agent) agent_index = a;
    for (std::size_t c = 0; c < FIRE_CLASSES.size(); ++c)
        if (FIRE_CLASSES[c] == f_class) class_index = c;
    return figures[agent_index][class_index];
}

// The texts typed in US units as SI figures: every given number read, and converted
// where it has a unit. A text that does not read stays unread, so that the calculation
// reads it and fails on it as it would in SI: no reading fails on a converted figure
// that would not fail on its SI figure (zero stays zero, a concentration is a
// concentration). Absent options take the pages' SI defaults, unconverted.
RoomTextViews in_si(Calculator id, const RoomTextViews& texts) {
    // Works on a copy, so the caller's texts keep their own units and figures. The text views are
    // shared with the original, whose characters must stay alive while the copy is used.
    RoomTextViews si = texts;
    // Setting SI here is what ends the recursion in compute_room, compute_room_checks and
    // compute_room_into: each calls itself again with this copy and then takes the SI path. The
    // typed system survives in message_units, for the wording of failures.
    si.units = UnitSystem::si;
    si.message_units = texts.units;
    const auto options = calculator_form(id).options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (!texts.given[i] || !takes_number(options[i])) continue;
        FieldNumber& number = si.number[i];
        // A number that value_passes has already read is reused. Otherwise the text is read with
        // the flag used for signed options, whatever the option's kind, and only read is looked
        // at, not accepted: judging the figure is left to the calculation.
        if (!number.read) number = read_field_number(texts.value[i], true);
        if (!number.read) continue;
        // Options without a quantity keep their figure: a safety factor typed as 10 stays 10,
        // while a length is converted. The number must still be unconverted at this point, because
        // nothing marks one that has been converted already.
        if (const auto quantity = option_quantity(options[i].id))
            number.value = to_si(*quantity, texts.units, number.value);
    }
    return si;
}

// The option's text, or its default when it was not given.
std::string_view fm_text(const RoomTextViews& texts, std::size_t option) {
    return text_or(texts, option, CLEAN_AGENT_OPTIONS[option].default_text);
}
std::string_view co2_text(const RoomTextViews& texts, std::size_t option) {
    return text_or(texts, option, CO2_OPTIONS[option].default_text);
}

// An outcome's value into `out`, or its failure into `failure`.
template <typename Result>
bool take(Outcome<Result>&& outcome, Result& out, Failure& failure) {
    // On failure out is left as it was, so a caller may read it only after a true return.
    if (!outcome) {
        failure = outcome.failure();
        return false;
    }
    out = std::move(outcome.value());
    return true;
}

// Leaves max_temp and occupied unread, since they matter only to the design checks and are picked
// up by checks_into.
bool compute_clean_agent(const RoomTextViews& texts, FmResult& r, Failure& failure) {
    FmInputs in;
    // Agent and class have to be set before the concentration, whose default is looked up from
    // these two fields further down.
    in.agent = fm_text(texts, fm_opt::agent);
    in.f_class = fm_text(texts, fm_opt::f_class);
    in.length = fm_input(texts, fm_opt::length);
    in.width = fm_input(texts, fm_opt::width);
    in.height = fm_input(texts, fm_opt::height);
    in.temp = fm_input(texts, fm_opt::temp);
    in.altitude = fm_input(texts, fm_opt::altitude);
    // Absent, the concentration is the page's two-decimal default for the agent and class.
    in.conc = texts.given[fm_opt::conc]
                  ? fm_input(texts, fm_opt::conc)
                  : FieldInput::number(default_concentration_figure(in.agent, in.f_class));
    // The safety factor falls back to the figure of its default text "10" when absent.
    in.safety = fm_input(texts, fm_opt::safety);
    return take(compute_fm_quantity(in, texts.message_units), r, failure);
}

// The quantity, the design checks and the design quantity take their factors from this one object,
// so they cannot disagree about them.
const Co2Factors& co2_factors() {
    static const Co2Factors factors = default_co2_factors();
    return factors;
}

// Does not read occupied, which only the CO2 checks use. Absent area and opening height count as 0
// through their default texts, while the last three inputs stay empty when absent.
bool compute_co2(const RoomTextViews& texts, Co2Result& r, Failure& failure) {
    Co2Inputs in;
    in.hazard = co2_text(texts, co2_opt::hazard);
    in.length = co2_input(texts, co2_opt::length);
    in.width = co2_input(texts, co2_opt::width);
    in.height = co2_input(texts, co2_opt::height);
    in.area = co2_input(texts, co2_opt::area);
    in.opening_height = co2_input(texts, co2_opt::opening_height);
    in.required_conc = co2_input(texts, co2_opt::required_conc);
    in.enclosure_temp = co2_input(texts, co2_opt::enclosure_temp);
    in.ventilation = co2_input(texts, co2_opt::ventilation);
    return take(compute_co2_quantity(in, co2_factors(), texts.message_units), r, failure);
}

// A calculation that fills a result in place, given as a value.
template <typename Result>
Outcome<RoomRecord> room_record(bool (*compute)(const RoomTextViews&, Result&, Failure&),
                                const RoomTextViews& texts) {
    // The type of Result decides which alternative the returned RoomRecord holds, and
    // compute_room_checks and result_rows rely on that when they take the record apart.
    Result r{};
    Failure failure;
    if (!compute(texts, r, failure)) return failure;
    return RoomRecord{std::move(r)};
}

// Builds a flat JSON object field by field, in the order of the calls. The opening brace comes
// with the first field, so at least one field has to be added before close. Adding the text "b"
// under the key "a" and closing gives {"a":"b"}.
class JsonObject {
  public:
    void text(std::string_view key, std::string_view value) {
        open(key);
        append_json_string(out_, value);
    }
    void number(std::string_view key, double value) {
        open(key);
        out_ += json_number(value);
    }
    void integer(std::string_view key, long long value) {
        open(key);
        out_ += std::to_string(value);
    }
    // Moves the text out, so close is the last call on an object.
    std::string close() { return std::move(out_) + "}"; }

  private:
    void open(std::string_view key) {
        // An empty buffer means this is the first field; a later one is set off from its
        // predecessor by a comma.
        out_ += out_.empty() ? "{" : ",";
        append_json_string(out_, key);
        out_ += ':';
    }
    std::string out_;
};

// The record's figures in `units`, as its JSON fields state them.
FmResult in_units(FmResult r, UnitSystem units) {
    // The record arrives by value and holds SI figures, so the caller's record stays in SI. Fields
    // not named below, such as the percentages and factors without a unit, are the same in both
    // systems.
    if (units == UnitSystem::si) return r;
    r.vol = from_si(Quantity::volume, units, r.vol);
    r.s = from_si(Quantity::specific_volume, units, r.s);
    r.alt = settled(from_si(Quantity::length, units, r.alt));
    r.weight = from_si(Quantity::mass, units, r.weight);
    r.final_w = from_si(Quantity::mass, units, r.final_w);
    r.temp = settled(from_si(Quantity::temperature, units, r.temp));
    return r;
}

// Must convert each figure with a unit that the CO2 add_fields writes; one left out would appear
// in SI beside converted neighbours. The concentration and the cylinder count have no unit to
// convert.
Co2Result in_units(Co2Result r, UnitSystem units) {
    if (units == UnitSystem::si) return r;
    r.vol = from_si(Quantity::volume, units, r.vol);
    r.factor = from_si(Quantity::density, units, r.factor);
    r.base_weight = from_si(Quantity::mass, units, r.base_weight);
    r.leak_rate = from_si(Quantity::leakage_rate, units, r.leak_rate);
    r.extra_weight = from_si(Quantity::mass, units, r.extra_weight);
    r.total_weight = from_si(Quantity::mass, units, r.total_weight);
    r.h_open = settled(from_si(Quantity::length, units, r.h_open));
    r.h = settled(from_si(Quantity::length, units, r.h));
    r.area_open = settled(from_si(Quantity::area, units, r.area_open));
    return r;
}

// json_record picks between the two add_fields overloads, and likewise between the in_units
// overloads, by the type the record holds. A further kind of record would need one of each. The
// keys are what readers of the JSON look up, so renaming one changes the output format.
void add_fields(JsonObject& json, const FmResult& r) {
    json.text("agent", r.agent);
    json.text("f_class", r.f_class);
    json.number("vol", r.vol);
    json.number("s", r.s);
    json.number("conc", r.conc);
    json.number("alt", r.alt);
    json.number("cor_factor", r.cor_factor);
    json.number("s_factor", r.s_factor);
    json.number("weight", r.weight);
    json.number("final_w", r.final_w);
}

void add_fields(JsonObject& json, const Co2Result& r) {
    json.text("hazard", r.hazard);
    json.number("vol", r.vol);
    json.integer("conc", r.conc);
    json.number("factor", r.factor);
    json.number("base_weight", r.base_weight);
    json.number("leak_rate", r.leak_rate);
    json.number("extra_weight", r.extra_weight);
    json.number("total_weight", r.total_weight);
    // As digits in a string: a count near 1e300 would lose digits as a JSON number.
    json.text("No_of_cylinders", format_whole(r.No_of_cylinders));
}

}  // namespace

// Any id other than clean_agent gets the CO2 form, as in compute_room, so a third calculator would
// need its own branch in both places.
const CalculatorForm& calculator_form(Calculator id) {
    return id == Calculator::clean_agent ? CLEAN_AGENT_FORM : CO2_FORM;
}

// An empty result has two meanings that the caller cannot tell apart: the calculator lacks the
// option, or the option has no default.
std::string_view default_text(Calculator id, RoomKey key) {
    const std::size_t option = option_of_key(id, key);
    return option == kNoOption ? std::string_view()
                               : calculator_form(id).options[option].default_text;
}

// The returned position indexes the option table as well as the room texts. A key the calculator
// does not take, such as agent for CO2, gives kNoOption, which must be tested before it is used as
// an index.
std::size_t option_of_key(Calculator id, RoomKey key) {
    const auto options = calculator_form(id).options;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].id == key) return i;
    return kNoOption;
}

bool takes_true_or_false(RoomKey key) {
    // A key alone does not tell the calculator, so both tables are searched. With the present
    // tables only RoomKey::occupied gives true.
    for (auto id : {Calculator::clean_agent, Calculator::co2}) {
        const std::size_t option = option_of_key(id, key);
        if (option != kNoOption && calculator_form(id).options[option].kind == ValueKind::occupancy)
            return true;
    }
    return false;
}

const CalculatorForm* find_calculator(std::string_view name) {
    for (const CalculatorForm* form : {&CLEAN_AGENT_FORM, &CO2_FORM})
        if (form->name == name) return form;
    return nullptr;
}

std::string calculator_names() {
    return quoted_list(std::array{CLEAN_AGENT_FORM.name, CO2_FORM.name});
}

// Sets number only for the two numeric kinds and leaves it untouched for the others. A caller that
// keeps it with the room's texts spares the calculation a second reading.
bool value_passes(const RoomOption& option, std::string_view text, FieldNumber& number) {
    switch (option.kind) {
        case ValueKind::field_text:
            // The flag separates the two numeric kinds: false for figures of zero or more, true
            // where a sign is allowed, as for temperatures.
            number = read_field_number(text, false);
            return number.accepted;
        case ValueKind::signed_text:
            number = read_field_number(text, true);
            return number.accepted;
        case ValueKind::occupancy:
            return text == "true" || text == "false";
        case ValueKind::agent:
            return find_agent(text) != nullptr;
        case ValueKind::fire_class:
            return contains(FIRE_CLASSES, text);
        case ValueKind::hazard:
            return contains(CO2_HAZARD_LABELS, text);
        case ValueKind::free_text:
            return true;
    }
    return true;
}

// An empty string means the value passes. Messages, with their lists of valid names, are built
// only after a refusal. For --length, the text -4 gives: "-4" is not a number of zero or more.
std::string check_value(const RoomOption& option, std::string_view text) {
    if (FieldNumber number; value_passes(option, text, number)) return {};
    switch (option.kind) {
        case ValueKind::field_text:
            return quote_for_message(text) + " is not a number of zero or more";
        case ValueKind::signed_text:
            return quote_for_message(text) + " is not a number";
        case ValueKind::occupancy:
            return quote_for_message(text) + " is neither true nor false";
        case ValueKind::agent:
            return "unknown agent " + quote_for_message(text) + "; valid agents: " + agent_names();
        case ValueKind::fire_class:
            return "unknown fire class " + quote_for_message(text) +
                   "; valid classes: " + quoted_list(FIRE_CLASSES);
        case ValueKind::hazard:
            return "unknown hazard " + quote_for_message(text) +
                   "; valid hazards: " + quoted_list(CO2_HAZARD_LABELS);
        // Free text passes above, so this case is here only to complete the switch.
        case ValueKind::free_text:
            break;
    }
    return {};
}

Outcome<RoomRecord> compute_room(Calculator id, const RoomTexts& texts) {
    return compute_room(id, views_of(texts));
}

RoomTextViews views_of(const RoomTexts& texts) {
    RoomTextViews views;
    // The views point into texts, which must therefore outlive them. The number and message_units
    // members are not filled here: figures are read later from the texts, and in_si sets
    // message_units when the units are not SI.
    for (std::size_t i = 0; i < kMaxRoomOptions; ++i) views.value[i] = texts.value[i];
    views.given = texts.given;
    views.units = texts.units;
    return views;
}

// Tells in_si which typed figures to convert. A new option with a unit has to be listed here, or
// its figure typed in US units would be taken as SI.
std::optional<Quantity> option_quantity(RoomKey key) {
    switch (key) {
        case RoomKey::length:
        case RoomKey::width:
        case RoomKey::height:
        case RoomKey::altitude:
        case RoomKey::opening_height:
            return Quantity::length;
        case RoomKey::temp:
        case RoomKey::max_temp:
        case RoomKey::enclosure_temp:
            return Quantity::temperature;
        case RoomKey::area:
            return Quantity::area;
        case RoomKey::ventilation:
            return Quantity::volume_flow;
        // Covers percentages such as conc, safety and required_conc, and options that are not
        // numbers.
        default:
            return std::nullopt;
    }
}

Outcome<RoomRecord> compute_room(Calculator id, const RoomTextViews& texts) {
    // Calls itself at most once, since in_si returns texts marked as SI.
    if (texts.units != UnitSystem::si) return compute_room(id, in_si(id, texts));
    return id == Calculator::clean_agent ? room_record<FmResult>(compute_clean_agent, texts)
                                         : room_record<Co2Result>(compute_co2, texts);
}

ResultRows result_rows(const RoomRecord& record, UnitSystem units) {
    return result_rows(record, units, units);
}

ResultRows result_rows(const RoomRecord& record, UnitSystem units, UnitSystem typed) {
    ResultRows rows;
    if (const auto* fm = std::get_if<FmResult>(&record))
        rows = fm_rows(*fm);
    else
        rows = co2_rows(std::get<Co2Result>(record));
    // The rows are first built from the SI record and converted in place afterwards, so the row
    // builders need no knowledge of units.
    convert_rows(rows, units, typed);
    return rows;
}

std::string format_summary(const RoomRecord& record, UnitSystem units) {
    return format_summary(record, units, units);
}

std::string format_summary(const RoomRecord& record, UnitSystem units, UnitSystem typed) {
    // The calculators' own summary formatters serve only when both systems are SI; any other
    // combination goes through converted rows.
    if (units != UnitSystem::si || typed != UnitSystem::si)
        return format_rows_summary(result_rows(record, units, typed));
    if (const auto* fm = std::get_if<FmResult>(&record)) return format_fm_summary(*fm);
    return format_co2_summary(std::get<Co2Result>(record));
}

std::string json_record(const RoomRecord& record, const DesignChecks& checks, UnitSystem units) {
    JsonObject json;
    // The units field is written only when it is not SI, so its absence tells a reader that the
    // figures are in SI.
    if (units != UnitSystem::si) json.text("units", units_key(units));
    std::visit([&](const auto& result) { add_fields(json, in_units(result, units)); }, record);
    json.text("summary", format_rows_summary(result_rows(record, units)));
    std::string out = json.close();
    // JsonObject has no nested values, so its closing brace is taken off, the checks array and the
    // design fields are appended as raw JSON, and the brace is put back. For example {"a":1}
    // becomes {"a":1,"checks":[]}.
    out.pop_back();
    out += ",\"checks\":";
    append_checks_json(out, checks, units);
    append_design_quantity_json(out, record, units);
    out += '}';
    return out;
}

Co2DesignQuantity room_design_quantity(const Co2Result& r) {
    return co2_design_quantity(r, co2_factors());
}

// Begins with a comma and writes no braces, so it has to follow a field inside an object that is
// still open.
void write_design_quantity_json(TextWriter& out, const Co2Result& r, UnitSystem units) {
    const Co2DesignQuantity design = room_design_quantity(r);
    out.put(",\"design_total\":");
    // Fixed decimals suit only a finite total. An infinite or undefined one goes to
    // write_json_number without conversion, as a change of units would not make it finite.
    if (std::isfinite(design.total))
        write_fixed(out, from_si(Quantity::mass, units, design.total), 2);
    else
        write_json_number(out, design.total);
    out.put(",\"design_cylinders\":");
    write_whole(out, design.cylinders);
}

void append_design_quantity_json(std::string& out, const RoomRecord& record, UnitSystem units) {
    // A clean agent record has no design quantity, and nothing is appended for it.
    if (const auto* co2 = std::get_if<Co2Result>(&record))
        append_written(
            out, [&](TextWriter& writer) { write_design_quantity_json(writer, *co2, units); });
}

namespace {

std::string_view option_or(const RoomTextViews& texts, std::size_t option,
                           std::string_view fallback) {
    return texts.given[option] ? texts.value[option] : fallback;
}

}  // namespace

namespace {

bool checks_into(const RoomTextViews& texts, const FmResult& result, DesignChecks& checks,
                 Failure& failure) {
    // Only the exact text "false" makes the room unoccupied; an absent option counts as occupied.
    const bool occupied = option_or(texts, fm_opt::occupied, "true") != "false";
    // Takes the maximum temperature from the texts, where absent means an empty input. This check
    // can fail, and the failure is passed on.
    return take(check_fm_design(result, {fm_input(texts, fm_opt::max_temp), occupied}), checks,
                failure);
}

// These checks have no failure path. The unnamed parameter keeps the signature equal to the clean
// agent overload, so checks_of and compute_room_into can call either one.
bool checks_into(const RoomTextViews& texts, const Co2Result& result, DesignChecks& checks,
                 Failure&) {
    const Co2CheckInputs extra{option_or(texts, co2_opt::occupied, "true") != "false"};
    checks = check_co2_design(result, co2_factors(), extra);
    return true;
}

template <typename Result>
Outcome<DesignChecks> checks_of(const RoomTextViews& texts, const Result& result) {
    DesignChecks checks;
    Failure failure;
    if (!checks_into(texts, result, checks, failure)) return failure;
    return checks;
}

}  // namespace

// The record must come from compute_room with the same id, since std::get throws
// std::bad_variant_access on the other alternative. Only the texts are converted when the units
// are not SI; the record already holds SI figures.
Outcome<DesignChecks> compute_room_checks(Calculator id, const RoomTextViews& texts,
                                          const RoomRecord& record) {
    if (texts.units != UnitSystem::si) return compute_room_checks(id, in_si(id, texts), record);
    if (id == Calculator::clean_agent) return checks_of(texts, std::get<FmResult>(record));
    return checks_of(texts, std::get<Co2Result>(record));
}

// Fills results that the caller owns and may reuse from room to room. Only the member of the
// chosen calculator and the checks are written; the other calculator's result keeps its earlier
// content. After a false return the quantity may be new while the checks are still old, so results
// count only when this returns true.
bool compute_room_into(Calculator id, const RoomTextViews& texts, RoomResults& results,
                       Failure& failure) {
    if (texts.units != UnitSystem::si)
        return compute_room_into(id, in_si(id, texts), results, failure);
    if (id == Calculator::clean_agent)
        return compute_clean_agent(texts, results.fm, failure) &&
               checks_into(texts, results.fm, results.checks, failure);
    return compute_co2(texts, results.co2, failure) &&
           checks_into(texts, results.co2, results.checks, failure);
}

Outcome<DesignChecks> compute_room_checks(Calculator id, const RoomTexts& texts,
                                          const RoomRecord& record) {
    return compute_room_checks(id, views_of(texts), record);
}

void append_checks_json(std::string& out, const DesignChecks& checks, UnitSystem units) {
    append_written(out, [&](TextWriter& writer) { write_checks_json(writer, checks, units); });
}

void write_checks_json(TextWriter& out, const DesignChecks& checks, UnitSystem units) {
    out.put('[');
    // An empty list gives [], and the comma goes before each element but the first, so none is
    // left trailing.
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const DesignCheck& check = checks[i];
        if (i != 0) out.put(',');
        out.put("{\"code\":\"");
        out.put(check.code);  // codes and level names are plain ASCII words
        out.put("\",\"level\":\"");
        out.put(level_name(check.level));
        out.put("\",\"value\":");
        // The number as the text states it, with two decimals: a JSON number either way.
        const std::optional<double> value = check.shown_value(units);
        if (!value) {
            out.put("null");
        } else if (std::isfinite(*value)) {
            // A value of 3.14159 is written as 3.14. Values that are not finite take the other
            // branch, as they have no fixed decimal form.
            write_fixed(out, *value, 2);
        } else {
            write_json_number(out, *value);
        }
        // A check's text is ours: words, numbers and the symbols of units, never a
        // byte that JSON escapes (a test holds every check to that), so a batch writes
        // it in place without a second pass.
        out.put(",\"text\":\"");
        check.write_text(out, units);
        out.put("\"}");
    }
    out.put(']');
}

void append_checks_text(std::string& out, const DesignChecks& checks, UnitSystem units) {
    // The heading is written even when there are no checks. Each check then takes one line, its
    // level word before the text, and the block ends with a line feed.
    out += "Design checks:\n";
    for (const DesignCheck& check : checks) {
        out += level_word(check.level);
        out += ": ";
        check.append_text(out, units);
        out += '\n';
    }
}

}  // namespace brisane
