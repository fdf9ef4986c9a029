#pragma once
// NFPA 12 total flooding CO2 quantity for one enclosure: the surface-fire steps,
// the hazard table, the leakage curves, the calculation and its summary.

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/outcome.hpp"
#include "core/result_rows.hpp"

namespace brisane {

class TextWriter;

struct SurfaceStep {
    double volume_bound;  // m³, upper bound of the step (included)
    double factor;        // kg/m³
};
using Co2Factors = std::vector<SurfaceStep>;

// The surface-fire steps in rising order of bound; the last bound is infinite.
Co2Factors default_co2_factors();

struct DeepSeatedHazard {
    std::string label;
    int conc;       // design concentration, %
    double factor;  // kg/m³ as listed (the electrical rows follow the volume instead)
};
using DeepSeatedFactors = std::vector<DeepSeatedHazard>;

// The four deep-seated hazards in menu order.
DeepSeatedFactors default_deep_seated_factors();

inline constexpr std::string_view SURFACE_FIRE = "Surface Fire";
inline constexpr std::array<std::string_view, 5> CO2_HAZARD_LABELS{
    "Surface Fire", "Electrical (Gen) < 56.6m\u00B3", "Electrical (Gen) > 56.6m\u00B3",
    "Record Storage (Bulk Paper)", "Fur Storage / Dust Collectors"};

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
    std::string_view length;
    std::string_view width;
    std::string_view height;
    std::string_view area;
    std::string_view opening_height;
};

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
};

// The numbers of the fields of Co2Inputs, once read.
struct Co2Figures {
    double length;
    double width;
    double height;
    double area;
    double opening_height;
};

Outcome<Co2Result> compute_co2_quantity(const Co2Inputs& in, const Co2Factors& co2_factors);
// The same calculation on fields already read, for callers that read them while
// checking them.
Outcome<Co2Result> compute_co2_quantity(std::string_view hazard, const Co2Figures& figures,
                                        const Co2Factors& co2_factors);
// The same into `r`, whose texts keep their storage, for callers that compute
// room after room: false, with `failure` set, where the other fails.
bool compute_co2_quantity(std::string_view hazard, const Co2Figures& figures,
                          const Co2Factors& co2_factors, Co2Result& r, Failure& failure);

// The rows of the result summary, in its order; the summary is written from them.
ResultRows co2_rows(const Co2Result& r);
// The same into `rows`, whose texts keep their storage.
void fill_co2_rows(const Co2Result& r, ResultRows& rows);

std::string format_co2_summary(const Co2Result& r);
// The same summary escaped as the inside of a JSON string, as append_json_string
// would write it, for callers that write many.
void write_co2_summary_json(TextWriter& out, const Co2Result& r);

}  // namespace brisane
