/*
 * Keeps a room's option texts packed in one string and carries projects from those texts to
 * figures, totals and printed or JSON summaries. A room is computed through views of its texts,
 * and its design checks must succeed as well before its record counts. compute_project feeds each
 * outcome, failed ones included, into running totals held in SI, so unit conversion happens only
 * when rows, text or JSON are written. Converting a room to other units rewrites its texts, not
 * its results. The packed string and the bit mask must change together, because the mask alone
 * tells which texts the string holds.
 */
#include "project/project.hpp"

#include <algorithm>
#include <cmath>

#include "core/number.hpp"
#include "core/text.hpp"

namespace brisane {
namespace {

constexpr std::string_view kCo2System = "CO2 Total Flooding";
constexpr std::string_view kCo2Total = "CO2";
constexpr std::string_view kCo2Cylinders = "CO2 Cylinders";
constexpr std::string_view kCo2WithMinimums = "CO2 with NFPA 12 minimums";
// As wide as the longest agent name, so that the colons line up.
constexpr std::size_t kTotalsLabelWidth = 22;

// A text that is given but empty counts as given, so the fallback is not used for it. The result
// may view the room's own string and lasts only while the room's texts are unchanged.
std::string_view given_or(const ProjectRoom& room, std::size_t option, std::string_view fallback) {
    return room.texts.given(option) ? room.texts.value(option) : fallback;
}

// A length in 7-bit groups, the lowest first, each but the last with its top bit set.
void append_length(std::string& out, std::size_t length) {
    // A length under 128 takes one byte. 300 is 0x12C: its low seven bits 0x2C go out as 0xAC with
    // the top bit set, then 300 >> 7 = 2 goes out as the last byte.
    while (length >= 0x80) {
        out += static_cast<char>((length & 0x7F) | 0x80);
        length >>= 7;
    }
    out += static_cast<char>(length);
}

// `at` must stand on a length that append_length wrote, as the end is found from the top bit
// alone; it is left on the first byte of the text. The bytes 0xAC 0x02 give 0x2C + (2 << 7) = 300.
std::size_t read_length(std::string_view data, std::size_t& at) {
    std::size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(data[at++]);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return length;
    }
}

// The table's size stands for an agent that is not in it, so a caller must compare before
// indexing.
std::size_t agent_position(std::string_view agent) {
    for (std::size_t i = 0; i < AGENT_DATA.size(); ++i)
        if (AGENT_DATA[i].name == agent) return i;
    return AGENT_DATA.size();
}

// A count too large to be finite has no digits to write.
std::string count_text(double count) {
    return std::isfinite(count) ? format_whole(count) : format_shortest(count);
}

void add_row(ResultRows& rows, std::string_view label, RowForm form, double number,
             std::string_view unit) {
    set_number_row(rows.rows.emplace_back(), label, kTotalsLabelWidth, form, number, 2, unit);
}

// A count too large to be finite has no digits to write: it is shown in the shortest form.
RowForm count_form(double count) {
    return std::isfinite(count) ? RowForm::whole : RowForm::shortest;
}

}  // namespace

// Texts have no stored offsets, so the given ones before `option` are stepped over by their
// lengths. For an absent option the range is empty and marks where its text belongs. With options
// 0 and 2 given as "ab" and "c", the string is 2 a b 1 c: slot(1) is {3, 3} and slot(2) is {3, 5}.
std::pair<std::size_t, std::size_t> RoomInputs::slot(std::size_t option) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < option; ++i) {
        if (!given(i)) continue;
        const std::size_t length = read_length(data_, at);
        at += length;
    }
    if (!given(option)) return {at, at};
    std::size_t text = at;
    const std::size_t length = read_length(data_, text);
    return {at, text + length};
}

// slot() begins at the length, so read_length is called once more to move `at` on to the text. The
// view points into data_ and is lost with the next set or erase.
std::string_view RoomInputs::value(std::size_t option) const {
    if (!given(option)) return {};
    auto [at, end] = slot(option);
    read_length(data_, at);
    return std::string_view(data_).substr(at, end - at);
}

