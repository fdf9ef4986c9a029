/*
 * Works out the CO2 mass and cylinder count for flooding one enclosure and lays the result out as
 * rows. Field texts are read into SI figures in a fixed order, and the first failure ends the run.
 * The hazard label then picks a table row, which gives the concentration and, with the volume, the
 * factor for the base weight; a leakage curve adds the mass lost through the opening. A result
 * that is not finite becomes a failure naming the input behind it where there is one. The text
 * summary is built from the same rows that callers can get directly.
 */
#include "co2/co2_calc.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "core/number.hpp"
#include "core/shown_text.hpp"

namespace brisane {

Co2Factors default_co2_factors() {
    return {CO2_SURFACE_STEPS.begin(), CO2_SURFACE_STEPS.end()};
}

// Surface fire is left out because its factor depends on volume steps rather than on a single
// figure. The other rows keep the table's order, and each label is copied into its own string.
DeepSeatedFactors default_deep_seated_factors() {
    DeepSeatedFactors hazards;
    for (const Co2Hazard& hazard : CO2_HAZARDS)
        if (hazard.kind != Co2HazardKind::surface_fire)
            hazards.push_back({std::string(hazard.label), hazard.conc, hazard.factor});
    return hazards;
}

// Interpolates linearly between the two curve points around the height. Between (1, 10) and (2,
// 14), a height of 1.5 gives 10 + 0.5 * 4 / 1 = 12. A concentration without a curve of its own
// uses the last curve. Neighbouring points need different heights, since their difference is the
// divisor.
double get_leakage_rate(int concentration, double height) {
    const LeakageCurve* curve = &LEAKAGE_DATA.back().second;
    for (const auto& [conc, points] : LEAKAGE_DATA)
        if (conc == concentration) curve = &points;
    // Written as i + 1 < size because size() - 1 would wrap round on an empty curve.
    for (std::size_t i = 0; i + 1 < curve->size(); ++i) {
        const auto [h1, r1] = (*curve)[i];
        const auto [h2, r2] = (*curve)[i + 1];
        // Both ends are inclusive, so a height exactly on a shared point is settled by the earlier
        // segment, with that point's rate.
        if (h1 <= height && height <= h2) {
            const double product = (height - h1) * (r2 - r1);
            const double quotient = product / (h2 - h1);
            return r1 + quotient;
        }
    }
    // Reached when no segment contains the height, as when it lies beyond the last point: the rate
    // is then held at the last point's.
    return curve->back().rate;
}

namespace {

bool read_input(const FieldInput& input, double& out, Failure& failure) {
    return read_field_input(input, "Check Inputs: ", out, failure);
}

// The numbers of the fields of Co2Inputs, once read.
struct Co2Figures {
    double length;
    double width;
    double height;
    double area;
    double opening_height;
    // Stays empty when the field is blank, so that "not given" differs from a typed 0.
    std::optional<double> required_conc = {};
    std::optional<double> enclosure_temp = {};
    double ventilation = 0;
};

// A condition of the design quantity: read where given, none where empty.
bool read_condition(const FieldInput& input, std::optional<double>& out, Failure& failure) {
    // A blank field is a success that leaves `out` as it was; false means only that a text was
    // given and could not be read.
    if (input.empty()) return true;
    double value = 0;
    if (!read_input(input, value, failure)) return false;
    out = value;
    return true;
}

// The hazard's row, by the calculation's rule: the surface fire by its label, then any
// label naming "Electrical" or "Record", and any other the last row.
const Co2Hazard& hazard_row(std::string_view hazard) {
    // The indices rely on the order of CO2_HAZARDS, so moving a row there means changing them
    // here. A label containing both words counts as electrical, as that test comes first.
    if (hazard == SURFACE_FIRE) return CO2_HAZARDS[0];
    if (hazard.find("Electrical") != std::string_view::npos) return CO2_HAZARDS[1];
    if (hazard.find("Record") != std::string_view::npos) return CO2_HAZARDS[3];
    return CO2_HAZARDS.back();
}

// Both limits are themselves accepted, and a concentration that was not given passes.
bool checked_required_conc(const Co2Figures& f, Failure& failure) {
    if (!f.required_conc) return true;
    if (*f.required_conc < SURFACE_MINIMUM_CONC) {
        failure = {
            "Check Inputs: NFPA 12's minimum design concentration for surface fires is 34 %"};
        return false;
    }
    if (*f.required_conc > HIGHEST_CURVE_CONC) {
        failure = {
            "Check Inputs: a required concentration above 75 % lies beyond NFPA 12's "
            "leakage curves"};
        return false;
    }
    return true;
}

}  // namespace

namespace {

// An input beyond the double's range, such as a length of 1e400, makes every result
// from it unusable: the failure names the first such input, as it was typed, rather than
// the result.
bool blame_an_input(const Co2Inputs& in, const Co2Figures& f, Failure& failure, UnitSystem units) {
    struct Input {
        std::string_view what;
        double value;
        std::string_view typed;  // empty where the figure came without a text
    };
    const Input inputs[] = {{"the length", f.length, in.length.text},
                            {"the width", f.width, in.width.text},
                            {"the height", f.height, in.height.text},
                            {"the opening area", f.area, in.area.text},
                            {"the opening height", f.opening_height, in.opening_height.text}};
    // Returns true once `failure` is filled. False means every input is finite and the overflow
    // arose in the arithmetic, as when 1e200 * 1e200 becomes infinite; the caller then names the
    // result instead.
    for (const auto& [what, value, typed] : inputs) {
        if (std::isfinite(value)) continue;
        // The quantity is chosen by comparing the label's text, so this string must stay identical
        // to the one in the list above.
        const Quantity quantity = what == "the opening area" ? Quantity::area : Quantity::length;
        const std::string shown =
            typed.empty() ? format_shortest(from_si(quantity, units, value)) : as_typed(typed);
        failure = {"Check Inputs: " + std::string(what) + " " + shown + " " +
                   std::string(unit_symbol(quantity, units)) + " is not a usable number"};
        return true;
    }
    return false;
}

// The quantity of fields read.
bool compute_from_figures(const Co2Inputs& in, const Co2Figures& f, const Co2Factors& co2_factors,
                          Co2Result& r, Failure& failure, UnitSystem units) {
    const std::string_view hazard = in.hazard;
    const double l = f.length, w = f.width, h = f.height, area_open = f.area,
                 h_open = f.opening_height;
    r.hazard.assign(hazard);
    const double floor_area = l * w;
    r.vol = floor_area * h;

    // The concentration comes from this row even when an electrical volume later takes its factor
    // from the next row.
    const Co2Hazard& row = hazard_row(hazard);
    r.conc = row.conc;
    switch (row.kind) {
        case Co2HazardKind::surface_fire: {
            bool found = false;
            // The first step whose bound reaches the volume wins, so the steps must be in
            // ascending order. With bounds of 10 and 50, a volume of 10 takes the first step and
            // 10.01 the second.
            for (const auto& step : co2_factors) {
                if (step.volume_bound >= r.vol) {
                    r.factor = step.factor;
                    found = true;
                    break;
                }
            }
            // No step matches a volume above the last bound, or one that is not a number, since
            // every comparison with that is false.
            if (!found) {
                if (blame_an_input(in, f, failure, units)) return false;
                failure = {"Check Inputs: the volume " +
                           format_fixed(from_si(Quantity::volume, units, r.vol), 2) + " " +
                           std::string(unit_symbol(Quantity::volume, units)) +
                           " is not a usable number"};
                return false;
            }
            break;
        }
        case Co2HazardKind::electrical:
            // A volume exactly at the bound already takes the second electrical factor.
            r.factor =
                r.vol < ELECTRICAL_VOLUME_BOUND ? CO2_HAZARDS[1].factor : CO2_HAZARDS[2].factor;
            break;
        case Co2HazardKind::listed:
            r.factor = row.factor;
            break;
    }
    r.base_weight = r.vol * r.factor;
    r.h_open = h_open;
    r.h = h;
    r.area_open = area_open;
    // Uses the hazard row's concentration; a required concentration typed by the user does not
    // change the leakage or the total here.
    r.leak_rate = get_leakage_rate(r.conc, h_open);
    const double leakage = area_open * r.leak_rate;
    r.extra_weight = leakage * 1.0;
    r.total_weight = r.base_weight + r.extra_weight;
    const double cylinders = r.total_weight / CYLINDER_SIZE_KG;
    // Tested before rounding up, because std::ceil would pass an infinity on as the count. The
    // hazards that skip the volume steps have their overflow caught here.
    if (!std::isfinite(cylinders)) {
        if (blame_an_input(in, f, failure, units)) return false;
        failure = {"Check Inputs: the total weight " +
                   format_fixed(from_si(Quantity::mass, units, r.total_weight), 2) + " " +
                   std::string(unit_symbol(Quantity::mass, units)) +
                   " gives no whole number of cylinders"};
        return false;
    }
    // A started cylinder counts as a whole one: at 45 kg each, 100 kg gives 2.22 and so 3.
    r.No_of_cylinders = std::ceil(cylinders);
    // The required concentration is a surface fire's; a deep-seated hazard has its own.
    if (row.kind == Co2HazardKind::surface_fire && !checked_required_conc(f, failure)) return false;
    // For a deep-seated hazard a required concentration is dropped without a range check, so a
    // leftover entry in that field does not fail the calculation.
    r.required_conc = row.kind == Co2HazardKind::surface_fire ? f.required_conc : std::nullopt;
    r.enclosure_temp = f.enclosure_temp;
    r.ventilation = f.ventilation;
    return true;
}

}  // namespace

Outcome<Co2Result> compute_co2_quantity(const Co2Inputs& in, const Co2Factors& co2_factors,
                                        UnitSystem units) {
    Failure failure;
    Co2Figures f;
    // The || chain stops at the first field that fails, so this order decides which message the
    // user sees when several are wrong.
    if (!read_input(in.length, f.length, failure) || !read_input(in.width, f.width, failure) ||
        !read_input(in.height, f.height, failure) || !read_input(in.area, f.area, failure) ||
        !read_input(in.opening_height, f.opening_height, failure) ||
        !read_condition(in.required_conc, f.required_conc, failure) ||
        !read_condition(in.enclosure_temp, f.enclosure_temp, failure))
        return failure;
    if (std::optional<double> ventilation; read_condition(in.ventilation, ventilation, failure))
        f.ventilation = ventilation.value_or(0);
    else
        return failure;
    Co2Result r;
    if (!compute_from_figures(in, f, co2_factors, r, failure, units)) return failure;
    return r;
}

namespace {

// Labels up to the leakage rate are padded to this width, the cylinder count's a
// little less; the compensation and the total are not padded.
constexpr std::size_t kLabelWidth = 20;
constexpr std::size_t kCylinderLabelWidth = 18;
constexpr std::size_t kRowCount = 9;
constexpr std::size_t kTotalRow = 7;

}  // namespace

void fill_co2_rows(const Co2Result& r, ResultRows& out) {
    auto& rows = out.rows;
    // Resizing keeps rows already present, so a reused `out` holds old content until each of the
    // nine is set below.
    rows.resize(kRowCount);
    set_text_row(rows[0], "System", kLabelWidth, "CO2 Total Flooding");
    set_text_row(rows[1], "Hazard", kLabelWidth, r.hazard);
    set_number_row(rows[2], "Volume", kLabelWidth, RowForm::fixed, r.vol, 2, " m\u00B3");
    set_number_row(rows[3], "Design Concentration", kLabelWidth, RowForm::fixed,
                   static_cast<double>(r.conc), 0, "%");
    set_number_row(rows[4], "Base Weight", kLabelWidth, RowForm::fixed, r.base_weight, 2, " kg");
    set_number_row(rows[5], "Leakage Rate", kLabelWidth, RowForm::fixed, r.leak_rate, 2,
                   " kg/min/m\u00B2");
    set_number_row(rows[6], "Compensation Weight (Opening)", 0, RowForm::fixed, r.extra_weight, 2,
                   " kg");
    set_number_row(rows[kTotalRow], "Total CO2 Required", 0, RowForm::fixed, r.total_weight, 2,
                   " kg");
    // The 45 in this text is separate from CYLINDER_SIZE_KG, which the count is divided by; the
    // two must be changed together.
    set_number_row(rows[8], "Cylinder Size", kCylinderLabelWidth, RowForm::whole, r.No_of_cylinders,
                   0, " x 45 kg");
    // The rule goes above the total, leaving the total and the cylinder count beneath it.
    out.rule_before = kTotalRow;
    out.rule = "----------------------------";
}

ResultRows co2_rows(const Co2Result& r) {
    ResultRows rows;
    fill_co2_rows(r, rows);
    return rows;
}

std::string format_co2_summary(const Co2Result& r) {
    return format_rows_summary(co2_rows(r));
}

}  // namespace brisane
