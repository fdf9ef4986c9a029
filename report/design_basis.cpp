/*
 * Writes the texts that document a finished calculation: its inputs as labelled lines, and
 * sentences naming the method and constants behind the result. The inputs follow a fixed table per
 * calculator, whose entries point into that calculator's option table; values come from the
 * recorded texts, with defaults filled in. The method sentences take their figures from the result
 * record instead. A record's calculator and the alternative its result holds must agree, since
 * both are used to choose what is read.
 */
#include "report/design_basis.hpp"

#include <variant>

#include "clean_agent/clean_agent_calc.hpp"
#include "co2/co2_calc.hpp"
#include "core/number.hpp"

namespace brisane {
namespace {

struct InputLine {
    // Index into the calculator's option table, and so also into the recorded inputs; the fm_opt
    // and co2_opt positions keep it right.
    std::size_t option;
    std::string_view label;
    std::string_view unit;  // with its blank; empty for a text
};

// The order here is the order of the printed lines, independent of the option table's: Agent comes
// first although its option stands after the three dimensions.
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
    {co2_opt::opening_height, "Opening Height", " m"},
    {co2_opt::occupied, "Normally Occupied", ""},
};

// The text the calculation took: as typed, else the page's start value.
std::string used_text(const CalculationRecord& calculation, std::size_t option) {
    if (calculation.inputs.given(option)) return std::string(calculation.inputs.value(option));
    // The option table leaves this default empty because it depends on agent and class, so it is
    // worked out from those the result holds. std::get throws if the result is not an FmResult.
    if (calculation.calculator == Calculator::clean_agent && option == fm_opt::conc) {
        const auto& result = std::get<FmResult>(calculation.result);
        return default_concentration_text(result.agent, result.f_class);
    }
    return std::string(calculator_form(calculation.calculator).options[option].default_text);
}

std::string input_value(const CalculationRecord& calculation, const InputLine& line) {
    const auto& option = calculator_form(calculation.calculator).options[line.option];
    const std::string text = used_text(calculation, line.option);
    // Only the exact text "false" gives "No"; an empty text counts as occupied.
    if (option.kind == ValueKind::occupancy) return text == "false" ? "No" : "Yes";
    // Tested before the unit is added, so an absent value without a default does not print as a
    // bare " m". A given "5" for the length becomes "5 m".
    if (text.empty()) return "not given";
    return text + std::string(line.unit);
}

// Looks the agent up by name for its two vapour volume constants; a name the table lacks yields
// just the name and a full stop.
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
    // The two tables differ in length and hence in type, so both branches are made spans to give
    // the conditional one common type.
    for (const InputLine& line :
         clean_agent ? std::span<const InputLine>(kCleanAgentInputs) : std::span(kCo2Inputs))
        lines.push_back({std::string(line.label), input_value(calculation, line)});
    // The flooding factor is no input option; it is known only from the result, so it is appended
    // after the table's lines.
    if (const auto* co2 = std::get_if<Co2Result>(&calculation.result))
        lines.push_back({"Flooding Factor", format_shortest(co2->factor) + " kg/m\u00B3"});
    return lines;
}

// Returns two paragraphs, the formula first and then the constants used in it. The result's
// alternative alone picks the branch: what is not an FmResult is read as a Co2Result.
std::vector<std::string> design_basis(const CalculationRecord& calculation) {
    if (const auto* fm = std::get_if<FmResult>(&calculation.result)) {
        return {
            "NFPA 2001, total flooding with a halocarbon agent: W = V / s \u00D7 C / (100 - C) "
            "\u00D7 altitude correction \u00D7 (1 + safety factor), with the specific vapour "
            "volume s = k1 + k2 \u00D7 T at the minimum temperature T.",
            agent_constants(*fm)};
    }
    const auto& co2 = std::get<Co2Result>(calculation.result);
    return {
        "NFPA 12, total flooding with carbon dioxide: W = V \u00D7 flooding factor + leakage "
        "rate \u00D7 opening area \u00D7 1 min, in cylinders of " +
            format_whole(CYLINDER_SIZE_KG) + " kg.",
        co2.hazard + ": flooding factor " + format_shortest(co2.factor) + " kg/m\u00B3 for " +
            std::to_string(co2.conc) +
            " % design concentration; leakage rate from the curve at the opening height."};
}

}  // namespace brisane
