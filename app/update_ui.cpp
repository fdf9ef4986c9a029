// The window's side of the self-update: the check at start, the offer in the
// navigation panel, the download with its bar, and the hand-over. The update controller
// does the work on its own thread; the window only shows what its signals report.

#include <QAction>

#include "app/brisane_app.hpp"
#include "app/update_panel.hpp"
#include "core/shown_text.hpp"
#include "update/handover.hpp"
#include "update/manifest.hpp"
#include "update/update_controller.hpp"

namespace brisane {

namespace fs = std::filesystem;

namespace {

// The description may quote the server: shown escaped, so that it can neither act on the
// dialog nor break its line.
void show_update_failure(brisaneApp& window, const QString& description) {
    window.services.dialogs->show_error(
        &window, "Error",
        QString::fromStdString("Update failed: " + escaped(description.toStdString())));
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
                if (asked) report_check(failure, newer);
            });
    connect(update, &UpdateController::progress, this,
            [this](qulonglong count, qulonglong total) { update_panel_->show_progress(count, total); });
    connect(update, &UpdateController::staged, this, [this] { finalize_update(); });
    connect(update, &UpdateController::failed, this,
            [this](const QString& description) { show_update_failure(*this, description); });
    return *update;
}

// The end of a check asked for: the offer in the panel (shown before this), or a word
// that there is nothing newer, or why there was no answer.
void brisaneApp::report_check(const QString& failure, bool newer) {
    check_updates_action->setEnabled(true);
    if (failure.toStdString() == kExpiredManifest) {  // a whole sentence of its own
        services.dialogs->show_error(this, "Error", failure);
    } else if (!failure.isEmpty()) {
        // The description may quote the server: shown escaped, like the download's.
        services.dialogs->show_error(
            this, "Error",
            QString::fromStdString("Could not check for updates: " +
                                   escaped(failure.toStdString())));
    } else if (newer) {
        update_panel_->focus_offer();
    } else {
        services.dialogs->show_info(
            this, "Check for Updates",
            QString::fromStdString("Brisane Design Tool " + CURRENT_VERSION +
                                   " is the latest version."));
    }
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
    // Offered at most once per run; the version is the one the hand-over records.
    if (update_panel_->show_offer(new_version)) offered_version_ = new_version;
}

void brisaneApp::start_update() {
    if (update_staged_) {  // offered again after its hand-over was called off
        update_panel_->take_staged_offer();
        finalize_update();
        return;
    }
    if (!update_panel_->show_download()) return;  // one download per run
    std::error_code ec;
    update_folder_ = fs::current_path(ec);
    update_controller().download(update_folder_);
}

void brisaneApp::repair_interrupted_update() {
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    if (ec) return;
    const auto repaired = repair_interrupted_handover(folder);
    if (!repaired) {
        // The message names folders of the user's disk: shown escaped, like every outside text.
        post([this, text = "An interrupted update could not be finished or undone: " +
                           escaped(repaired.message())] {
            services.dialogs->show_error(this, "Error", QString::fromStdString(text));
        });
        return;
    }
    // A whole installation, silently; but an update that was not applied is told once.
    if (const auto failed = take_failed_handover(folder)) {
        post([this, text = "The update to " + escaped(failed->version) +
                           " could not be applied: " + escaped(failed->reason) +
                           ". Update Now tries again."] {
            services.dialogs->show_error(this, "Error", QString::fromStdString(text));
        });
    }
}

void brisaneApp::finalize_update() {
    update_staged_ = true;
    // The hand-over quits the program: unsaved project changes are asked about first.
    if (!confirm_unsaved_changes()) return update_panel_->offer_staged();
    std::error_code ec;
    fs::path folder = update_folder_;
    if (folder.empty()) folder = fs::current_path(ec);
    // The program stays, with the staged files in place, and says why.
    const auto show_failure = [this](const Failure& failure) {
        services.dialogs->show_error(
            this, "Error", QString::fromStdString("Update failed: " + escaped(failure.message)));
    };
    if (auto written = write_handover_script(folder, offered_version_); !written)
        return show_failure(written.failure());
    if (!services.start_handover) return show_failure(Failure{"no command interpreter to start"});
    if (auto started = services.start_handover(folder); !started)
        return show_failure(started.failure());
    if (services.quit) services.quit();
}

}  // namespace brisane
