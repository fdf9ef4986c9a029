// What a user feels in the window with a 1,000-room project open: a key typed into a
// calculator's field, a Calculate (Enter) and an Add to Project that replaces the page's
// room, each timed from the real event until the window has answered and nothing is
// left in its event queue (notice, unsaved state, title, repaint). One frame is 16 ms.
//
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen bench/bench_window

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/brisane_app.hpp"
#include "app/theme.hpp"
#include "bench/realistic_project.hpp"
#include "project/project_file.hpp"
#include "tests/support/fake_services.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brisane;

constexpr std::size_t kRooms = 1000;

// Runs the event loop until every event posted so far, and every event those posted,
// is handled: the window has nothing left to do for what happened before the call.
void until_idle() {
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    while (!reached) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

template <typename T>
T* named(const QObject& root, const char* name) {
    return root.findChild<T*>(QString::fromLatin1(name));
}

// The real window with the project opened through File > Open, shown on the offscreen
// platform, and the first room of `calculator` opened from the project's table.
class OpenWindow {
  public:
    explicit OpenWindow(Calculator calculator) {
        file_ = fs::temp_directory_path() / ("bench_window_" + std::to_string(::getpid()) + ".brisane");
        if (!save_project(file_, bench::realistic_project(kRooms)).ok()) return;
        window_ = std::make_unique<brisaneApp>(world_.services());
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) return;
        world_.dialogs->open_path = file_.string();
        window_->project_open();
        QElapsedTimer waited;
        waited.start();
        while (!window_->isEnabled() && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // Rooms 0 and 1 are clean agent rooms, room 2 a CO2 room.
        window_->open_project_room(calculator == Calculator::co2 ? 2 : 1);
        until_idle();
        ready_ = window_->isEnabled();
    }
    ~OpenWindow() {
        window_.reset();
        fs::remove(file_);
    }
    bool ready() const { return ready_; }
    brisaneApp& window() { return *window_; }
    testing::FakeDialogs& dialogs() { return *world_.dialogs; }

  private:
    fs::path file_;
    testing::FakeWorld world_;
    std::unique_ptr<brisaneApp> window_;
    bool ready_ = false;
};

// Each iteration's own time, and the median and the slowest of them.
class Samples {
  public:
    template <typename Action>
    void time(benchmark::State& state, Action&& action) {
        QElapsedTimer timer;
        timer.start();
        action();
        until_idle();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        seconds_.push_back(seconds);
    }
    void report(benchmark::State& state) {
        if (seconds_.empty()) return;
        std::sort(seconds_.begin(), seconds_.end());
        state.counters["median_ms"] = seconds_[seconds_.size() / 2] * 1e3;
        state.counters["max_ms"] = seconds_.back() * 1e3;
    }

  private:
    std::vector<double> seconds_;
};

const char* prefix(Calculator calculator) {
    return calculator == Calculator::co2 ? "co2" : "fm";
}

QLineEdit* length_field(brisaneApp& window, Calculator calculator) {
    return named<QLineEdit>(window, calculator == Calculator::co2 ? "co2_l" : "fm_l");
}

// The page's length, changed in turn by a digit typed at its end and taken back with
// Backspace, so that every change leaves the room different from the one before.
class LengthEdits {
  public:
    LengthEdits(brisaneApp& window, Calculator calculator)
        : field_(length_field(window, calculator)) {
        field_->setFocus();
        field_->end(false);
    }
    QLineEdit* field() const { return field_; }
    bool typed() const { return typed_; }
    void next() {
        QTest::keyClick(field_, typed_ ? Qt::Key_Backspace : Qt::Key_5);
        typed_ = !typed_;
    }
    // The next change, made outside the timed part and answered before the timing resumes.
    void next_untimed(benchmark::State& state) {
        state.PauseTiming();
        next();
        until_idle();
        state.ResumeTiming();
    }

  private:
    QLineEdit* field_;
    bool typed_ = false;
};

// What the window must show once it has answered a change to the page's room: the
// out-of-date notice and, in the title, the project's unsaved state.
bool answered(brisaneApp& window, Calculator calculator, bool changed) {
    const std::string notice = std::string(prefix(calculator)) + "_res_stale";
    const QLabel* stale = named<QLabel>(window, notice.c_str());
    return stale != nullptr && stale->isVisible() == changed &&
           window.windowTitle().contains('*') == changed;
}

// A digit typed at the end of the length, then taken back with Backspace: each key
// one iteration, the notice and the title following each.
void keystrokes(benchmark::State& state, Calculator calculator) {
    OpenWindow open(calculator);
    if (!open.ready()) return state.SkipWithError("the project did not open");
    LengthEdits length(open.window(), calculator);
    Samples samples;
    for (auto _ : state) {
        samples.time(state, [&] { length.next(); });
        if (!answered(open.window(), calculator, length.typed())) {
            state.SkipWithError("the window did not answer the key");
            break;
        }
    }
    samples.report(state);
}

// Enter in the length field, with the length changed before each (untimed).
void calculations(benchmark::State& state, Calculator calculator) {
    OpenWindow open(calculator);
    if (!open.ready()) return state.SkipWithError("the project did not open");
    LengthEdits length(open.window(), calculator);
    Samples samples;
    for (auto _ : state) {
        length.next_untimed(state);
        samples.time(state, [&] { QTest::keyClick(length.field(), Qt::Key_Return); });
        if (open.window().result_out_of_date(calculator)) {
            state.SkipWithError("Enter did not calculate");
            break;
        }
    }
    samples.report(state);
}

// Add to Project on a page opened from the project and changed since: the question
// to replace the room is answered Yes, through the dialog seam.
void replacements(benchmark::State& state, Calculator calculator) {
    OpenWindow open(calculator);
    if (!open.ready()) return state.SkipWithError("the project did not open");
    open.dialogs().answer = Answer::yes;
    const std::string button = std::string(prefix(calculator)) + "_add_btn";
    QPushButton* add = named<QPushButton>(open.window(), button.c_str());
    LengthEdits length(open.window(), calculator);
    Samples samples;
    for (auto _ : state) {
        length.next_untimed(state);
        const std::size_t asked = open.dialogs().shown.size();
        samples.time(state, [&] { QTest::mouseClick(add, Qt::LeftButton); });
        if (open.dialogs().shown.size() != asked + 1 ||
            open.dialogs().shown.back().title != "Replace Room") {
            state.SkipWithError("Add to Project did not ask to replace the room");
            break;
        }
    }
    samples.report(state);
}

void BM_KeystrokeCleanAgent(benchmark::State& state) {
    keystrokes(state, Calculator::clean_agent);
}
void BM_KeystrokeCo2(benchmark::State& state) {
    keystrokes(state, Calculator::co2);
}
void BM_CalculateCleanAgent(benchmark::State& state) {
    calculations(state, Calculator::clean_agent);
}
void BM_CalculateCo2(benchmark::State& state) {
    calculations(state, Calculator::co2);
}
void BM_AddToProjectReplacesCleanAgent(benchmark::State& state) {
    replacements(state, Calculator::clean_agent);
}
void BM_AddToProjectReplacesCo2(benchmark::State& state) {
    replacements(state, Calculator::co2);
}

#define WINDOW_BENCHMARK(name) \
    BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200)
WINDOW_BENCHMARK(BM_KeystrokeCleanAgent);
WINDOW_BENCHMARK(BM_KeystrokeCo2);
WINDOW_BENCHMARK(BM_CalculateCleanAgent);
WINDOW_BENCHMARK(BM_CalculateCo2);
WINDOW_BENCHMARK(BM_AddToProjectReplacesCleanAgent);
WINDOW_BENCHMARK(BM_AddToProjectReplacesCo2);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    apply_dark_theme(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
