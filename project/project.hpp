#pragma once
// A project: its name and an ordered list of rooms, each held as the inputs its
// page would show. Results are never kept; they are computed again from the
// inputs, so a reopened project gives the same summaries byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/design_check.hpp"
#include "core/outcome.hpp"
#include "project/rooms.hpp"

namespace brisane {

// The option texts of one room, indexed like calculator_form(calculator).options, in
// as few bytes as they fit: a project of half a million rooms is held whole, so a
// room costs about what its lines in the file do. An option not given takes the
// page's default when the room is computed.
class RoomInputs {
  public:
    bool given(std::size_t option) const { return ((mask_ >> option) & 1u) != 0; }
    // The option's text; empty when it is not given.
    std::string_view value(std::size_t option) const;
    void set(std::size_t option, std::string_view text);
    void erase(std::size_t option);
    // One bit per option, the lowest for the first.
    std::uint16_t given_mask() const { return mask_; }
    // Views of the texts, valid while this object is unchanged.
    RoomTextViews views() const;

    friend bool operator==(const RoomInputs&, const RoomInputs&) = default;

  private:
    static_assert(kMaxRoomOptions <= 16, "one bit per option");
    // Where the text of `option` begins (its length first) and ends.
    std::pair<std::size_t, std::size_t> slot(std::size_t option) const;

    // The given texts in option order, each after its length in 7-bit groups.
    std::string data_;
    std::uint16_t mask_ = 0;
};

struct ProjectRoom {
    std::string space_tag;
    RoomInputs texts;
    Calculator calculator = Calculator::clean_agent;

    friend bool operator==(const ProjectRoom&, const ProjectRoom&) = default;
};

// What a reviewing authority asks of a design document besides its figures; every text
// as typed, each may be empty. The report prints them in its document block.
struct ProjectDetails {
    std::string project_no;
    std::string document_no;
    std::string revision;
    std::string prepared_by;
    std::string checked_by;
    std::string approved_by;