// The new text is copied into `encoded` before data_ changes, so `text` may be a view of this
// object's own string. One replace serves both cases: it overwrites an existing text, or inserts
// at the empty range of an absent one.
void RoomInputs::set(std::size_t option, std::string_view text) {
    std::string encoded;
    append_length(encoded, text.size());
    encoded += text;
    const auto [begin, end] = slot(option);
    data_.replace(begin, end - begin, encoded);
    // The bit is set only after slot() has run: with it set earlier, slot() would read a length
    // that is not in the string yet.
    mask_ = static_cast<std::uint16_t>(mask_ | (1u << option));
}

void RoomInputs::erase(std::size_t option) {
    if (!given(option)) return;
    const auto [begin, end] = slot(option);
    // Length and text go together, and the bit is cleared afterwards because slot() needs it to
    // find the range.
    data_.erase(begin, end - begin);
    mask_ = static_cast<std::uint16_t>(mask_ & ~(1u << option));
}

// One walk over the string finds every text, where a value() call for each option would start
// again from the front. Options not given keep the defaults of RoomTextViews.
RoomTextViews RoomInputs::views() const {
    RoomTextViews views;
    std::size_t at = 0;
    for (std::size_t i = 0; i < kMaxRoomOptions; ++i) {
        if (!given(i)) continue;
        const std::size_t length = read_length(data_, at);
        views.value[i] = std::string_view(data_).substr(at, length);
        views.given[i] = true;
        at += length;
    }
    return views;
}

// The checks are computed here only to see whether they fail, then dropped; room_design_checks
// works them out again for a caller that wants them. The views point into room.texts, which
// outlives both calls.
Outcome<RoomRecord> compute_room(const ProjectRoom& room, UnitSystem units) {
    RoomTextViews texts = room.texts.views();
    texts.units = units;
    auto record = compute_room(room.calculator, texts);
    if (!record) return record;
    // The page's calculation reads the maximum temperature too: one it refuses fails the
    // room there, so the room has no figures anywhere.
    const auto checks = compute_room_checks(room.calculator, texts, record.value());
    if (!checks) return checks.failure();
    return record;
}

ProjectRoom convert_room(const ProjectRoom& room, UnitSystem from, UnitSystem to) {
    // Returning early keeps the texts as typed; passing them through figure_text could change how
    // they are written.
    if (from == to) return room;
    ProjectRoom converted = room;
    const auto options = calculator_form(room.calculator).options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const auto quantity = option_quantity(options[i].id);
        if (!quantity || !room.texts.given(i)) continue;
        const FieldNumber number = read_field_number(room.texts.value(i), true);
        // A figure that cannot be read or is not finite keeps its text, so that the calculation
        // meets what was typed.
        if (!number.read || !std::isfinite(number.value)) continue;
        // Every conversion goes through SI, and the written text is rounded to four decimals. 1 m
        // becomes 3.2808 ft; converted back that is 0.99998784 m, which is written as 1.
        const double si = to_si(*quantity, from, number.value);
        converted.texts.set(i, figure_text(from_si(*quantity, to, si)));
    }
    return converted;
}

ProjectRoom with_start_values(const ProjectRoom& room, UnitSystem units) {
    if (units == UnitSystem::si) return room;
    ProjectRoom full = room;
    const auto options = calculator_form(room.calculator).options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        // A text the room already has is left alone, as are options without a start value or
        // without a unit, whose defaults read the same in both systems.
        if (room.texts.given(i) || options[i].default_text.empty() ||
            !option_quantity(options[i].id))
            continue;
        // Default texts are figures in SI. The value is taken without a test, so an option that
        // has both a unit and a default text needs a default that reads as a number.
        const double start = read_number(options[i].default_text).value();
        full.texts.set(i, figure_text(from_si(*option_quantity(options[i].id), units, start)));
    }
    return full;
}

