#include "clean_agent/clean_agent_calc.hpp"

#include <cmath>
#include <initializer_list>
#include <string>

#include "core/number.hpp"
#include "core/shown_text.hpp"

namespace brisane {

const AgentRecord* find_agent(std::string_view agent) {
    for (const auto& entry : AGENT_DATA)
        if (entry.name == agent) return &entry.record;
    return nullptr;
}

double get_design_concentration(std::string_view agent, std::string_view f_class) {
    const AgentRecord* record = find_agent(agent);
    if (record == nullptr) record = &AGENT_DATA.front().record;
    if (f_class == "Class B") return record->ext_B_heptane * 1.3;
    if (f_class == "Class A") return record->conc_A;
    return record->conc_C;
}

std::string default_concentration_text(std::string_view agent, std::string_view f_class) {
    return format_fixed(get_design_concentration(agent, f_class), 2);
}

double get_altitude_factor(double alt) {
    double factor = 1.0;
    for (const auto& step : ALTITUDE_FACTORS)
        if (step.level <= alt) factor = step.factor;
    return factor;
}

namespace {

bool read_input(const FieldInput& input, double& out, Failure& failure) {
    return read_field_input(input, "Invalid Inputs: ", out, failure);
}

// The numbers of the fields of FmInputs, once read.
struct FmFigures {
    double length;
    double width;
    double height;
    double temp;
    double altitude;
    double conc;
    double safety;
};

// A double always holds 15 significant digits. A figure the summary prints with
// `decimals` decimals is a result only while all of those digits are held; past
// that, or when infinite or not a number, it is noise and the inputs are unusable.
bool is_held(double value, int decimals) {
    constexpr double kScale[] = {1, 10, 100, 1000, 10000};  // exact: as pow(10, decimals)
    return std::isfinite(value) && std::fabs(value) * kScale[decimals] < 1e15;
}

Failure unusable(std::string_view what, double value, int decimals, std::string_view unit) {
    const std::string shown =
        is_held(value, decimals) ? format_fixed(value, decimals) : format_shortest(value);
    return Failure{"Invalid Inputs: " + std::string(what) + " " + shown + " " + std::string(unit) +
                   " is not a usable number"};
}

// An input beyond the double's range, such as a length of 1e400, makes every result
// from it unusable: the failure names the input rather than the result.
struct Input {
    std::string_view what;
    double value;
    std::string_view unit;
    std::string_view typed;  // the text the value was read from; empty where it had none
};

// The first of `inputs` that is not finite, blamed for `result` as it was typed; else
// `result` itself.
Failure unusable_from(std::initializer_list<Input> inputs, Failure result) {
    for (const Input& input : inputs) {
        if (std::isfinite(input.value)) continue;
        if (input.typed.empty()) return unusable(input.what, input.value, 2, input.unit);
        return Failure{"Invalid Inputs: " + std::string(input.what) + " " + as_typed(input.typed) +
                       " " + std::string(input.unit) + " is not a usable number"};
    }
    return result;
}

}  // namespace

namespace {

// The quantity of fields read and found within what the calculation takes.
bool compute_from_figures(const AgentRecord& record, const FmInputs& inputs, const FmFigures& f,
                          FmResult& r, Failure& failure, UnitSystem units) {
    // A figure as the failure names it: in the units the inputs were typed in.
    const auto in = [units](Quantity quantity, double si) { return from_si(quantity, units, si); };
    const auto unit = [units](Quantity quantity) { return unit_symbol(quantity, units); };
    const auto fail = [&failure](Failure why) {
        failure = std::move(why);
        return false;
    };
    const double l = f.length, w = f.width, h = f.height, temp = f.temp, alt = f.altitude,
                 conc = f.conc, safety = f.safety;

    r.agent.assign(inputs.agent);
    r.f_class.assign(inputs.f_class);
    r.s_factor = safety / 100;
    r.vol = (l * w) * h;
    if (!is_held(r.vol, 2))
        return fail(unusable_from(
            {{"the length", in(Quantity::length, l), unit(Quantity::length), inputs.length.text},
             {"the width", in(Quantity::length, w), unit(Quantity::length), inputs.width.text},
             {"the height", in(Quantity::length, h), unit(Quantity::length), inputs.height.text}},
            unusable("the volume", in(Quantity::volume, r.vol), 2, unit(Quantity::volume))));
    r.s = record.ka + (record.kb * temp);
    // Below zero the linear vapour volume has left the range it describes.
    if (!(r.s > 0) || !is_held(r.s, 4))
        return fail(
            unusable_from({{"the minimum temperature", in(Quantity::temperature, temp),
                            unit(Quantity::temperature), inputs.temp.text}},
                          unusable("the specific volume", in(Quantity::specific_volume, r.s), 4,
                                   unit(Quantity::specific_volume))));
    r.conc = conc;
    r.temp = temp;
    r.alt = alt;
    const double per_volume = r.vol / r.s;
    const double ratio = conc / (100 - conc);
    r.weight = per_volume * ratio;
    r.cor_factor = get_altitude_factor(alt);
    const double corrected = r.weight * r.cor_factor;
    r.final_w = corrected * (1 + r.s_factor);
    if (!is_held(r.final_w, 2))
        return fail(unusable_from(
            {{"the safety factor", safety, "%", inputs.safety.text}},
            unusable("the total weight", in(Quantity::mass, r.final_w), 2, unit(Quantity::mass))));
    return true;
}

}  // namespace

Outcome<FmResult> compute_fm_quantity(const FmInputs& in, UnitSystem units) {
    const AgentRecord* record = find_agent(in.agent);
    if (record == nullptr)
        return Failure{"Invalid Inputs: unknown agent \"" + std::string(in.agent) + "\""};

    Failure failure;
    FmFigures f;
    if (!read_input(in.length, f.length, failure) || !read_input(in.width, f.width, failure) ||
        !read_input(in.height, f.height, failure))
        return failure;
    if (f.length == 0.0 || f.width == 0.0 || f.height == 0.0) return Failure{"Invalid Input"};
    if (!read_input(in.temp, f.temp, failure) || !read_input(in.altitude, f.altitude, failure) ||
        !read_input(in.conc, f.conc, failure))
        return failure;
    if (f.conc >= 100) return Failure{"Concentration is too high"};
    if (!read_input(in.safety, f.safety, failure)) return failure;
    FmResult r;
    if (!compute_from_figures(*record, in, f, r, failure, units)) return failure;
    return r;
}

namespace {

// Labels up to the altitude correction are padded to this width; the safety
// factor's label is padded less, the total's not at all.
constexpr std::size_t kLabelWidth = 20;
constexpr std::size_t kSafetyLabelWidth = 15;
constexpr std::size_t kRowCount = 9;
constexpr std::size_t kTotalRow = 8;

}  // namespace

void fill_fm_rows(const FmResult& r, ResultRows& out) {
    auto& rows = out.rows;
    rows.resize(kRowCount);
    set_text_row(rows[0], "System", kLabelWidth, r.agent);
    set_text_row(rows[1], "Hazard", kLabelWidth, r.f_class);
    set_number_row(rows[2], "Volume", kLabelWidth, RowForm::fixed, r.vol, 2, " m\u00B3");
    set_number_row(rows[3], "Specific Volume", kLabelWidth, RowForm::fixed, r.s, 4, " m\u00B3/kg");
    set_number_row(rows[4], "Design Concentration", kLabelWidth, RowForm::fixed, r.conc, 2, "%");
    set_number_row(rows[5], "Altitude", kLabelWidth, RowForm::shortest, r.alt, 0, " m");
    set_number_row(rows[6], "Altitude Correction", kLabelWidth, RowForm::shortest, r.cor_factor, 0,
                   "");
    // The percentage is the fraction times 100 again, as the summary has always shown it.
    set_number_row(rows[7], "Safety Factor", kSafetyLabelWidth, RowForm::shortest, r.s_factor * 100,
                   0, " %");
    set_number_row(rows[kTotalRow], "Total Weight Required", 0, RowForm::fixed, r.final_w, 2,
                   " kg");
    out.rule_before = kTotalRow;
    out.rule = "--------------------------------";
}

ResultRows fm_rows(const FmResult& r) {
    ResultRows rows;
    fill_fm_rows(r, rows);
    return rows;
}

std::string format_fm_summary(const FmResult& r) {
    return format_rows_summary(fm_rows(r));
}

}  // namespace brisane
