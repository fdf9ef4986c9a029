#include "update/update_controller.hpp"

#include <QNetworkAccessManager>
#include <QThread>

#include "update/install_folder.hpp"
#include "update/package_download.hpp"
#include "update/unpack.hpp"
#include "update/version_order.hpp"

namespace brisane {
namespace {

constexpr const char* kStagingFile = "update.zip";
constexpr const char* kStagingFolder = "temp_update";

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

UpdateController::UpdateController(UpdateSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

UpdateController::~UpdateController() {
    if (thread_ == nullptr) return;
    // The manager goes with the thread's end, on that thread, and every request with it.
    thread_->quit();
    thread_->wait();
    delete thread_;
}

QNetworkAccessManager& UpdateController::network() {
    if (network_ == nullptr) {
        // A QThread rather than a thread of the library's: Qt then releases what the thread
        // kept of its own (Qt Network's per-thread state) on that thread as it ends. On
        // Windows it would otherwise do so from a watcher thread once the thread is gone,
        // which faults inside Qt Core.
        thread_ = new QThread;
        thread_->setObjectName("update");
        network_ = new QNetworkAccessManager;
        network_->moveToThread(thread_);
        connect(thread_, &QThread::finished, network_, &QObject::deleteLater);
        thread_->start();
    }
    return *network_;
}

void UpdateController::check(bool asked) {
    QMetaObject::invokeMethod(
        &network(), [this, asked] { run_check(asked); }, Qt::QueuedConnection);
}

void UpdateController::download(const std::filesystem::path& folder) {
    QMetaObject::invokeMethod(
        &network(), [this, folder] { download_logic(folder); }, Qt::QueuedConnection);
}

void UpdateController::run_check(bool asked) {
    if (source_.manifest_url.empty()) {
        emit checked(asked, "this build has no update address", false);
        return;
    }
    http_get_body(*network_, source_.manifest_url, source_.manifest_limits, kMaxManifestBytes,
                  [this, asked](const Outcome<std::string>& body) {
                      read_announcement(asked, body);
                  });
}

// Keeps the announcement's package and offers it when it is newer; the start's check and
// the one asked for differ only in what the window says after.
void UpdateController::read_announcement(bool asked, const Outcome<std::string>& body) {
    const auto fail = [&](const Failure& failure) {
        emit checked(asked, text(failure.message), false);
    };
    if (!body) return fail(body.failure());
    // An announcement that is not signed by our key counts as no announcement.
    const auto offer = read_manifest(*body, source_.public_key_b64);
    if (!offer) return fail(offer.failure());
    package_ = offer->package;
    emit announced(text(offer->package.url));
    const auto newer = is_newer_version(offer->version, source_.current_version);
    if (!newer) return fail(newer.failure());
    if (*newer) emit offered(text(offer->version));
    emit checked(asked, QString(), *newer);
}

void UpdateController::download_logic(const std::filesystem::path& folder) {
    if (downloading_) return;
    const auto fail = [this](const Failure& failure) {
        downloading_ = false;
        emit failed(text(failure.message));
    };
    // The script replaces "Brisane.exe" and "_internal" in this folder: refuse any other
    // folder before a single byte is fetched.
    if (auto installed = check_installation_folder(folder); !installed) {
        return fail(installed.failure());
    }
    if (!package_) return fail(Failure{"no signed announcement of a package"});
    downloading_ = true;
    const auto progress = [this](std::uint64_t count, std::uint64_t total) {
        emit this->progress(count, total);
    };
    download_package(
        *network_, *package_, folder / kStagingFile, source_.package_limits, progress,
        [this, folder, fail](const Outcome<std::monostate>& downloaded) {
            if (!downloaded) return fail(downloaded.failure());
            // Only a package that matched the signed size and digest is ever opened, and only
            // one that unpacked whole into an installation's layout is handed over.
            const auto staged =
                stage_package(folder / kStagingFile, folder / kStagingFolder);
            if (!staged) return fail(staged.failure());
            downloading_ = false;
            emit this->staged();
        });
}

}  // namespace brisane
