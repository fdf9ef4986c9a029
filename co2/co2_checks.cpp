#include "co2/co2_checks.hpp"

#include <cmath>

#include "core/number.hpp"

namespace brisane {
namespace {

double cylinders_for(double total) {
    return std::ceil(total / CYLINDER_SIZE_KG);
}

template <typename Minimum>
void add_minimum_check(DesignChecks& checks, const Co2Result& r, double minimum_kg,
                       double bound_m3) {
    const double total_kg = minimum_kg + r.extra_weight;
    Minimum minimum;
    minimum.base_weight = r.base_weight;
    minimum.volume = r.vol;
    minimum.minimum = minimum_kg;
    minimum.volume_bound = bound_m3;
    minimum.total = total_kg;
    minimum.cylinders = cylinders_for(total_kg);
    checks.add(CheckLevel::warning, minimum_kg, minimum);
}

void add_surface_checks(DesignChecks& checks, const Co2Result& r, const Co2Factors& co2_factors) {
    double lower_bound = 0;
    std::size_t step = 0;
    while (step < co2_factors.size() && !(co2_factors[step].volume_bound >= r.vol)) {
        lower_bound = co2_factors[step].volume_bound;
        ++step;
    }
    if (step < CO2_SURFACE_MINIMUMS.size() && r.base_weight < CO2_SURFACE_MINIMUMS[step])
        add_minimum_check<SurfaceMinimum>(checks, r, CO2_SURFACE_MINIMUMS[step], lower_bound);

    // A surface fire always shows 40 %.
    static const double conversion = std::log(1 - 0.40) / std::log(1 - SURFACE_FACTOR_CONC / 100);
    const double converted = r.base_weight * conversion;
    checks.add(CheckLevel::note, converted,
               ConversionFactor{SURFACE_FACTOR_CONC, static_cast<double>(r.conc), r.base_weight,
                                conversion, converted});
}

// The electrical label the hazard is, or none.
const std::string_view* electrical_label(std::string_view hazard) {
    for (std::size_t i : {std::size_t{1}, std::size_t{2}})
        if (CO2_HAZARD_LABELS[i] == hazard) return &CO2_HAZARD_LABELS[i];
    return nullptr;
}

void add_electrical_checks(DesignChecks& checks, const Co2Result& r, std::string_view label) {
    const bool large = r.vol >= ELECTRICAL_VOLUME_BOUND;
    if (large && r.base_weight < ELECTRICAL_MINIMUM_KG)
        add_minimum_check<ElectricalMinimum>(checks, r, ELECTRICAL_MINIMUM_KG,
                                             ELECTRICAL_VOLUME_BOUND);
    const bool label_says_large = label == CO2_HAZARD_LABELS[2];
    if (large != label_says_large)
        checks.add(
            CheckLevel::note, std::nullopt,
            HazardLabelVolume{label, label_says_large, r.vol, ELECTRICAL_VOLUME_BOUND, r.factor});
}

const LeakageCurve& curve_of(int conc) {
    for (const auto& [curve_conc, points] : LEAKAGE_DATA)
        if (curve_conc == conc) return points;
    return LEAKAGE_DATA.back().second;
}

}  // namespace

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
    checks.clear();
    if (r.hazard == SURFACE_FIRE) add_surface_checks(checks, r, co2_factors);
    if (const std::string_view* label = electrical_label(r.hazard))
        add_electrical_checks(checks, r, *label);

    const LeakagePoint& top = curve_of(r.conc).back();
    if (opening_height > top.height)
        checks.add(
            CheckLevel::note, std::nullopt,
            OpeningBeyondCurve{opening_height, top.height, static_cast<double>(r.conc), top.rate});

    const CheckLevel life_level = occupied ? CheckLevel::warning : CheckLevel::note;
    checks.add(life_level, std::nullopt, LifeSafety{static_cast<double>(r.conc)});
}

}  // namespace brisane