    bool empty() const {
        return project_no.empty() && document_no.empty() && revision.empty() &&
               prepared_by.empty() && checked_by.empty() && approved_by.empty();
    }
    bool operator==(const ProjectDetails&) const = default;
};

// The details' members in the order the file and the report give them: each with its key
// in the project file and its label in the report's document block.
struct ProjectDetailField {
    std::string_view key;
    std::string_view label;
    std::string ProjectDetails::*member;
};
inline constexpr ProjectDetailField kProjectDetailFields[] = {
    {"project_no", "Project No.", &ProjectDetails::project_no},
    {"document_no", "Document No.", &ProjectDetails::document_no},
    {"revision", "Revision", &ProjectDetails::revision},
    {"prepared_by", "Prepared by", &ProjectDetails::prepared_by},
    {"checked_by", "Checked by", &ProjectDetails::checked_by},
    {"approved_by", "Approved by", &ProjectDetails::approved_by},
};

struct Project {
    std::string name;  // the navigation panel's project name; may be empty
    std::vector<ProjectRoom> rooms;
    ProjectDetails details;
    // One system for the whole project: the rooms' figures are typed in it, and every
    // figure of the project is shown in it.
    UnitSystem units = UnitSystem::si;
};

// The room's calculation, exactly as its page would run it, its figures typed in
// `units`: a maximum temperature that the design checks cannot read fails it as well.
Outcome<RoomRecord> compute_room(const ProjectRoom& room, UnitSystem units = UnitSystem::si);

// The room with its figures typed in `to` rather than `from`: each figure with a unit
// converted with the exact factors and written as a field would hold it (at most four
// decimals, trailing zeros dropped); a text that is no number, a per cent and a name
// stay as they are.
ProjectRoom convert_room(const ProjectRoom& room, UnitSystem from, UnitSystem to);

// The room with every absent figure that has a unit and a start value (20 °C, 0 m)
// given as that start value in `units` (68 °F, 0 ft), so that a page in those units shows
// what the calculation takes. SI rooms are returned as they are.
ProjectRoom with_start_values(const ProjectRoom& room, UnitSystem units);

// What the project table and the report's cover list show of one room.
struct RoomFigures {
    std::string system;  // the summary's "System" value: the agent, or "CO2 Total Flooding"
    std::string hazard;  // the fire class or the CO2 hazard
    double volume = 0;   // m³
    double mass = 0;     // total agent mass, kg
    std::optional<double> cylinders;  // 45 kg cylinders; CO2 rooms only
    // With NFPA 12's minimums in place of a smaller base weight: the mass and cylinders
    // a CO2 room's design takes (its own where no minimum applies); the mass otherwise.
    double design_mass = 0;
    std::optional<double> design_cylinders;
};

RoomFigures room_figures(const RoomRecord& record);

// The system and the hazard or class a room asks for, defaults filled in, for a
// room whose calculation failed and so has no figures.
RoomFigures requested_figures(const ProjectRoom& room);

// The design checks of a computed room, from its own maximum temperature and occupancy
// texts (typed in `units`), as its page would give them.
Outcome<DesignChecks> room_design_checks(const ProjectRoom& room, const RoomRecord& record,
                                         UnitSystem units = UnitSystem::si);

// The most serious level among the checks; nullopt when there are none.
std::optional<CheckLevel> worst_level(const DesignChecks& checks);

// Unrounded sums; each is formatted once, so the totals do not carry the rounding
// of every room.
struct ProjectTotals {
    std::array<double, AGENT_DATA.size()> agent_mass{};  // kg, by AGENT_DATA position
    std::array<std::size_t, AGENT_DATA.size()> agent_rooms{};
    double co2_mass = 0;       // kg
    double co2_cylinders = 0;  // each CO2 room is a system of its own: counts add up
    // The same with NFPA 12's minimums in place of smaller base weights.
    double co2_design_mass = 0;  // kg
    double co2_design_cylinders = 0;
    std::size_t co2_rooms = 0;
    std::size_t rooms = 0;
    std::size_t failed = 0;
};

struct ProjectResults {
    std::vector<Outcome<RoomRecord>> rooms;  // one per room, in order
    ProjectTotals totals;
};

void add_to_totals(ProjectTotals& totals, const Outcome<RoomRecord>& room);

// Every room computed from its texts, typed in the project's units; the results and
// totals are in SI.
ProjectResults compute_project(const Project& project);

// The totals as rows, one per agent used, then the CO2 mass and cylinders, in `units`;
// the report's totals table and format_project_totals are written from them.
ResultRows project_total_rows(const ProjectTotals& totals, UnitSystem units = UnitSystem::si);

// The totals as summary-style lines ("label: value"), one line per agent used,
// then the CO2 mass and cylinders when the project has CO2 rooms:
//   Rooms                 : 4
//   HFC-227ea (FM-200)    : 138.48 kg
//   CO2                   : 343.38 kg
//   CO2 Cylinders         : 9 x 45 kg
//   CO2 with NFPA 12 minimums: 353.00 kg in 9 cylinders
// A "Failed Rooms" line follows "Rooms" when a room could not be computed; the line of
// the minimums is there only when they change the CO2 total or its cylinders.
std::string format_project_totals(const ProjectTotals& totals, UnitSystem units = UnitSystem::si);

// The totals record for --json: the room counts, "agents" (each agent used with its
// unrounded "total_weight"), "co2_total_weight", "No_of_cylinders" as digits,
// "co2_design_total" (two decimals) and "co2_design_cylinders" with NFPA 12's minimums,
// and "summary" holding format_project_totals. One JSON object without a line feed.
// In US units "units":"us" follows "totals" and the masses are in pounds.
std::string json_project_totals(const ProjectTotals& totals, UnitSystem units = UnitSystem::si);

}  // namespace brisane
