#pragma once
// NFPA 2001 total flooding quantity for one enclosure: the agent and altitude
// tables, the default design concentration, the calculation and its summary.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/number.hpp"
#include "core/outcome.hpp"
#include "core/result_rows.hpp"
#include "core/units.hpp"

namespace brisane {

struct AgentRecord {
    double ka;             // specific vapour volume s = ka + kb * T, m³/kg
    double kb;             // m³/kg per °C
    double conc_A;         // design concentration, Class A, %
    double conc_C;         // design concentration, Class C, %
    double ext_B_heptane;  // extinguishing concentration for heptane, %
    // NFPA 2001's exposure limits, % v/v: no observed and lowest observed adverse effect
    // level. FK-5-1-12 shows no adverse effect at the highest concentration tested, so
    // its LOAEL is not established.
    double noael;
    std::optional<double> loael;
};

struct AgentEntry {
    std::string_view name;
    AgentRecord record;
};

// In menu order.
inline constexpr std::array<AgentEntry, 3> AGENT_DATA{{
    {"HFC-227ea (FM-200)", {0.1269, 0.0005, 6.7, 7.0, 6.62, 9.0, 10.5}},
    {"FK-5-1-12 (Novec 1230)", {0.0664, 0.000274, 4.5, 4.5, 4.5, 10.0, std::nullopt}},
    {"HFC-125", {0.1825, 0.0007, 8.7, 9.0, 8.7, 7.5, 10.0}},
}};

struct AltitudeStep {
    double level;  // m; the step applies from here up to the next level
    double factor;
};

inline constexpr std::array<AltitudeStep, 8> ALTITUDE_FACTORS{{
    {0, 1.0},
    {300, 0.96},
    {610, 0.93},
    {910, 0.89},
    {1220, 0.86},
    {1520, 0.82},
    {1830, 0.78},
    {2130, 0.75},
}};

inline constexpr std::array<std::string_view, 3> FIRE_CLASSES{"Class A", "Class B", "Class C"};

// The record of a known agent name, or nullptr.
const AgentRecord* find_agent(std::string_view agent);

// Default design concentration in per cent. `agent` must be a name of AGENT_DATA.
double get_design_concentration(std::string_view agent, std::string_view f_class);

// The field text the page writes for that default: fixed, two decimals.
std::string default_concentration_text(std::string_view agent, std::string_view f_class);

double get_altitude_factor(double alt);

struct FmInputs {
    std::string_view agent;
    std::string_view f_class;
    FieldInput length;
    FieldInput width;
    FieldInput height;
    FieldInput temp;
    FieldInput altitude;
    FieldInput conc;
    FieldInput safety;
};

struct FmResult {
    std::string agent;
    std::string f_class;
    double vol;
    double s;
    double conc;
    double alt;
    double cor_factor;
    double s_factor;  // fraction: 10 % is 0.1
    double weight;
    double final_w;
    double temp;  // minimum design temperature, °C, as read (not shown in the summary)
};

// Reads the fields in the fixed order, stopping at the first failure, whose
// message is the complete text for the error dialog. A failure names its figures
// in `units` (the figures themselves are SI).
Outcome<FmResult> compute_fm_quantity(const FmInputs& in, UnitSystem units = UnitSystem::si);

// The rows of the result summary, in its order; the summary is written from them.
ResultRows fm_rows(const FmResult& r);
// The same into `rows`, whose texts keep their storage.
void fill_fm_rows(const FmResult& r, ResultRows& rows);

std::string format_fm_summary(const FmResult& r);

}  // namespace brisane
