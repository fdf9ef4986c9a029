#include "app/project_export.hpp"

#include <QCoreApplication>
#include <QMetaObject>


namespace brisane {

ProjectExport::ProjectExport(QObject* window, std::filesystem::path target,
                             ProjectReportRequest request, Progress on_progress, Done on_done)
    : window_(std::make_shared<QPointer<QObject>>(window)) {
    worker_ = std::thread([this, target = std::move(target), request = std::move(request),
                           on_progress = std::move(on_progress), on_done = std::move(on_done)] {
        const auto progress = [&](std::size_t done, std::size_t total) {
            post([on_progress, done, total] { on_progress(done, total); });
            return true;  // a stop comes through the token, within a room as well
        };
        auto written = write_project_report(target, request, progress, stop_.get_token());
        post([on_done, written = std::move(written)] { on_done(written); });
    });
}

ProjectExport::~ProjectExport() {
    stop_.request_stop();
    if (worker_.joinable()) worker_.join();
}

void ProjectExport::post(std::function<void()> action) const {
    // Queued on the application object, which outlives every window; the closure
    // looks for the window again when it runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window = window_, action = std::move(action)] {
            if (*window) action();
        },
        Qt::QueuedConnection);
}

}  // namespace brisane
