/*
 * Loads a project file and computes its room rows on a worker thread, then passes the project or
 * the failure to the callback on the UI thread.
 */
#include "app/project_load.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include "project/project_file.hpp"

namespace brisane {

ProjectLoad::ProjectLoad(QObject* window, std::filesystem::path path, Done on_done)
    : window_(std::make_shared<QPointer<QObject>>(window)) {
    // Captures copies, not `this`: the queued closure may run after this object is gone.
    worker_ = std::thread([window = window_, path = std::move(path), on_done = std::move(on_done)] {
        auto read = load_project(path);
        auto loaded = std::make_shared<Outcome<LoadedProject>>(Failure{""});
        if (read) {
            LoadedProject project{std::move(read.value()), {}};
            project.rows = compute_room_rows(project.project.rooms, project.project.units);
            *loaded = std::move(project);
        } else {
            *loaded = read.failure();
        }
        // Queued on the application object, which outlives every window; the closure
        // looks for the window again when it runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [window, loaded, on_done] {
                if (*window) on_done(*loaded);
            },
            Qt::QueuedConnection);
    });
}

ProjectLoad::~ProjectLoad() {
    // Destroying a joinable thread would terminate the program; with no stop signal, the join
    // waits out the whole load.
    if (worker_.joinable()) worker_.join();
}

}  // namespace brisane
