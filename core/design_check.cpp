/*
 * Turns a design check into one English sentence, in SI or US units. DesignCheck::text calls
 * append_text, which hands a writer to write_text; that wraps it in a CheckWriter and visits the
 * check's variant, so the type held there selects the write_kind overload that words it. The
 * overloads build the sentence from fragments in order, so blanks and punctuation sit at the
 * fragments' edges and a reordered call breaks the grammar. Figures arrive already calculated in
 * SI and are converted only as they are written. shown_value converts the check's single value
 * separately, by the quantity its kind declares.
 */
#include "core/design_check.hpp"

#include "core/number.hpp"
#include "core/text_writer.hpp"
#include "core/units.hpp"

namespace brisane {

// The lower-case form of the level; level_word gives the capitalised one. Both need a case for a
// new level.
std::string_view level_name(CheckLevel level) {
    switch (level) {
        case CheckLevel::ok:
            return "ok";
        case CheckLevel::note:
            return "note";
        case CheckLevel::warning:
            return "warning";
    }
    // Reached only by a value outside the enumerators, which then reads as the most severe level
    // rather than as harmless.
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

// What a check's text is written through: the text, and the unit system its figures
// are stated in. Where a wording takes the writer itself, it writes plain text.
class CheckWriter {
  public:
    // Keeps a reference, not a copy: the TextWriter must outlive this object, which write_text
    // ensures by making it on its own stack for one check.
    CheckWriter(TextWriter& out, UnitSystem units) : out_(out), units_(units) {}
    void put(std::string_view text) { out_.put(text); }
    void put(char c) { out_.put(c); }
    // Implicit on purpose of use: a CheckWriter can be passed straight to write_number,
    // write_fraction or write_occupancy, which take a TextWriter and know nothing of units.
    operator TextWriter&() { return out_; }
    UnitSystem units() const { return units_; }

  private:
    TextWriter& out_;
    UnitSystem units_;
};

// A check's figures are stated with two decimals.
void write_number(TextWriter& out, double value) {
    // No unit and no conversion, so this suits percentages and ratios; a figure with a dimension
    // goes through write_figure, or it would show its SI number in US text.
    write_fixed(out, value, 2);
}

// A figure of `quantity`, held in SI, stated with two decimals in the writer's units,
// its unit after a blank: "3.00 m", "9.84 ft". A flooding factor in lb/ft³ is some
// sixteen times smaller than in kg/m³ and keeps four.
void write_figure(CheckWriter& out, Quantity quantity, double si) {
    // A density of 0.80 kg/m³ is about 0.0499 lb/ft³, which two decimals would flatten to 0.05.
    const bool small = quantity == Quantity::density && out.units() == UnitSystem::us;
    brisane::write_figure(out, quantity, out.units(), si, small ? 4 : 2);
}

// An occupancy warning that became a note says why.
void write_occupancy(TextWriter& out, CheckLevel level) {
    // Writes nothing for the other levels, so callers may call it unconditionally as the
    // sentence's last fragment.
    if (level == CheckLevel::note) out.put(" (the space is not normally occupied)"sv);
}

// Each phrase opens with its own blank because it follows the temperature directly; a value
// outside the enumerators adds nothing.
std::string_view temperature_words(PeakTemperature taken_at) {
    switch (taken_at) {
        case PeakTemperature::minimum:
            return " (no maximum temperature given: the minimum)";
        case PeakTemperature::maximum:
            return " (maximum temperature)";
        case PeakTemperature::minimum_above_maximum:
            return " (the minimum: the maximum temperature is below it)";
    }
    return "";
}

// Where the stepped correction leaves more agent than the thinner air calls for, the
// peak was raised by it: the text says by what.
void write_altitude_excess(CheckWriter& out, const PeakConcentration& c) {
    // Equal figures write nothing. A factor of 0.89 against a ratio of 0.86 at 1200 m gives " with
    // the altitude correction 0.89 above the air's pressure ratio 0.86 at 1200.00 m".
    if (!(c.correction_factor > c.pressure_ratio)) return;
    out.put(" with the altitude correction "sv);
    write_number(out, c.correction_factor);
    out.put(" above the air's pressure ratio "sv);
    write_number(out, c.pressure_ratio);
    out.put(" at "sv);
    write_figure(out, Quantity::length, c.altitude);
}

// Also used for a peak exactly at the NOAEL, since the caller tests for strictly above.
void write_within_noael(CheckWriter& out, const PeakConcentration& c) {
    out.put(" is within the NOAEL of "sv);
    write_number(out, c.noael);
    out.put(" % for "sv);
    out.put(c.agent);
    out.put(c.occupied ? ": NFPA 2001 permits it in a normally occupied space"sv
                       : ": NFPA 2001 permits it in a space that is not normally occupied"sv);
}

// Covers two cases: a peak between the limits, the LOAEL itself included, and an agent with no
// LOAEL on record, where the NOAEL is named a second time as the bound.
void write_above_noael(CheckWriter& out, const PeakConcentration& c) {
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

// Reads c.loael without testing it, so it may be called only where a LOAEL is present; the peak
// overload checks that first.
void write_above_loael(CheckWriter& out, const PeakConcentration& c) {
    out.put(" is above the LOAEL of "sv);
    write_number(out, *c.loael);
    out.put(" % for "sv);
    out.put(c.agent);
    out.put(": NFPA 2001 permits no normally occupied space above the LOAEL"sv);
}

void write_kind(CheckWriter& out, const PeakConcentration& c, CheckLevel level) {
    out.put("Peak concentration "sv);
    write_number(out, c.peak);
    out.put(" % at "sv);
    write_figure(out, Quantity::temperature, c.temperature);
    out.put(temperature_words(c.taken_at));
    write_altitude_excess(out, c);
    // The limits themselves belong to the milder wording. With a NOAEL of 9 and a LOAEL of 10.5, a
    // peak of 9 is within the NOAEL, 10.5 is above the NOAEL only, and 10.6 is above the LOAEL.
    // The test uses the full figures, not the two decimals shown.
    if (!(c.peak > c.noael))
        write_within_noael(out, c);
    else if (c.loael && c.peak > *c.loael)
        write_above_loael(out, c);
    else
        write_above_noael(out, c);
    write_occupancy(out, level);
}

// The level is unnamed here and in other overloads whose wording does not depend on it; the
// parameter stays so that the visit can call every overload alike.
void write_kind(CheckWriter& out, const BelowDefaultConcentration& c, CheckLevel) {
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

void write_kind(CheckWriter& out, const TemperatureOrder& c, CheckLevel) {
    out.put("Maximum temperature "sv);
    write_figure(out, Quantity::temperature, c.maximum);
    out.put(" is below the minimum temperature "sv);
    write_figure(out, Quantity::temperature, c.minimum);
    out.put(": the peak concentration is taken at the minimum; check both temperatures"sv);
}

void write_kind(CheckWriter& out, const AltitudeShortfall& c, CheckLevel level) {
    out.put("Altitude correction "sv);
    write_number(out, c.correction_factor);
    out.put(" at "sv);
    write_figure(out, Quantity::length, c.altitude);
    out.put(" is below the air's pressure ratio "sv);
    write_number(out, c.pressure_ratio);
    out.put(": the agent reaches "sv);
    write_number(out, c.reached);
    out.put(" % for the "sv);
    write_number(out, c.concentration);
    out.put(" % design before the safety factor, "sv);
    write_number(out, c.with_safety);
    out.put(" % with the "sv);
    write_number(out, c.safety);
    // The level alone picks the ending; with_safety is not compared with the concentration here.
    // Whoever builds the check must set the level to agree with the figures, or the sentence
    // contradicts itself.
    out.put(level == CheckLevel::warning
                ? " % safety factor, below the design concentration: raise the safety factor or "
                  "the design concentration"sv
                : " % safety factor, which covers it"sv);
}

void write_kind(CheckWriter& out, const AltitudeBeyondTable& c, CheckLevel) {
    out.put("Altitude "sv);
    write_figure(out, Quantity::length, c.altitude);
    out.put(" is above "sv);
    write_figure(out, Quantity::length, c.table_top);
    out.put(", the top of the altitude table: the correction stays at "sv);
    write_number(out, c.factor);
    out.put(" and does not follow the thinner air further"sv);
}

// "Base weight B kg for V m³ is below the NFPA 12 minimum of M kg": both minimum checks open so.
void write_below_minimum(CheckWriter& out, const Co2Minimum& c) {
    // Leaves the sentence open: the caller adds which volumes the minimum applies to, then closes
    // with write_with_minimum.
    out.put("Base weight "sv);
    write_figure(out, Quantity::mass, c.base_weight);
    out.put(" for "sv);
    write_figure(out, Quantity::volume, c.volume);
    out.put(" is below the NFPA 12 minimum of "sv);
    write_figure(out, Quantity::mass, c.minimum);
}

// The size of a cylinder: 45 kg, sold in US units as 100 lb.
std::string_view cylinder_size(const CheckWriter& out) {
    // Only the label changes with the units, never the count: 3 cylinders read "3 x 45 kg
    // cylinders" or "3 x 100 lb cylinders".
    return out.units() == UnitSystem::us ? " x 100 lb cylinders"sv : " x 45 kg cylinders"sv;
}

// Opens with a colon, so it must follow a complete clause.
void write_with_minimum(CheckWriter& out, const Co2Minimum& c) {
    out.put(": with the minimum, the design quantity is "sv);
    write_figure(out, Quantity::mass, c.total);
    out.put(", "sv);
    write_whole(out, c.cylinders);
    out.put(cylinder_size(out));
}

void write_kind(CheckWriter& out, const SurfaceMinimum& c, CheckLevel) {
    write_below_minimum(out, c);
    out.put(" for volumes over "sv);
    write_figure(out, Quantity::volume, c.volume_bound);
    write_with_minimum(out, c);
}

// Adds the minimum in the other unit system after the converted figure. A minimum held as 91 kg
// converts to 200.62 lb, which by itself would not be recognised as the rule's round 200 lb.
void write_kind(CheckWriter& out, const ElectricalMinimum& c, CheckLevel) {
    write_below_minimum(out, c);
    // NFPA 12 states the minimum in pounds; the calculation holds its SI figure.
    out.put(out.units() == UnitSystem::us ? " (91 kg, NFPA 12's 200 lb)"sv : " (200 lb)"sv);
    out.put(" for a dry electrical hazard of "sv);
    write_figure(out, Quantity::volume, c.volume_bound);
    out.put(" or more"sv);
    write_with_minimum(out, c);
}

// A fraction such as 0.40 or 0.455: at least two decimals, at most four.
void write_fraction(TextWriter& out, double percent) {
    // Starts from four decimals and drops trailing zeros: 40 gives "0.4000", then "0.400", then
    // "0.40", where the length stops it; 45.5 gives "0.4550", then "0.455". The test for the point
    // keeps two decimals when the whole part has more than one digit, and the length test keeps
    // that index in range.
    std::string text = format_fixed(percent / 100, 4);
    while (text.size() > 4 && text.back() == '0' && text[text.size() - 3] != '.') text.pop_back();
    out.put(text);
}

// Spells out the conversion so that a reader can redo it. From 34 % to 50 % the ratio is ln(1 -
// 0.50)/ln(1 - 0.34) = 1.6682, so a base of 100 kg becomes 166.82 kg. The ratio and the product
// are taken from the check, not worked out here.
void write_kind(CheckWriter& out, const ConversionFactor& c, CheckLevel) {
    out.put("The surface-fire flooding factors give NFPA 12's "sv);
    write_number(out, c.factor_concentration);
    out.put(" %; the "sv);
    write_number(out, c.shown_concentration);
    out.put(c.required ? " % required needs "sv : " % shown needs "sv);
    out.put(c.of_minimum ? "the NFPA 12 minimum "sv : "the base weight "sv);
    write_figure(out, Quantity::mass, c.base_weight);
    out.put(" \u00D7 ln(1 - "sv);
    write_fraction(out, c.shown_concentration);
    out.put(")/ln(1 - "sv);
    write_fraction(out, c.factor_concentration);
    out.put(") ("sv);
    // Four decimals, because a ratio rounded to two would visibly miss the converted weight on a
    // large base.
    write_fixed(out, c.conversion, 4);
    out.put(") = "sv);
    write_figure(out, Quantity::mass, c.converted);
    out.put(", which the design quantity takes"sv);
}

void write_kind(CheckWriter& out, const HazardLabelVolume& c, CheckLevel) {
    out.put("The hazard \u201C"sv);
    out.put(c.label);
    // label_names_large steers this fragment and the one after the bound together: "of X or more"
    // or "below X". Changing one alone breaks the phrase.
    out.put(c.label_names_large ? "\u201D names volumes of "sv : "\u201D names volumes below "sv);
    write_figure(out, Quantity::volume, c.volume_bound);
    out.put(c.label_names_large ? " or more, the volume is "sv : ", the volume is "sv);
    write_figure(out, Quantity::volume, c.volume);
    out.put(": the flooding factor follows the volume, "sv);
    write_figure(out, Quantity::density, c.factor);
}

void write_kind(CheckWriter& out, const OpeningBeyondCurve& c, CheckLevel) {
    out.put("Opening height "sv);
    write_figure(out, Quantity::length, c.opening_height);
    out.put(" is above "sv);
    write_figure(out, Quantity::length, c.curve_top);
    out.put(", the top of the "sv);
    write_number(out, c.curve_concentration);
    out.put(" % leakage curve: its last rate, "sv);
    write_figure(out, Quantity::leakage_rate, c.last_rate);
    out.put(", is used without extrapolation"sv);
}

void write_kind(CheckWriter& out, const OpeningWithoutHeight& c, CheckLevel) {
    out.put("Opening area "sv);
    write_figure(out, Quantity::area, c.opening_area);
    out.put(" has an opening height of "sv);
    // This kind is worded for a height of zero, so the zero is a literal; write_figure still
    // supplies the unit.
    write_figure(out, Quantity::length, 0);
    out.put(
        " and adds no compensation: enter the height of the CO2 column above the openings' "
        "centre, the room height "sv);
    write_figure(out, Quantity::length, c.room_height);
    out.put(" less the height of the openings' centre above the floor"sv);
}

void write_kind(CheckWriter& out, const OpeningColumn& c, CheckLevel) {
    out.put("The leakage rate "sv);
    write_figure(out, Quantity::leakage_rate, c.leak_rate);
    out.put(" is read at a CO2 column of "sv);
    write_figure(out, Quantity::length, c.column);
    out.put(" above the opening's centre"sv);
}

void write_kind(CheckWriter& out, const TemperatureCorrection& c, CheckLevel) {
    // The direction comes from the two temperatures, not from a flag, and it selects the US step
    // as well as the wording.
    const bool above = c.temperature > c.limit;
    out.put("Enclosure temperature "sv);
    write_figure(out, Quantity::temperature, c.temperature);
    out.put(above ? " is above "sv : " is below "sv);
    write_figure(out, Quantity::temperature, c.limit);
    // NFPA 12 states the steps in Fahrenheit: 5 °F above 200 °F, 1 °F below 0 °F.
    out.put(": NFPA 12 adds 1 % of the quantity for each "sv);
    // The US step is fixed text because a temperature conversion would add the 32-degree offset to
    // a difference: a step of 2.78 °C would read 37.00 °F instead of 5.00 °F.
    if (out.units() == UnitSystem::us)
        out.put(above ? "5.00 \u00B0F"sv : "1.00 \u00B0F"sv);
    else {
        write_number(out, c.per_percent);  // a difference: no offset to convert
        out.put(" \u00B0C"sv);
    }
    out.put(above ? " above it, "sv : " below it, "sv);
    write_number(out, c.percent);
    out.put(" % in the design quantity"sv);
}

void write_kind(CheckWriter& out, const Ventilation& c, CheckLevel) {
    out.put("Forced ventilation "sv);
    write_figure(out, Quantity::volume_flow, c.flow);
    // A deep-seated hazard gets an instruction instead of a sum, so factor, conversion and added
    // are not read in this case.
    if (c.deep_seated) {
        out.put(
            " in a deep-seated hazard must be shut down before discharge: the concentration is "
            "held only in a closed enclosure"sv);
        return;
    }
    out.put(" that cannot be shut down adds one minute of it: "sv);
    // One minute of the flow is the same number as a volume, which holds only while the flow is
    // kept per minute: 10 m³/min gives 10 m³.
    write_figure(out, Quantity::volume, c.flow);
    out.put(" \u00D7 "sv);
    write_figure(out, Quantity::density, c.factor);
    out.put(" \u00D7 "sv);
    write_fixed(out, c.conversion, 4);
    out.put(" = "sv);
    write_figure(out, Quantity::mass, c.added);
    out.put(" in the design quantity"sv);
}

void write_kind(CheckWriter& out, const OpeningAboveRoom& c, CheckLevel) {
    out.put("Opening height "sv);
    write_figure(out, Quantity::length, c.opening_height);
    out.put(" is above the room height "sv);
    write_figure(out, Quantity::length, c.room_height);
    out.put(
        ": the leakage curve takes the height of the CO2 column above the opening's centre, "
        "which the room cannot exceed"sv);
}

void write_kind(CheckWriter& out, const LeakageDuration& c, CheckLevel) {
    out.put("Compensation "sv);
    write_figure(out, Quantity::mass, c.compensation);
    out.put(" for "sv);
    write_figure(out, Quantity::area, c.opening_area);
    out.put(" of openings covers one minute of leakage, while NFPA 12 requires the "sv);
    write_number(out, c.concentration);
    out.put(
        " % of a deep-seated hazard to be held for the whole holding time: compensate for "
        "it"sv);
}

// The level matters only for the closing remark; the safety requirements are stated at each level.
void write_kind(CheckWriter& out, const LifeSafety& c, CheckLevel level) {
    out.put("CO2 at the "sv);
    write_number(out, c.concentration);
    out.put(
        " % design concentration is lethal: NFPA 12 requires a lock-out, a pre-discharge alarm "
        "with a time delay, and warning signs"sv);
    write_occupancy(out, level);
}

}  // namespace

std::string DesignCheck::text(UnitSystem units) const {
    std::string out;
    append_text(out, units);
    return out;
}

void DesignCheck::append_text(std::string& out, UnitSystem units) const {
    append_written(out, [&](TextWriter& writer) { write_text(writer, units); });
}

void DesignCheck::write_text(TextWriter& out, UnitSystem units) const {
    CheckWriter writer(out, units);
    // Overload resolution happens at compile time for each alternative, so a kind added to the
    // variant without a matching write_kind does not build.
    std::visit([&](const auto& figures) { write_kind(writer, figures, level); }, kind);
}

std::optional<double> DesignCheck::shown_value(UnitSystem units) const {
    // An absent value stays absent, and SI needs no conversion.
    if (!value || units == UnitSystem::si) return value;
    // The return type is spelled out because the branches yield different types, while std::visit
    // needs one type for every alternative.
    const std::optional<Quantity> quantity = std::visit(
        [](const auto& figures) -> std::optional<Quantity> {
            using Kind = std::decay_t<decltype(figures)>;
            // A kind whose quantity depends on its figures offers value_quantity(), which takes
            // precedence over a fixed kValueQuantity. A kind with neither yields no quantity.
            if constexpr (requires { figures.value_quantity(); })
                return figures.value_quantity();
            else if constexpr (requires { Kind::kValueQuantity; })
                return Kind::kValueQuantity;
            else
                return std::nullopt;
        },
        kind);
    // Without a quantity the number is returned unchanged, as suits a percentage; a length of 3 m
    // becomes about 9.84 in US units.
    return quantity ? from_si(*quantity, units, *value) : *value;
}

}  // namespace brisane
