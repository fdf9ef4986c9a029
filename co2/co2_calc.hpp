#pragma once
// NFPA 12 total flooding CO2 quantity for one enclosure: the surface-fire steps,
// the hazard table, the leakage curves, the calculation and its summary.

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/number.hpp"
#include "core/outcome.hpp"
#include "core/result_rows.hpp"
#include "core/units.hpp"

namespace brisane {

struct SurfaceStep {
    double volume_bound;  // m³, upper bound of the step (included)
    double factor;        // kg/m³
    // NFPA 12's minimum quantity of the step, kg: a room that crosses into a larger
    // step never gets less CO2 than the largest room of the step below.
    double minimum;
};

// The surface-fire steps in rising order of bound; the last bound is infinite.
inline constexpr std::array<SurfaceStep, 6> CO2_SURFACE_STEPS{{
    {3.96, 1.15, 0},
    {14.15, 1.07, 4.5},
    {45.28, 1.01, 15.1},
    {127.35, 0.9, 45.4},
    {1415.0, 0.8, 113.5},
    {std::numeric_limits<double>::infinity(), 0.77, 1135},
}};

using Co2Factors = std::vector<SurfaceStep>;
// CO2_SURFACE_STEPS as the list the calculation walks.
Co2Factors default_co2_factors();

// How a hazard's flooding factor is found.
enum class Co2HazardKind : unsigned char {
    surface_fire,  // the step of the volume
    electrical,    // dry electrical: by the volume against ELECTRICAL_VOLUME_BOUND
    listed,        // the factor listed
};

struct Co2Hazard {
    std::string_view label;
    Co2HazardKind kind;
    int conc;       // design concentration, %
    double factor;  // kg/m³; an electrical row lists the factor of the volumes its label names
};

// Dry electrical hazards: below this volume 1.6 kg/m³, from it on 1.33 kg/m³.
inline constexpr double ELECTRICAL_VOLUME_BOUND = 56.6;  // m³

// Every hazard a calculation can be asked for, the surface fire first, then the
// deep-seated hazards in menu order.
inline constexpr std::array<Co2Hazard, 5> CO2_HAZARDS{{
    {"Surface Fire", Co2HazardKind::surface_fire, 40, 0},
    {"Electrical (Gen) < 56.6m\u00B3", Co2HazardKind::electrical, 50, 1.6},
    {"Electrical (Gen) > 56.6m\u00B3", Co2HazardKind::electrical, 50, 1.33},
    {"Record Storage (Bulk Paper)", Co2HazardKind::listed, 65, 2.0},
    {"Fur Storage / Dust Collectors", Co2HazardKind::listed, 75, 2.66},
}};

struct DeepSeatedHazard {
    std::string label;
    int conc;       // design concentration, %
    double factor;  // kg/m³ as listed (the electrical rows follow the volume instead)
};
using DeepSeatedFactors = std::vector<DeepSeatedHazard>;

// The four deep-seated hazards of CO2_HAZARDS in menu order.
DeepSeatedFactors default_deep_seated_factors();

inline constexpr std::string_view SURFACE_FIRE = CO2_HAZARDS[0].label;
inline constexpr auto CO2_HAZARD_LABELS = [] {
    std::array<std::string_view, CO2_HAZARDS.size()> labels{};
    for (std::size_t i = 0; i < CO2_HAZARDS.size(); ++i) labels[i] = CO2_HAZARDS[i].label;
    return labels;
}();

inline constexpr double CYLINDER_SIZE_KG = 45;

struct LeakagePoint {
    double height;  // m
    double rate;    // kg/min/m²
};
using LeakageCurve = std::array<LeakagePoint, 7>;

inline constexpr std::array<std::pair<int, LeakageCurve>, 4> LEAKAGE_DATA{{
    {40, {{{0, 0}, {0.5, 58}, {1.0, 68}, {1.5, 92}, {2.1, 107}, {3.0, 126}, {5.0, 156}}}},
    {50, {{{0, 0}, {0.5, 78}, {1.0, 107}, {1.5, 127}, {2.1, 151}, {3.0, 180}, {5.0, 234}}}},
    {65, {{{0, 0}, {0.5, 107}, {1.0, 146}, {1.5, 185}, {2.1, 219}, {3.0, 253}, {5.0, 332}}}},
    {75, {{{0, 0}, {0.5, 126}, {1.0, 185}, {1.5, 219}, {2.1, 268}, {3.0, 317}, {5.0, 415}}}},
}};

// Linear interpolation on the curve of `concentration` (40, 50, 65 or 75); above
// the last point, the last rate.
double get_leakage_rate(int concentration, double height);

struct Co2Inputs {
    std::string_view hazard;
    FieldInput length;
    FieldInput width;
    FieldInput height;
    FieldInput area;
    FieldInput opening_height;
    // The design quantity's conditions, each read only when not empty; empty changes
    // nothing. The required concentration is a surface fire's only.
    FieldInput required_conc = {};   // %, 34 to 75; empty: the 40 % shown
    FieldInput enclosure_temp = {};  // °C, may be negative; empty: within -18 to 93
    FieldInput ventilation = {};     // m³/min that cannot be shut down; empty: none
};

// NFPA 12's limits of the required concentration of a surface fire.
inline constexpr double SURFACE_MINIMUM_CONC = 34;  // %, what the flooding factors give
inline constexpr double HIGHEST_CURVE_CONC = 75;    // %, the highest leakage curve's

struct Co2Result {
    std::string hazard;
    double vol;
    int conc;
    double factor;
    double base_weight;
    double leak_rate;
    double extra_weight;
    double total_weight;
    double No_of_cylinders;  // a whole number of any size, held exactly as the double ceiling
    double h_open;           // opening height, m, as read (not shown in the summary)
    double h;                // room height, m, as read (not shown in the summary)
    double area_open;        // opening area, m², as read (not shown in the summary)
    // The design quantity's conditions as read (not shown in the summary); none where
    // the field was empty, and no required concentration for a deep-seated hazard.
    std::optional<double> required_conc;   // %
    std::optional<double> enclosure_temp;  // °C
    double ventilation = 0;                // m³/min
};

// Reads the fields in the fixed order, stopping at the first failure, whose
// message is the complete text for the error dialog. A failure names its figures
// in `units` (the figures themselves are SI).
Outcome<Co2Result> compute_co2_quantity(const Co2Inputs& in, const Co2Factors& co2_factors,
                                        UnitSystem units = UnitSystem::si);

// The rows of the result summary, in its order; the summary is written from them.
ResultRows co2_rows(const Co2Result& r);
// The same into `rows`, whose texts keep their storage.
void fill_co2_rows(const Co2Result& r, ResultRows& rows);

std::string format_co2_summary(const Co2Result& r);

}  // namespace brisane
