/*
 * Writes the passages of a calculation report that explain its result: the inputs taken, the
 * method with its constants and factors, the limits of the calculation and the CO2 design
 * quantity. The inputs part walks a table of labels for the calculator and takes each text from
 * the room as typed or from its default, converting a figure only when it was typed in other units
 * than those shown. The method part starts from the result record, whose figures are in SI, and
 * converts them as it writes. The calculator named in a record and the alternative its result
 * holds must agree, as some steps choose by one and some by the other.
 */
#include "report/design_basis.hpp"

#include <variant>

#include "clean_agent/clean_agent_calc.hpp"
#include "co2/co2_calc.hpp"
#include "co2/co2_checks.hpp"
#include "core/number.hpp"
#include "core/units.hpp"
#include "core/version.hpp"

namespace brisane {
namespace {

// One row of the inputs list. With a quantity the figure may be converted and gets that quantity's
// symbol; without one the text is printed as it is, followed by `unit`.
struct InputLine {
    // A position in the calculator's own option table, so a row is valid only with a calculation
    // of that calculator: 6 is the altitude for a clean agent but the occupancy for CO2.
    std::size_t option;
    std::string_view label;
    // A figure's unit follows the units shown; a per cent's is " %"; a text has none.
    std::optional<Quantity> quantity = std::nullopt;
    std::string_view unit = {};  // with its blank, where there is no quantity
};

// The order here is the order of printing and is independent of the option table's, since each row
// names its position.
constexpr InputLine kCleanAgentInputs[] = {
    {fm_opt::agent, "Agent"},
    {fm_opt::f_class, "Fire Class"},
    {fm_opt::length, "Length", Quantity::length},
    {fm_opt::width, "Width", Quantity::length},
    {fm_opt::height, "Height", Quantity::length},
    {fm_opt::temp, "Minimum Temperature", Quantity::temperature},
    {fm_opt::max_temp, "Maximum Temperature", Quantity::temperature},
    {fm_opt::altitude, "Altitude", Quantity::length},
    {fm_opt::conc, "Design Concentration", std::nullopt, " %"},
    {fm_opt::safety, "Safety Factor", std::nullopt, " %"},
    {fm_opt::occupied, "Normally Occupied"},
};

// The required concentration is left out because its row depends on the hazard and on the result;
// calculation_inputs adds it after the flooding factor.
constexpr InputLine kCo2Inputs[] = {
    {co2_opt::hazard, "Hazard"},
    {co2_opt::length, "Length", Quantity::length},
    {co2_opt::width, "Width", Quantity::length},
    {co2_opt::height, "Height", Quantity::length},
    {co2_opt::area, "Opening Area", Quantity::area},
    {co2_opt::opening_height, "CO2 Column Height", Quantity::length},
    {co2_opt::occupied, "Normally Occupied"},
};

// The design quantity's conditions, printed only where given: empty, they change nothing.
constexpr InputLine kCo2Conditions[] = {
    {co2_opt::enclosure_temp, "Enclosure Temperature", Quantity::temperature},
    {co2_opt::ventilation, "Ventilation", Quantity::volume_flow},
};

// A figure's text in the units shown: as typed where it was typed in them; a default
// (an SI figure) or a figure typed in the other system converted, as a field would hold it.
std::string shown_figure(const CalculationRecord& calculation, std::size_t option,
                         Quantity quantity, const std::string& text) {
    // Defaults are written in SI whatever units the room was typed in, so typed_units counts only
    // for a given option. A default of 20 °C in a US report is therefore read as Celsius and shown
    // as 68 °F.
    const UnitSystem typed =
        calculation.inputs.given(option) ? calculation.typed_units : UnitSystem::si;
    // Returning the text itself keeps the digits as they were typed, with no rounding on the way
    // through a number.
    if (typed == calculation.units) return text;
    const auto read = read_number(text);
    if (!read) return text;
    return figure_text(from_si(quantity, calculation.units, to_si(quantity, typed, read.value())));
}

// The text the calculation took: as typed, else the page's start value.
std::string used_text(const CalculationRecord& calculation, std::size_t option) {
    // A clean agent's design concentration has no fixed default in the option table. It is looked
    // up from the agent and class of the result; without that branch an absent one would be
    // printed as "not given".
    if (calculation.inputs.given(option)) return std::string(calculation.inputs.value(option));
    if (calculation.calculator == Calculator::clean_agent && option == fm_opt::conc) {
        const auto& result = std::get<FmResult>(calculation.result);
        return default_concentration_text(result.agent, result.f_class);
    }
    return std::string(calculator_form(calculation.calculator).options[option].default_text);
}

// Occupancy is settled before the test for an empty text, because an absent occupancy means
// occupied: anything but "false" gives "Yes".
std::string input_value(const CalculationRecord& calculation, const InputLine& line) {
    const auto& option = calculator_form(calculation.calculator).options[line.option];
    const std::string text = used_text(calculation, line.option);
    if (option.kind == ValueKind::occupancy) return text == "false" ? "No" : "Yes";
    if (text.empty()) return "not given";
    if (!line.quantity) return text + std::string(line.unit);
    return shown_figure(calculation, line.option, *line.quantity, text) + " " +
           std::string(unit_symbol(*line.quantity, calculation.units));
}

// The SI constants of s = k1 + k2 × T as they read with s in ft³/lb and T in °F:
// s = c (k1 + k2 (T − 32)/1.8), c the ft³/lb in one m³/kg.
std::string us_constants(const AgentRecord& agent) {
    // Since s is linear in T, the conversion of 1 m³/kg serves as the factor for both constants.
    // With ka = 0.12 and kb = 0.0005, k1 is 16.0185 × (0.12 - 0.00889) = 1.7798 and k2 is 16.0185
    // × 0.0005 / 1.8 = 0.004450.
    const double per = from_si(Quantity::specific_volume, UnitSystem::us, 1.0);
    const double k1 = per * (agent.ka - agent.kb * 32 / 1.8);
    const double k2 = per * agent.kb / 1.8;
    return "k1 = " + format_fixed(k1, 4) + " ft\u00B3/lb, k2 = " + format_fixed(k2, 6) +
           " ft\u00B3/(lb\u00B7\u00B0F), converted from the SI constants k1 = " +
           format_shortest(agent.ka) + " m\u00B3/kg, k2 = " + format_shortest(agent.kb) +
           " m\u00B3/(kg\u00B7\u00B0C)";
}

// Finds the agent's constants by the name in the result. `typed` matters only for the SI wording,
// where echoed_figure takes it to state the altitude.
std::string agent_constants(const FmResult& result, UnitSystem units, UnitSystem typed) {
    for (const AgentEntry& entry : AGENT_DATA) {
        if (entry.name != result.agent) continue;
        if (units == UnitSystem::si)
            return result.agent + ": k1 = " + format_shortest(entry.record.ka) +
                   " m\u00B3/kg, k2 = " + format_shortest(entry.record.kb) +
                   " m\u00B3/(kg\u00B7\u00B0C); altitude correction " +
                   format_shortest(result.cor_factor) + " from the stepped table at " +
                   format_shortest(echoed_figure(Quantity::length, result.alt, units, typed)) +
                   " m.";
        // The table's steps are in metres: the altitude is stated in both.
        return result.agent + ": " + us_constants(entry.record) + "; altitude correction " +
               format_shortest(result.cor_factor) + " from the stepped table at " +
               format_shortest(settled(from_si(Quantity::length, units, result.alt))) +
               " ft (" + format_shortest(settled(result.alt)) + " m).";
    }
    // An agent not in the table gets its name alone. The full stop is needed here as in the other
    // returns, because the caller appends another sentence.
    return result.agent + ".";
}

// A flooding factor as the report states it: in kg/m³ as the table holds it; in lb/ft³
// with four decimals, and the table's figure beside it.
std::string flooding_factor(double factor, UnitSystem units) {
    // The unrounded table figure stays in the US text too, so that the factor can still be found
    // in the table after rounding to four decimals.
    if (units == UnitSystem::si) return format_shortest(factor) + " kg/m\u00B3";
    return format_fixed(from_si(Quantity::density, units, factor), 4) + " lb/ft\u00B3 (" +
           format_shortest(factor) + " kg/m\u00B3)";
}

}  // namespace

std::vector<LabelledText> calculation_inputs(const CalculationRecord& calculation) {
    std::vector<LabelledText> lines;
    const bool clean_agent = calculation.calculator == Calculator::clean_agent;
    for (const InputLine& line :
         clean_agent ? std::span<const InputLine>(kCleanAgentInputs) : std::span(kCo2Inputs))
        lines.push_back({std::string(line.label), input_value(calculation, line)});
    // These rows exist only for CO2 and need the result record, not just the room's texts, so they
    // follow the table's rows.
    if (const auto* co2 = std::get_if<Co2Result>(&calculation.result)) {
        lines.push_back({"Flooding Factor", flooding_factor(co2->factor, calculation.units)});
        // The concentration the design quantity delivers: as required, else the one shown.
        if (co2->hazard == SURFACE_FIRE)
            lines.push_back({"Required Conc.",
                             co2->required_conc ? used_text(calculation, co2_opt::required_conc) + " %"
                                                : std::to_string(co2->conc) + " % (as shown)"});
        // used_text and not `given` decides here, so a condition given as an empty text is left
        // out just like an absent one.
        for (const InputLine& line : kCo2Conditions)
            if (!used_text(calculation, line.option).empty())
                lines.push_back({std::string(line.label), input_value(calculation, line)});
    }
    return lines;
}

namespace {

constexpr std::string_view kGrossVolume =
    "The volume is the gross L \u00D7 W \u00D7 H, with no deduction for solid objects.";

// Takes kilograms whatever `units` is. Callers append "/s" or "/min" directly to the symbol to
// state a flow.
std::string mass_text(double kg, UnitSystem units) {
    return format_fixed(from_si(Quantity::mass, units, kg), 2) +
           (units == UnitSystem::us ? " lb" : " kg");
}

// The flow comes from the final mass, altitude correction and safety factor included: 200 kg gives
// 19.00 kg/s, or 41.89 lb/s in US units.
std::vector<std::string> clean_agent_basis(const FmResult& fm, UnitSystem units, UnitSystem typed) {
    // 95 % of the agent within 10 s: 0.95 W / 10 s on average.
    const double flow = 0.095 * fm.final_w;
    return {
        "NFPA 2001, total flooding with a halocarbon agent: W = V / s \u00D7 C / (100 - C) "
        "\u00D7 altitude correction \u00D7 (1 + safety factor), with the specific vapour "
        "volume s = k1 + k2 \u00D7 T at the minimum temperature T.",
        agent_constants(fm, units, typed) +
            " The correction is the table's factor for the step the altitude reaches, not "
            "interpolated between steps.",
        std::string(kGrossVolume) +
            " The Safety Factor is a margin added to the agent mass beyond the safety factor that "
            "NFPA 2001 builds into the minimum design concentration.",
        "Discharge: NFPA 2001 requires 95 % of the agent within 10 s, an average flow of at "
        "least 0.095 \u00D7 W = " +
            mass_text(flow, units) + "/s for pipe sizing."};
}

// Only a surface fire needs the conversion explained, and only then is `design` read. By the
// formula in the text, 40 % gives ln(0.60)/ln(0.66) = 1.2294. The 34 % and 40 % are fixed words of
// the sentence and do not follow the tables.
std::string co2_concentration_sentence(const Co2Result& co2, const Co2DesignQuantity& design,
                                       UnitSystem units) {
    if (co2.hazard != SURFACE_FIRE)
        return co2.hazard + ": flooding factor " + flooding_factor(co2.factor, units) + " for " +
               std::to_string(co2.conc) + " % design concentration.";
    return co2.hazard + ": flooding factor " + flooding_factor(co2.factor, units) +
           " from the surface-fire volume steps, which give NFPA 12's 34 % design "
           "concentration, not the 40 % the summary shows; the design quantity delivers the " +
           format_fixed(design.concentration, 2) + " % " +
           (design.required ? "required" : "shown") +
           " with the conversion factor ln(1 - C)/ln(1 - 0.34) = " +
           format_fixed(design.conversion, 4) + ".";
}

// The design quantity is worked out from the result with the default factors, as in
// design_quantity_line, so the flow stated here rests on the same total as that line.
std::vector<std::string> co2_basis(const Co2Result& co2, UnitSystem units) {
    const Co2DesignQuantity design = co2_design_quantity(co2, default_co2_factors());
    const bool us = units == UnitSystem::us;
    // The 100 lb is fixed text, while the kilograms follow CYLINDER_SIZE_KG; a change of that
    // constant has to be carried into the US wording by hand.
    std::vector<std::string> basis{
        "NFPA 12, total flooding with carbon dioxide: W = V \u00D7 flooding factor + leakage "
        "rate \u00D7 opening area \u00D7 1 min, in cylinders of " +
            (us ? std::string("100 lb (") + format_whole(CYLINDER_SIZE_KG) + " kg)"
                : format_whole(CYLINDER_SIZE_KG) + " kg") +
            ".",
        co2_concentration_sentence(co2, design, units) +
            " The leakage rate is read from the curve at the height of the CO2 column above the "
            "openings' centre.",
        std::string(kGrossVolume)};
    // With the whole quantity due within one minute, the total in kg is also the least flow per
    // minute: 150 kg reads 150.00 kg/min. The other hazards have two time limits, so no single
    // flow is stated.
    if (co2.hazard == SURFACE_FIRE)
        basis.push_back(
            "Discharge: NFPA 12 requires the design concentration within 1 min, a flow of at "
            "least W = " +
            mass_text(design.total, units) + "/min for pipe sizing.");
    else
        basis.push_back(
            "Discharge: NFPA 12 requires the design concentration within 7 min, and 30 % within "
            "the first 2 min.");
    return basis;
}

}  // namespace

// The clean agent text receives result_units as its `typed`, whereas the inputs list converts from
// typed_units.
std::vector<std::string> design_basis(const CalculationRecord& calculation) {
    if (const auto* fm = std::get_if<FmResult>(&calculation.result))
        return clean_agent_basis(*fm, calculation.units, calculation.result_units);
    return co2_basis(std::get<Co2Result>(calculation.result), calculation.units);
}

std::vector<std::string> limitations() {
    return {
        "The calculation gives the agent quantity only; it does not verify discharge time, pipe "
        "and nozzle hydraulics, hold time, enclosure venting, agent storage or detection. A "
        "design with no warning is not thereby compliant with NFPA 2001 or NFPA 12."};
}

std::string calculated_with() {
    return "Calculated with Brisane Design Tool " + std::string(CURRENT_VERSION);
}

// Gives an empty string for a clean agent, which has no such line. The call below goes to the
// overload taking the record, the quantity and the units.
std::string design_quantity_line(const CalculationRecord& calculation) {
    const auto* co2 = std::get_if<Co2Result>(&calculation.result);
    if (co2 == nullptr) return {};
    return design_quantity_line(*co2, co2_design_quantity(*co2, default_co2_factors()),
                                calculation.units);
}

}  // namespace brisane
