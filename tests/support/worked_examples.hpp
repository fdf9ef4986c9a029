/*
 * Each constant is one whole summary, its adjacent literals joined by the compiler into a single
 * string. Spacing, dashes and the missing newline after the last line are part of the expected
 * text, so a change to a summary's layout has to be made here as well.
 */
#pragma once
// The four worked examples' summaries, byte for byte, for every suite that checks
// a calculator's output (the core, the command-line tool).

namespace brisane::testing {

// With 10 % safety: 240 / 0.1369 * 6.7 / 93.3 is about 125.9 kg, and times 1.1 gives 138.48.
inline constexpr const char* kCleanAgentExampleOne =
    "System              : HFC-227ea (FM-200)\n"
    "Hazard              : Class A\n"
    "Volume              : 240.00 m\u00B3\n"
    "Specific Volume     : 0.1369 m\u00B3/kg\n"
    "Design Concentration: 6.70%\n"
    "Altitude            : 0.0 m\n"
    "Altitude Correction : 1.0\n"
    "Safety Factor  : 10.0 %\n"
    "--------------------------------\n"
    "Total Weight Required: 138.48 kg";

// The long safety factor is the unrounded double of 0.07 * 100, and a comparison of texts needs
// all its digits.
inline constexpr const char* kCleanAgentExampleTwo =
    "System              : FK-5-1-12 (Novec 1230)\n"
    "Hazard              : Class B\n"
    "Volume              : 60.00 m\u00B3\n"
    "Specific Volume     : 0.0719 m\u00B3/kg\n"
    "Design Concentration: 5.85%\n"
    "Altitude            : 1000.0 m\n"
    "Altitude Correction : 0.89\n"
    "Safety Factor  : 7.000000000000001 %\n"
    "--------------------------------\n"
    "Total Weight Required: 49.39 kg";

// 192.00 kg plus 77.60 * 0.5 m² = 38.80 kg makes 230.80 kg; at 45 kg each that is 5.1 cylinders,
// rounded up to 6.
inline constexpr const char* kCo2ExampleOne =
    "System              : CO2 Total Flooding\n"
    "Hazard              : Surface Fire\n"
    "Volume              : 240.00 m\u00B3\n"
    "Design Concentration: 40%\n"
    "Base Weight         : 192.00 kg\n"
    "Leakage Rate        : 77.60 kg/min/m\u00B2\n"
    "Compensation Weight (Opening): 38.80 kg\n"
    "----------------------------\n"
    "Total CO2 Required: 230.80 kg\n"
    "Cylinder Size     : 6 x 45 kg";

// Here 163.89 * 0.2 m² gives 32.78 kg, and 112.58 / 45 = 2.5 rounds up to 3 cylinders.
inline constexpr const char* kCo2ExampleTwo =
    "System              : CO2 Total Flooding\n"
    "Hazard              : Electrical (Gen) < 56.6m\u00B3\n"
    "Volume              : 60.00 m\u00B3\n"
    "Design Concentration: 50%\n"
    "Base Weight         : 79.80 kg\n"
    "Leakage Rate        : 163.89 kg/min/m\u00B2\n"
    "Compensation Weight (Opening): 32.78 kg\n"
    "----------------------------\n"
    "Total CO2 Required: 112.58 kg\n"
    "Cylinder Size     : 3 x 45 kg";

}  // namespace brisane::testing
