#pragma once
// A design check: what a calculation's figures mean against the limits of its
// standard, beside the result summary. Each kind of check is a small record of
// the figures its one-line text states; the text is written only where it is
// shown, so that evaluating the checks costs a calculation next to nothing.
//
// The kinds of both calculators live here, with their wordings, so that every
// place that shows a check (the window, the report, JSON) writes it alike without
// knowing which calculator made it. Which checks apply, and with what figures, is
// the calculators' own business (clean_agent_checks, co2_checks).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/units.hpp"

namespace brisane {

enum class CheckLevel : unsigned char { ok, note, warning };

// "ok", "note", "warning": the level as data (JSON, batch answers).
std::string_view level_name(CheckLevel level);
// "OK", "Note", "Warning": the level as a reader sees it (window, report, text output).
std::string_view level_word(CheckLevel level);

class TextWriter;

// Which temperature the peak concentration is taken at.
enum class PeakTemperature : unsigned char {
    minimum,               // no maximum temperature given
    maximum,               // the maximum temperature
    minimum_above_maximum  // a maximum was given, but below the minimum
};

// The concentration the supplied agent reaches at the highest temperature, against
// the agent's exposure limits.
struct PeakConcentration {
    static constexpr std::string_view kCode = "peak-concentration";
    double peak;         // %
    double temperature;  // °C, the one the peak is taken at
    PeakTemperature taken_at;
    std::string_view agent;       // static text
    double noael;                 // %
    std::optional<double> loael;  // %, where established
    bool occupied;                // a normally occupied space
    // The altitude correction applied and the standard atmosphere's pressure ratio at
    // the site; stated only where the correction gives more agent than the air calls for.
    double correction_factor;
    double pressure_ratio;
    double altitude;  // m
};

struct BelowDefaultConcentration {
    static constexpr std::string_view kCode = "below-default-concentration";
    double concentration;          // %, as designed
    double default_concentration;  // %, the agent's and class's default as its field shows it
    std::string_view agent;        // static text
    std::string_view fire_class;   // static text
};

struct TemperatureOrder {
    static constexpr std::string_view kCode = "temperature-order";
    double maximum;  // °C
    double minimum;  // °C
};

// A stepped altitude correction below the air's pressure ratio: the agent supplied
// reaches less than the design concentration before the safety factor.
struct AltitudeShortfall {
    static constexpr std::string_view kCode = "altitude-shortfall";
    double correction_factor;  // the step's
    double pressure_ratio;     // the standard atmosphere's at the site
    double altitude;           // m
    double concentration;      // %, as designed
    double reached;            // %, before the safety factor
    double with_safety;        // %, with it
    double safety;             // %, the safety factor
};

struct AltitudeBeyondTable {
    static constexpr std::string_view kCode = "altitude-beyond-table";
    double altitude;   // m
    double table_top;  // m, the level of the table's last step
    double factor;     // that step's correction
};

// NFPA 12's minimum quantity in place of a smaller base weight, and what the total and
// the cylinders then come to. Shared by the surface-fire and the electrical minimum.
struct Co2Minimum {
    static constexpr Quantity kValueQuantity = Quantity::mass;  // the minimum
    double base_weight;   // kg
    double volume;        // m³
    double minimum;       // kg
    double volume_bound;  // m³, where the minimum's range begins
    double total;         // kg, the design quantity with the minimum
    double cylinders;     // 45 kg cylinders of that total
};

struct SurfaceMinimum : Co2Minimum {
    static constexpr std::string_view kCode = "surface-minimum";
};

struct ElectricalMinimum : Co2Minimum {
    static constexpr std::string_view kCode = "electrical-minimum";
};

// The concentration the surface-fire flooding factors give, against the one shown.
struct ConversionFactor {
    static constexpr std::string_view kCode = "conversion-factor";
    static constexpr Quantity kValueQuantity = Quantity::mass;  // the converted base weight
    double factor_concentration;  // %, what the flooding factors give
    double shown_concentration;   // %, what the summary shows
    double base_weight;           // kg, or NFPA 12's minimum where it stands in
    double conversion;            // ln(1 - shown)/ln(1 - factor's)
    double converted;             // kg, what the shown concentration needs
    bool required = false;        // the concentration was required, not the one shown
    bool of_minimum = false;      // base_weight is NFPA 12's minimum
};

// An electrical hazard label that names the other side of the volume bound.
struct HazardLabelVolume {
    static constexpr std::string_view kCode = "hazard-label-volume";
    std::string_view label;  // static text
    bool label_names_large;  // the label names volumes of the bound or more
    double volume;           // m³
    double volume_bound;     // m³
    double factor;           // kg/m³, the flooding factor the volume takes
};

struct OpeningBeyondCurve {
    static constexpr std::string_view kCode = "opening-beyond-curve";
    double opening_height;       // m
    double curve_top;            // m, the height of the curve's last point
    double curve_concentration;  // %
    double last_rate;            // kg/min/m²
};

// An opening area with no height: the leakage curve gives it no compensation.
struct OpeningWithoutHeight {
    static constexpr std::string_view kCode = "opening-without-height";
    static constexpr Quantity kValueQuantity = Quantity::area;  // the opening area
    double opening_area;  // m²
    double room_height;   // m
};

// Where the leakage curve is read: at the CO2 column above the openings' centre.
struct OpeningColumn {
    static constexpr std::string_view kCode = "opening-column";
    static constexpr Quantity kValueQuantity = Quantity::length;  // the column
    double leak_rate;       // kg/min/m²
    double column;          // m, the opening height as entered
    double curve_concentration;  // %, the curve read
};

// NFPA 12's added quantity for an enclosure above 93 °C or below -18 °C.
struct TemperatureCorrection {
    static constexpr std::string_view kCode = "temperature-correction";
    double temperature;  // °C
    double limit;        // °C, the end of the normal range it lies beyond
    double per_percent;  // °C for each 1 % added
    double percent;      // %, added to the design quantity
};

// Forced ventilation that cannot be shut down: for a surface fire, one minute of it
// is added to the design quantity; a deep-seated hazard's must be shut down.
struct Ventilation {
    static constexpr std::string_view kCode = "ventilation";
    double flow;        // m³/min
    bool deep_seated;   // no figure: a warning
    double factor;      // kg/m³, the flooding factor
    double conversion;  // the concentration's conversion factor
    double added;       // kg, flow × 1 min × factor × conversion
    // The value: the mass added, or a deep-seated hazard's flow.
    Quantity value_quantity() const { return deep_seated ? Quantity::volume_flow : Quantity::mass; }
};

struct OpeningAboveRoom {
    static constexpr std::string_view kCode = "opening-above-room";
    static constexpr Quantity kValueQuantity = Quantity::length;  // the room height
    double opening_height;  // m
    double room_height;     // m
};

// A deep-seated hazard whose openings are compensated for one minute of leakage only.
struct LeakageDuration {
    static constexpr std::string_view kCode = "leakage-duration";
    double compensation;   // kg
    double opening_area;   // m²
    double concentration;  // %
};

// Its level tells whether the space is normally occupied (a warning) or not (a note).
struct LifeSafety {
    static constexpr std::string_view kCode = "life-safety";
    double concentration;  // %
};

using CheckKind =
    std::variant<PeakConcentration, BelowDefaultConcentration, TemperatureOrder, AltitudeShortfall,
                 AltitudeBeyondTable, SurfaceMinimum, ConversionFactor, ElectricalMinimum,
                 HazardLabelVolume, OpeningWithoutHeight, OpeningColumn, OpeningBeyondCurve,
                 OpeningAboveRoom, LeakageDuration, TemperatureCorrection, Ventilation,
                 LifeSafety>;

struct DesignCheck {
    std::string_view code;  // the kind's code, e.g. "peak-concentration"
    CheckLevel level;
    std::optional<double> value;  // the check's own number, where it has one, in SI
    CheckKind kind;               // the figures its text states, in SI

