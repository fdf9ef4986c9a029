#include <QLineEdit>
#include <QString>
#include <filesystem>

#include "app/brisane_app.hpp"
#include "report/pdf_report.hpp"
#include "core/shown_text.hpp"

namespace brisane {

namespace {

std::string text_of(const QLineEdit* entry) {
    return entry ? entry->text().toStdString() : std::string();
}

}  // namespace

void brisaneApp::generate_pdf(const std::string& system_type,
                              const std::optional<CalculationRecord>& calculation) {
    const QString initial_name = QString::fromStdString(default_report_file_name(system_type));
    const QString chosen =
        services.dialogs->ask_save_path(this, initial_name, "pdf", "PDF files (*.pdf)");
    if (chosen.isEmpty()) return;

    ReportRequest request;
    request.system_type = system_type;
    request.calculation = calculation;
    const bool clean_agent = system_type == "Clean Agent";
    if (!clean_agent) ensure_co2_page();
    request.space_tag = text_of(clean_agent ? space_tag_fm : space_tag_co2);
    request.project_name = text_of(project_name);
    // The open project's document details head a room's report as they do the project's.
    request.details = current_project->details;
    request.logo_path = asset_path("logo.png");
    request.clock = services.local_clock;

    // The u16 form keeps non-ASCII folder names intact on every platform.
    const Outcome<std::monostate> written =
        write_report(std::filesystem::path(chosen.toStdU16String()), request);
    if (written) {
        services.dialogs->file_used(chosen);
        show_status("Report written to " + chosen);
        services.dialogs->show_info(this, "Success", "PDF Exported Successfully");
    } else {
        services.dialogs->show_error(
            this, "Error",
            "Failed to export PDF: " + QString::fromStdString(escaped(written.message())));
    }
}

}  // namespace brisane
