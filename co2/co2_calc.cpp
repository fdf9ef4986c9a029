/*
 * Turns a room's size, hazard and openings into a CO2 weight and a number of cylinders, then into
 * the rows of a summary. The text overload reads its fields into Co2Figures and hands them on to
 * the bool overload, which does the arithmetic, takes the leakage rate from get_leakage_rate and
 * reports unusable numbers through Failure. A finished Co2Result feeds fill_co2_rows, and both the
 * plain and the JSON summary are written from those rows. The one state kept between calls is a
 * set of rows per thread.
 */
#include "co2/co2_calc.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "core/number.hpp"
#include "core/text_writer.hpp"

namespace brisane {

Co2Factors default_co2_factors() {
    // The calculation takes the first bound not below the volume, so the rising order matters: 60
    // m³ passes 45.28 and takes 0.9 from the 127.35 row. The position of a row also picks its
    // entry in CO2_SURFACE_MINIMUMS, so the two tables change together.
    return {{3.96, 1.15},  {14.15, 1.07}, {45.28, 1.01},
            {127.35, 0.9}, {1415.0, 0.8}, {std::numeric_limits<double>::infinity(), 0.77}};
}

DeepSeatedFactors default_deep_seated_factors() {
    // compute_co2_quantity carries these concentrations and factors in its own branches and does
    // not read this table, so a change here has to be made there too.
    return {{std::string(CO2_HAZARD_LABELS[1]), 50, 1.6},
            {std::string(CO2_HAZARD_LABELS[2]), 50, 1.33},
            {std::string(CO2_HAZARD_LABELS[3]), 65, 2.0},
            {std::string(CO2_HAZARD_LABELS[4]), 75, 2.66}};
}

double get_leakage_rate(int concentration, double height) {
    // A concentration without a curve of its own falls back to the last one, 75 %.
    const LeakageCurve* curve = &LEAKAGE_DATA.back().second;
    for (const auto& [conc, points] : LEAKAGE_DATA)
        if (conc == concentration) curve = &points;
    for (std::size_t i = 0; i + 1 < curve->size(); ++i) {
        const auto [h1, r1] = (*curve)[i];
        const auto [h2, r2] = (*curve)[i + 1];
        if (h1 <= height && height <= h2) {
            // For 40 % and 1.2 m, between 1.0 m (68) and 1.5 m (92): 0.2 * 24 = 4.8, divided by
            // 0.5 is 9.6, so the rate is 77.6.
            const double product = (height - h1) * (r2 - r1);
            const double quotient = product / (h2 - h1);
            return r1 + quotient;
        }
    }
    return curve->back().rate;
}

namespace {

bool read_input(std::string_view text, double& out, Failure& failure) {
    return read_field(text, "Check Inputs: ", out, failure);
}

}  // namespace

Outcome<Co2Result> compute_co2_quantity(const Co2Inputs& in, const Co2Factors& co2_factors) {
    Failure failure;
    Co2Figures f;
    // Reading stops at the first field that fails, so the failure is about that field even if
    // later ones are bad too.
    if (!read_input(in.length, f.length, failure) || !read_input(in.width, f.width, failure) ||
        !read_input(in.height, f.height, failure) || !read_input(in.area, f.area, failure) ||
        !read_input(in.opening_height, f.opening_height, failure))
        return failure;
    return compute_co2_quantity(in.hazard, f, co2_factors);
}

Outcome<Co2Result> compute_co2_quantity(std::string_view hazard, const Co2Figures& figures,
                                        const Co2Factors& co2_factors) {
    Co2Result r;
    Failure failure;
    if (!compute_co2_quantity(hazard, figures, co2_factors, r, failure)) return failure;
    return r;
}

namespace {

// An input beyond the double's range, such as a length of 1e400, makes every result
// from it unusable: the failure names the first such input rather than the result.
bool blame_an_input(const Co2Figures& f, Failure& failure) {
    // The order here decides which input is named when several are not finite.
    const std::pair<std::string_view, double> inputs[] = {{"the length", f.length},
                                                          {"the width", f.width},
                                                          {"the height", f.height},
                                                          {"the opening area", f.area},
                                                          {"the opening height", f.opening_height}};
    for (const auto& [what, value] : inputs) {
        if (std::isfinite(value)) continue;
        const bool area = what == "the opening area";
        failure = {"Check Inputs: " + std::string(what) + " " + format_shortest(value) +
                   (area ? " m\u00B2" : " m") + " is not a usable number"};
        return true;
    }
    // With every input finite, `failure` is left alone and the caller words its own.
    return false;
}

}  // namespace

// On false, `r` may already hold the new hazard, volume and concentration beside older figures, so
// it must not be used.
bool compute_co2_quantity(std::string_view hazard, const Co2Figures& f,
                          const Co2Factors& co2_factors, Co2Result& r, Failure& failure) {
    const double l = f.length, w = f.width, h = f.height, area_open = f.area,
                 h_open = f.opening_height;
    r.hazard.assign(hazard);
    const double floor_area = l * w;
    r.vol = floor_area * h;

    if (hazard == SURFACE_FIRE) {
        r.conc = 40;
        bool found = false;
        for (const auto& step : co2_factors) {
            if (step.volume_bound >= r.vol) {
                r.factor = step.factor;
                found = true;
                break;
            }
        }
        // With an infinite last bound only a NaN volume matches no step, for example an infinite
        // length times a width of 0.
        if (!found) {
            if (blame_an_input(f, failure)) return false;
            failure = {"Check Inputs: the volume " + format_fixed(r.vol, 2) +
                       " m\u00B3 is not a usable number"};
            return false;
        }
    } else if (hazard.find("Electrical") != std::string_view::npos) {
        // Both electrical labels come here, and the volume, not the label, sets the factor: 50 m³
        // needs 80 kg, while 60 m³ needs 79.8 kg. Exactly 56.6 m³ counts as large.
        r.conc = 50;
        r.factor = r.vol < 56.6 ? 1.6 : 1.33;
    } else if (hazard.find("Record") != std::string_view::npos) {
        r.conc = 65;
        r.factor = 2.0;
    } else {
        // Any hazard text not matched above ends here, so a new label needs a branch of its own.
        r.conc = 75;
        r.factor = 2.66;
    }

    r.base_weight = r.vol * r.factor;
    // The opening and the room height are kept for check_co2_design, which sees the result but not
    // the figures.
    r.h_open = h_open;
    r.h = h;
    r.area_open = area_open;
    r.leak_rate = get_leakage_rate(r.conc, h_open);
    const double leakage = area_open * r.leak_rate;
    // The rate is per minute, so this is the loss of one minute.
    r.extra_weight = leakage * 1.0;
    r.total_weight = r.base_weight + r.extra_weight;
    const double cylinders = r.total_weight / CYLINDER_SIZE_KG;
    // Finite inputs can still overflow: 1e200 m by 1e200 m gives an infinite volume, which passes
    // the infinite bound above and is caught here.
    if (!std::isfinite(cylinders)) {
        if (blame_an_input(f, failure)) return false;
        failure = {"Check Inputs: the total weight " + format_fixed(r.total_weight, 2) +
                   " kg gives no whole number of cylinders"};
        return false;
    }
    // A part cylinder counts as a whole one: 92.8 kg / 45 is 2.06, so 3.
    r.No_of_cylinders = std::ceil(cylinders);
    return true;
}

namespace {

// Labels up to the leakage rate are padded to this width, the cylinder count's a
// little less; the compensation and the total are not padded.
constexpr std::size_t kLabelWidth = 20;
constexpr std::size_t kCylinderLabelWidth = 18;
// Must match the rows fill_co2_rows sets by index; a row added above the total also moves
// kTotalRow, which places the rule.
constexpr std::size_t kRowCount = 9;
constexpr std::size_t kTotalRow = 7;

}  // namespace

void fill_co2_rows(const Co2Result& r, ResultRows& out) {
    auto& rows = out.rows;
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
    // The 45 in this text is separate from CYLINDER_SIZE_KG, so a new size means changing both.
    set_number_row(rows[8], "Cylinder Size", kCylinderLabelWidth, RowForm::whole, r.No_of_cylinders,
                   0, " x 45 kg");
    out.rule_before = kTotalRow;
    out.rule = "----------------------------";
}

ResultRows co2_rows(const Co2Result& r) {
    ResultRows rows;
    fill_co2_rows(r, rows);
    return rows;
}

namespace {

// The rows of the summary a batch writes room after room: filled in place, so
// their texts keep their storage.
const ResultRows& reused_co2_rows(const Co2Result& r) {
    // One per thread, so threads do not share rows; the returned reference shows the new result
    // after the next call on the same thread.
    thread_local ResultRows rows;
    fill_co2_rows(r, rows);
    return rows;
}

}  // namespace

std::string format_co2_summary(const Co2Result& r) {
    return format_rows_summary(reused_co2_rows(r));
}

void write_co2_summary_json(TextWriter& out, const Co2Result& r) {
    write_rows_summary_json(out, reused_co2_rows(r));
}

}  // namespace brisane
