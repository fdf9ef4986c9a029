#pragma once
// A project file read, checked and its rooms computed on a worker thread of its own, so
// that the window goes on while a large file opens. The worker touches no widget: the
// outcome reaches the window as a closure run on the UI thread, and only while the
// window still exists.

#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/project_table.hpp"
#include "core/outcome.hpp"
#include "project/project.hpp"

namespace brisane {


struct LoadedProject {
    Project project;
    std::vector<RoomRow> rows;  // the table's figures, one per room
};

class ProjectLoad {
  public:
    using Done = std::function<void(Outcome<LoadedProject>& loaded)>;

    // Starts at once; `on_done` runs on the UI thread.
    ProjectLoad(QObject* window, std::filesystem::path path, Done on_done);
    // Waits for the worker: a file is read within a second or two, and nothing is left
    // running behind a closed window.
    ~ProjectLoad();
    ProjectLoad(const ProjectLoad&) = delete;
    ProjectLoad& operator=(const ProjectLoad&) = delete;

  private:
    std::shared_ptr<QPointer<QObject>> window_;
    std::thread worker_;
};

}  // namespace brisane
