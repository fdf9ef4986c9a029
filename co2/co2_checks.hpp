#pragma once
// Design checks of a CO2 calculation and the quantity a design takes: NFPA 12's
// minimum quantities, the concentration a surface fire must deliver, the openings,
// the enclosure's temperature and ventilation, the electrical hazard label against
// the volume, and the life-safety rule.

#include <string>

#include "co2/co2_calc.hpp"
#include "core/design_check.hpp"
#include "core/units.hpp"

namespace brisane {

// Dry electrical hazards of ELECTRICAL_VOLUME_BOUND and more need at least this (200 lb).
inline constexpr double ELECTRICAL_MINIMUM_KG = 91;

// The concentration that the surface-fire flooding factors give (NFPA 12),
// against the 40 % the calculation shows.
inline constexpr double SURFACE_FACTOR_CONC = SURFACE_MINIMUM_CONC;

// NFPA 12's normal temperature range of an enclosure, and the added quantity beyond it:
// 1 % for each 2.78 °C (5 °F) above 93 °C (200 °F), for each 0.55 °C (1 °F) below -18 °C (0 °F).
inline constexpr double ENCLOSURE_TEMP_HIGH = 93;
inline constexpr double ENCLOSURE_TEMP_LOW = -18;
inline constexpr double DEGREES_PER_PERCENT_HIGH = 2.78;
inline constexpr double DEGREES_PER_PERCENT_LOW = 0.55;

// What the checks need beyond the calculation's own inputs.
struct Co2CheckInputs {
    bool occupied = true;  // a normally occupied space
};

// The quantity a design takes: for a surface fire the base weight, or NFPA 12's minimum
// where it is larger, times the conversion factor of the concentration it must deliver
// (the required one, else the 40 % shown), plus the opening compensation read from the
// leakage curve of that concentration and one minute of the ventilation; for a
// deep-seated hazard the base weight or the dry electrical minimum plus the compensation;
// then the temperature correction. The calculation's own total where nothing applies.
struct Co2DesignQuantity {
    double total;      // kg
    double cylinders;  // 45 kg cylinders of that total
    // What makes it differ from the summary's total.
    bool minimum = false;         // NFPA 12's minimum stands in for the base weight
    double concentration = 0;     // %, what a surface fire's quantity delivers
    bool required = false;        // that concentration was required, not the 40 % shown
    double conversion = 1;        // ln(1 - C)/ln(1 - 0.34)
    double ventilation = 0;       // kg, one minute of forced ventilation
    double temperature_percent = 0;  // %, added for the enclosure's temperature
};

Co2DesignQuantity co2_design_quantity(const Co2Result& r, const Co2Factors& co2_factors);

// "Design quantity: 55.81 kg in 2 x 45 kg cylinders (the NFPA 12 minimum and the 40 %
// shown)", or the empty text where the design quantity is the summary's total.
// In US units the figure is in lb and the cylinders are named as NFPA 12's 100 lb.
std::string design_quantity_line(const Co2Result& r, const Co2DesignQuantity& design,
                                 UnitSystem units = UnitSystem::si);

// The checks of a calculation that succeeded, in their order, each only where
// it applies: "surface-minimum", "conversion-factor", "electrical-minimum",
// "hazard-label-volume", "opening-without-height", "opening-column",
// "opening-beyond-curve", "opening-above-room", "leakage-duration",
// "temperature-correction", "ventilation", then "life-safety" always.
DesignChecks check_co2_design(const Co2Result& r, const Co2Factors& co2_factors,
                              const Co2CheckInputs& extra);

}  // namespace brisane
