#pragma once
// The window's widgets as a test finds them: by their object names, as the user finds
// them by their captions, never through the window's members.

#include <gtest/gtest.h>

#include <QFrame>
#include <QObject>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QString>
#include <optional>
#include <string>

#include "app/brisane_app.hpp"
#include "app/calculator_page.hpp"
#include "app/project_page.hpp"

namespace brisane::testing {

// The child of `root` named `name`; a test failure, and nullptr, when there is none.
template <typename T = QWidget>
T* named(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) ADD_FAILURE() << "no " << name << " of the expected kind";
    return found;
}

inline CalculatorPage& calculator_page(const brisaneApp& window, Calculator calculator) {
    return *named<CalculatorPage>(window, calculator == Calculator::co2 ? "page_co2" : "page_fm");
}

// A page's last summary and the record of its calculation.
inline std::string fm_res(const brisaneApp& window) {
    return calculator_page(window, Calculator::clean_agent).summary();
}
inline std::string co_res(const brisaneApp& window) {
    return calculator_page(window, Calculator::co2).summary();
}
inline std::optional<CalculationRecord> fm_record(const brisaneApp& window) {
    return calculator_page(window, Calculator::clean_agent).record();
}
inline std::optional<CalculationRecord> co_record(const brisaneApp& window) {
    return calculator_page(window, Calculator::co2).record();
}

// The navigation panel's stack, where the update area stands below the version label.
inline QVBoxLayout* nav_layout(const brisaneApp& window) {
    return qobject_cast<QVBoxLayout*>(named<QFrame>(window, "nav_frame")->layout());
}

// The download's bar, or nullptr before a download began.
inline QProgressBar* upd_progress(const brisaneApp& window) {
    return window.findChild<QProgressBar*>("upd_progress");
}

// The project the window holds, with its file and unsaved state.
inline ProjectPage& project_page(const brisaneApp& window) {
    return *named<ProjectPage>(window, "page_project");
}

}  // namespace brisane::testing
