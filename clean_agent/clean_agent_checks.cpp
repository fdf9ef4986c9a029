#include "clean_agent/clean_agent_checks.hpp"

#include <algorithm>
#include <cmath>

#include "core/number.hpp"

namespace brisane {
namespace {

double specific_volume(const AgentRecord& agent, double temp) {
    return agent.ka + (agent.kb * temp);
}

// How much more agent the stepped altitude correction leaves than the air's pressure
// calls for: the table's steps lag behind the thinning air, so the mass supplied reaches
// more than the design concentration. Never below 1: a step that corrects more than the
// air does leaves the peak as the sea-level figure gives it.
double altitude_excess(double correction_factor, double pressure_ratio) {
    return std::max(1.0, correction_factor / pressure_ratio);
}

// The concentration that the mass supplied reaches when the room is at `temp`:
// the design ratio C/(100-C), raised by the safety factor, by the vapour's expansion
// from the minimum temperature and by the altitude excess, turned back into per cent.
double peak_concentration(const FmResult& r, const AgentRecord& agent, double temp, double excess) {
    const double ratio = r.conc / (100 - r.conc);
    const double expansion = specific_volume(agent, temp) / r.s;
    const double at_sea_level = (ratio * (1 + r.s_factor)) * expansion;
    // No agent stays none however thin the air (an infinite excess would make it not a number).
    const double x = at_sea_level == 0 ? at_sea_level : at_sea_level * excess;
    if (std::isinf(x)) return 100;
    return (100 * x) / (1 + x) + 0.0;  // + 0.0: no "-0.00 %" for a concentration of "-0"
}

void add_peak_check(DesignChecks& checks, const FmResult& r, const AgentEntry& entry,
                    double min_temp, std::optional<double> max_temp, bool occupied) {
    const AgentRecord& agent = entry.record;
    const double temp = max_temp ? std::max(min_temp, *max_temp) : min_temp;
    const double pressure_ratio = standard_pressure_ratio(r.alt);
    const double value =
        peak_concentration(r, agent, temp, altitude_excess(r.cor_factor, pressure_ratio));
    const bool above_noael_limit = value > agent.noael;
    const CheckLevel level = !above_noael_limit ? CheckLevel::ok
                             : occupied         ? CheckLevel::warning
                                                : CheckLevel::note;
    const PeakTemperature taken_at = !max_temp ? PeakTemperature::minimum
                                     : *max_temp >= min_temp
                                         ? PeakTemperature::maximum
                                         : PeakTemperature::minimum_above_maximum;
    checks.add(level, value,
               PeakConcentration{value, temp, taken_at, entry.name, agent.noael, agent.loael,
                                 occupied, r.cor_factor, pressure_ratio, r.alt});
}

// The concentration the design's ratio C/(100-C) reaches once raised by `gain`, in per cent.
double concentration_of_ratio(double ratio, double gain) {
    const double x = ratio * gain;
    return (100 * x) / (1 + x);
}

// Where the stepped correction is below the air's pressure ratio, the agent supplied
// reaches less than the design concentration before the safety factor: a note while the
// safety factor makes up for it, a warning where it does not.
void add_altitude_shortfall(DesignChecks& checks, const FmResult& r, double pressure_ratio) {
    if (!(r.cor_factor < pressure_ratio) || !(r.conc > 0)) return;
    const double ratio = r.conc / (100 - r.conc);
    const double shortfall = r.cor_factor / pressure_ratio;
    const double reached = concentration_of_ratio(ratio, shortfall);
    const double with_safety = concentration_of_ratio(ratio, (1 + r.s_factor) * shortfall);
    const CheckLevel level = with_safety < r.conc ? CheckLevel::warning : CheckLevel::note;
    checks.add(level, with_safety,
               AltitudeShortfall{r.cor_factor, pressure_ratio, r.alt, r.conc, reached, with_safety,
                                 r.s_factor * 100});
}

std::size_t class_index(std::string_view f_class) {
    for (std::size_t i = 0; i < FIRE_CLASSES.size(); ++i)
        if (FIRE_CLASSES[i] == f_class) return i;
    return FIRE_CLASSES.size() - 1;  // the rule gives any other label Class C's default
}

// The defaults as the design concentration field shows them (two decimals),
// read back: the value a calculation with an untouched field works with.
double shown_default(std::size_t agent, std::size_t f_class) {
    static const auto table = [] {
        std::array<std::array<double, FIRE_CLASSES.size()>, AGENT_DATA.size()> shown{};
        for (std::size_t a = 0; a < AGENT_DATA.size(); ++a)
            for (std::size_t k = 0; k < FIRE_CLASSES.size(); ++k)
                shown[a][k] =
                    read_number(default_concentration_text(AGENT_DATA[a].name, FIRE_CLASSES[k]))
                        .value();
        return shown;
    }();
    return table[agent][f_class];
}

std::size_t agent_index(std::string_view agent) {
    for (std::size_t i = 0; i < AGENT_DATA.size(); ++i)
        if (AGENT_DATA[i].name == agent) return i;
    return AGENT_DATA.size();
}

}  // namespace

double standard_pressure_ratio(double altitude) {
    const double base = 1 - (2.25577e-5 * altitude);
    return base > 0 ? std::pow(base, 5.25588) : 0.0;
}

namespace {

// The checks of a calculation, with the maximum temperature read.
DesignChecks fm_checks(const FmResult& r, std::optional<double> max_temp, bool occupied) {
    const double min_temp = r.temp;
    DesignChecks checks;
    const std::size_t agent = agent_index(r.agent);
    if (agent == AGENT_DATA.size()) return checks;
    add_peak_check(checks, r, AGENT_DATA[agent], min_temp, max_temp, occupied);

    const std::size_t f_class = class_index(r.f_class);
    const double fallback = shown_default(agent, f_class);
    if (r.conc < fallback) {
        checks.add(CheckLevel::warning, fallback,
                   BelowDefaultConcentration{r.conc, fallback, AGENT_DATA[agent].name,
                                             FIRE_CLASSES[f_class]});
    }
    if (max_temp && *max_temp < min_temp)
        checks.add(CheckLevel::warning, std::nullopt, TemperatureOrder{*max_temp, min_temp});
    add_altitude_shortfall(checks, r, standard_pressure_ratio(r.alt));
    const AltitudeStep& top = ALTITUDE_FACTORS.back();
    if (r.alt > top.level)
        checks.add(CheckLevel::note, std::nullopt,
                   AltitudeBeyondTable{r.alt, top.level, top.factor});
    return checks;
}

}  // namespace

Outcome<DesignChecks> check_fm_design(const FmResult& r, const FmCheckInputs& extra) {
    std::optional<double> max_temp;
    if (!extra.max_temp.empty()) {
        double read = 0;
        Failure failure;
        if (!read_field_input(extra.max_temp, "Invalid Inputs: ", read, failure)) return failure;
        max_temp = read;
    }
    return fm_checks(r, max_temp, extra.occupied);
}

}  // namespace brisane
