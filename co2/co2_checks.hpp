#pragma once
// Design checks of a CO2 calculation: NFPA 12's minimum quantities, the surface
// fire's concentration basis, the electrical hazard label against the volume,
// openings above the leakage curves, and the life-safety rule.

#include <array>

#include "co2/co2_calc.hpp"
#include "core/design_check.hpp"

namespace brisane {

// NFPA 12's minimum quantity of each surface-fire volume step, kg, in the order
// of the steps of `co2_factors`: a room that crosses into a larger step never
// gets less CO2 than the largest room of the step below.
inline constexpr std::array<double, 6> CO2_SURFACE_MINIMUMS{0, 4.5, 15.1, 45.4, 113.5, 1135};

// Dry electrical hazards of this volume and more need at least the minimum (200 lb).
inline constexpr double ELECTRICAL_VOLUME_BOUND = 56.6;  // m³
inline constexpr double ELECTRICAL_MINIMUM_KG = 91;

// The concentration that the surface-fire flooding factors give (NFPA 12),
// against the 40 % the calculation shows.
inline constexpr double SURFACE_FACTOR_CONC = 34;

// What the checks need beyond the calculation's own inputs.
struct Co2CheckInputs {
    bool occupied = true;  // a normally occupied space
};

// The quantity a design takes once NFPA 12's minimum stands in for a smaller base
// weight ("surface-minimum", "electrical-minimum"); the calculation's own total and
// cylinders where no minimum applies.
struct Co2DesignQuantity {
    double total;      // kg
    double cylinders;  // 45 kg cylinders of that total
};

Co2DesignQuantity co2_design_quantity(const Co2Result& r, const Co2Factors& co2_factors);

// The checks of a calculation that succeeded, in their order, each only where
// it applies: "surface-minimum", "conversion-factor", "electrical-minimum",
// "hazard-label-volume", "opening-beyond-curve", "opening-above-room",
// "leakage-duration", then "life-safety" always.
DesignChecks check_co2_design(const Co2Result& r, const Co2Factors& co2_factors,
                              const Co2CheckInputs& extra);
// The same into `checks`, for callers that check room after room.
void check_co2_design(const Co2Result& r, const Co2Factors& co2_factors,
                      const Co2CheckInputs& extra, DesignChecks& checks);

}  // namespace brisane
