#include "co2/co2_calc.hpp"

#include <cmath>

#include "core/number.hpp"
#include "core/summary_style.hpp"

namespace brisane {

Co2Factors default_co2_factors() {
    return {{3.96, 1.15},  {14.15, 1.07}, {45.28, 1.01},
            {127.35, 0.9}, {1415.0, 0.8}, {std::numeric_limits<double>::infinity(), 0.77}};
}

DeepSeatedFactors default_deep_seated_factors() {
    return {{std::string(CO2_HAZARD_LABELS[1]), 50, 1.6},
            {std::string(CO2_HAZARD_LABELS[2]), 50, 1.33},
            {std::string(CO2_HAZARD_LABELS[3]), 65, 2.0},
            {std::string(CO2_HAZARD_LABELS[4]), 75, 2.66}};
}

double get_leakage_rate(int concentration, double height) {
    const LeakageCurve* curve = &LEAKAGE_DATA.back().second;
    for (const auto& [conc, points] : LEAKAGE_DATA)
        if (conc == concentration) curve = &points;
    for (std::size_t i = 0; i + 1 < curve->size(); ++i) {
        const auto [h1, r1] = (*curve)[i];
        const auto [h2, r2] = (*curve)[i + 1];
        if (h1 <= height && height <= h2) {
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
        if (!found) {
            failure = {"Check Inputs: the volume " + format_fixed(r.vol, 2) +
                       " m\u00B3 is not a usable number"};
            return false;
        }
    } else if (hazard.find("Electrical") != std::string_view::npos) {
        r.conc = 50;
        r.factor = r.vol < 56.6 ? 1.6 : 1.33;
    } else if (hazard.find("Record") != std::string_view::npos) {
        r.conc = 65;
        r.factor = 2.0;
    } else {
        r.conc = 75;
        r.factor = 2.66;
    }

    r.base_weight = r.vol * r.factor;
    r.h_open = h_open;
    r.leak_rate = get_leakage_rate(r.conc, h_open);
    const double leakage = area_open * r.leak_rate;
    r.extra_weight = leakage * 1.0;
    r.total_weight = r.base_weight + r.extra_weight;
    const double cylinders = r.total_weight / CYLINDER_SIZE_KG;
    if (!std::isfinite(cylinders)) {
        failure = {"Check Inputs: the total weight " + format_fixed(r.total_weight, 2) +
                   " kg gives no whole number of cylinders"};
        return false;
    }
    r.No_of_cylinders = std::ceil(cylinders);
    return true;
}

std::string format_co2_summary(const Co2Result& r) {
    std::string out;
    out.reserve(400);
    append_co2_summary(out, r);
    return out;
}

namespace {

template <typename Style>
void write_co2_summary_as(TextWriter& out, const Co2Result& r) {
    out.put("System              : CO2 Total Flooding");
    out.put(Style::kLineBreak);
    out.put("Hazard              : ");
    Style::name(out, r.hazard);
    out.put(Style::kLineBreak);
    out.put("Volume              : ");
    write_fixed(out, r.vol, 2);
    out.put(" m\u00B3");
    out.put(Style::kLineBreak);
    out.put("Design Concentration: ");
    write_fixed(out, static_cast<double>(r.conc), 0);
    out.put("%");
    out.put(Style::kLineBreak);
    out.put("Base Weight         : ");
    write_fixed(out, r.base_weight, 2);
    out.put(" kg");
    out.put(Style::kLineBreak);
    out.put("Leakage Rate        : ");
    write_fixed(out, r.leak_rate, 2);
    out.put(" kg/min/m\u00B2");
    out.put(Style::kLineBreak);
    out.put("Compensation Weight (Opening): ");
    write_fixed(out, r.extra_weight, 2);
    out.put(" kg");
    out.put(Style::kLineBreak);
    out.put("----------------------------");
    out.put(Style::kLineBreak);
    out.put("Total CO2 Required: ");
    write_fixed(out, r.total_weight, 2);
    out.put(" kg");
    out.put(Style::kLineBreak);
    out.put("Cylinder Size     : ");
    write_whole(out, r.No_of_cylinders);
    out.put(" x 45 kg");
}

}  // namespace

void append_co2_summary(std::string& out, const Co2Result& r) {
    TextWriter writer(out);
    write_co2_summary_as<PlainSummary>(writer, r);
}

void append_co2_summary_json(std::string& out, const Co2Result& r) {
    TextWriter writer(out);
    write_co2_summary_json(writer, r);
}

void write_co2_summary_json(TextWriter& out, const Co2Result& r) {
    write_co2_summary_as<JsonSummary>(out, r);
}

}  // namespace brisane
