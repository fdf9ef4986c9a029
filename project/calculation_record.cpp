/*
 * Assembles the record of one calculation: inputs, result, checks, the rows made from the result,
 * and the unit systems involved. The shorter overload and room_calculation both go through the
 * longer one, which fills every field set here.
 */
#include "project/calculation_record.hpp"

#include <utility>

namespace brisane {

CalculationRecord make_calculation_record(Calculator calculator, const RoomInputs& inputs,
                                          RoomRecord result, const DesignChecks& checks,
                                          UnitSystem units) {
    return make_calculation_record(calculator, inputs, std::move(result), checks, units, units);
}

CalculationRecord make_calculation_record(Calculator calculator, const RoomInputs& inputs,
                                          RoomRecord result, const DesignChecks& checks,
                                          UnitSystem units, UnitSystem computed_from) {
    CalculationRecord record;
    record.calculator = calculator;
    record.inputs = inputs;
    record.units = units;
    record.typed_units = units;
    record.result_units = computed_from;
    // The rows are made from `result` before the next line moves it away; swapped, they would be
    // read from a moved-from record.
    record.rows = result_rows(result, units, computed_from);
    record.result = std::move(result);
    record.checks = checks;
    return record;
}

CalculationRecord room_calculation(const ProjectRoom& room, const RoomRecord& record,
                                   UnitSystem typed, std::optional<UnitSystem> shown) {
    const Outcome<DesignChecks> checks = room_design_checks(room, record, typed);
    CalculationRecord calculation = make_calculation_record(
        room.calculator, room.texts, record, checks ? checks.value() : DesignChecks{},
        shown.value_or(typed), typed);
    // make_calculation_record has set typed_units to the units shown, which differ from `typed`
    // when `shown` names the other system.
    calculation.typed_units = typed;
    return calculation;
}

}  // namespace brisane
