#pragma once
// Calculation records for the suites that print them: one of a calculation's result,
// and one of rows made up for a test of the table itself.

#include <string_view>
#include <utility>
#include <vector>

#include "clean_agent/clean_agent_checks.hpp"
#include "co2/co2_checks.hpp"
#include "project/calculation_record.hpp"

namespace brisane::testing {

inline CalculationRecord record_of(const FmResult& result, const DesignChecks& checks = {}) {
    return make_calculation_record(Calculator::clean_agent, RoomInputs{}, result, checks);
}

inline CalculationRecord record_of(const Co2Result& result, const DesignChecks& checks = {}) {
    return make_calculation_record(Calculator::co2, RoomInputs{}, result, checks);
}

// Rows of a label and a text each, the labels padded to `label_width`. The labels are
// views: they must outlive the record.
inline CalculationRecord record_of_rows(
    const std::vector<std::pair<std::string_view, std::string_view>>& rows,
    std::size_t label_width = 0) {
    CalculationRecord record;
    for (const auto& [label, value] : rows)
        set_text_row(record.rows.rows.emplace_back(), label, label_width, value);
    return record;
}

}  // namespace brisane::testing
