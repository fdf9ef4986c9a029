// The window's side of the self-update: the check at start, the offer in the
// navigation panel, the download with its bar, and the hand-over. The update controller
// does the work on its own thread; the window only shows what its signals report.

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/brisane_app.hpp"
#include "app/page_widgets.hpp"
#include "core/shown_text.hpp"
#include "update/handover.hpp"
#include "update/update_controller.hpp"

namespace brisane {

namespace fs = std::filesystem;

namespace {

// Full scale of the bar: fine enough that a large package still moves it.
constexpr int kProgressScale = 10'000;

void show_progress(brisaneApp& window, std::uint64_t count, std::uint64_t total) {
    if (window.upd_progress == nullptr) return;
    const double share = static_cast<double>(count) / static_cast<double>(total);
    const double scaled = std::min(1.0, share) * kProgressScale;
    window.upd_progress->setValue(static_cast<int>(std::lround(scaled)));
}

// The description may quote the server: shown escaped, so that it can neither act on the
// dialog nor break its line.
void show_update_failure(brisaneApp& window, const QString& description) {
    window.services.dialogs->show_error(
        &window, "Error",
        QString::fromStdString("Update failed: " + escaped(description.toStdString())));
}

// The end of a check asked for: the offer in the panel (shown before this), or a word
// that there is nothing newer, or why there was no answer.
void report_check(brisaneApp& window, const QString& failure, bool newer) {
    window.check_updates_action->setEnabled(true);
    if (!failure.isEmpty()) {
        // The description may quote the server: shown escaped, like the download's.
        window.services.dialogs->show_error(
            &window, "Error",
            QString::fromStdString("Could not check for updates: " +
                                   escaped(failure.toStdString())));
    } else if (newer) {
        window.update_btn->setFocus(Qt::OtherFocusReason);
    } else {
        window.services.dialogs->show_info(
            &window, "Check for Updates",
            QString::fromStdString("Brisane Design Tool " + window.CURRENT_VERSION +
                                   " is the latest version."));
    }
}

UpdateSource update_source(const brisaneApp& window) {
    const UpdateEndpoint& endpoint = window.services.update;
    UpdateSource source{window.UPDATE_URL, window.CURRENT_VERSION, endpoint.public_key_b64,
                        endpoint.manifest_limits, endpoint.package_limits};
    source.manifest_limits.ca_file = endpoint.ca_file;
    source.package_limits.ca_file = endpoint.ca_file;
    return source;
}

}  // namespace

void brisaneApp::UpdateControllerEnd::operator()(UpdateController* controller) const {
    delete controller;
}

UpdateController& brisaneApp::update_controller() {
    if (update_controller_) return *update_controller_;
    update_controller_.reset(new UpdateController(update_source(*this)));
    UpdateController* update = update_controller_.get();
    connect(update, &UpdateController::announced, this,
            [this](const QString& url) { download_url = url.toStdString(); });
    connect(update, &UpdateController::offered, this,
            [this](const QString& version) { show_update_ui(version.toStdString()); });
    connect(update, &UpdateController::checked, this,
            [this](bool asked, const QString& failure, bool newer) {
                if (asked) report_check(*this, failure, newer);
            });
    connect(update, &UpdateController::progress, this,
            [this](qulonglong count, qulonglong total) { show_progress(*this, count, total); });
    connect(update, &UpdateController::staged, this, [this] { finalize_update(); });
    connect(update, &UpdateController::failed, this,
            [this](const QString& description) { show_update_failure(*this, description); });
    return *update;
}

void brisaneApp::check_for_updates() {
    // The check's first request loads Qt's TLS backend and OpenSSL's libssl, libraries
    // mapped and relocated; done while the window is still being built, it would
    // compete with the UI thread for the address space and delay the window. So the
    // controller and its thread are made at the main loop's first turn, once the window
    // is shown, and not at all if the window is destroyed before then.
    post([this] { update_controller().check(false); });
}

void brisaneApp::check_for_updates_now() {
    check_updates_action->setEnabled(false);
    update_controller().check(true);
}

void brisaneApp::show_update_ui(const std::string& new_version) {
    if (std::exchange(update_offered_, true)) return;  // offered at most once per run

    new_ver_label->setTextFormat(Qt::PlainText);
    new_ver_label->setText(QString::fromStdString("Version " + new_version + " available!"));
    new_ver_label->setStyleSheet("color: #2ecc71;");
    new_ver_label->setFont(ui_font("Segoe UI", 11, true));

    update_btn->setText("Update Now");
    update_btn->setFixedWidth(120);
    update_btn->setStyleSheet(
        "QPushButton { background-color: #2ecc71; }"
        "QPushButton:hover { background-color: #27ae60; }");
    connect(update_btn, &QPushButton::clicked, this, [this] { start_update(); });

    int index = nav_layout->indexOf(ver_label) + 1;
    nav_layout->insertSpacing(index++, 5);
    nav_layout->insertWidget(index++, new_ver_label, 0, Qt::AlignHCenter);
    nav_layout->insertSpacing(index++, 10);
    nav_layout->insertWidget(index++, update_btn, 0, Qt::AlignHCenter);
    nav_layout->insertSpacing(index, 10);
    new_ver_label->show();
    update_btn->show();
}

void brisaneApp::start_update() {
    if (update_staged_) {  // offered again after its hand-over was called off
        const int index = nav_layout->indexOf(update_btn);
        nav_layout->removeWidget(update_btn);
        delete nav_layout->takeAt(index - 1);  // the space above it
        update_btn->hide();
        finalize_update();
        return;
    }
    if (upd_progress != nullptr) return;  // one download per run

    // The bar takes the button's place, keeping its 10 px above and below.
    int index = nav_layout->indexOf(update_btn);
    if (index < 0) index = nav_layout->count();
    nav_layout->removeWidget(update_btn);
    update_btn->hide();

    upd_progress = new QProgressBar(nav_frame);
    upd_progress->setObjectName("upd_progress");
    upd_progress->setFixedWidth(150);
    upd_progress->setRange(0, kProgressScale);
    upd_progress->setTextVisible(false);
    upd_progress->setValue(0);
    nav_layout->insertWidget(index, upd_progress, 0, Qt::AlignHCenter);
    upd_progress->show();

    std::error_code ec;
    update_folder_ = fs::current_path(ec);
    update_controller().download(update_folder_);
}

void brisaneApp::repair_interrupted_update() {
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    if (ec) return;
    const auto repaired = repair_interrupted_handover(folder);
    if (repaired) return;  // a whole installation, silently
    // The message names folders of the user's disk: shown escaped, like every outside text.
    post([this, text = "An interrupted update could not be finished or undone: " +
                       escaped(repaired.message())] {
        services.dialogs->show_error(this, "Error", QString::fromStdString(text));
    });
}

namespace {

// The staged update is kept when its hand-over is called off: the button comes back below the
// full bar and hands it over when pressed.
void offer_staged_update(brisaneApp& window) {
    const int index = window.nav_layout->indexOf(window.upd_progress) + 1;
    window.nav_layout->insertSpacing(index, 10);
    window.nav_layout->insertWidget(index + 1, window.update_btn, 0, Qt::AlignHCenter);
    window.update_btn->show();
}

}  // namespace

void brisaneApp::finalize_update() {
    update_staged_ = true;
    // The hand-over quits the program: unsaved project changes are asked about first.
    if (!confirm_unsaved_changes()) return offer_staged_update(*this);
    std::error_code ec;
    fs::path folder = update_folder_;
    if (folder.empty()) folder = fs::current_path(ec);
    // The program stays, with the staged files in place, and says why.
    const auto show_failure = [this](const Failure& failure) {
        services.dialogs->show_error(
            this, "Error", QString::fromStdString("Update failed: " + escaped(failure.message)));
    };
    if (auto written = write_handover_script(folder); !written)
        return show_failure(written.failure());
    if (!services.start_handover) return show_failure(Failure{"no command interpreter to start"});
    if (auto started = services.start_handover(folder); !started)
        return show_failure(started.failure());
    if (services.quit) services.quit();
}

}  // namespace brisane
