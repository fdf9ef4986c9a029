#include "co2/co2_checks.hpp"

#include <cmath>

#include "core/number.hpp"
#include "core/text_writer.hpp"

namespace brisane {
namespace {

using namespace std::literals;

// A check's figures are stated with two decimals.
void write_number(TextWriter& out, double value) {
    write_fixed(out, value, 2);
}

void write_occupancy(TextWriter& out, const DesignCheck& check) {
    if (check.level == CheckLevel::note) out.put(" (the space is not normally occupied)"sv);
}

// Figures of the two minimum checks.
enum MinimumFigure : std::size_t { base, minimum, volume, total, cylinders, bound };

void write_with_minimum(TextWriter& out, const DesignCheck& c) {
    out.put(": with the minimum, total "sv);
    write_number(out, c.figures[total]);
    out.put(" kg, "sv);
    write_whole(out, c.figures[cylinders]);
    out.put(" x 45 kg cylinders"sv);
}

// "Base weight B kg for V m³ is below the NFPA 12 minimum of M": both minimum checks open so.
void write_below_minimum(TextWriter& out, const DesignCheck& c) {
    out.put("Base weight "sv);
    write_number(out, c.figures[base]);
    out.put(" kg for "sv);
    write_number(out, c.figures[volume]);
    out.put(" m\u00B3 is below the NFPA 12 minimum of "sv);
    write_number(out, c.figures[minimum]);
}

void write_surface_minimum(TextWriter& out, const DesignCheck& c) {
    write_below_minimum(out, c);
    out.put(" kg for volumes over "sv);
    write_number(out, c.figures[bound]);
    out.put(" m\u00B3"sv);
    write_with_minimum(out, c);
}

void write_electrical_minimum(TextWriter& out, const DesignCheck& c) {
    write_below_minimum(out, c);
    out.put(" kg (200 lb) for a dry electrical hazard of "sv);
    write_number(out, c.figures[bound]);
    out.put(" m\u00B3 or more"sv);
    write_with_minimum(out, c);
}

void write_conversion(TextWriter& out, const DesignCheck& c) {
    out.put("The surface-fire flooding factors give NFPA 12's "sv);
    write_number(out, c.figures[0]);
    out.put(" %; the "sv);
    write_number(out, c.figures[1]);
    out.put(" % shown needs the base weight "sv);
    write_number(out, c.figures[2]);
    out.put(" kg \u00D7 ln(1 - 0.40)/ln(1 - 0.34) ("sv);
    write_fixed(out, c.figures[3], 4);
    out.put(") = "sv);
    write_number(out, c.figures[4]);
    out.put(" kg"sv);
}

enum LabelForm : int { label_below, label_above };

void write_label_volume(TextWriter& out, const DesignCheck& c) {
    out.put("The hazard \u201C"sv);
    out.put(c.subject);
    out.put(c.form == label_below ? "\u201D names volumes below " : "\u201D names volumes of ");
    write_number(out, c.figures[1]);
    out.put(c.form == label_below ? " m\u00B3, the volume is "
                                  : " m\u00B3 or more, the volume is ");
    write_number(out, c.figures[0]);
    out.put(" m\u00B3: the flooding factor follows the volume, "sv);
    write_number(out, c.figures[2]);
    out.put(" kg/m\u00B3"sv);
}

void write_opening(TextWriter& out, const DesignCheck& c) {
    out.put("Opening height "sv);
    write_number(out, c.figures[0]);
    out.put(" m is above "sv);
    write_number(out, c.figures[1]);
    out.put(" m, the top of the "sv);
    write_number(out, c.figures[2]);
    out.put(" % leakage curve: its last rate, "sv);
    write_number(out, c.figures[3]);
    out.put(" kg/min/m\u00B2, is used without extrapolation"sv);
}

void write_life_safety(TextWriter& out, const DesignCheck& c) {
    out.put("CO2 at the "sv);
    write_number(out, c.figures[0]);
    out.put(
        " % design concentration is lethal: NFPA 12 requires a lock-out, a pre-discharge alarm "
        "with a time delay, and warning signs");
    write_occupancy(out, c);
}

double cylinders_for(double total) {
    return std::ceil(total / CYLINDER_SIZE_KG);
}

void add_minimum_check(DesignChecks& checks, std::string_view code, const Co2Result& r,
                       double minimum_kg, double bound_m3, CheckTextWriter writer) {
    const double total_kg = minimum_kg + r.extra_weight;
    checks.add(code, CheckLevel::warning, writer, minimum_kg).figures = {
        r.base_weight, minimum_kg, r.vol, total_kg, cylinders_for(total_kg), bound_m3};
}

void add_surface_checks(DesignChecks& checks, const Co2Result& r, const Co2Factors& co2_factors) {
    double lower_bound = 0;
    std::size_t step = 0;
    while (step < co2_factors.size() && !(co2_factors[step].volume_bound >= r.vol)) {
        lower_bound = co2_factors[step].volume_bound;
        ++step;
    }
    if (step < CO2_SURFACE_MINIMUMS.size() && r.base_weight < CO2_SURFACE_MINIMUMS[step])
        add_minimum_check(checks, "surface-minimum", r, CO2_SURFACE_MINIMUMS[step], lower_bound,
                          write_surface_minimum);

    // A surface fire always shows 40 %.
    static const double conversion = std::log(1 - 0.40) / std::log(1 - SURFACE_FACTOR_CONC / 100);
    const double converted = r.base_weight * conversion;
    checks.add("conversion-factor", CheckLevel::note, write_conversion, converted).figures = {
        SURFACE_FACTOR_CONC, static_cast<double>(r.conc), r.base_weight, conversion, converted};
}

// The electrical label the hazard is, or none.
const std::string_view* electrical_label(std::string_view hazard) {
    for (std::size_t i : {std::size_t{1}, std::size_t{2}})
        if (CO2_HAZARD_LABELS[i] == hazard) return &CO2_HAZARD_LABELS[i];
    return nullptr;
}

void add_electrical_checks(DesignChecks& checks, const Co2Result& r, std::string_view label) {
    const bool large = r.vol >= ELECTRICAL_VOLUME_BOUND;
    if (large && r.base_weight < ELECTRICAL_MINIMUM_KG)
        add_minimum_check(checks, "electrical-minimum", r, ELECTRICAL_MINIMUM_KG,
                          ELECTRICAL_VOLUME_BOUND, write_electrical_minimum);
    const bool label_says_large = label == CO2_HAZARD_LABELS[2];
    if (large != label_says_large) {
        DesignCheck& c = checks.add("hazard-label-volume", CheckLevel::note, write_label_volume);
        c.figures = {r.vol, ELECTRICAL_VOLUME_BOUND, r.factor};
        c.subject = label;
        c.form = label_says_large ? label_above : label_below;
    }
}

const LeakageCurve& curve_of(int conc) {
    for (const auto& [curve_conc, points] : LEAKAGE_DATA)
        if (curve_conc == conc) return points;
    return LEAKAGE_DATA.back().second;
}

}  // namespace

DesignChecks check_co2_design(const Co2Result& r, const Co2Factors& co2_factors,
                              const Co2CheckInputs& extra) {
    DesignChecks checks;
    check_co2_design(r, co2_factors, extra, checks);
    return checks;
}

void check_co2_design(const Co2Result& r, const Co2Factors& co2_factors,
                      const Co2CheckInputs& extra, DesignChecks& checks) {
    const double opening_height = r.h_open;
    const bool occupied = extra.occupied;
    checks.clear();
    if (r.hazard == SURFACE_FIRE) add_surface_checks(checks, r, co2_factors);
    if (const std::string_view* label = electrical_label(r.hazard))
        add_electrical_checks(checks, r, *label);

    const LeakagePoint& top = curve_of(r.conc).back();
    if (opening_height > top.height) {
        checks.add("opening-beyond-curve", CheckLevel::note, write_opening).figures = {
            opening_height, top.height, static_cast<double>(r.conc), top.rate};
    }

    const CheckLevel life_level = occupied ? CheckLevel::warning : CheckLevel::note;
    checks.add("life-safety", life_level, write_life_safety).figures = {
        static_cast<double>(r.conc)};
}

}  // namespace brisane
