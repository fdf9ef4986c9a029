#pragma once
// The self-update's work, apart from the window: the signed check, the package download with
// its progress, the verification and the staging. One QNetworkAccessManager serves every
// request on one thread of the controller's own, so the window waits neither for the network
// nor for the unpacking. The controller is made and called on the UI thread; its signals are
// emitted on its thread and so reach the window queued, in the order emitted.

#include <QObject>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "update/http_client.hpp"
#include "update/manifest.hpp"

class QNetworkAccessManager;
class QThread;

namespace brisane {

// Where the announcement comes from and how long its server may take.
struct UpdateSource {
    std::string manifest_url;  // empty: no check is made (tests only)
    std::string current_version;
    std::string public_key_b64;   // raw 32-byte Ed25519 key, base64
    HttpSettings manifest_limits;  // with the authority to trust (empty: the system's)
    HttpSettings package_limits;
};

class UpdateController : public QObject {
    Q_OBJECT

  public:
    explicit UpdateController(UpdateSource source, QObject* parent = nullptr);
    // Ends the controller's thread: a request under way is dropped, an unpacking under way
    // is waited for. No thread of the update outlives the controller.
    ~UpdateController() override;
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // Fetches and verifies the signed announcement; `asked` says whether the user asked for
    // this check, and comes back with its end. Any number of checks may run at once.
    void check(bool asked);
    // Fetches, verifies and stages the announced package in `folder` (download_logic).
    void download(const std::filesystem::path& folder);

  signals:
    // The package address a check read, whatever its version.
    void announced(const QString& package_url);
    // A check found a version newer than the running program.
    void offered(const QString& version);
    // The end of a check, after `offered`: `failure` is empty when it read an announcement.
    void checked(bool asked, const QString& failure, bool newer);
    // `count` bytes of the announced `total` (> 0) have arrived.
    void progress(qulonglong count, qulonglong total);
    // The verified package is unpacked in the staging folder: the hand-over may follow.
    void staged();
    // The download, the verification or the unpacking failed.
    void failed(const QString& description);

  private:
    // On the controller's thread, made at the first request, so that the start's check costs
    // the window's construction nothing.
    QNetworkAccessManager& network();
    void run_check(bool asked);
    // The download's body: fetch, verify and stage, then `staged` or `failed`.
    void download_logic(const std::filesystem::path& folder);
    void read_announcement(bool asked, const Outcome<std::string>& body);

    const UpdateSource source_;
    QThread* thread_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;  // lives, and is deleted, on thread_
    // The controller's thread only: the signed announcement's package, the only address
    // ever downloaded; and whether a download is under way.
    std::optional<PackageReference> package_;
    bool downloading_ = false;
};

}  // namespace brisane
