/*
 * Scans the summary once from front to back and copies each cell into its own string, so the rows
 * do not depend on the summary's storage.
 */
#include "report/report_rows.hpp"

namespace brisane {

std::vector<ReportRow> summary_to_rows(std::string_view summary) {
    std::vector<ReportRow> rows;
    std::size_t start = 0;
    // A last line without a newline leaves start one past the size, which ends the loop.
    while (start <= summary.size()) {
        std::size_t end = summary.find('\n', start);
        if (end == std::string_view::npos) end = summary.size();
        const std::string_view line = summary.substr(start, end - start);
        if (line.find(':') != std::string_view::npos) {
            ReportRow row;
            std::size_t cell = 0;
            for (;;) {
                // Cells may be empty: "a::b" gives "a", "" and "b".
                const std::size_t colon = line.find(':', cell);
                row.emplace_back(line.substr(cell, colon == std::string_view::npos ? line.npos : colon - cell));
                if (colon == std::string_view::npos) break;
                cell = colon + 1;
            }
            rows.push_back(std::move(row));
        }
        start = end + 1;
    }
    return rows;
}

}  // namespace brisane
