/*
 * Copies a calculation or a whole project into a report request, adds the logo path and the clock
 * that both kinds of report share, and returns the report writer's outcome to the caller as it is.
 */
#include "tools/brisane_calc/pdf_export.hpp"

#include "core/clock.hpp"
#include "core/resource_folder.hpp"
#include "report/pdf_report.hpp"

namespace brisane::cli {

bool pdf_reports_available() {
    return true;
}

Outcome<std::monostate> export_pdf(const CalculationRecord& calculation, const PdfExport& request) {
    ReportRequest report;
    // Taken from the record's own calculator, so the report cannot name another system than the
    // one computed.
    report.system_type = system_type(calculation.calculator);
    report.calculation = calculation;
    report.space_tag = request.space_tag;
    report.project_name = request.project_name;
    report.details = request.details;
    // The window's logo: beside an installed brisane-calc, or in the working folder.
    report.logo_path = (resource_folder() / "logo.png").string();
    report.clock = local_time_now;
    return write_report(request.target, report);
}

Outcome<std::monostate> export_project_pdf(const Project& project,
                                           const std::filesystem::path& target,
                                           UnitSystem shown) {
    ProjectReportRequest report;
    report.project = project;
    // Only the shown units are set here; the project keeps the units its room texts are typed in.
    report.shown_units = shown;
    report.logo_path = (resource_folder() / "logo.png").string();
    report.clock = local_time_now;
    return write_project_report(target, report);
}

}  // namespace brisane::cli
