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

// The standard and the method, the constants used, what the volume and the factors are,
// and the discharge rule with the flow it implies.
std::vector<std::string> design_basis(const CalculationRecord& calculation);

// What every report says it does not cover.
std::vector<std::string> limitations();

// "Calculated with Brisane Design Tool 1.0.1": the document block's line.
std::string calculated_with();

// A CO2 calculation's "Design quantity: ..." line where it differs from the summary's
// total; else, and for a clean agent calculation, the empty text.
std::string design_quantity_line(const CalculationRecord& calculation);

}  // namespace brisane
