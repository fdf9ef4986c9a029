// The command-line tool where the report library is not built (the Windows cross build):
// every calculation works, and --pdf is refused as unavailable before anything is computed.

#include "tools/brisane_calc/pdf_export.hpp"

namespace brisane::cli {

bool pdf_reports_available() {
    return false;
}

Outcome<std::monostate> export_pdf(const CalculationRecord&, const PdfExport&) {
    return Failure{"this build has no PDF report"};
}

Outcome<std::monostate> export_project_pdf(const Project&, const std::filesystem::path&,
                                           UnitSystem) {
    return Failure{"this build has no PDF report"};
}

}  // namespace brisane::cli