RoomFigures room_figures(const RoomRecord& record) {
    RoomFigures figures;
    // A clean agent room leaves both cylinder counts empty, which tells it from a CO2 room with a
    // count. Any other record has to be a Co2Result, since std::get throws otherwise.
    if (const auto* fm = std::get_if<FmResult>(&record)) {
        figures.system = fm->agent;
        figures.hazard = fm->f_class;
        figures.volume = fm->vol;
        figures.mass = fm->final_w;
        figures.design_mass = fm->final_w;
        return figures;
    }
    const auto& co2 = std::get<Co2Result>(record);
    figures.system = kCo2System;
    figures.hazard = co2.hazard;
    figures.volume = co2.vol;
    figures.mass = co2.total_weight;
    figures.cylinders = co2.No_of_cylinders;
    const Co2DesignQuantity design = room_design_quantity(co2);
    figures.design_mass = design.total;
    figures.design_cylinders = design.cylinders;
    return figures;
}

// The numbers stay at zero and the cylinders empty, so only the system and the hazard of this
// result mean anything.
RoomFigures requested_figures(const ProjectRoom& room) {
    RoomFigures figures;
    if (room.calculator == Calculator::clean_agent) {
        figures.system = given_or(room, fm_opt::agent, AGENT_DATA.front().name);
        figures.hazard = given_or(room, fm_opt::f_class, FIRE_CLASSES.front());
    } else {
        figures.system = kCo2System;
        figures.hazard = given_or(room, co2_opt::hazard, SURFACE_FIRE);
    }
    return figures;
}

Outcome<DesignChecks> room_design_checks(const ProjectRoom& room, const RoomRecord& record,
                                         UnitSystem units) {
    RoomTextViews texts = room.texts.views();
    texts.units = units;
    return compute_room_checks(room.calculator, texts, record);
}

std::optional<CheckLevel> worst_level(const DesignChecks& checks) {
    if (checks.empty()) return std::nullopt;
    CheckLevel worst = CheckLevel::ok;
    // std::max needs the levels of CheckLevel declared from the mildest to the most serious.
    // Starting from ok is right only because the empty list has already returned.
    for (const DesignCheck& check : checks) worst = std::max(worst, check.level);
    return worst;
}

void add_to_totals(ProjectTotals& totals, const Outcome<RoomRecord>& room) {
    // A failed room counts in `rooms` as well as in `failed`, but adds to no mass or cylinder sum.
    ++totals.rooms;
    if (!room) {
        ++totals.failed;
        return;
    }
    if (const auto* fm = std::get_if<FmResult>(&room.value())) {
        const std::size_t agent = agent_position(fm->agent);
        if (agent == AGENT_DATA.size()) return;  // compute_room only accepts table agents
        totals.agent_mass[agent] += fm->final_w;
        ++totals.agent_rooms[agent];
        return;
    }
    const auto& co2 = std::get<Co2Result>(room.value());
    totals.co2_mass += co2.total_weight;
    totals.co2_cylinders += co2.No_of_cylinders;
    // The minimums are applied room by room before summing, as they replace the base weight of a
    // single room; applied to the project's sum they would give another figure.
    const Co2DesignQuantity design = room_design_quantity(co2);
    totals.co2_design_mass += design.total;
    totals.co2_design_cylinders += design.cylinders;
    ++totals.co2_rooms;
}

ProjectResults compute_project(const Project& project) {
    ProjectResults results;
    results.rooms.reserve(project.rooms.size());
    for (const ProjectRoom& room : project.rooms) {
        // A failed room keeps its place as a failure, so results and project rooms share the same
        // index.
        results.rooms.push_back(compute_room(room, project.units));
        add_to_totals(results.totals, results.rooms.back());
    }
    return results;
}

