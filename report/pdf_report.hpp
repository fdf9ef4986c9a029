#pragma once
// The calculation reports, A4 PDF with the company header and footer on every page: one
// room's summary (a page, or more when the body flows over), and a whole project's.

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <stop_token>
#include <string_view>
#include <variant>

#include "core/design_check.hpp"
#include "core/outcome.hpp"
#include "project/calculation_record.hpp"
#include "project/project.hpp"
#include "report/unicode_fonts.hpp"

namespace brisane {

inline constexpr std::string_view footer_web_address = "www.vandrel-fire.example";

struct ReportRequest {
    std::string system_type;   // "Clean Agent" or "CO2"
    // The page's last calculation: its rows make the table, its checks follow it.
    // None before the page's first successful calculation: no table and no checks.
    std::optional<CalculationRecord> calculation;
    std::string space_tag;     // UTF-8, printed exactly as typed
    std::string project_name;  // UTF-8; empty -> "General Project"
    ProjectDetails details;    // the document block's texts; each empty one is a line to sign
    std::string logo_path;  // "logo.png" in the resource folder; any failure to use it is ignored
    std::function<std::tm()> clock;  // read once for each page drawn
    // For text that WinAnsi cannot show; without them such text prints as "?".
    UnicodeFontFiles unicode_fonts = system_unicode_fonts();
};

// Writes the whole report to a temporary file in the target's folder and renames it over
// `target` only when complete, so a failure never leaves a half-written report or destroys an
// existing one. The failure's message is the description for "Failed to export PDF: {description}".
Outcome<std::monostate> write_report(const std::filesystem::path& target,
                                     const ReportRequest& request);

inline constexpr std::string_view kProjectReportTitle = "Project Report";

struct ProjectReportRequest {
    Project project;  // its rooms are computed again while the report is written
    // The units every figure is shown in; none: the project's own.
    std::optional<UnitSystem> shown_units;
    std::string logo_path;
    std::function<std::tm()> clock;  // read once for each page drawn
    UnicodeFontFiles unicode_fonts = system_unicode_fonts();
};

// Called with (0, rooms) before the first page and after each room's section with the
// rooms done so far; returning false stops the export, which then fails with "cancelled"
// and writes nothing. Runs on the exporting thread.
using ReportProgress = std::function<bool(std::size_t rooms_done, std::size_t rooms_total)>;

// A stop requested through `stop` ends the export the same way within a room, between two
// of its lines, so that no room, however long its texts, holds up the one who asked.

// The most rooms a project report holds. The report is built whole in memory before it is
// written (complete or not at all), about 20 KiB a room: 40,000 rooms take some 0.8 GB; a
// project of more is refused before any work, so that the largest project file (447,391 rooms)
// cannot take 9 GB.
inline constexpr std::size_t kMaxReportRooms = 40'000;

// The project report: the list of rooms (a failed room with its message in place of its
// figures), the totals per agent, then each computed room's section exactly as its own
// report holds it. Written like write_report: complete or not at all. Everything it uses
// belongs to this call, so it may run on a worker thread while the window goes on. A project
// of more than kMaxReportRooms rooms fails at once: "the project report holds at most 40,000
// rooms; this project has N".
Outcome<std::monostate> write_project_report(const std::filesystem::path& target,
                                             const ProjectReportRequest& request,
                                             const ReportProgress& progress = {},
                                             std::stop_token stop = {});

// "Brisane System_{type}_Report.pdf"
std::string default_report_file_name(std::string_view system_type);

}  // namespace brisane
