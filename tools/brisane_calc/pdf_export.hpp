#pragma once
// The calculation report from the command line: the same file the window's
// "Generate PDF" writes, with the path given instead of asked for.

#include <filesystem>
#include <string>
#include <variant>

#include "core/outcome.hpp"
#include "project/calculation_record.hpp"
#include "project/project.hpp"
#include "project/rooms.hpp"

namespace brisane::cli {

struct PdfExport {
    std::filesystem::path target;
    std::string project_name;  // empty -> the report prints "General Project"
    std::string space_tag;
    ProjectDetails details;  // the document block's texts
};

// False in a build without the report library (the Windows cross build), where --pdf is
// refused before anything is computed.
bool pdf_reports_available();

// The failure's message is the description that follows "Failed to export PDF: ".
// The report of `calculation`, its checks printed after the table as the window prints them.
Outcome<std::monostate> export_pdf(const CalculationRecord& calculation, const PdfExport& request);

// The project report, with the same logo and clock, its figures in `shown`; the message
// as for export_pdf.
Outcome<std::monostate> export_project_pdf(const Project& project,
                                           const std::filesystem::path& target,
                                           UnitSystem shown = UnitSystem::si);

}  // namespace brisane::cli
