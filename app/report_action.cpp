/*
 * Asks where to save a calculator page's report, writes the PDF there and tells the user how it
 * went. The figures come from the page's record, while the project's name and details are read as
 * they stand at the time of export. A cancelled dialog gives an empty path and ends the action
 * before a request is built.
 */
#include <QLineEdit>
#include <QString>
#include <filesystem>

#include "app/brisane_app.hpp"
#include "app/calculator_page.hpp"
#include "app/project_page.hpp"
#include "core/shown_text.hpp"
#include "report/pdf_report.hpp"

namespace brisane {

void brisaneApp::generate_pdf(Calculator calculator) {
    const QString initial_name =
        QString::fromStdString(default_report_file_name(system_type(calculator)));
    const QString chosen =
        services.dialogs->ask_save_path(this, initial_name, "pdf", "PDF files (*.pdf)");
    if (chosen.isEmpty()) return;

    ReportRequest request;
    request.system_type = system_type(calculator);
    const CalculatorPage& shown = page(calculator);
    request.calculation = shown.record();
    request.space_tag = shown.space_tag().toStdString();
    request.project_name = project_name->text().toStdString();
    // The open project's document details head a room's report as they do the project's.
    request.details = project_page_->project().details;
    request.logo_path = asset_path("logo.png");
    request.clock = services.local_clock;

    // The u16 form keeps non-ASCII folder names intact on every platform.
    const Outcome<std::monostate> written =
        write_report(std::filesystem::path(chosen.toStdU16String()), request);
    if (written) {
        // Only a report that was written moves the folder where the next file dialog starts; a
        // failed one leaves it as it was.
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
