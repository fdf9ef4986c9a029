// The window's side of the self-update: the check at start, the offer in the
// navigation panel, the download with its bar, and the hand-over.
//
// The two background threads never touch the window. They hold the window's
// UpdateChannel, which outlives it, and reach the window only through closures
// posted to the UI thread; each closure looks the window up through a QPointer
// there, so a window destroyed while a thread still waits on the network is
// simply not called any more.

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "app/brisane_app.hpp"
#include "app/page_widgets.hpp"
#include "core/shown_text.hpp"
#include "update/handover.hpp"
#include "update/install_folder.hpp"
#include "update/manifest.hpp"
#include "update/package_download.hpp"
#include "update/unpack.hpp"
#include "update/version_order.hpp"

namespace brisane {

namespace fs = std::filesystem;

using WindowAction = std::function<void(brisaneApp&)>;

struct UpdateChannel : std::enable_shared_from_this<UpdateChannel> {
    // Fixed when the channel is made, before any thread uses it.
    QPointer<brisaneApp> window;  // dereferenced on the UI thread only
    std::string manifest_url;
    std::string current_version;
    std::string public_key_b64;
    std::string ca_file;

    // The signed announcement's package: written by the check thread, taken by
    // "Update Now". The window's download_url only shows its address.
    std::mutex mutex;
    std::optional<PackageReference> package;
    std::string package_version;  // the announced version of that package

    // UI thread only.
    bool offered = false;
    bool download_started = false;
    bool staged = false;  // a verified package waits in the staging folder for its hand-over
    std::filesystem::path folder;  // the working folder the download was started in

    // Queues `action` for the UI thread, behind everything posted before it; it
    // runs only if the window still exists. A download posts one action per
    // 8 KiB piece, so the toolkit is woken once per batch rather than per action.
    // An action posted with `wake` false does not wake the UI thread by itself: it
    // runs with the next one that does, or with a batch already on its way.
    void post(WindowAction action, bool wake = true);

  private:
    void run_queued();

