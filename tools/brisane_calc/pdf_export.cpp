#include "tools/brisane_calc/pdf_export.hpp"

#include <chrono>
#include <ctime>
#include <system_error>

#include "report/pdf_report.hpp"

namespace brisane::cli {
namespace {

namespace fs = std::filesystem;

std::tm local_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

std::string system_type_of(Calculator id) {
    return id == Calculator::clean_agent ? "Clean Agent" : "CO2";
}

fs::path resource_folder() {
    std::error_code ec;
    // /proc/self/exe rather than argv[0]: a program found through PATH or a symlink still
    // finds the folder it was installed with.
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside_executable = executable.parent_path() / "_internal";
        if (fs::is_directory(beside_executable, ec)) return beside_executable;
    }
    return fs::current_path(ec);
}

Outcome<std::monostate> export_pdf(Calculator id, const std::string& summary,
                                   const PdfExport& request) {
    ReportRequest report;
    report.system_type = system_type_of(id);
    report.summary = summary;
    report.space_tag = request.space_tag;
    report.project_name = request.project_name;
    report.logo_path = (resource_folder() / "logo.png").string();
    report.clock = local_now;
    return write_report(request.target, report);
}

}  // namespace brisane::cli
