/*
 * Looks over a finished Co2Result and lists what a designer should know about it, without changing
 * the result. applicable_minimum decides whether a minimum quantity replaces the base weight;
 * co2_design_quantity turns that into a total and cylinders, and check_co2_design reports it among
 * the other checks. Both need a result that was computed successfully, and the same co2_factors it
 * was computed with, since the volume step is searched again here.
 */
#include "co2/co2_checks.hpp"

#include <cmath>
#include <optional>

#include "core/number.hpp"

namespace brisane {
namespace {

// The electrical label the hazard is, or none.
const std::string_view* electrical_label(std::string_view hazard) {
    // The whole label must match, and the pointer returned is into the constant table, so a label
    // stored in a check does not depend on the result's own string.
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

// A room of 46 m³ falls in the step above 45.28 m³ with a base weight of 41.4 kg; that step's
// minimum is 45.4 kg, so it applies. At 60 m³ the base weight is 54 kg and none does.
std::optional<ApplicableMinimum> surface_minimum(const Co2Result& r,
                                                 const Co2Factors& co2_factors) {
    double lower_bound = 0;
    std::size_t step = 0;
    // The same comparison as in compute_co2_quantity, so a volume equal to a bound lands in the
    // same step in both.
    while (step < co2_factors.size() && !(co2_factors[step].volume_bound >= r.vol)) {
        lower_bound = co2_factors[step].volume_bound;
        ++step;
    }
    // The size test guards the lookup when no step matched or the table has more steps than there
    // are minimums.
    if (step < CO2_SURFACE_MINIMUMS.size() && r.base_weight < CO2_SURFACE_MINIMUMS[step])
        return ApplicableMinimum{false, CO2_SURFACE_MINIMUMS[step], lower_bound};
    return std::nullopt;
}

std::optional<ApplicableMinimum> applicable_minimum(const Co2Result& r,
                                                    const Co2Factors& co2_factors) {
    if (r.hazard == SURFACE_FIRE) return surface_minimum(r, co2_factors);
    // At 60 m³ the base weight is 79.8 kg, so 91 kg applies; from about 68.5 m³ the factor 1.33
    // reaches that by itself.
    if (electrical_label(r.hazard) != nullptr && r.vol >= ELECTRICAL_VOLUME_BOUND &&
        r.base_weight < ELECTRICAL_MINIMUM_KG)
        return ApplicableMinimum{true, ELECTRICAL_MINIMUM_KG, ELECTRICAL_VOLUME_BOUND};
    return std::nullopt;
}

double cylinders_for(double total) {
    return std::ceil(total / CYLINDER_SIZE_KG);
}

// The minimum in place of the base weight; the compensation for the openings stays.
Co2DesignQuantity with_minimum(const Co2Result& r, double minimum_kg) {
    // For the 46 m³ room without openings, 45.4 kg takes two cylinders where 41.4 kg took one.
    const double total = minimum_kg + r.extra_weight;
    return {total, cylinders_for(total)};
}

// `Minimum` is the check type to report, SurfaceMinimum or ElectricalMinimum; it must have the
// fields assigned below.
template <typename Minimum>
void add_minimum_check(DesignChecks& checks, const Co2Result& r, const ApplicableMinimum& applies) {
    const Co2DesignQuantity design = with_minimum(r, applies.minimum);
    Minimum minimum;
    minimum.base_weight = r.base_weight;
    minimum.volume = r.vol;
    minimum.minimum = applies.minimum;
    minimum.volume_bound = applies.volume_bound;
    minimum.total = design.total;
    minimum.cylinders = design.cylinders;
    checks.add(CheckLevel::warning, applies.minimum, minimum);
}

void add_surface_checks(DesignChecks& checks, const Co2Result& r,
                        const std::optional<ApplicableMinimum>& minimum) {
    if (minimum) add_minimum_check<SurfaceMinimum>(checks, r, *minimum);

    // A surface fire always shows 40 %.
    static const double conversion = std::log(1 - 0.40) / std::log(1 - SURFACE_FACTOR_CONC / 100);
    // The ratio of the logarithms of 0.60 and 0.66 is about 1.23, so 54 kg becomes about 66.4 kg.
    // The figure is only reported and enters no total.
    const double converted = r.base_weight * conversion;
    checks.add(CheckLevel::note, converted,
               ConversionFactor{SURFACE_FACTOR_CONC, static_cast<double>(r.conc), r.base_weight,
                                conversion, converted});
}

void add_electrical_checks(DesignChecks& checks, const Co2Result& r, std::string_view label,
                           const std::optional<ApplicableMinimum>& minimum) {
    if (minimum) add_minimum_check<ElectricalMinimum>(checks, r, *minimum);
    // Exactly 56.6 m³ is large, as in the calculation's choice of factor.
    const bool large = r.vol >= ELECTRICAL_VOLUME_BOUND;
    const bool label_says_large = label == CO2_HAZARD_LABELS[2];
    // The factor already followed the volume, so a 60 m³ room under the smaller label gets a note
    // and no new quantity.
    if (large != label_says_large)
        checks.add(
            CheckLevel::note, std::nullopt,
            HazardLabelVolume{label, label_says_large, r.vol, ELECTRICAL_VOLUME_BOUND, r.factor});
}

// Has to choose the curve get_leakage_rate chooses, the fallback to the last included, or the note
// would quote a rate the calculation did not use.
const LeakageCurve& curve_of(int conc) {
    for (const auto& [curve_conc, points] : LEAKAGE_DATA)
        if (curve_conc == conc) return points;
    return LEAKAGE_DATA.back().second;
}

}  // namespace

Co2DesignQuantity co2_design_quantity(const Co2Result& r, const Co2Factors& co2_factors) {
    if (const auto minimum = applicable_minimum(r, co2_factors))
        return with_minimum(r, minimum->minimum);
    return {r.total_weight, r.No_of_cylinders};
}

DesignChecks check_co2_design(const Co2Result& r, const Co2Factors& co2_factors,
                              const Co2CheckInputs& extra) {
    DesignChecks checks;
    check_co2_design(r, co2_factors, extra, checks);
    return checks;
}

void check_co2_design(const Co2Result& r, const Co2Factors& co2_factors,
                      const Co2CheckInputs& extra, DesignChecks& checks) {
    const double opening_height = r.h_open;
    const bool occupied = extra.occupied;
    // A list used again still holds the previous room's checks.
    checks.clear();
    // Found once here and passed on, so the helpers report the minimum without searching again.
    const std::optional<ApplicableMinimum> minimum = applicable_minimum(r, co2_factors);
    if (r.hazard == SURFACE_FIRE) add_surface_checks(checks, r, minimum);
    if (const std::string_view* label = electrical_label(r.hazard))
        add_electrical_checks(checks, r, *label, minimum);

    const LeakagePoint& top = curve_of(r.conc).back();
    // An opening at exactly 5 m is still on the curve; one at 6 m was given the 5 m rate, 156 at
    // 40 %, and gets the note.
    if (opening_height > top.height)
        checks.add(
            CheckLevel::note, std::nullopt,
            OpeningBeyondCurve{opening_height, top.height, static_cast<double>(r.conc), top.rate});

    // The leakage curve reads the height of the CO2 column above the opening's centre.
    if (opening_height > r.h)
        checks.add(CheckLevel::warning, r.h, OpeningAboveRoom{opening_height, r.h});
    // A deep-seated fire must be held at concentration for the whole holding time.
    if (r.hazard != SURFACE_FIRE && r.area_open > 0)
        checks.add(CheckLevel::note, std::nullopt,
                   LeakageDuration{r.extra_weight, r.area_open, static_cast<double>(r.conc)});

    // Occupancy changes only how serious the life-safety check is, not whether it is added.
    const CheckLevel life_level = occupied ? CheckLevel::warning : CheckLevel::note;
    checks.add(life_level, std::nullopt, LifeSafety{static_cast<double>(r.conc)});
}

}  // namespace brisane
