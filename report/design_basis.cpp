#include "report/design_basis.hpp"

#include <variant>

#include "clean_agent/clean_agent_calc.hpp"
#include "co2/co2_calc.hpp"
#include "co2/co2_checks.hpp"
#include "core/number.hpp"
#include "core/version.hpp"

namespace brisane {
namespace {

struct InputLine {
    std::size_t option;
    std::string_view label;
    std::string_view unit;  // with its blank; empty for a text
};

constexpr InputLine kCleanAgentInputs[] = {
    {fm_opt::agent, "Agent", ""},
    {fm_opt::f_class, "Fire Class", ""},
    {fm_opt::length, "Length", " m"},
    {fm_opt::width, "Width", " m"},
    {fm_opt::height, "Height", " m"},
    {fm_opt::temp, "Minimum Temperature", " \u00B0C"},
    {fm_opt::max_temp, "Maximum Temperature", " \u00B0C"},
    {fm_opt::altitude, "Altitude", " m"},
    {fm_opt::conc, "Design Concentration", " %"},
    {fm_opt::safety, "Safety Factor", " %"},
    {fm_opt::occupied, "Normally Occupied", ""},
};

constexpr InputLine kCo2Inputs[] = {
    {co2_opt::hazard, "Hazard", ""},
    {co2_opt::length, "Length", " m"},
    {co2_opt::width, "Width", " m"},
    {co2_opt::height, "Height", " m"},
    {co2_opt::area, "Opening Area", " m\u00B2"},
    {co2_opt::opening_height, "CO2 Column Height", " m"},
    {co2_opt::occupied, "Normally Occupied", ""},
};

// The design quantity's conditions, printed only where given: empty, they change nothing.
constexpr InputLine kCo2Conditions[] = {
    {co2_opt::enclosure_temp, "Enclosure Temperature", " \u00B0C"},
    {co2_opt::ventilation, "Ventilation", " m\u00B3/min"},
};

// The text the calculation took: as typed, else the page's start value.
std::string used_text(const CalculationRecord& calculation, std::size_t option) {
    if (calculation.inputs.given(option)) return std::string(calculation.inputs.value(option));
    if (calculation.calculator == Calculator::clean_agent && option == fm_opt::conc) {
        const auto& result = std::get<FmResult>(calculation.result);
        return default_concentration_text(result.agent, result.f_class);
    }
    return std::string(calculator_form(calculation.calculator).options[option].default_text);
}

std::string input_value(const CalculationRecord& calculation, const InputLine& line) {
    const auto& option = calculator_form(calculation.calculator).options[line.option];
    const std::string text = used_text(calculation, line.option);
    if (option.kind == ValueKind::occupancy) return text == "false" ? "No" : "Yes";
    if (text.empty()) return "not given";
    return text + std::string(line.unit);
}

std::string agent_constants(const FmResult& result) {
    for (const AgentEntry& entry : AGENT_DATA) {
        if (entry.name != result.agent) continue;
        return result.agent + ": k1 = " + format_shortest(entry.record.ka) +
               " m\u00B3/kg, k2 = " + format_shortest(entry.record.kb) +
               " m\u00B3/(kg\u00B7\u00B0C); altitude correction " +
               format_shortest(result.cor_factor) + " from the stepped table at " +
               format_shortest(result.alt) + " m.";
    }
    return result.agent + ".";
}

}  // namespace

std::vector<LabelledText> calculation_inputs(const CalculationRecord& calculation) {
    std::vector<LabelledText> lines;
    const bool clean_agent = calculation.calculator == Calculator::clean_agent;
    for (const InputLine& line :
         clean_agent ? std::span<const InputLine>(kCleanAgentInputs) : std::span(kCo2Inputs))
        lines.push_back({std::string(line.label), input_value(calculation, line)});
    if (const auto* co2 = std::get_if<Co2Result>(&calculation.result)) {
        lines.push_back({"Flooding Factor", format_shortest(co2->factor) + " kg/m\u00B3"});
        // The concentration the design quantity delivers: as required, else the one shown.
        if (co2->hazard == SURFACE_FIRE) {
            const bool required = calculation.inputs.given(co2_opt::required_conc) &&
                                  !calculation.inputs.value(co2_opt::required_conc).empty();
            lines.push_back({"Required Conc.",
                             required ? std::string(calculation.inputs.value(co2_opt::required_conc)) +
                                            " %"
                                      : std::to_string(co2->conc) + " % (as shown)"});
        }
        for (const InputLine& line : kCo2Conditions)
            if (calculation.inputs.given(line.option) &&
                !calculation.inputs.value(line.option).empty())
                lines.push_back({std::string(line.label), input_value(calculation, line)});
    }
    return lines;
}

namespace {

constexpr std::string_view kGrossVolume =
    "The volume is the gross L \u00D7 W \u00D7 H, with no deduction for solid objects.";

std::vector<std::string> clean_agent_basis(const FmResult& fm) {
    // 95 % of the agent within 10 s: 0.95 W / 10 s on average.
    const double flow = 0.095 * fm.final_w;
    return {
        "NFPA 2001, total flooding with a halocarbon agent: W = V / s \u00D7 C / (100 - C) "
        "\u00D7 altitude correction \u00D7 (1 + safety factor), with the specific vapour "
        "volume s = k1 + k2 \u00D7 T at the minimum temperature T.",
        agent_constants(fm) +
            " The correction is the table's factor for the step the altitude reaches, not "
            "interpolated between steps.",
        std::string(kGrossVolume) +
            " The Safety Factor is a margin added to the agent mass beyond the safety factor that "
            "NFPA 2001 builds into the minimum design concentration.",
        "Discharge: NFPA 2001 requires 95 % of the agent within 10 s, an average flow of at "
        "least 0.095 \u00D7 W = " +
            format_fixed(flow, 2) + " kg/s for pipe sizing."};
}

std::string co2_concentration_sentence(const Co2Result& co2, const Co2DesignQuantity& design) {
    if (co2.hazard != SURFACE_FIRE)
        return co2.hazard + ": flooding factor " + format_shortest(co2.factor) + " kg/m\u00B3 for " +
               std::to_string(co2.conc) + " % design concentration.";
    return co2.hazard + ": flooding factor " + format_shortest(co2.factor) +
           " kg/m\u00B3 from the surface-fire volume steps, which give NFPA 12's 34 % design "
           "concentration, not the 40 % the summary shows; the design quantity delivers the " +
           format_fixed(design.concentration, 2) + " % " +
           (design.required ? "required" : "shown") + " with the conversion factor ln(1 - C)/ln(1 - 0.34) = " +
           format_fixed(design.conversion, 4) + ".";
}

std::vector<std::string> co2_basis(const Co2Result& co2) {
    const Co2DesignQuantity design = co2_design_quantity(co2, default_co2_factors());
    std::vector<std::string> basis{
        "NFPA 12, total flooding with carbon dioxide: W = V \u00D7 flooding factor + leakage "
        "rate \u00D7 opening area \u00D7 1 min, in cylinders of " +
            format_whole(CYLINDER_SIZE_KG) + " kg.",
        co2_concentration_sentence(co2, design) +
            " The leakage rate is read from the curve at the height of the CO2 column above the "
            "openings' centre.",
        std::string(kGrossVolume)};
    if (co2.hazard == SURFACE_FIRE)
        basis.push_back(
            "Discharge: NFPA 12 requires the design concentration within 1 min, a flow of at "
            "least W = " +
            format_fixed(design.total, 2) + " kg/min for pipe sizing.");
    else
        basis.push_back(
            "Discharge: NFPA 12 requires the design concentration within 7 min, and 30 % within "
            "the first 2 min.");
    return basis;
}

}  // namespace

std::vector<std::string> design_basis(const CalculationRecord& calculation) {
    if (const auto* fm = std::get_if<FmResult>(&calculation.result)) return clean_agent_basis(*fm);
    return co2_basis(std::get<Co2Result>(calculation.result));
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

std::string design_quantity_line(const CalculationRecord& calculation) {
    const auto* co2 = std::get_if<Co2Result>(&calculation.result);
    if (co2 == nullptr) return {};
    return design_quantity_line(*co2, co2_design_quantity(*co2, default_co2_factors()));
}

}  // namespace brisane