namespace {

// What the CO2 rooms come to with NFPA 12's minimums, where that is not what they sum to.
void add_minimums_row(ResultRows& rows, const ProjectTotals& totals, UnitSystem units) {
    // Comparing doubles exactly works here: where no minimum applies, both sums have added the
    // same numbers in the same order.
    if (totals.co2_design_mass == totals.co2_mass &&
        totals.co2_design_cylinders == totals.co2_cylinders)
        return;
    // This value is one finished text with two figures in it, so its mass is converted here, while
    // the number rows stay in kg until convert_rows.
    const std::string value =
        format_fixed(from_si(Quantity::mass, units, totals.co2_design_mass), 2) + " " +
        std::string(unit_symbol(Quantity::mass, units)) + " in " +
        count_text(totals.co2_design_cylinders) + " cylinders";
    set_text_row(rows.rows.emplace_back(), kCo2WithMinimums, kTotalsLabelWidth, value);
}

}  // namespace

ResultRows project_total_rows(const ProjectTotals& totals, UnitSystem units) {
    ResultRows rows;
    add_row(rows, "Rooms", RowForm::whole, static_cast<double>(totals.rooms), "");
    if (totals.failed > 0)
        add_row(rows, "Failed Rooms", RowForm::whole, static_cast<double>(totals.failed), "");
    for (std::size_t i = 0; i < AGENT_DATA.size(); ++i)
        if (totals.agent_rooms[i] > 0)
            add_row(rows, AGENT_DATA[i].name, RowForm::fixed, totals.agent_mass[i], " kg");
    if (totals.co2_rooms > 0) {
        add_row(rows, kCo2Total, RowForm::fixed, totals.co2_mass, " kg");
        add_row(rows, kCo2Cylinders, count_form(totals.co2_cylinders), totals.co2_cylinders,
                " x 45 kg");
        add_minimums_row(rows, totals, units);
    }
    // Conversion comes last because the number rows above are built in kg.
    convert_rows(rows, units);
    return rows;
}

std::string format_project_totals(const ProjectTotals& totals, UnitSystem units) {
    return format_rows_summary(project_total_rows(totals, units));
}

// The CO2 members are written even when no room uses CO2, as zeros, so a reader finds the same
// keys for every project; only "units" comes and goes.
std::string json_project_totals(const ProjectTotals& totals, UnitSystem units) {
    const auto mass = [units](double kg) { return from_si(Quantity::mass, units, kg); };
    std::string out = "{\"totals\":true,";
    if (units != UnitSystem::si) out += "\"units\":\"us\",";
    out += "\"rooms\":";
    out += std::to_string(totals.rooms);
    out += ",\"failed\":";
    out += std::to_string(totals.failed);
    out += ",\"agents\":[";
    bool first = true;
    for (std::size_t i = 0; i < AGENT_DATA.size(); ++i) {
        if (totals.agent_rooms[i] == 0) continue;
        out += first ? "{\"agent\":" : ",{\"agent\":";
        first = false;
        append_json_string(out, AGENT_DATA[i].name);
        out += ",\"total_weight\":";
        out += json_number(mass(totals.agent_mass[i]));
        out += '}';
    }
    out += "],\"co2_total_weight\":";
    out += json_number(mass(totals.co2_mass));
    // As digits in a string, like a room's count: a JSON number would lose digits.
    out += ",\"No_of_cylinders\":";
    append_json_string(out, count_text(totals.co2_cylinders));
    out += ",\"co2_design_total\":";
    // Only a finite sum is written with digits here; one that overflowed is left to json_number.
    if (std::isfinite(totals.co2_design_mass))
        out += format_fixed(mass(totals.co2_design_mass), 2);
    else
        out += json_number(totals.co2_design_mass);
    out += ",\"co2_design_cylinders\":";
    if (std::isfinite(totals.co2_design_cylinders))
        out += format_whole(totals.co2_design_cylinders);
    else
        out += json_number(totals.co2_design_cylinders);
    out += ",\"summary\":";
    append_json_string(out, format_project_totals(totals, units));
    out += '}';
    return out;
}

}  // namespace brisane
