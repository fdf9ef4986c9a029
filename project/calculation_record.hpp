#pragma once
// What a page keeps of its last successful calculation, beside its summary: the
// inputs as they were typed, the result, its rows and its design checks. The
// report prints from it, and the page compares its fields with its inputs; none
// of it is read from the fields again once the calculation has run.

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
    UnitSystem units = UnitSystem::si;  // what the inputs are typed and the figures shown in

    // The result summary, written from the rows.
    std::string summary() const { return format_rows_summary(rows); }
};

// The record of `result`, computed from `inputs` typed in `units`, with its rows.
CalculationRecord make_calculation_record(Calculator calculator, const RoomInputs& inputs,
                                          RoomRecord result, const DesignChecks& checks,
                                          UnitSystem units = UnitSystem::si);

// The record of a computed room, as its page would keep it after Calculate. Checks that
// fail (a maximum temperature the page would refuse) are left out; compute_room fails
// such a room before it gets here. `units` are the project's.
CalculationRecord room_calculation(const ProjectRoom& room, const RoomRecord& record,
                                   UnitSystem units = UnitSystem::si);

}  // namespace brisane
