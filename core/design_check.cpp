#include "core/design_check.hpp"

#include "core/number.hpp"
#include "core/text_writer.hpp"

namespace brisane {

std::string_view level_name(CheckLevel level) {
    switch (level) {
        case CheckLevel::ok:
            return "ok";
        case CheckLevel::note:
            return "note";
        case CheckLevel::warning:
            return "warning";
    }
    return "warning";
}

std::string_view level_word(CheckLevel level) {
    switch (level) {
        case CheckLevel::ok:
            return "OK";
        case CheckLevel::note:
            return "Note";
        case CheckLevel::warning:
            return "Warning";
    }
    return "Warning";
}

namespace {

using namespace std::literals;

// A check's figures are stated with two decimals.
void write_number(TextWriter& out, double value) {
    write_fixed(out, value, 2);
}

// An occupancy warning that became a note says why.
void write_occupancy(TextWriter& out, CheckLevel level) {
    if (level == CheckLevel::note) out.put(" (the space is not normally occupied)"sv);
}

std::string_view temperature_words(PeakTemperature taken_at) {
    switch (taken_at) {
        case PeakTemperature::minimum:
            return " \u00B0C (no maximum temperature given: the minimum)";
        case PeakTemperature::maximum:
            return " \u00B0C (maximum temperature)";
        case PeakTemperature::minimum_above_maximum:
            return " \u00B0C (the minimum: the maximum temperature is below it)";
    }
    return " \u00B0C";
}

// Where the stepped correction leaves more agent than the thinner air calls for, the
// peak was raised by it: the text says by what.
void write_altitude_excess(TextWriter& out, const PeakConcentration& c) {
    if (!(c.correction_factor > c.pressure_ratio)) return;
    out.put(" with the altitude correction "sv);
    write_number(out, c.correction_factor);
    out.put(" above the air's pressure ratio "sv);
    write_number(out, c.pressure_ratio);
    out.put(" at "sv);
    write_number(out, c.altitude);
    out.put(" m"sv);
}

void write_within_noael(TextWriter& out, const PeakConcentration& c) {
    out.put(" is within the NOAEL of "sv);
    write_number(out, c.noael);
    out.put(" % for "sv);
    out.put(c.agent);
    out.put(c.occupied ? ": NFPA 2001 permits it in a normally occupied space"sv
                       : ": NFPA 2001 permits it in a space that is not normally occupied"sv);
}

void write_above_noael(TextWriter& out, const PeakConcentration& c) {
    out.put(" is above the NOAEL of "sv);
    write_number(out, c.noael);
    out.put(" % for "sv);
    out.put(c.agent);
    if (c.loael) {
        out.put(", not above the LOAEL of "sv);
        write_number(out, *c.loael);
    } else {
        out.put(", whose LOAEL is not established above "sv);
        write_number(out, c.noael);
    }
    out.put(" %: NFPA 2001 permits a normally occupied space only with exposure limited"sv);
}

void write_above_loael(TextWriter& out, const PeakConcentration& c) {
    out.put(" is above the LOAEL of "sv);
    write_number(out, *c.loael);
    out.put(" % for "sv);
    out.put(c.agent);
    out.put(": NFPA 2001 permits no normally occupied space above the LOAEL"sv);
}

void write_kind(TextWriter& out, const PeakConcentration& c, CheckLevel level) {
    out.put("Peak concentration "sv);
    write_number(out, c.peak);
    out.put(" % at "sv);
    write_number(out, c.temperature);
    out.put(temperature_words(c.taken_at));
    write_altitude_excess(out, c);
    if (!(c.peak > c.noael))
        write_within_noael(out, c);
    else if (c.loael && c.peak > *c.loael)
        write_above_loael(out, c);
    else
        write_above_noael(out, c);
    write_occupancy(out, level);
}

void write_kind(TextWriter& out, const BelowDefaultConcentration& c, CheckLevel) {
    out.put("Design concentration "sv);
    write_number(out, c.concentration);
    out.put(" % is below the default of "sv);
    write_number(out, c.default_concentration);
    out.put(" % for "sv);
    out.put(c.agent);
    out.put(", "sv);
    out.put(c.fire_class);
    out.put(": NFPA 2001's minimum design concentration for the agent and class"sv);
}

void write_kind(TextWriter& out, const TemperatureOrder& c, CheckLevel) {
    out.put("Maximum temperature "sv);
    write_number(out, c.maximum);
    out.put(" \u00B0C is below the minimum temperature "sv);
    write_number(out, c.minimum);
    out.put(" \u00B0C: the peak concentration is taken at the minimum; check both temperatures"sv);
}

void write_kind(TextWriter& out, const AltitudeShortfall& c, CheckLevel level) {
    out.put("Altitude correction "sv);
    write_number(out, c.correction_factor);
    out.put(" at "sv);
    write_number(out, c.altitude);
    out.put(" m is below the air's pressure ratio "sv);
    write_number(out, c.pressure_ratio);
    out.put(": the agent reaches "sv);
    write_number(out, c.reached);
    out.put(" % for the "sv);
    write_number(out, c.concentration);
    out.put(" % design before the safety factor, "sv);
    write_number(out, c.with_safety);
    out.put(" % with the "sv);
    write_number(out, c.safety);
    out.put(level == CheckLevel::warning
                ? " % safety factor, below the design concentration: raise the safety factor or "
                  "the design concentration"sv
                : " % safety factor, which covers it"sv);
}

void write_kind(TextWriter& out, const AltitudeBeyondTable& c, CheckLevel) {
    out.put("Altitude "sv);
    write_number(out, c.altitude);
    out.put(" m is above "sv);
    write_number(out, c.table_top);
    out.put(" m, the top of the altitude table: the correction stays at "sv);
    write_number(out, c.factor);
    out.put(" and does not follow the thinner air further"sv);
}

// "Base weight B kg for V m³ is below the NFPA 12 minimum of M": both minimum checks open so.
void write_below_minimum(TextWriter& out, const Co2Minimum& c) {
    out.put("Base weight "sv);
    write_number(out, c.base_weight);
    out.put(" kg for "sv);
    write_number(out, c.volume);
    out.put(" m\u00B3 is below the NFPA 12 minimum of "sv);
    write_number(out, c.minimum);
}

void write_with_minimum(TextWriter& out, const Co2Minimum& c) {
    out.put(": with the minimum, the design quantity is "sv);
    write_number(out, c.total);
    out.put(" kg, "sv);
    write_whole(out, c.cylinders);
    out.put(" x 45 kg cylinders"sv);
}

void write_kind(TextWriter& out, const SurfaceMinimum& c, CheckLevel) {
    write_below_minimum(out, c);
    out.put(" kg for volumes over "sv);
    write_number(out, c.volume_bound);
    out.put(" m\u00B3"sv);
    write_with_minimum(out, c);
}

void write_kind(TextWriter& out, const ElectricalMinimum& c, CheckLevel) {
    write_below_minimum(out, c);
    out.put(" kg (200 lb) for a dry electrical hazard of "sv);
    write_number(out, c.volume_bound);
    out.put(" m\u00B3 or more"sv);
    write_with_minimum(out, c);
}

// A fraction such as 0.40 or 0.455: at least two decimals, at most four.
void write_fraction(TextWriter& out, double percent) {
    std::string text = format_fixed(percent / 100, 4);
    while (text.size() > 4 && text.back() == '0' && text[text.size() - 3] != '.') text.pop_back();
    out.put(text);
}

void write_kind(TextWriter& out, const ConversionFactor& c, CheckLevel) {
    out.put("The surface-fire flooding factors give NFPA 12's "sv);
    write_number(out, c.factor_concentration);
    out.put(" %; the "sv);
    write_number(out, c.shown_concentration);
    out.put(c.required ? " % required needs "sv : " % shown needs "sv);
    out.put(c.of_minimum ? "the NFPA 12 minimum "sv : "the base weight "sv);
    write_number(out, c.base_weight);
    out.put(" kg \u00D7 ln(1 - "sv);
    write_fraction(out, c.shown_concentration);
    out.put(")/ln(1 - "sv);
    write_fraction(out, c.factor_concentration);
    out.put(") ("sv);
    write_fixed(out, c.conversion, 4);
    out.put(") = "sv);
    write_number(out, c.converted);
    out.put(" kg, which the design quantity takes"sv);
}

void write_kind(TextWriter& out, const HazardLabelVolume& c, CheckLevel) {
    out.put("The hazard \u201C"sv);
    out.put(c.label);
    out.put(c.label_names_large ? "\u201D names volumes of "sv : "\u201D names volumes below "sv);
    write_number(out, c.volume_bound);
    out.put(c.label_names_large ? " m\u00B3 or more, the volume is "sv
                                : " m\u00B3, the volume is "sv);
    write_number(out, c.volume);
    out.put(" m\u00B3: the flooding factor follows the volume, "sv);
    write_number(out, c.factor);
    out.put(" kg/m\u00B3"sv);
}

void write_kind(TextWriter& out, const OpeningBeyondCurve& c, CheckLevel) {
    out.put("Opening height "sv);
    write_number(out, c.opening_height);
    out.put(" m is above "sv);
    write_number(out, c.curve_top);
    out.put(" m, the top of the "sv);
    write_number(out, c.curve_concentration);
    out.put(" % leakage curve: its last rate, "sv);
    write_number(out, c.last_rate);
    out.put(" kg/min/m\u00B2, is used without extrapolation"sv);
}

void write_kind(TextWriter& out, const OpeningWithoutHeight& c, CheckLevel) {
    out.put("Opening area "sv);
    write_number(out, c.opening_area);
    out.put(
        " m\u00B2 has an opening height of 0.00 m and adds no compensation: enter the height "
        "of the CO2 column above the openings' centre, the room height "sv);
    write_number(out, c.room_height);
    out.put(" m less the height of the openings' centre above the floor"sv);
}

void write_kind(TextWriter& out, const OpeningColumn& c, CheckLevel) {
    out.put("The leakage rate "sv);
    write_number(out, c.leak_rate);
    out.put(" kg/min/m\u00B2 is read at a CO2 column of "sv);
    write_number(out, c.column);
    out.put(" m above the opening's centre"sv);
}

void write_kind(TextWriter& out, const TemperatureCorrection& c, CheckLevel) {
    const bool above = c.temperature > c.limit;
    out.put("Enclosure temperature "sv);
    write_number(out, c.temperature);
    out.put(above ? " \u00B0C is above "sv : " \u00B0C is below "sv);
    write_number(out, c.limit);
    out.put(" \u00B0C: NFPA 12 adds 1 % of the quantity for each "sv);
    write_number(out, c.per_percent);
    out.put(above ? " \u00B0C above it, "sv : " \u00B0C below it, "sv);
    write_number(out, c.percent);
    out.put(" % in the design quantity"sv);
}

void write_kind(TextWriter& out, const Ventilation& c, CheckLevel) {
    out.put("Forced ventilation "sv);
    write_number(out, c.flow);
    if (c.deep_seated) {
        out.put(
            " m\u00B3/min in a deep-seated hazard must be shut down before discharge: the "
            "concentration is held only in a closed enclosure"sv);
        return;
    }
    out.put(" m\u00B3/min that cannot be shut down adds one minute of it: "sv);
    write_number(out, c.flow);
    out.put(" m\u00B3 \u00D7 "sv);
    write_number(out, c.factor);
    out.put(" kg/m\u00B3 \u00D7 "sv);
    write_fixed(out, c.conversion, 4);
    out.put(" = "sv);
    write_number(out, c.added);
    out.put(" kg in the design quantity"sv);
}

void write_kind(TextWriter& out, const OpeningAboveRoom& c, CheckLevel) {
    out.put("Opening height "sv);
    write_number(out, c.opening_height);
    out.put(" m is above the room height "sv);
    write_number(out, c.room_height);
    out.put(
        " m: the leakage curve takes the height of the CO2 column above the opening's centre, "
        "which the room cannot exceed"sv);
}

void write_kind(TextWriter& out, const LeakageDuration& c, CheckLevel) {
    out.put("Compensation "sv);
    write_number(out, c.compensation);
    out.put(" kg for "sv);
    write_number(out, c.opening_area);
    out.put(" m\u00B2 of openings covers one minute of leakage, while NFPA 12 requires the "sv);
    write_number(out, c.concentration);
    out.put(
        " % of a deep-seated hazard to be held for the whole holding time: compensate for "
        "it"sv);
}

void write_kind(TextWriter& out, const LifeSafety& c, CheckLevel level) {
    out.put("CO2 at the "sv);
    write_number(out, c.concentration);
    out.put(
        " % design concentration is lethal: NFPA 12 requires a lock-out, a pre-discharge alarm "
        "with a time delay, and warning signs"sv);
    write_occupancy(out, level);
}

}  // namespace

std::string DesignCheck::text() const {
    std::string out;
    append_text(out);
    return out;
}

void DesignCheck::append_text(std::string& out) const {
    append_written(out, [&](TextWriter& writer) { write_text(writer); });
}

void DesignCheck::write_text(TextWriter& out) const {
    std::visit([&](const auto& figures) { write_kind(out, figures, level); }, kind);
}

}  // namespace brisane
