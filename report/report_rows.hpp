#pragma once
// Turns a result summary into the report's table rows.

#include <string>
#include <string_view>
#include <vector>

namespace brisane {

using ReportRow = std::vector<std::string>;

// One row per summary line that holds a colon, cut at every colon; nothing is
// trimmed. Lines without a colon (the dashes, an empty text) are dropped.
std::vector<ReportRow> summary_to_rows(std::string_view summary);

}  // namespace brisane
