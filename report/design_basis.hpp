#pragma once
// What a report prints beside a calculation's figures so that a reviewer can check them:
// every input as it was typed (or the default the calculation took for it), and the
// standard, method and constants the figures come from.

#include <string>
#include <vector>

#include "project/calculation_record.hpp"

namespace brisane {

struct LabelledText {
    std::string label;
    std::string text;
};

// The inputs in the order a designer reads them, each value with its unit:
// clean agent: agent, fire class, dimensions, temperatures, altitude, concentration,
// safety factor, occupancy; CO2: hazard, dimensions, opening, occupancy, and the flooding
// factor the calculation used.
std::vector<LabelledText> calculation_inputs(const CalculationRecord& calculation);

// One or two sentences: the standard and the method, then the constants used.
std::vector<std::string> design_basis(const CalculationRecord& calculation);

}  // namespace brisane
