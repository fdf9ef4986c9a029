#pragma once
// The project report written on a worker thread of its own, so that the window goes on
// while a large project is typeset. The worker touches no widget: its progress and its
// outcome reach the window as closures run on the UI thread, and only while the window
// still exists.

#include <QPointer>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <variant>

#include "core/outcome.hpp"
#include "report/pdf_report.hpp"

namespace brisane {


class ProjectExport {
  public:
    using Progress = std::function<void(std::size_t rooms_done, std::size_t rooms_total)>;
    using Done = std::function<void(const Outcome<std::monostate>& written)>;

    // Starts at once. `on_progress` and `on_done` run on the UI thread.
    ProjectExport(QObject* window, std::filesystem::path target, ProjectReportRequest request,
                  Progress on_progress, Done on_done);
    // A window closed mid-export stops it: the report is then not written at all.
    ~ProjectExport();
    ProjectExport(const ProjectExport&) = delete;
    ProjectExport& operator=(const ProjectExport&) = delete;

  private:
    void post(std::function<void()> action) const;

    std::shared_ptr<QPointer<QObject>> window_;
    std::stop_source stop_;
    std::thread worker_;
};

}  // namespace brisane
