#include "clean_agent/clean_agent_checks.hpp"

#include <algorithm>
#include <cmath>

#include "core/number.hpp"
#include "core/text_writer.hpp"

namespace brisane {
namespace {

using namespace std::literals;

// Wordings of "peak-concentration", by the limit the peak passes.
enum PeakForm : int { within_noael, above_noael, above_loael, above_noael_no_loael };

// Figures of "peak-concentration".
// has_max: 0 none given, 1 the maximum used, 2 given but below the minimum.
enum PeakFigure : std::size_t { peak, peak_temp, noael, loael, has_max };

// A check's figures are stated with two decimals.
void write_number(TextWriter& out, double value) {
    write_fixed(out, value, 2);
}

void write_occupancy(TextWriter& out, const DesignCheck& check) {
    if (check.level == CheckLevel::note) out.put(" (the space is not normally occupied)"sv);
}

void write_peak(TextWriter& out, const DesignCheck& c) {
    const auto& f = c.figures;
    out.put("Peak concentration "sv);
    write_number(out, f[peak]);
    out.put(" % at "sv);
    write_number(out, f[peak_temp]);
    out.put(f[has_max] == 0   ? " \u00B0C (no maximum temperature given: the minimum)"
            : f[has_max] == 1 ? " \u00B0C (maximum temperature)"
                              : " \u00B0C (the minimum: the maximum temperature is below it)");
    switch (c.form) {
        case within_noael:
            out.put(" is within the NOAEL of "sv);
            write_number(out, f[noael]);
            out.put(" % for "sv);
            out.put(c.subject);
            out.put(": NFPA 2001 permits it in a normally occupied space"sv);
            break;
        case above_noael:
            out.put(" is above the NOAEL of "sv);
            write_number(out, f[noael]);
            out.put(" % for "sv);
            out.put(c.subject);
            out.put(", not above the LOAEL of "sv);
            write_number(out, f[loael]);
            out.put(" %: NFPA 2001 permits a normally occupied space only with exposure limited"sv);
            break;
        case above_loael:
            out.put(" is above the LOAEL of "sv);
            write_number(out, f[loael]);
            out.put(" % for "sv);
            out.put(c.subject);
            out.put(": NFPA 2001 permits no normally occupied space above the LOAEL"sv);
            break;
        default:
            out.put(" is above the NOAEL of "sv);
            write_number(out, f[noael]);
            out.put(" % for "sv);
            out.put(c.subject);
            out.put(", whose LOAEL is not established above "sv);
            write_number(out, f[noael]);
            out.put(" %: NFPA 2001 permits a normally occupied space only with exposure limited"sv);
            break;
    }
    write_occupancy(out, c);
}

void write_below_default(TextWriter& out, const DesignCheck& c) {
    out.put("Design concentration "sv);
    write_number(out, c.figures[0]);
    out.put(" % is below the default of "sv);
    write_number(out, c.figures[1]);
    out.put(" % for "sv);
    out.put(c.subject);
    out.put(", "sv);
    out.put(FIRE_CLASSES[static_cast<std::size_t>(c.form)]);
    out.put(": NFPA 2001's minimum design concentration for the agent and class"sv);
}

void write_temperature_order(TextWriter& out, const DesignCheck& c) {
    out.put("Maximum temperature "sv);
    write_number(out, c.figures[0]);
    out.put(" \u00B0C is below the minimum temperature "sv);
    write_number(out, c.figures[1]);
    out.put(" \u00B0C: the peak concentration is taken at the minimum; check both temperatures"sv);
}

void write_altitude(TextWriter& out, const DesignCheck& c) {
    out.put("Altitude "sv);
    write_number(out, c.figures[0]);
    out.put(" m is above "sv);
    write_number(out, c.figures[1]);
    out.put(" m, the top of the altitude table: the correction stays at "sv);
    write_number(out, c.figures[2]);
    out.put(" and does not follow the thinner air further"sv);
}

double specific_volume(const AgentRecord& agent, double temp) {
    return agent.ka + (agent.kb * temp);
}

// The concentration that the mass supplied reaches when the room is at `temp`:
// the design ratio C/(100-C), raised by the safety factor and by the vapour's
// expansion from the minimum temperature, turned back into per cent.
double peak_concentration(const FmResult& r, const AgentRecord& agent, double temp) {
    const double ratio = r.conc / (100 - r.conc);
    const double expansion = specific_volume(agent, temp) / r.s;
    const double x = (ratio * (1 + r.s_factor)) * expansion;
    if (std::isinf(x)) return 100;
    return (100 * x) / (1 + x) + 0.0;  // + 0.0: no "-0.00 %" for a concentration of "-0"
}

void add_peak_check(DesignChecks& checks, const FmResult& r, const AgentRecord& agent,
                    const AgentExposureLimits& limits, double min_temp,
                    std::optional<double> max_temp, bool occupied) {
    const double temp = max_temp ? std::max(min_temp, *max_temp) : min_temp;
    const double value = peak_concentration(r, agent, temp);
    const bool above_noael_limit = value > limits.noael;
    const CheckLevel level = !above_noael_limit ? CheckLevel::ok
                             : occupied         ? CheckLevel::warning
                                                : CheckLevel::note;
    DesignCheck& c = checks.add("peak-concentration", level, write_peak, value);
    c.subject = limits.agent;
    const double which_temp = !max_temp ? 0.0 : *max_temp >= min_temp ? 1.0 : 2.0;
    c.figures = {value, temp, limits.noael, limits.loael.value_or(limits.noael), which_temp};
    if (!above_noael_limit)
        c.form = within_noael;
    else if (!limits.loael)
        c.form = above_noael_no_loael;
    else
        c.form = value > *limits.loael ? above_loael : above_noael;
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

// The limits are listed in the agents' order, so that the agent found once finds them.
constexpr bool limits_follow_the_agents() {
    if (AGENT_EXPOSURE_LIMITS.size() != AGENT_DATA.size()) return false;
    for (std::size_t i = 0; i < AGENT_DATA.size(); ++i)
        if (AGENT_EXPOSURE_LIMITS[i].agent != AGENT_DATA[i].name) return false;
    return true;
}
static_assert(limits_follow_the_agents());

std::size_t agent_index(std::string_view agent) {
    for (std::size_t i = 0; i < AGENT_DATA.size(); ++i)
        if (AGENT_DATA[i].name == agent) return i;
    return AGENT_DATA.size();
}

}  // namespace

const AgentExposureLimits* find_exposure_limits(std::string_view agent) {
    for (const auto& limits : AGENT_EXPOSURE_LIMITS)
        if (limits.agent == agent) return &limits;
    return nullptr;
}

DesignChecks fm_design_checks(const FmResult& r, std::optional<double> max_temp, bool occupied) {
    DesignChecks checks;
    fm_design_checks(r, max_temp, occupied, checks);
    return checks;
}

void fm_design_checks(const FmResult& r, std::optional<double> max_temp, bool occupied,
                      DesignChecks& checks) {
    const double min_temp = r.temp;
    checks.clear();
    const std::size_t agent = agent_index(r.agent);
    if (agent == AGENT_DATA.size()) return;
    const AgentExposureLimits* limits = &AGENT_EXPOSURE_LIMITS[agent];
    const AgentRecord& record = AGENT_DATA[agent].record;

    add_peak_check(checks, r, record, *limits, min_temp, max_temp, occupied);

    const std::size_t f_class = class_index(r.f_class);
    const double fallback = shown_default(agent, f_class);
    if (r.conc < fallback) {
        DesignCheck& c = checks.add("below-default-concentration", CheckLevel::warning,
                                    write_below_default, fallback);
        c.figures = {r.conc, fallback};
        c.subject = AGENT_DATA[agent].name;
        c.form = static_cast<int>(f_class);
    }
    if (max_temp && *max_temp < min_temp) {
        checks.add("temperature-order", CheckLevel::warning, write_temperature_order).figures = {
            *max_temp, min_temp};
    }
    const AltitudeStep& top = ALTITUDE_FACTORS.back();
    if (r.alt > top.level) {
        checks.add("altitude-beyond-table", CheckLevel::note, write_altitude).figures = {
            r.alt, top.level, top.factor};
    }
}

Outcome<DesignChecks> check_fm_design(const FmResult& r, const FmCheckInputs& extra) {
    DesignChecks checks;
    Failure failure;
    if (!check_fm_design(r, extra, checks, failure)) return failure;
    return checks;
}

bool check_fm_design(const FmResult& r, const FmCheckInputs& extra, DesignChecks& checks,
                     Failure& failure) {
    std::optional<double> max_temp;
    if (!extra.max_temp.empty()) {
        double read = 0;
        if (!read_field(extra.max_temp, "Invalid Inputs: ", read, failure)) return false;
        max_temp = read;
    }
    fm_design_checks(r, max_temp, extra.occupied, checks);
    return true;
}

}  // namespace brisane
