/*
 * Works out how much CO2 a design takes from a finished calculation, and which checks that
 * calculation raises. Everything rests on one private routine, which picks the minimum, converts
 * to the concentration, adds compensation and ventilation, then corrects for temperature. It keeps
 * its intermediate figures next to the public quantity, so the checks quote the same numbers the
 * quantity was built from. The text line takes the quantity as an argument, and stays empty when
 * that quantity equals the summary's total and cylinder count. Nothing here changes the result or
 * holds state between calls.
 */
#include "co2/co2_checks.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "core/number.hpp"

namespace brisane {
namespace {

// The electrical label the hazard is, or none.
const std::string_view* electrical_label(std::string_view hazard) {
    // Indices 1 and 2 are the electrical rows of CO2_HAZARDS, so reordering that table breaks this
    // lookup. The pointer returned leads into the constant label table, not into the argument, and
    // stays valid after the result is gone.
    for (std::size_t i : {std::size_t{1}, std::size_t{2}})
        if (CO2_HAZARD_LABELS[i] == hazard) return &CO2_HAZARD_LABELS[i];
    return nullptr;
}

// NFPA 12's minimum quantity that stands in for a smaller base weight.
struct ApplicableMinimum {
    bool electrical;      // the dry electrical hazard's, else the surface-fire step's
    double minimum;       // kg
    double volume_bound;  // m³, where the minimum's range begins
};

// Finds the step by volume and compares its minimum with the base weight. Example: 46 m³ falls in
// the step up to 127.35 m³; a base weight of 46 x 0.9 = 41.4 kg is below 45.4 kg, so the minimum
// applies, with 45.28 m³ as the start of its range.
std::optional<ApplicableMinimum> surface_minimum(const Co2Result& r,
                                                 const Co2Factors& co2_factors) {
    double lower_bound = 0;
    std::size_t step = 0;
    // A volume equal to a bound stays in that step. Written as a negation, the test also walks
    // past every step for a NaN volume, which then yields no minimum.
    while (step < co2_factors.size() && !(co2_factors[step].volume_bound >= r.vol)) {
        lower_bound = co2_factors[step].volume_bound;
        ++step;
    }
    if (step < co2_factors.size() && r.base_weight < co2_factors[step].minimum)
        return ApplicableMinimum{false, co2_factors[step].minimum, lower_bound};
    return std::nullopt;
}

// The electrical minimum goes by the volume, whichever of the two electrical labels was chosen: 60
// m³ at 1.33 kg/m³ gives 79.8 kg, which 91 kg replaces. The other deep-seated hazards have none.
std::optional<ApplicableMinimum> applicable_minimum(const Co2Result& r,
                                                    const Co2Factors& co2_factors) {
    if (r.hazard == SURFACE_FIRE) return surface_minimum(r, co2_factors);
    if (electrical_label(r.hazard) != nullptr && r.vol >= ELECTRICAL_VOLUME_BOUND &&
        r.base_weight < ELECTRICAL_MINIMUM_KG)
        return ApplicableMinimum{true, ELECTRICAL_MINIMUM_KG, ELECTRICAL_VOLUME_BOUND};
    return std::nullopt;
}

// Part of a cylinder counts as a whole one: 55.81 kg takes 2, exactly 90 kg also 2, and 0 kg none.
double cylinders_for(double total) {
    return std::ceil(total / CYLINDER_SIZE_KG);
}

// NFPA 12's material conversion factor: what a concentration needs over the 34 % that
// the surface flooding factors give.
double conversion_factor(double concentration) {
    // About 1.229 for the 40 % shown, computed on the first call only. At 34 % the quotient is
    // exactly 1; the concentration must stay below 100 %, where the logarithm has no finite value.
    static const double shown = std::log(1 - 0.40) / std::log(1 - SURFACE_FACTOR_CONC / 100);
    if (concentration == 40) return shown;
    return std::log(1 - concentration / 100) / std::log(1 - SURFACE_FACTOR_CONC / 100);
}

// The leakage curve of the smallest listed concentration at or above `concentration`.
int curve_for(double concentration) {
    // Relies on LEAKAGE_DATA rising by concentration: 34 gives curve 40, 45 gives 50, and 51 gives
    // 65. Above 75 the last curve is used.
    for (const auto& [curve_conc, points] : LEAKAGE_DATA)
        if (curve_conc >= concentration) return curve_conc;
    return LEAKAGE_DATA.back().first;
}

// Needs an exact match, unlike curve_for; a concentration that is not listed gets the last curve.
// The reference is to the constant table, so callers may keep it.
const LeakageCurve& curve_of(int conc) {
    for (const auto& [curve_conc, points] : LEAKAGE_DATA)
        if (curve_conc == conc) return points;
    return LEAKAGE_DATA.back().second;
}

// The per cent NFPA 12 adds for an enclosure beyond its normal temperatures; 0 within.
struct TemperatureAddition {
    double limit;
    double per_percent;
    double percent;
};

// Both limits belong to the normal range and add nothing. Example: 100 °C is 7 degrees over, 7 /
// 2.78 = 2.52 %; -20 °C is 2 degrees under, 2 / 0.55 = 3.64 %.
std::optional<TemperatureAddition> temperature_addition(const Co2Result& r) {
    if (!r.enclosure_temp) return std::nullopt;
    const double t = *r.enclosure_temp;
    if (t > ENCLOSURE_TEMP_HIGH)
        return TemperatureAddition{ENCLOSURE_TEMP_HIGH, DEGREES_PER_PERCENT_HIGH,
                                   (t - ENCLOSURE_TEMP_HIGH) / DEGREES_PER_PERCENT_HIGH};
    if (t < ENCLOSURE_TEMP_LOW)
        return TemperatureAddition{ENCLOSURE_TEMP_LOW, DEGREES_PER_PERCENT_LOW,
                                   (ENCLOSURE_TEMP_LOW - t) / DEGREES_PER_PERCENT_LOW};
    return std::nullopt;
}

struct Design {
    Co2DesignQuantity quantity;
    std::optional<ApplicableMinimum> minimum;
    double basic;      // kg: the base weight, or the minimum in its place
    double converted;  // kg: the basic quantity times the conversion factor
};

Design design_of(const Co2Result& r, const Co2Factors& co2_factors) {
    Design d{};
    Co2DesignQuantity& q = d.quantity;
    d.minimum = applicable_minimum(r, co2_factors);
    q.minimum = d.minimum.has_value();
    d.basic = d.minimum ? d.minimum->minimum : r.base_weight;
    const bool surface = r.hazard == SURFACE_FIRE;
    // Only a surface fire can deliver another concentration than the result's own; a deep-seated
    // hazard keeps its listed one and a conversion of 1.
    q.concentration = surface ? r.required_conc.value_or(r.conc) : r.conc;
    q.required = surface && r.required_conc.has_value();
    q.conversion = surface ? conversion_factor(q.concentration) : 1;
    d.converted = d.basic * q.conversion;
    // The openings leak at the rate of the concentration the quantity delivers.
    double compensation = r.extra_weight;
    // The curve is read again only when the concentration moves to another one; otherwise the
    // result's own figure is kept unchanged, which the comparison further down needs. Example: 45
    // % required, 0.5 m² open at 1.0 m: curve 50 gives 0.5 x 107 = 53.5 kg, where curve 40 gives
    // 34 kg.
    if (surface && curve_for(q.concentration) != r.conc)
        compensation = (r.area_open * get_leakage_rate(curve_for(q.concentration), r.h_open)) * 1.0;
    // Volume moved in one minute, flooded at the room's own factor: 10 m³/min x 0.9 x 1.229 is
    // about 11.06 kg.
    if (surface && r.ventilation > 0)
        q.ventilation = ((r.ventilation * 1.0) * r.factor) * q.conversion;
    double total = (d.converted + compensation) + q.ventilation;
    if (const auto addition = temperature_addition(r)) {
        q.temperature_percent = addition->percent;
        total = total * (1 + q.temperature_percent / 100);
    }
    // The exact comparisons with 1 and 0 are sound because untouched terms hold exactly those
    // values. Copying the summary's figures rather than the recomputed sum keeps rounding from
    // making design_quantity_line report a difference.
    if (!q.minimum && q.conversion == 1 && q.ventilation == 0 && q.temperature_percent == 0 &&
        compensation == r.extra_weight) {
        q.total = r.total_weight;  // nothing applies: the summary's own figures
        q.cylinders = r.No_of_cylinders;
    } else {
        q.total = total;
        q.cylinders = cylinders_for(total);
    }
    return d;
}

// Fills either kind of minimum check, whose fields must have the same names. Call it only when
// design.minimum is set, since it is dereferenced without a test.
template <typename Minimum>
void add_minimum_check(DesignChecks& checks, const Co2Result& r, const Design& design) {
    const ApplicableMinimum& applies = *design.minimum;
    Minimum minimum;
    minimum.base_weight = r.base_weight;
    minimum.volume = r.vol;
    minimum.minimum = applies.minimum;
    minimum.volume_bound = applies.volume_bound;
    minimum.total = design.quantity.total;
    minimum.cylinders = design.quantity.cylinders;
    checks.add(CheckLevel::warning, applies.minimum, minimum);
}

// The conversion note is added for every surface fire, even at a factor of 1.
void add_surface_checks(DesignChecks& checks, const Co2Result& r, const Design& design) {
    if (design.minimum) add_minimum_check<SurfaceMinimum>(checks, r, design);
    const Co2DesignQuantity& q = design.quantity;
    ConversionFactor conversion{SURFACE_FACTOR_CONC, q.concentration, design.basic, q.conversion,
                                design.converted};
    conversion.required = q.required;
    conversion.of_minimum = q.minimum;
    checks.add(CheckLevel::note, design.converted, conversion);
}

void add_electrical_checks(DesignChecks& checks, const Co2Result& r, std::string_view label,
                           const Design& design) {
    if (design.minimum) add_minimum_check<ElectricalMinimum>(checks, r, design);
    const bool large = r.vol >= ELECTRICAL_VOLUME_BOUND;
    const bool label_says_large = label == CO2_HAZARD_LABELS[2];
    // The label claims one side of the bound and the volume may lie on the other, for instance 60
    // m³ under the "<" label. Exactly 56.6 m³ counts as large.
    if (large != label_says_large)
        checks.add(
            CheckLevel::note, std::nullopt,
            HazardLabelVolume{label, label_says_large, r.vol, ELECTRICAL_VOLUME_BOUND, r.factor});
}

// An opening with area but zero height gets both the warning and the column note: the curves start
// at a rate of 0, so such an opening adds no compensation. The beyond-curve and above-room checks
// look at the height alone.
void add_opening_checks(DesignChecks& checks, const Co2Result& r) {
    const double opening_height = r.h_open;
    if (r.area_open > 0 && opening_height == 0)
        checks.add(CheckLevel::warning, r.area_open, OpeningWithoutHeight{r.area_open, r.h});
    if (r.area_open > 0)
        checks.add(CheckLevel::note, opening_height,
                   OpeningColumn{r.leak_rate, opening_height, static_cast<double>(r.conc)});
    const LeakagePoint& top = curve_of(r.conc).back();
    if (opening_height > top.height)
        checks.add(
            CheckLevel::note, std::nullopt,
            OpeningBeyondCurve{opening_height, top.height, static_cast<double>(r.conc), top.rate});
    // The leakage curve reads the height of the CO2 column above the opening's centre.
    if (opening_height > r.h)
        checks.add(CheckLevel::warning, r.h, OpeningAboveRoom{opening_height, r.h});
    // A deep-seated fire must be held at concentration for the whole holding time.
    if (r.hazard != SURFACE_FIRE && r.area_open > 0)
        checks.add(CheckLevel::warning, std::nullopt,
                   LeakageDuration{r.extra_weight, r.area_open, static_cast<double>(r.conc)});
}

void add_condition_checks(DesignChecks& checks, const Co2Result& r, const Design& design) {
    if (const auto addition = temperature_addition(r))
        checks.add(CheckLevel::note, addition->percent,
                   TemperatureCorrection{*r.enclosure_temp, addition->limit, addition->per_percent,
                                         addition->percent});
    // For a deep-seated hazard design_of adds no gas for ventilation, so the check passes a
    // quantity of 0 and is a warning instead of a note.
    if (!(r.ventilation > 0)) return;
    const Co2DesignQuantity& q = design.quantity;
    if (r.hazard == SURFACE_FIRE)
        checks.add(CheckLevel::note, q.ventilation,
                   Ventilation{r.ventilation, false, r.factor, q.conversion, q.ventilation});
    else
        checks.add(CheckLevel::warning, r.ventilation,
                   Ventilation{r.ventilation, true, r.factor, 1, 0});
}

// "40", "45.5": a concentration as the design quantity's line names it.
std::string percent_text(double value) {
    // Two decimals, then trailing zeros are dropped: "45.50" becomes "45.5". The decimal point
    // stops the loop, so "40.00" shrinks to "40." and then "40", not to "4".
    std::string text = format_fixed(value, 2);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

Co2DesignQuantity co2_design_quantity(const Co2Result& r, const Co2Factors& co2_factors) {
    return design_of(r, co2_factors).quantity;
}

std::string design_quantity_line(const Co2Result& r, const Co2DesignQuantity& design,
                                 UnitSystem units) {
    // Exact equality is intended, as design_of copies both figures when nothing applies.
    if (design.total == r.total_weight && design.cylinders == r.No_of_cylinders) return {};
    std::vector<std::string> reasons;
    if (design.minimum) reasons.emplace_back("the NFPA 12 minimum");
    if (design.conversion != 1)
        reasons.push_back("the " + percent_text(design.concentration) +
                          (design.required ? " % required" : " % shown"));
    if (design.ventilation > 0) reasons.emplace_back("one minute of ventilation");
    if (design.temperature_percent > 0) reasons.emplace_back("the temperature correction");
    const bool us = units == UnitSystem::us;
    // Only the mass is converted for US units; the cylinder count stays the one worked out from 45
    // kg cylinders.
    std::string line =
        "Design quantity: " + format_fixed(from_si(Quantity::mass, units, design.total), 2) +
        (us ? " lb in " : " kg in ") + format_whole(design.cylinders) +
        (us ? " x 100 lb cylinders" : " x 45 kg cylinders");
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        // Joins the reasons as "(a)", "(a and b)" or "(a, b and c)".
        line += i == 0 ? " (" : i + 1 == reasons.size() ? " and " : ", ";
        line += reasons[i];
    }
    if (!reasons.empty()) line += ')';
    return line;
}

DesignChecks check_co2_design(const Co2Result& r, const Co2Factors& co2_factors,
                              const Co2CheckInputs& extra) {
    DesignChecks checks;
    // Computed once and passed on, so all checks quote one set of figures.
    const Design design = design_of(r, co2_factors);
    if (r.hazard == SURFACE_FIRE) add_surface_checks(checks, r, design);
    if (const std::string_view* label = electrical_label(r.hazard))
        add_electrical_checks(checks, r, *label, design);
    add_opening_checks(checks, r);
    add_condition_checks(checks, r, design);
    // Occupancy changes only the level of the life-safety check, not whether it is added.
    const CheckLevel life_level = extra.occupied ? CheckLevel::warning : CheckLevel::note;
    checks.add(life_level, std::nullopt, LifeSafety{static_cast<double>(r.conc)});
    return checks;
}

}  // namespace brisane
