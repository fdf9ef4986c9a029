#pragma once
// Design checks of a clean agent calculation: the concentration the supplied
// agent reaches at the highest temperature against the agent's exposure limits,
// and the inputs that lie outside what the calculation's tables cover.

#include "clean_agent/clean_agent_calc.hpp"
#include "core/design_check.hpp"
#include "core/outcome.hpp"

namespace brisane {

// The standard atmosphere's pressure at `altitude` m over that at sea level:
// (1 - 2.25577e-5 h)^5.25588; 0 above the height where the formula's base reaches 0.
double standard_pressure_ratio(double altitude);

// What the checks need beyond the calculation's own inputs.
struct FmCheckInputs {
    FieldInput max_temp;   // empty: no maximum temperature given
    bool occupied = true;  // a normally occupied space
};

// The checks in their order: "peak-concentration" always (the concentration the
// supplied agent reaches at the maximum temperature, raised where the altitude
// correction applied exceeds the air's pressure ratio), then
// "below-default-concentration", "temperature-order" and
// "altitude-shortfall" and "altitude-beyond-table" where they apply.
// A maximum temperature that is no number fails with "Invalid Inputs: {description}".
Outcome<DesignChecks> check_fm_design(const FmResult& r, const FmCheckInputs& extra);

}  // namespace brisane
