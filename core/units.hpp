#pragma once
// The unit system a project is shown and typed in: SI (m, m², m³, °C, kg) or US
// customary (ft, ft², ft³, °F, lb). Every calculation runs in SI: figures typed in
// US units are converted to SI with the exact factors of the definitions
// (1 ft = 0.3048 m, 1 lb = 0.45359237 kg, °C = (°F − 32)/1.8) before it, and its
// figures are converted back for showing after it. SI is never converted at all,
// so what it shows stays exactly what it always was.

#include <optional>
#include <string>
#include <string_view>

namespace brisane {

class TextWriter;
struct ResultRows;

enum class UnitSystem : unsigned char { si, us };

// "si" or "us": the value of the project file's and a batch line's "units" key.
std::string_view units_key(UnitSystem units);
// The system a key names ("si", "us"), or nullopt.
std::optional<UnitSystem> find_units(std::string_view key);
// "SI" or "US customary", as a reader sees it.
std::string_view units_title(UnitSystem units);

// What a figure measures, and so how it converts.
enum class Quantity : unsigned char {
    length,           // m | ft
    area,             // m² | ft²
    volume,           // m³ | ft³
    temperature,      // °C | °F
    mass,             // kg | lb
    specific_volume,  // m³/kg | ft³/lb
    density,          // kg/m³ | lb/ft³ (flooding factors)
    leakage_rate,     // kg/min/m² | lb/min/ft²
    volume_flow,      // m³/min | ft³/min
};

// The unit's symbol in `units`: "m³", "ft³", "°F".
std::string_view unit_symbol(Quantity quantity, UnitSystem units);

// A figure in SI as `units` shows it, and a figure typed in `units` in SI.
double from_si(Quantity quantity, UnitSystem units, double si);
double to_si(Quantity quantity, UnitSystem units, double shown);

// The SI figure as `units` shows it, with its unit after a blank: "10.00 ft", with
// `decimals` decimals in fixed notation.
void write_figure(TextWriter& out, Quantity quantity, UnitSystem units, double si, int decimals);

// The unit of a result row in SI (" m³", " kg/min/m²", " x 45 kg": what follows the
// value) and what it becomes in US units; nullptr for a unit that is not converted
// (a per cent, a ratio).
struct RowUnit {
    std::string_view si;
    std::string_view us;
    std::optional<Quantity> quantity;  // none: the text alone changes (a cylinder's size)
};
const RowUnit* find_row_unit(std::string_view si_unit);

// A figure converted back from SI and written in its shortest form is rounded first to the
// four decimals a converted field holds (15 significant digits where the double holds no
// four decimals), so that 3000 ft, taken to 914.4 m and back, shows "3000.0" and not the
// last bit the two conversions left, and 40 m shows "131.2336" ft.
double settled(double value);

// A figure typed in `typed` and echoed back in its shortest form (an altitude), from its
// SI value, as `units` shows it: in the other system settled as a converted field holds
// it (131.2336 ft is 40.00000128 m, shown 40.0 m), typed and shown in SI untouched.
double echoed_figure(Quantity quantity, double si, UnitSystem units, UnitSystem typed);

// A figure as a field would hold it once converted: fixed notation with at most four
// decimals, trailing zeros and a trailing point dropped ("68", "32.8084", "0.5").
std::string figure_text(double value);

// A calculation's rows, written in SI, as `units` shows them: each row's figure and
// unit converted by its unit (find_row_unit), with the decimals it has in SI. Rows of
// other units, and every row in SI, are left as they are.
void convert_rows(ResultRows& rows, UnitSystem units);
// The same for a calculation whose figures were typed in `typed`: shown in SI, a figure
// typed in feet and echoed in its shortest form (the altitude) is rounded as a field
// converted to metres would hold it, so 131.2336 ft shows "40.0 m", not 40.00000128. Rows
// typed and shown in SI are left as they are.
void convert_rows(ResultRows& rows, UnitSystem units, UnitSystem typed);

}  // namespace brisane
