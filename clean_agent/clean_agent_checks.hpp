#pragma once
// Design checks of a clean agent calculation: the concentration the supplied
// agent reaches at the highest temperature against the agent's exposure limits,
// and the inputs that lie outside what the calculation's tables cover.

#include <optional>
#include <string_view>

#include "clean_agent/clean_agent_calc.hpp"
#include "core/design_check.hpp"
#include "core/outcome.hpp"

namespace brisane {

// The standard atmosphere's pressure at `altitude` m over that at sea level:
// (1 - 2.25577e-5 h)^5.25588; 0 above the height where the formula's base reaches 0.
double standard_pressure_ratio(double altitude);

// What the checks need beyond the calculation's own inputs.
struct FmCheckInputs {
    std::string_view max_temp;  // empty: no maximum temperature given
    bool occupied = true;       // a normally occupied space
};

// The checks in their order: "peak-concentration" always (the concentration the
// supplied agent reaches at the maximum temperature, raised where the altitude
// correction applied exceeds the air's pressure ratio), then
// "below-default-concentration", "temperature-order" and
// "altitude-shortfall" and "altitude-beyond-table" where they apply.
DesignChecks fm_design_checks(const FmResult& r, std::optional<double> max_temp, bool occupied);
// The same into `checks`, for callers that check room after room.
void fm_design_checks(const FmResult& r, std::optional<double> max_temp, bool occupied,
                      DesignChecks& checks);

// The same with the maximum temperature as its field holds it. A text that is
// no number fails with "Invalid Inputs: {description}".
Outcome<DesignChecks> check_fm_design(const FmResult& r, const FmCheckInputs& extra);
// The same into `checks`: false, with `failure` set, where the other fails.
bool check_fm_design(const FmResult& r, const FmCheckInputs& extra, DesignChecks& checks,
                     Failure& failure);

}  // namespace brisane
