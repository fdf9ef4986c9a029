#pragma once
// What a page keeps of its last successful calculation, beside its summary: the
// inputs as they were typed, the result, its rows and its design checks. The
// report prints from it, and the page compares its fields with its inputs; none
// of it is read from the fields again once the calculation has run.

#include <optional>
#include <string>

#include "core/design_check.hpp"
#include "core/result_rows.hpp"
#include "project/project.hpp"
#include "project/rooms.hpp"

namespace brisane {

struct CalculationRecord {
    Calculator calculator = Calculator::clean_agent;
    // Indexed like calculator_form(calculator).options; an option not given took
    // the page's default. A page's fields as a project room hold the same texts
    // while they are unchanged.
    RoomInputs inputs;
    RoomRecord result;   // in SI, as every calculation runs
    ResultRows rows;     // those of `result` in `units`: the summary's and the report table's
    DesignChecks checks;  // in SI; their texts are written in `units`
    UnitSystem units = UnitSystem::si;        // what the figures are shown in
    UnitSystem typed_units = UnitSystem::si;  // what `inputs` are typed in
    // What the figures `result` was computed from were typed in: `typed_units`, unless
    // the inputs have been converted since.
    UnitSystem result_units = UnitSystem::si;

    // The result summary, written from the rows.
    std::string summary() const { return format_rows_summary(rows); }
};

// The record of `result`, computed from `inputs` typed in `units`, with its rows.
// `computed_from` are the units the figures of `result` were typed in, where `inputs`
// have since been converted (a page's units switched): its rows show them as the
// converted fields hold them.
CalculationRecord make_calculation_record(Calculator calculator, const RoomInputs& inputs,
                                          RoomRecord result, const DesignChecks& checks,
                                          UnitSystem units = UnitSystem::si);
CalculationRecord make_calculation_record(Calculator calculator, const RoomInputs& inputs,
                                          RoomRecord result, const DesignChecks& checks,
                                          UnitSystem units, UnitSystem computed_from);

// The record of a computed room, as its page would keep it after Calculate. Checks that
// fail (a maximum temperature the page would refuse) are left out; compute_room fails
// such a room before it gets here. `typed` are the project's units, `shown` those
// the record shows (the project's unless told otherwise).
CalculationRecord room_calculation(const ProjectRoom& room, const RoomRecord& record,
                                   UnitSystem typed = UnitSystem::si,
                                   std::optional<UnitSystem> shown = std::nullopt);

}  // namespace brisane