    // The one-line text: the numbers with two decimals and the rule, each figure in
    // `units` with its unit.
    std::string text(UnitSystem units = UnitSystem::si) const;
    void append_text(std::string& out, UnitSystem units = UnitSystem::si) const;
    void write_text(TextWriter& out, UnitSystem units = UnitSystem::si) const;
    // The value in `units`: a kind whose value is a figure with a unit names its
    // quantity as kValueQuantity (or value_quantity(), where it depends on the figures);
    // any other value (a per cent) is the same in both.
    std::optional<double> shown_value(UnitSystem units) const;
};

// The checks of one calculation, in their order; as many as it makes. A caller
// that checks room after room keeps one list, whose room clear() keeps.
class DesignChecks {
  public:
    template <typename Kind>
    void add(CheckLevel level, std::optional<double> value, Kind kind) {
        // Room for a calculation's usual checks at once: one allocation, not one per doubling.
        if (items_.capacity() == 0) items_.reserve(kUsualCount);
        items_.push_back({Kind::kCode, level, value, CheckKind(std::move(kind))});
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const DesignCheck& operator[](std::size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void clear() { items_.clear(); }

  private:
    static constexpr std::size_t kUsualCount = 10;
    std::vector<DesignCheck> items_;
};

}  // namespace brisane