    std::mutex queue_mutex_;
    std::deque<WindowAction> queue_;
    bool run_pending_ = false;
};

void UpdateChannel::post(WindowAction action, bool wake) {
    {
        std::lock_guard lock(queue_mutex_);
        queue_.push_back(std::move(action));
        if (!wake) return;
        if (std::exchange(run_pending_, true)) return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app, [self = shared_from_this()] { self->run_queued(); }, Qt::QueuedConnection);
}

// One action at a time, so that one which opens a modal dialog (and with it a
// nested event loop) still keeps the ones behind it waiting, in order.
void UpdateChannel::run_queued() {
    while (true) {
        WindowAction action;
        {
            std::lock_guard lock(queue_mutex_);
            if (queue_.empty()) {
                run_pending_ = false;
                return;
            }
            action = std::move(queue_.front());
            queue_.pop_front();
        }
        if (brisaneApp* target = window.data()) action(*target);
    }
}

namespace {

// Starts `work` on a thread that the process does not wait for. A QThread rather than a
// std::thread: Qt then releases what the thread kept of its own (Qt Network's and the
// regular expressions' per-thread state) on that thread as it ends. On Windows it would
// otherwise do so for a foreign thread from a watcher thread once the thread is gone,
// which faults inside Qt Core when the check's thread ends.
void start_background(std::function<void()> work) {
    QThread* thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Full scale of the bar: fine enough that a large package still moves it.
constexpr int kProgressScale = 10'000;
constexpr const char* kStagingFile = "update.zip";
constexpr const char* kStagingFolder = "temp_update";

// Steps of the bar at which the download wakes the UI thread: the bar is 150 px wide, so
// the progress values between two wakes move it by less than a pixel. The values still come
// one per piece; they run in the batch that the next wake sets off.
constexpr std::uint64_t kProgressWakeSteps = 256;

void post_to_window(const std::shared_ptr<UpdateChannel>& channel, WindowAction action) {
    channel->post(std::move(action));
}

void show_update_failure(const std::shared_ptr<UpdateChannel>& channel, const Failure& failure) {
    // The description may quote the server: shown escaped, so that it can neither act on
    // the dialog nor break its line.
    post_to_window(
        channel, [text = "Update failed: " + escaped(failure.message)](brisaneApp& window) {
            window.services.dialogs->show_error(&window, "Error", QString::fromStdString(text));
        });
}

void show_progress(brisaneApp& window, std::uint64_t count, std::uint64_t total) {
    if (window.upd_progress == nullptr) return;
    const double share = static_cast<double>(count) / static_cast<double>(total);
    const double scaled = std::min(1.0, share) * kProgressScale;
    window.upd_progress->setValue(static_cast<int>(std::lround(scaled)));
}

// Which of the kProgressWakeSteps steps of the bar `count` of `total` (> 0) has reached.
std::uint64_t progress_step(std::uint64_t count, std::uint64_t total) {
    if (count >= total) return kProgressWakeSteps;
    const double share = static_cast<double>(count) / static_cast<double>(total);
    return static_cast<std::uint64_t>(share * kProgressWakeSteps);
}

// What one check learnt of the signed announcement.
struct Announcement {
    std::string version;
    bool newer = false;  // than the running program
};

// Fetches and verifies the announcement, keeps its package and posts the offer when it
// is newer; the start's check and the one asked for differ only in what they say after.
Outcome<Announcement> check_announcement(const std::shared_ptr<UpdateChannel>& channel) {
    if (channel->manifest_url.empty()) return Failure{"this build has no update address"};
    const auto body = http_get_body(channel->manifest_url, manifest_http_settings(channel->ca_file),
                                    kMaxManifestBytes);
    if (!body) return body.failure();
    // An announcement that is not signed by our key counts as no announcement.
    const auto offer = read_manifest(*body, channel->public_key_b64);
    if (!offer) return offer.failure();
    {
        std::lock_guard lock(channel->mutex);
        channel->package = offer->package;
        channel->package_version = offer->version;
    }
    post_to_window(channel,
                   [url = offer->package.url](brisaneApp& window) { window.download_url = url; });
    const auto newer = is_newer_version(offer->version, channel->current_version);
    if (!newer) return newer.failure();
    if (*newer) {
        post_to_window(channel, [version = offer->version](brisaneApp& window) {
            window.show_update_ui(version);
        });
    }
    return Announcement{offer->version, *newer};
}

// The check at start says nothing unless there is something newer.
void run_check(const std::shared_ptr<UpdateChannel>& channel) {
    (void)check_announcement(channel);
}

// The end of a check asked for: the offer in the panel (posted before this), or a word
// that there is nothing newer, or why there was no answer.
void report_check(brisaneApp& window, const Outcome<Announcement>& answer) {
    window.check_updates_action->setEnabled(true);
    if (!answer) {
        // The description may quote the server: shown escaped, like the download's.
        window.services.dialogs->show_error(
            &window, "Error",
            QString::fromStdString("Could not check for updates: " + escaped(answer.message())));
    } else if (answer->newer) {
        window.update_btn->setFocus(Qt::OtherFocusReason);
    } else {
        window.services.dialogs->show_info(
            &window, "Check for Updates",
            QString::fromStdString("Brisane Design Tool " + window.CURRENT_VERSION +
                                   " is the latest version."));
    }
}

// The package of the signed announcement, as it stands now; the only address ever fetched.
Outcome<PackageReference> announced_package(UpdateChannel& channel) {
    std::lock_guard lock(channel.mutex);
    if (!channel.package) return Failure{"no signed announcement of a package"};
    return *channel.package;
}

// The download is throughput work: its thread and Qt's network thread, which the first
// request starts from it and which takes its policy, hand each other the stream a TLS record
// at a time. As batch threads a wake-up no longer preempts the one that is running, so on a
// busy processor each runs through its share and takes many records at once, instead of
// switching for every 16 KiB (the 200 MB loopback stream on one processor arrives about a
// tenth sooner). Their share of the processor stays the same, and the UI thread, not batch,
// keeps its wake-up preemption over them.
void run_as_batch_work() {
#ifdef __linux__
    const sched_param normal{};
    (void)sched_setscheduler(0, SCHED_BATCH, &normal);
#endif
}

void run_download(const std::shared_ptr<UpdateChannel>& channel, const fs::path& folder,
                  const Outcome<PackageReference>& package) {
    // The script deletes "Brisane.exe" and "_internal" in this folder: refuse any
    // other folder before a single byte is fetched.
    if (auto installed = check_installation_folder(folder); !installed) {
        return show_update_failure(channel, installed.failure());
    }
    if (!package) return show_update_failure(channel, package.failure());

    // Every sequence of progress values ends in a wake: the last piece's value, a share
    // beyond the total, or the failure or hand-over posted after the transfer.
    std::uint64_t woken_step = 0;
    const auto progress = [channel, &woken_step](std::uint64_t count, std::uint64_t total) {
        const std::uint64_t step = progress_step(count, total);
        const bool wake = step != woken_step || count >= total;
        if (wake) woken_step = step;
        channel->post([count, total](brisaneApp& window) { show_progress(window, count, total); },
                      wake);
    };
    const auto downloaded = download_package(*package, folder / kStagingFile,
                                             package_http_settings(channel->ca_file), progress);
    if (!downloaded) return show_update_failure(channel, downloaded.failure());

    // Only a package that matched the signed size and digest is ever opened, and only one
    // that unpacked whole into an installation's layout is handed over.
    const auto staged = stage_package(folder / kStagingFile, folder / kStagingFolder);
    if (!staged) return show_update_failure(channel, staged.failure());
    post_to_window(channel, [](brisaneApp& window) { window.finalize_update(); });
}

std::mutex channel_creation;

std::shared_ptr<UpdateChannel> make_channel(brisaneApp& window) {
    auto channel = std::make_shared<UpdateChannel>();
    channel->window = &window;
    channel->manifest_url = window.UPDATE_URL;
    channel->current_version = window.CURRENT_VERSION;
    channel->public_key_b64 = window.services.update.public_key_b64;
    channel->ca_file = window.services.update.ca_file;
    return channel;
}

// The window's channel, made on first use by the check thread or the UI thread,
// whichever comes first.
std::shared_ptr<UpdateChannel> shared_channel(brisaneApp& window,
                                              std::shared_ptr<UpdateChannel>& slot) {
    std::lock_guard lock(channel_creation);
    if (!slot) slot = make_channel(window);
    return slot;
}

}  // namespace

void brisaneApp::check_for_updates() {
    // Everything the check needs is copied into the channel here, on the UI thread,
    // so the check thread never touches the window, whenever the window goes.
    const auto channel = shared_channel(*this, update_channel_);
    // The check's first request loads Qt's TLS backend and OpenSSL's libssl, libraries
    // mapped and relocated; done while the window is still being built, it would
    // compete with the UI thread for the address space and delay the window. So the
    // thread starts at the main loop's first turn, once the window is shown, and not
    // at all if the window is destroyed before then.
    post([channel] { start_background([channel] { run_check(channel); }); });
}

void brisaneApp::check_for_updates_now() {
    const auto channel = shared_channel(*this, update_channel_);
    check_updates_action->setEnabled(false);
    start_background([channel] {
        auto answer = check_announcement(channel);
        post_to_window(channel, [answer = std::move(answer)](brisaneApp& window) {
            report_check(window, answer);
        });
    });
}

void brisaneApp::show_update_ui(const std::string& new_version) {
    const auto channel = shared_channel(*this, update_channel_);
    if (channel->offered) return;  // the panel is offered at most once per run
    channel->offered = true;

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
    const auto channel = shared_channel(*this, update_channel_);
    if (channel->staged) {  // offered again after its hand-over was called off
        const int index = nav_layout->indexOf(update_btn);
        nav_layout->removeWidget(update_btn);
        delete nav_layout->takeAt(index - 1);  // the space above it
        update_btn->hide();
        finalize_update();
        return;
    }
    if (channel->download_started) return;
    channel->download_started = true;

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
    channel->folder = fs::current_path(ec);
    start_background([channel, folder = channel->folder, package = announced_package(*channel)] {
        run_as_batch_work();
        run_download(channel, folder, package);
    });
}

void brisaneApp::download_logic(const PackageReference& package) {
    const auto channel = shared_channel(*this, update_channel_);
    std::error_code ec;
    run_download(channel, fs::current_path(ec), package);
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
    const auto channel = shared_channel(*this, update_channel_);
    channel->staged = true;
    // The hand-over quits the program: unsaved project changes are asked about first.
    if (!confirm_unsaved_changes()) return offer_staged_update(*this);
    std::error_code ec;
    fs::path folder = channel->folder;
    if (folder.empty()) folder = fs::current_path(ec);
    // The program stays, with the staged files in place, and says why.
    const auto show_failure = [this](const Failure& failure) {
        services.dialogs->show_error(
            this, "Error", QString::fromStdString("Update failed: " + escaped(failure.message)));
    };
    const std::string version = [&] {
        std::lock_guard lock(channel->mutex);
        return channel->package_version;
    }();
    if (auto written = write_handover_script(folder, version); !written)
        return show_failure(written.failure());
    if (!services.start_handover) return show_failure(Failure{"no command interpreter to start"});
    if (auto started = services.start_handover(folder); !started)
        return show_failure(started.failure());
    if (services.quit) services.quit();
}

}  // namespace brisane
