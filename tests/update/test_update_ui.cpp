// The update flow through the real window: the check at start, the offer in the
// panel, "Update Now", the bar, the failure dialog and the hand-over, all against a
// loopback TLS server with a test authority and a test signing key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/brisane_app.hpp"
#include "app/page_widgets.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/fake_services.hpp"
#include "tests/support/window_lookup.hpp"
#include "tests/update/test_unpack_support.hpp"
#include "tests/update/tls_server.hpp"
#include "tools/brisane_release/release.hpp"
#include "update/detached_start.hpp"
#include "update/handover.hpp"

namespace brisane {
namespace {

namespace fs = std::filesystem;
using testing::CannedResponse;
using testing::FakeWorld;
using testing::ScratchFolder;
using testing::ServerCertificate;
using testing::TlsServer;
using Clock = std::chrono::steady_clock;
using testing::named;
using testing::project_page;
using testing::nav_layout;
using testing::upd_progress;

// The key pair is generated at the first call and kept for the whole test process. The manifests
// and the endpoint's public key have to come from this one pair, or valid manifests would be
// refused too.
const release::SigningKey& maker_key() {
    static const release::SigningKey key = *release::SigningKey::generate();
    return key;
}

// The answer carries just a status and a body. Tests that need a delay, a stall or an odd
// Content-Length change the returned value before they hand it to the server.
CannedResponse serving(std::string body, int status = 200) {
    CannedResponse r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

std::vector<testing::ZipMember> installation_members(const std::string& executable_text) {
    // The modes are octal st_mode values, as write_zip expects: 0100755 is a regular file its
    // owner may execute, 0100644 one that is not executable. The end-to-end test needs the execute
    // bit on Brisane.exe, because the script starts that file.
    return {testing::file_member("Brisane.exe", executable_text, 0100755),
            testing::file_member("_internal/brisane-cmd", "the next stand-in", 0100755),
            testing::file_member("_internal/logo.png", "new logo", 0100644),
            testing::file_member("_internal/version.txt", "1.0.2", 0100644)};
}

std::string zip_of(const std::vector<testing::ZipMember>& members) {
    // The folder lives until the function returns, so the archive is read into the string first
    // and only then removed from disk.
    ScratchFolder scratch;
    const fs::path zip = scratch.path() / "package.zip";
    testing::write_zip(zip, members);
    return testing::read_text(zip);
}

// A package of an installation folder, as the maker ships it.
std::string make_package(const std::string& executable_text) {
    return zip_of(installation_members(executable_text));
}

// The package is measured from a file, so the bytes are first written to a scratch folder. They
// need not be a ZIP: the transfer tests sign plain runs of 'x'. Any change to `package` after this
// call leaves the manifest describing other bytes.
std::string manifest_for(const std::string& package, const std::string& version,
                         const std::string& url) {
    ScratchFolder scratch;
    testing::write_text(scratch.path() / "p.zip", package);
    const auto facts = release::measure_package(scratch.path() / "p.zip");
    return *release::make_manifest(*facts, version, url, maker_key());
}

// Each test gets its own installation folder as the current directory, a fake world that records
// dialogs, quits and hand-overs, and a TLS server made when first needed. The check runs when the
// window opens, so the server's answers have to be set before open_window, except where a test
// changes them for a later check.
class UpdateWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The current directory belongs to the whole process. It is remembered here so that
        // TearDown can put it back for the next test.
        previous_folder_ = fs::current_path();
        install_ = std::make_unique<ScratchFolder>();
        testing::write_text(folder() / "Brisane.exe", "old program");
        testing::write_text(folder() / "_internal/old.dat", "old");
        // No helper passes the folder to the window, so the current directory is what points it at
        // this installation. The repair at start and the staged files are then looked for below
        // folder().
        fs::current_path(folder());
        // The new "program" is a shell script that leaves started.txt behind. Its presence tells
        // the end-to-end test that the replaced executable really ran.
        package_ = make_package("#!/bin/sh\necho started > started.txt\n");
    }

    void TearDown() override {
        // The order matters: the window goes first, while its server and fake services still
        // exist, then the process leaves the folder, and only then is the folder deleted.
        window_.reset();
        fs::current_path(previous_folder_);
        install_.reset();
    }

    const fs::path& folder() const { return install_->path(); }

    std::string manifest(const std::string& version) {
        // The server has to exist first, because its address becomes part of the signed manifest.
        ensure_server();
        return manifest_for(package_, version, server_->url("/p.zip"));
    }

    void open_window(ServerCertificate certificate = ServerCertificate::trusted) {
        open_window_with(manifest_http_settings({}), certificate);
    }

    void open_window_with(const HttpSettings& manifest_limits,
                          ServerCertificate certificate = ServerCertificate::trusted) {
        // The certificate counts only if no server exists yet. After serve_manifest or
        // ensure_server the argument has no effect, so a test that wants another certificate must
        // make server_ itself beforehand.
        if (!server_) server_ = std::make_unique<TlsServer>(certificate);
        Services services = world_.services();
        // The endpoint gets the test's own public key and certificate authority in place of the
        // program's, so the real signature and TLS checks run against the loopback server.
        services.update = UpdateEndpoint{server_->url("/version.json"),
                                         maker_key().public_key_b64(), server_->ca_file()};
        services.update.manifest_limits = manifest_limits;
        window_ = std::make_unique<brisaneApp>(std::move(services));
        window_->show();
        // A failed ASSERT in a helper leaves the helper alone, not the test that called it. The
        // same holds for the other void helpers of these fixtures.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void ensure_server() {
        if (!server_) server_ = std::make_unique<TlsServer>();
    }

    void serve_manifest(const std::string& body, int status = 200) {
        ensure_server();
        // This may be called again while a window is open. The tests of the check on demand do so
        // to give the second check another answer than the first.
        server_->set("/version.json", serving(body, status));
    }

    // Waits until the check's connection has ended and its closures have run.
    void wait_for_check_to_end() {
        // The count is kept by the server, so it rises when the connection ends and says nothing
        // yet about the window. The extra 300 ms keep the event loop turning, so that closures
        // posted to the UI thread can run.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server_->finished_count("/version.json") > 0; }, 15000));
        QTest::qWait(300);
    }

    void wait_for_offer() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return named<QPushButton>(*window_, "update_btn")->isVisible(); }, 10000));
    }

    bool panel_hidden() const {
        // Qt reports a widget as hidden while its window is not shown, so this says something
        // about the panel only after open_window. The bar is created on demand, and a null pointer
        // means that no download was begun.
        return !named<QLabel>(*window_, "new_ver_label")->isVisible() && !named<QPushButton>(*window_, "update_btn")->isVisible() &&
               upd_progress(*window_) == nullptr;
    }

    // The reference is to the live list, not a copy, so a test can clear it between rounds and
    // read it after the window has been destroyed.
    std::vector<testing::ShownDialog>& dialogs() { return world_.dialogs->shown; }

    double bar_share() const {
        // The bar must exist, so call this only after the button was pressed. The cast comes
        // before the division, since two ints would give 0 for anything short of a full bar.
        return static_cast<double>(upd_progress(*window_)->value()) /
               upd_progress(*window_)->maximum();
    }

    // The declaration order is also the reverse order of destruction: the window goes before the
    // server and the fake world, should TearDown not have released it already.
    fs::path previous_folder_;
    std::unique_ptr<ScratchFolder> install_;
    std::string package_;
    FakeWorld world_;
    std::unique_ptr<TlsServer> server_;
    std::unique_ptr<brisaneApp> window_;
};

TEST_F(UpdateWindow, ANewerSignedVersionIsOfferedBelowTheVersionLabel) {
    serve_manifest(manifest("1.0.2"));
    open_window();
    wait_for_offer();
    brisaneApp& w = *window_;
    EXPECT_EQ(named<QLabel>(w, "new_ver_label")->text(), "Version 1.0.2 available!");
    EXPECT_TRUE(named<QLabel>(w, "new_ver_label")->isVisible());
    EXPECT_EQ(w.download_url, server_->url("/p.zip"));

    // indexOf gives -1 when the text does not occur, so anything else means that the colour is
    // somewhere in the style sheet. The rest of the sheet may change freely.
    EXPECT_NE(named<QLabel>(w, "new_ver_label")->styleSheet().indexOf("#2ecc71"), -1);
    // Segoe UI where it is installed, else the nearest family the system has.
    EXPECT_EQ(named<QLabel>(w, "new_ver_label")->font().family(), ui_font("Segoe UI", 11).family());
    EXPECT_EQ(named<QLabel>(w, "new_ver_label")->font().pixelSize(), 11);
    EXPECT_TRUE(named<QLabel>(w, "new_ver_label")->font().bold());
    EXPECT_EQ(named<QPushButton>(w, "update_btn")->text(), "Update Now");
    EXPECT_EQ(named<QPushButton>(w, "update_btn")->width(), 120);
    EXPECT_NE(named<QPushButton>(w, "update_btn")->styleSheet().indexOf("#2ecc71"), -1);
    EXPECT_NE(named<QPushButton>(w, "update_btn")->styleSheet().indexOf(":hover { background-color: #27ae60"), -1);

    // Stacked: version label, then the notice, then the button, all before the stretch.
    const int version_at = nav_layout(w)->indexOf(named<QLabel>(w, "ver_label"));
    const int notice_at = nav_layout(w)->indexOf(named<QLabel>(w, "new_ver_label"));
    const int button_at = nav_layout(w)->indexOf(named<QPushButton>(w, "update_btn"));
    EXPECT_LT(version_at, notice_at);
    EXPECT_LT(notice_at, button_at);
    // The last item of the layout is the stretch, at count() - 1. An item behind it would be
    // pushed to the bottom of the panel.
    EXPECT_LT(button_at, nav_layout(w)->count() - 1);
    EXPECT_GT(named<QLabel>(w, "new_ver_label")->y(),
              named<QLabel>(w, "ver_label")->y() + named<QLabel>(w, "ver_label")->height());
    // The button starts at least 10 pixels below the notice's lower edge. The notice itself need
    // only start below the version label, with no fixed gap.
    EXPECT_GE(named<QPushButton>(w, "update_btn")->y(), named<QLabel>(w, "new_ver_label")->y() + named<QLabel>(w, "new_ver_label")->height() + 10);
    EXPECT_TRUE(dialogs().empty());
}

// One announced version, and whether a program at 1.0.1 should offer it.
struct VersionCase {
    const char* version;
    bool offered;
};

class AnnouncedVersion : public UpdateWindow, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(AnnouncedVersion, IsOfferedOnlyWhenNewer) {
    serve_manifest(manifest(GetParam().version));
    open_window();
    wait_for_check_to_end();
    // The address is kept whatever the comparison says. The check thread may still be
    // verifying the signature when the connection has ended, on a busy machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->download_url.empty(); }, 15000));
    EXPECT_EQ(window_->download_url, server_->url("/p.zip"));
    if (GetParam().offered) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return named<QPushButton>(*window_, "update_btn")->isVisible(); }, 15000));
        EXPECT_EQ(named<QLabel>(*window_, "new_ver_label")->text().toStdString(),
                  std::string("Version ") + GetParam().version + " available!");
    } else {
        // By now the address has arrived, which shows that the manifest was accepted. A hidden
        // panel is therefore the result of the version comparison and not of a check that failed.
        EXPECT_TRUE(panel_hidden());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AnnouncedVersion,
                         ::testing::Values(VersionCase{"1.0.10", true}, VersionCase{"1.1rc1", true},
                                           VersionCase{"1.0.1", false},
                                           VersionCase{"1.0.1.0", false},
                                           VersionCase{"1.0.0", false},
                                           VersionCase{"1.0.1rc2", false}));

// An error page is no announcement, even when its body is a valid signed manifest.
TEST_F(UpdateWindow, AnErrorStatusWithAValidManifestIsNotUsed) {
    // The body alone would lead to an offer, as the first test shows, so the status is the one
    // thing that can stop it here.
    serve_manifest(manifest("1.0.2"), 500);
    open_window();
    wait_for_check_to_end();
    EXPECT_TRUE(panel_hidden());
    EXPECT_TRUE(window_->download_url.empty());
    EXPECT_TRUE(dialogs().empty());
}

// A way to spoil a manifest. The function gets a valid manifest for 1.0.2 and a genuine signature
// taken from one for 1.0.1, and returns the body to serve.
struct BadManifest {
    const char* name;
    std::function<std::string(const std::string& good, const std::string& old_signature)> body;
};

// A null value removes the member and any other value replaces it. The signature is not made anew,
// so a change to a signed member leaves a signature that no longer fits. Everything else keeps its
// value, which gives each case a single cause of refusal.
std::string with_member(const std::string& good, const char* member, const nlohmann::json& value) {
    auto document = nlohmann::json::parse(good);
    if (value.is_null()) {
        document["brisane"].erase(member);
    } else {
        document["brisane"][member] = value;
    }
    return document.dump();
}

class RefusedAnnouncement : public UpdateWindow,
                            public ::testing::WithParamInterface<BadManifest> {};

TEST_P(RefusedAnnouncement, ShowsNothingAndKeepsNoAddress) {
    const std::string good = manifest("1.0.2");
    // This signature is real and comes from the same key, but for a manifest that announces 1.0.1.
    // Accepting it would let an old signature vouch for a new announcement.
    const std::string old_signature =
        nlohmann::json::parse(manifest("1.0.1"))["brisane"]["full_signature"];
    serve_manifest(GetParam().body(good, old_signature));
    open_window();
    wait_for_check_to_end();
    // At start a refused manifest is silent: no panel, no address and no dialog. FailedOnDemand
    // checks that the same kind of fault is reported when the user asked for the check.
    EXPECT_TRUE(panel_hidden());
    EXPECT_TRUE(window_->download_url.empty());
    EXPECT_TRUE(dialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedAnnouncement,
    ::testing::Values(
        BadManifest{"not_json", [](auto&, auto&) { return std::string("<h1>Bad Gateway</h1>"); }},
        BadManifest{"no_brisane", [](auto&, auto&) { return std::string("{\"other\":{}}"); }},
        BadManifest{"number_version",
                    [](auto& g, auto&) { return with_member(g, "version", 1.02); }},
        BadManifest{"no_url", [](auto& g, auto&) { return with_member(g, "url", nullptr); }},
        BadManifest{"no_signature",
                    [](auto& g, auto&) { return with_member(g, "full_signature", nullptr); }},
        BadManifest{"bad_signature",
                    [](auto& g, auto&) { return with_member(g, "full_signature", "AAAA"); }},
        BadManifest{"signature_for_another_version",
                    [](auto& g, auto& old) { return with_member(g, "full_signature", old); }},
        BadManifest{"another_address",
                    [](auto& g, auto&) {
                        return with_member(g, "url", "https://127.0.0.1:1/elsewhere.zip");
                    }},
        BadManifest{"no_expiry", [](auto& g, auto&) { return with_member(g, "expires", nullptr); }}),
    [](const auto& info) { return std::string(info.param.name); });

class DistrustedServer : public UpdateWindow,
                         public ::testing::WithParamInterface<ServerCertificate> {};

TEST_P(DistrustedServer, IsNeverAskedAndTheCheckFailsSilently) {
    // The server is made before serve_manifest, which would otherwise create one with the trusted
    // certificate. For the same reason the certificate cannot be passed to open_window here.
    server_ = std::make_unique<TlsServer>(GetParam());
    serve_manifest(manifest("1.0.2"));
    open_window();
    // No request should arrive, so there is no count to wait for. The fixed wait gives the check
    // time to connect and give up.
    QTest::qWait(1500);
    // Zero requests means that the client broke off at the TLS handshake, before it sent any HTTP.
    // A manifest fetched and then thrown away would count as 1.
    EXPECT_EQ(server_->request_count("/version.json"), 0);
    EXPECT_TRUE(panel_hidden());
    EXPECT_TRUE(dialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(Certificates, DistrustedServer,
                         ::testing::Values(ServerCertificate::untrusted,
                                           ServerCertificate::wrong_host));

// The check's limits, shorter than the program's own: 0.5 s per wait, 1 s for the answer.
HttpSettings short_manifest_limits() {
    // Starting from the program's own settings keeps everything but the three times as it is in
    // real use.
    HttpSettings limits = manifest_http_settings({});
    limits.connect_timeout = limits.stall_timeout = std::chrono::milliseconds(500);
    limits.overall_timeout = std::chrono::milliseconds(1000);
    return limits;
}

TEST(UpdateLimits, TheProgramsCheckWaitsTenSecondsAtATimeAndThirtyInAllAndThePackageThirty) {
    const UpdateEndpoint endpoint = Services::production().update;
    EXPECT_EQ(endpoint.manifest_limits.connect_timeout, std::chrono::seconds(10));
    EXPECT_EQ(endpoint.manifest_limits.stall_timeout, std::chrono::seconds(10));
    EXPECT_EQ(endpoint.manifest_limits.overall_timeout, std::chrono::seconds(30));
    EXPECT_EQ(endpoint.package_limits.connect_timeout, std::chrono::seconds(10));
    EXPECT_EQ(endpoint.package_limits.stall_timeout, std::chrono::seconds(30));
    EXPECT_EQ(endpoint.package_limits.rate_window, std::chrono::seconds(60));
    // The floor is 61440 bytes in each window of 60 seconds, an average of 1024 bytes a second. A
    // download that keeps moving but stays below it is what this limit is for, since the stall
    // limit does not see it.
    EXPECT_EQ(endpoint.package_limits.min_bytes_per_window, 60u * 1024);
}

TEST_F(UpdateWindow, ASilentServerLeavesTheWindowFreeAndTheCheckEndsAfterItsWait) {
    server_ = std::make_unique<TlsServer>();
    CannedResponse silent;
    silent.never_answer = true;
    server_->set("/version.json", silent);
    open_window_with(short_manifest_limits());

    // Meanwhile the calculators work: switch pages and calculate on the CO2 page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_->request_count("/version.json") > 0; }));
    // The clock starts when the test notices the request, a little after the check began to wait.
    // That is why the lower bound below is 400 ms and not the full 500.
    const auto asked = Clock::now();
    QTest::mouseClick(named<QPushButton>(*window_, "btn_co2"), Qt::LeftButton);
    // The page changes while the request is still unanswered, which it could not do if the check
    // held up the UI thread.
    EXPECT_TRUE(window_->frame("co2")->isVisible());
    QTest::mouseClick(named<QPushButton>(*window_, "btn_fm"), Qt::LeftButton);
    EXPECT_TRUE(window_->frame("fm")->isVisible());

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server_->finished_count("/version.json") > 0; }, 5000));
    const auto waited = Clock::now() - asked;
    EXPECT_GE(waited, std::chrono::milliseconds(400));
    EXPECT_LE(waited, std::chrono::milliseconds(2000));
    QTest::qWait(200);
    EXPECT_TRUE(panel_hidden());
}

// Each wait is shorter than the check's wait, so only its overall limit ends it.
TEST_F(UpdateWindow, AServerTricklingAValidManifestIsGivenUpAtTheOverallLimit) {
    // One byte each 200 ms stays well within the stall limit of 500 ms. In the overall second only
    // about five bytes arrive, far too few for a manifest, so the check cannot succeed before the
    // limit.
    CannedResponse trickle = serving(manifest("1.0.2"));
    trickle.trickle_bytes = 1;
    trickle.trickle_interval = std::chrono::milliseconds(200);
    server_->set("/version.json", trickle);
    open_window_with(short_manifest_limits());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_->request_count("/version.json") > 0; }));
    const auto asked = Clock::now();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server_->finished_count("/version.json") > 0; }, 8000));
    const auto waited = Clock::now() - asked;
    // The lower bound lies above the 500 ms of the stall limit, so an end brought about by that
    // limit would fail here.
    EXPECT_GE(waited, std::chrono::milliseconds(800));
    EXPECT_LE(waited, std::chrono::milliseconds(2500));
    QTest::qWait(200);
    EXPECT_TRUE(panel_hidden());
    EXPECT_TRUE(window_->download_url.empty());
}

TEST_F(UpdateWindow, AWindowClosedWhileTheCheckWaitsIsNotCalledAfterwards) {
    server_ = std::make_unique<TlsServer>();
    CannedResponse late = serving(manifest("1.0.2"));
    // The answer is held back for 800 ms, which leaves time to destroy the window after the
    // request was seen and before the manifest arrives.
    late.delay_before_answer = std::chrono::milliseconds(800);
    server_->set("/version.json", late);
    open_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_->request_count("/version.json") > 0; }));
    window_.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_->finished_count("/version.json") > 0; }));
    QTest::qWait(300);  // the posted offer runs now, and finds no window
    // The list belongs to the fake world, which outlives the window. A closure that still reached
    // for the window would show here as a dialog, or end the test program.
    EXPECT_TRUE(dialogs().empty());
}

// --- A hand-over cut short, found at start ---

TEST_F(UpdateWindow, AHandOverCutShortIsUndoneSilentlyAtStart) {
    // This is how the folder looks when the script stopped halfway: the old _internal has been
    // moved aside, no new one is in its place, and the new program is still waiting in
    // temp_update.
    testing::write_text(folder() / "temp_update/Brisane.exe", "new program");
    fs::rename(folder() / "_internal", folder() / "_internal.old");
    open_window();
    // This is read without any further wait, so the repair has to be done by the time open_window
    // returns.
    EXPECT_EQ(testing::read_text(folder() / "_internal/old.dat"), "old");
    EXPECT_FALSE(fs::exists(folder() / "_internal.old"));
    QTest::qWait(100);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(UpdateWindow, AHandOverThatCannotBeRepairedSaysSoAtStart) {
    testing::write_text(folder() / "temp_update/Brisane.exe", "new program");
    // SetUp's _internal is still there too, so all three folders exist and hold files. A rename
    // onto a folder that is not empty fails, which leaves no way forward or back.
    testing::write_text(folder() / "temp_update/_internal/in_the_way.txt", "x");
    testing::write_text(folder() / "_internal.old/old.dat", "old");
    open_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().empty(); }, 5000));
    EXPECT_EQ(dialogs()[0].title, "Error");
    // rfind with position 0 looks only at the start of the text, so this means "begins with". The
    // paths and the system's reason that follow may differ between machines.
    EXPECT_EQ(dialogs()[0].text.rfind("An interrupted update could not be finished or undone: "
                                      "cannot move ",
                                      0),
              0u)
        << dialogs()[0].text;
    // A repair that fails must leave the old files where they are, as they may be the last good
    // copy.
    EXPECT_TRUE(fs::exists(folder() / "_internal.old/old.dat"));
}

// --- "Update Now" ---

class UpdateNow : public UpdateWindow {
  protected:
    void offer_and_press(const CannedResponse& package_answer) {
        // serve_manifest comes first because it also creates the server that the next line uses.
        // Both answers are in place before the window opens and the check begins.
        serve_manifest(manifest("1.0.2"));
        server_->set("/p.zip", package_answer);
        open_window();
        wait_for_offer();
        // The click returns once the download has been started, not when it is over. Follow it
        // with wait_for_end before looking at the outcome.
        QTest::mouseClick(named<QPushButton>(*window_, "update_btn"), Qt::LeftButton);
    }

    bool wait_for_end() {
        // Either a dialog or a quit ends the wait, and the result does not say which. The callers
        // have to check that themselves.
        return QTest::qWaitFor([&] { return !dialogs().empty() || world_.quits > 0; }, 10000);
    }

    void expect_failed_state() {
        ASSERT_EQ(dialogs().size(), 1u);
        EXPECT_EQ(dialogs()[0].kind, "error");
        EXPECT_EQ(dialogs()[0].title, "Error");
        EXPECT_EQ(dialogs()[0].text.rfind("Update failed: ", 0), 0u) << dialogs()[0].text;
        EXPECT_GT(dialogs()[0].text.size(), std::string("Update failed: ").size());
        EXPECT_TRUE(named<QLabel>(*window_, "new_ver_label")->isVisible());
        EXPECT_FALSE(named<QPushButton>(*window_, "update_btn")->isVisible());
        // Hidden is not enough: -1 means that the button has left the layout, so it takes up no
        // space beside the bar.
        EXPECT_EQ(nav_layout(*window_)->indexOf(named<QPushButton>(*window_, "update_btn")), -1);
        ASSERT_NE(upd_progress(*window_), nullptr);
        EXPECT_TRUE(upd_progress(*window_)->isVisible());
        EXPECT_EQ(world_.quits, 0);
        EXPECT_TRUE(world_.handovers.empty());
    }
};

TEST_F(UpdateNow, TheButtonMakesWayForAnEmptyBarAndCannotStartTwice) {
    CannedResponse slow = serving(package_);
    // The half second before the answer keeps the download running while the empty bar is
    // examined.
    slow.delay_before_answer = std::chrono::milliseconds(500);
    offer_and_press(slow);
    ASSERT_NE(upd_progress(*window_), nullptr);
    // Qt puts off layout work until its events are handled. Without this call the positions and
    // the width read below could still be those from before the bar was added.
    nav_layout(*window_)->activate();
    EXPECT_EQ(upd_progress(*window_)->objectName(), "upd_progress");
    EXPECT_EQ(upd_progress(*window_)->value(), 0);
    EXPECT_EQ(upd_progress(*window_)->width(), 150);
    EXPECT_FALSE(named<QPushButton>(*window_, "update_btn")->isVisible());
    // The notice is followed by a spacer and then the bar, hence the 2. The spacer makes the 10
    // pixels checked next.
    EXPECT_EQ(nav_layout(*window_)->indexOf(upd_progress(*window_)),
              nav_layout(*window_)->indexOf(named<QLabel>(*window_, "new_ver_label")) + 2);
    EXPECT_GE(upd_progress(*window_)->y(),
              named<QLabel>(*window_, "new_ver_label")->y() + named<QLabel>(*window_, "new_ver_label")->height() + 10);

    window_->start_update();  // nothing else may start a second download
    ASSERT_TRUE(wait_for_end());
    // A second download would ask for the package again, so one request shows that the direct call
    // to start_update had no effect.
    EXPECT_EQ(server_->request_count("/p.zip"), 1);
}

TEST_F(UpdateNow, AVerifiedPackageIsUnpackedAndHandedOver) {
    // The left-over file must be gone at the end. The comparison of the whole tree below fails if
    // new files are merely unpacked beside old ones.
    testing::write_text(folder() / "temp_update/stale.txt", "from an earlier attempt");
    offer_and_press(serving(package_));
    ASSERT_TRUE(wait_for_end());
    // The text after << is evaluated only when the check fails, so dialogs()[0] is not read while
    // the list is empty.
    EXPECT_TRUE(dialogs().empty()) << dialogs()[0].text;
    EXPECT_EQ(world_.quits, 1);
    ASSERT_EQ(world_.handovers.size(), 1u);
    EXPECT_EQ(world_.handovers[0], folder());
    EXPECT_DOUBLE_EQ(bar_share(), 1.0);

    EXPECT_EQ(testing::read_text(folder() / "update.zip"), package_);
    // The archive holds no entry for the folder _internal itself. It is listed because unpacking
    // its files has to create it.
    EXPECT_EQ(testing::tree_of(folder() / "temp_update"),
              (std::set<std::string>{"Brisane.exe", "_internal", "_internal/brisane-cmd",
                                     "_internal/logo.png", "_internal/version.txt"}));
    EXPECT_EQ(testing::read_text(folder() / "update.bat"), handover_script());
    // Up to this point everything is only staged.
    EXPECT_EQ(testing::read_text(folder() / "Brisane.exe"), "old program");  // the script's job
}

TEST_F(UpdateNow, WithoutContentLengthTheBarStaysEmptyUntilTheHandOver) {
    CannedResponse r = serving(package_);
    // Without an announced length there is no total to measure against, so the bar has no share to
    // show. The update must still succeed.
    r.omit_length = true;
    offer_and_press(r);
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(world_.quits, 1);
    EXPECT_EQ(upd_progress(*window_)->value(), 0);
}

TEST_F(UpdateNow, AnnouncingLessThanTheBodyFillsTheBarAndTheShortPackageFails) {
    CannedResponse r = serving(package_);
    // The client takes the announced half as the whole body. The bar is then rightly full, but the
    // bytes do not match the signed manifest and the staged file is removed.
    r.content_length = std::to_string(package_.size() / 2);
    offer_and_press(r);
    ASSERT_TRUE(wait_for_end());
    expect_failed_state();
    EXPECT_DOUBLE_EQ(bar_share(), 1.0);
    EXPECT_FALSE(fs::exists(folder() / "update.zip"));
}

TEST_F(UpdateNow, TheBarFollowsATransferThatFallsSilentAndEndsAtTheBytesReceived) {
    // The UI thread is not woken for every value: those waiting when the server stops
    // sending must still run, the last of them once the transfer has failed.
    constexpr std::size_t kTotal = 300'000;
    // This is no round share of the total: 200003 of 300000 is 0.666677. With a bar maximum of
    // 1000 that would be 666.677, shown as 667, so the rounding is tested as well.
    constexpr std::size_t kArrived = 200'003;
    // The body is no archive, which does not matter: the transfer never completes, so it is never
    // unpacked.
    const std::string body(kTotal, 'x');
    ensure_server();
    serve_manifest(manifest_for(body, "1.0.2", server_->url("/p.zip")));
    CannedResponse silent = serving(body);
    silent.stall_after = kArrived;
    server_->set("/p.zip", silent);
    open_window();
    wait_for_offer();
    QTest::mouseClick(named<QPushButton>(*window_, "update_btn"), Qt::LeftButton);

    const int scale = upd_progress(*window_)->maximum();
    const double arrived = std::round(static_cast<double>(kArrived) / kTotal * scale) / scale;
    // While the transfer runs, the bar may lag by less than a pixel. At a width of 150 that is
    // 1/150, or about 0.0067. The exact value is expected only after the failure.
    const double pixel = 1.0 / upd_progress(*window_)->width();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar_share() >= arrived - pixel; }, 15000))
        << bar_share();
    QTest::qWait(200);
    // The bar must not run ahead of what has arrived, however long the silence lasts.
    EXPECT_LE(bar_share(), arrived);
    EXPECT_TRUE(dialogs().empty());

    // Destroying the server cuts the connection at once, so the test need not wait for the
    // program's stall limit of 30 seconds.
    server_.reset();  // the connection ends, short of the announced length
    ASSERT_TRUE(wait_for_end());
    expect_failed_state();
    EXPECT_DOUBLE_EQ(bar_share(), arrived);
}

// An answer to the package request that must fail. staging_file_removed tells whether the download
// got far enough to replace an earlier update.zip: false means that the old file has to be left as
// it was.
struct FailingPackage {
    const char* name;
    std::function<CannedResponse(const std::string& package)> answer;
    bool staging_file_removed;
    const char* message = nullptr;  // nullptr: any "Update failed: ..."
};

class PackageFailure : public UpdateNow, public ::testing::WithParamInterface<FailingPackage> {};

TEST_P(PackageFailure, ShowsUpdateFailedAndStaysInTheFailedState) {
    // The known contents tell the outcomes apart: unchanged if the answer was refused before
    // anything was written, gone if the download was made and then rejected.
    testing::write_text(folder() / "update.zip", "an earlier attempt");
    offer_and_press(GetParam().answer(package_));
    ASSERT_TRUE(wait_for_end());
    expect_failed_state();
    if (GetParam().message != nullptr) {
        EXPECT_EQ(dialogs()[0].text, GetParam().message);
    }
    EXPECT_FALSE(fs::exists(folder() / "temp_update"));
    if (GetParam().staging_file_removed) {
        EXPECT_FALSE(fs::exists(folder() / "update.zip"));
    } else {
        EXPECT_EQ(testing::read_text(folder() / "update.zip"), "an earlier attempt");
    }
    EXPECT_EQ(testing::read_text(folder() / "Brisane.exe"), "old program");
}

INSTANTIATE_TEST_SUITE_P(Table, PackageFailure,
                         ::testing::Values(FailingPackage{"error_page",
                                                          [](const std::string&) {
                                                              return serving("<h1>Not Found</h1>",
                                                                             404);
                                                          },
                                                          false,
                                                          "Update failed: the server answered "
                                                          "404 Not Found"},
                                           FailingPackage{"flipped_byte",
                                                          [](const std::string& p) {
                                                              std::string b = p;
                                                              // One bit of one byte changes and the length stays
                                                              // the same, so a comparison of sizes would not
                                                              // notice. Only a check of the contents can refuse
                                                              // this package.
                                                              b[b.size() / 3] = static_cast<char>(
                                                                  b[b.size() / 3] ^ 0x40);
                                                              return serving(b);
                                                          },
                                                          true},
                                           FailingPackage{"non_integer_length",
                                                          [](const std::string& p) {
                                                              CannedResponse r = serving(p);
                                                              r.content_length = "12.5";
                                                              return r;
                                                          },
                                                          false},
                                           // Outside text reaches the dialog escaped, so
                                           // that it can neither act nor break a line.
                                           FailingPackage{"hostile_length",
                                                          [](const std::string& p) {
                                                              CannedResponse r = serving(p);
                                                              // The literal is cut in two because a hex escape
                                                              // takes in all hex digits that follow, and "\x9b1"
                                                              // would be read as one number. The bytes are a tag,
                                                              // an ESC sequence and a control character in UTF-8.
                                                              // In the message ESC becomes the four visible
                                                              // characters \x1b, while the tag stays as plain
                                                              // text.
                                                              r.content_length =
                                                                  "<b>9</b>\x1b[2J\xc2\x9b"
                                                                  "1";
                                                              return r;
                                                          },
                                                          false,
                                                          "Update failed: the server announced "
                                                          "a Content-Length that is not a whole "
                                                          "number: \"<b>9</b>\\x1b[2J"
                                                          "\\xc2\\x9b1\""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateNow, OutsideAnInstallationFolderNothingIsFetchedOrDeleted) {
    // Without Brisane.exe the folder no longer counts as an installation, although _internal is
    // still there.
    fs::remove(folder() / "Brisane.exe");
    testing::write_text(folder() / "keep.txt", "someone else's file");
    offer_and_press(serving(package_));
    ASSERT_TRUE(wait_for_end());
    expect_failed_state();
    EXPECT_NE(dialogs()[0].text.find("not a Brisane installation"), std::string::npos);
    // The folder is checked before the download, so the server is not even asked and no file is
    // written among someone else's.
    EXPECT_EQ(server_->request_count("/p.zip"), 0);
    EXPECT_FALSE(fs::exists(folder() / "update.zip"));
    EXPECT_EQ(testing::read_text(folder() / "keep.txt"), "someone else's file");
    EXPECT_TRUE(fs::exists(folder() / "_internal/old.dat"));
}

TEST_F(UpdateNow, OnlyTheSignedAddressIsDownloadedWhateverTheWindowHolds) {
    serve_manifest(manifest("1.0.2"));
    server_->set("/p.zip", serving(package_));
    server_->set("/other.zip", serving(make_package("#!/bin/sh\necho other\n")));
    open_window();
    wait_for_offer();
    // The window's address is changed after the signed manifest was accepted. The download must
    // use the address kept from the manifest and ignore this one.
    window_->download_url = server_->url("/other.zip");
    QTest::mouseClick(named<QPushButton>(*window_, "update_btn"), Qt::LeftButton);
    ASSERT_TRUE(wait_for_end());
    EXPECT_TRUE(dialogs().empty()) << dialogs()[0].text;
    EXPECT_EQ(world_.quits, 1);
    EXPECT_EQ(server_->request_count("/other.zip"), 0);
    EXPECT_EQ(server_->request_count("/p.zip"), 1);
    EXPECT_EQ(testing::read_text(folder() / "update.zip"), package_);
}

TEST_F(UpdateNow, WithoutASignedAnnouncementNothingIsDownloaded) {
    ensure_server();
    server_->set("/p.zip", serving(package_));
    open_window();  // no manifest served: the check finds nothing
    wait_for_check_to_end();
    // Calling this directly brings up the button without a verified manifest behind it. With the
    // address set as well, the missing announcement is all that is left to stop the download.
    window_->show_update_ui("1.0.2");
    window_->download_url = server_->url("/p.zip");
    QTest::mouseClick(named<QPushButton>(*window_, "update_btn"), Qt::LeftButton);
    ASSERT_TRUE(wait_for_end());
    expect_failed_state();
    EXPECT_NE(dialogs()[0].text.find("no signed announcement"), std::string::npos);
    EXPECT_EQ(server_->request_count("/p.zip"), 0);
}

// The contents of a package that is signed and complete but cannot be installed, and the message
// it must lead to.
struct UnusablePackage {
    const char* name;
    std::vector<testing::ZipMember> members;
    std::string message;  // all of it, or its start when it ends in "..."
};

// GoogleTest finds this function through the namespace of the type, so it has to stay beside the
// struct. Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const UnusablePackage& c, std::ostream* out) {
    *out << c.name;
}

class SignedButUnusable : public UpdateNow,
                          public ::testing::WithParamInterface<UnusablePackage> {};

// Signed by the maker's key, yet not an installation: nothing of the installation is touched.
TEST_P(SignedButUnusable, FailsBeforeTheHandOver) {
    // The package is replaced before offer_and_press, whose manifest measures package_ at that
    // moment. Size and signature therefore fit, and only the contents can be refused.
    package_ = zip_of(GetParam().members);
    offer_and_press(serving(package_));
    ASSERT_TRUE(wait_for_end());
    expect_failed_state();
    // A failed ASSERT in expect_failed_state returns from that function only. Without this line
    // the test would go on to read dialogs()[0] from a list that may be empty.
    if (HasFatalFailure()) return;
    const std::string& expected = GetParam().message;
    // A trailing "..." is cut off and the rest compared as a beginning: "its top (..." is matched
    // up to the bracket. The size test comes first so that the subtraction cannot wrap around.
    if (expected.size() > 3 && expected.substr(expected.size() - 3) == "...") {
        EXPECT_EQ(dialogs()[0].text.rfind(expected.substr(0, expected.size() - 3), 0), 0u)
            << dialogs()[0].text;
    } else {
        EXPECT_EQ(dialogs()[0].text, expected);
    }
    // The script is written last, after the contents have been checked, so its absence shows that
    // the failure came before the hand-over.
    EXPECT_FALSE(fs::exists(folder() / "update.bat"));
    EXPECT_EQ(testing::read_text(folder() / "Brisane.exe"), "old program");
    EXPECT_EQ(testing::read_text(folder() / "_internal/old.dat"), "old");
}

// Both arguments are taken by value, so the list passed in stays as it was and each case gets its
// own copy.
std::vector<testing::ZipMember> with(std::vector<testing::ZipMember> members,
                                     testing::ZipMember extra) {
    members.push_back(std::move(extra));
    return members;
}

// "./Brisane.exe" is another name to libzip, which accepts it, but leads to the same file as
// Brisane.exe. The bomb holds 8 << 20, or 8388608, zero bytes, which deflate packs into a few
// kilobytes: the download is small and only the unpacked size gives it away.
INSTANTIATE_TEST_SUITE_P(
    Table, SignedButUnusable,
    ::testing::Values(
        UnusablePackage{"one_folder_down",
                        {testing::file_member("inst/Brisane.exe", "program", 0100755),
                         testing::file_member("inst/_internal/brisane-cmd", "s", 0100755)},
                        "Update failed: the package does not hold Brisane.exe and _internal at "
                        "its top"},
        UnusablePackage{"no_standin",
                        {testing::file_member("Brisane.exe", "program", 0100755),
                         testing::file_member("_internal/logo.png", "logo")},
                        "Update failed: the package does not hold Brisane.exe and _internal at "
                        "its top (..."},
        UnusablePackage{
            "two_members_on_one_path",
            with(installation_members("new"), testing::file_member("./Brisane.exe", "x")),
            "Update failed: the package holds two members at Brisane.exe..."},
        UnusablePackage{
            "bomb",
            with(installation_members("new"),
                 testing::file_member("_internal/zeros.bin", std::string(8 << 20, '\0'))),
            "Update failed: the package would unpack to more than ..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateNow, AHandOverThatCannotStartSaysWhyAndTheProgramStays) {
    world_.handover_starts = false;
    offer_and_press(serving(package_));
    ASSERT_TRUE(wait_for_end());
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].kind, "error");
    EXPECT_EQ(dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs()[0].text, "Update failed: the interpreter could not be started");
    // The attempt was recorded although it failed, so expect_failed_state, which wants no
    // hand-over at all, cannot be used here.
    EXPECT_EQ(world_.handovers.size(), 1u);
    EXPECT_EQ(world_.quits, 0);
    // The script and the unpacked files stay behind after the failure. Only the start of the
    // interpreter went wrong, not the staging.
    EXPECT_TRUE(fs::exists(folder() / "update.bat"));
    EXPECT_TRUE(fs::exists(folder() / "temp_update/Brisane.exe"));
    EXPECT_TRUE(named<QLabel>(*window_, "new_ver_label")->isVisible());
}

// A link planted at "update.bat" is replaced, never written through.
TEST_F(UpdateNow, TheScriptIsWrittenAsANewFileWhateverStoodAtItsName) {
    ScratchFolder elsewhere;
    testing::write_text(elsewhere.path() / "victim.txt", "untouched");
    fs::create_symlink(elsewhere.path() / "victim.txt", folder() / "update.bat");
    offer_and_press(serving(package_));
    ASSERT_TRUE(wait_for_end());
    EXPECT_TRUE(dialogs().empty()) << dialogs()[0].text;
    EXPECT_EQ(world_.quits, 1);
    // Reading update.bat follows links, so its text alone would look right even if the script had
    // gone into victim.txt. This check and the one on the victim tell the two apart.
    EXPECT_FALSE(fs::is_symlink(folder() / "update.bat"));
    EXPECT_EQ(testing::read_text(folder() / "update.bat"), handover_script());
    EXPECT_EQ(testing::read_text(elsewhere.path() / "victim.txt"), "untouched");
}

// The hand-over quits the program: unsaved project changes are asked about first, as closing
// the window does.
class UpdateNowWithUnsavedChanges : public UpdateNow {
  protected:
    void change_the_project_and_press(UnsavedChoice choice) {
        // The answer has to be set before the button is pressed, because the fake dialog replies
        // at once without waiting for the test.
        world_.dialogs->unsaved_choice = choice;
        serve_manifest(manifest("1.0.2"));
        server_->set("/p.zip", serving(package_));
        open_window();
        // Typing a project name is what marks the project as changed. Without a change there would
        // be no question before the hand-over.
        QTest::keyClicks(named<QLineEdit>(*window_, "project_name"), "Plant room");
        ASSERT_TRUE(project_page(*window_).modified());
        wait_for_offer();
        QTest::mouseClick(named<QPushButton>(*window_, "update_btn"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().empty(); }, 10000));
        EXPECT_EQ(dialogs()[0].kind, "unsaved");
    }
};

TEST_F(UpdateNowWithUnsavedChanges, CancelKeepsTheStagedUpdateAndTheProgram) {
    change_the_project_and_press(UnsavedChoice::cancel);
    // The short wait gives a hand-over that should not happen the time to show up.
    QTest::qWait(100);
    EXPECT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(world_.quits, 0);
    EXPECT_TRUE(world_.handovers.empty());
    // The script is not written until the user has agreed, whereas the unpacked files are kept for
    // the next press.
    EXPECT_FALSE(fs::exists(folder() / "update.bat"));
    EXPECT_TRUE(fs::exists(folder() / "temp_update/Brisane.exe"));
    EXPECT_TRUE(project_page(*window_).modified());
    // Offered again below the full bar: pressed, it asks again and hands the same update over.
    ASSERT_TRUE(named<QPushButton>(*window_, "update_btn")->isVisible());
    const int bar = nav_layout(*window_)->indexOf(upd_progress(*window_));
    EXPECT_EQ(nav_layout(*window_)->indexOf(named<QPushButton>(*window_, "update_btn")), bar + 2);  // 10 px between
    // The item between bar and button must be a real spacer, and its height is read on the next
    // line.
    ASSERT_NE(nav_layout(*window_)->itemAt(bar + 1)->spacerItem(), nullptr);
    EXPECT_EQ(nav_layout(*window_)->itemAt(bar + 1)->spacerItem()->sizeHint().height(), 10);
    // Called off once more, it comes back in the same place, with one space above it.
    const int items = nav_layout(*window_)->count();
    QTest::mouseClick(named<QPushButton>(*window_, "update_btn"), Qt::LeftButton);
    // No wait is needed after this click: the package is already staged, so the question comes up
    // while the click is being handled.
    EXPECT_EQ(dialogs().size(), 2u);
    // The same number of items means that calling off again adds no second spacer. Otherwise the
    // button would move down by 10 pixels each time.
    EXPECT_EQ(nav_layout(*window_)->count(), items);
    EXPECT_EQ(nav_layout(*window_)->indexOf(named<QPushButton>(*window_, "update_btn")), bar + 2);
    world_.dialogs->unsaved_choice = UnsavedChoice::discard;
    QTest::mouseClick(named<QPushButton>(*window_, "update_btn"), Qt::LeftButton);
    EXPECT_EQ(dialogs().size(), 3u);
    EXPECT_EQ(world_.quits, 1);
    // Three presses lead to a single download. The staged package is used again instead of being
    // fetched anew.
    EXPECT_EQ(server_->request_count("/p.zip"), 1);
    EXPECT_FALSE(named<QPushButton>(*window_, "update_btn")->isVisible());
    EXPECT_EQ(testing::read_text(folder() / "update.bat"), handover_script());
}

TEST_F(UpdateNowWithUnsavedChanges, SaveWritesTheProjectBeforeTheHandOver) {
    // The path is what the fake save dialog will return. The next test leaves it unset, and there
    // the dialog counts as cancelled.
    world_.dialogs->save_path = (folder() / "mine.brisane").string();
    change_the_project_and_press(UnsavedChoice::save);
    EXPECT_EQ(world_.quits, 1);
    EXPECT_TRUE(fs::exists(folder() / "mine.brisane"));
    EXPECT_FALSE(project_page(*window_).modified());
    EXPECT_TRUE(fs::exists(folder() / "update.bat"));
}

TEST_F(UpdateNowWithUnsavedChanges, ASaveThatIsCalledOffHandsNothingOver) {
    change_the_project_and_press(UnsavedChoice::save);  // and the save dialog is cancelled
    QTest::qWait(100);
    EXPECT_EQ(world_.quits, 0);
    // A save that was called off has to stop the hand-over just as Cancel does, or the changes
    // would be lost when the program quits.
    EXPECT_FALSE(fs::exists(folder() / "update.bat"));
    EXPECT_TRUE(project_page(*window_).modified());
    EXPECT_TRUE(named<QPushButton>(*window_, "update_btn")->isVisible());
}

TEST_F(UpdateNow, AWindowClosedDuringTheDownloadEndsItAndIsNotCalledAfterwards) {
    // Still arriving when the window goes: the download goes with it, at once, and
    // "update.zip" stays as far as it got.
    const std::string big(400'000, 'x');
    ensure_server();
    serve_manifest(manifest_for(big, "1.0.2", server_->url("/p.zip")));
    CannedResponse slow = serving(big);
    // 400000 bytes in pieces of 4096 make 98 pieces, and at 20 ms each the whole transfer takes
    // about two seconds.
    slow.trickle_bytes = 4096;
    slow.trickle_interval = std::chrono::milliseconds(20);
    server_->set("/p.zip", slow);
    open_window();
    wait_for_offer();
    QTest::mouseClick(named<QPushButton>(*window_, "update_btn"), Qt::LeftButton);
    // A bar above 0 shows that part of the body has arrived, so the window is closed in the middle
    // of the transfer and not before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return upd_progress(*window_)->value() > 0; }, 15000));
    const auto closed = Clock::now();
    window_.reset();
    // The limit is about half the length of the full transfer. A destructor that waited for the
    // rest of the download would go past it.
    EXPECT_LT(Clock::now() - closed, std::chrono::seconds(1));
    // The server's trickle would take two seconds; the connection ends long before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_->finished_count("/p.zip") > 0; }, 10000));
    QTest::qWait(300);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_TRUE(world_.handovers.empty());
    EXPECT_EQ(world_.quits, 0);
    std::error_code ec;
    // With the error code, a missing file becomes a failed check below instead of an exception.
    const auto kept = fs::file_size(folder() / "update.zip", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_GT(kept, 0u);
    // Something was written, but not all of it: the download ended with the window and did not
    // carry on behind it.
    EXPECT_LT(kept, big.size());
}

// --- End to end, with the stand-in interpreter running the real script ---

TEST_F(UpdateWindow, UpdateNowReplacesTheInstallationAndStartsTheNewProgram) {
    serve_manifest(manifest("1.0.2"));
    server_->set("/p.zip", serving(package_));
    world_.handover_starts = true;
    open_window();
    // The real hand-over, with the stand-in from the build tree.
    window_->services.start_handover = [](const fs::path& where) -> Outcome<std::monostate> {
        // The script is named without a folder, so it is found only because the interpreter is
        // started in `where`, the installation folder.
        if (!start_detached(brisane::testing::path_from_environment("BRISANE_CMD_PATH"),
                            {"update.bat"}, where))
            return Failure{"cannot start brisane-cmd"};
        return std::monostate{};
    };
    wait_for_offer();
    QTest::mouseClick(named<QPushButton>(*window_, "update_btn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world_.quits > 0 || !dialogs().empty(); }, 10000));
    ASSERT_TRUE(dialogs().empty()) << dialogs()[0].text;
    // Only the window is gone. The test's own process plays the program and still holds the lock,
    // so the script has to go on waiting.
    window_.reset();  // the program has quit
    // The script waits for the lock the program holds until its process has ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(fs::exists(folder() / "started.txt")) << "the script did not wait for the program";
    // Releasing the lock by hand takes the place of the program's exit, which would end the test
    // as well.
    release_handover_lock();  // the process has ended

    const auto done = [&] {
        // Both signs are needed. started.txt shows that the new program ran, and the missing
        // update.bat that the script has finished tidying up, so the checks below do not race with
        // it.
        return fs::exists(folder() / "started.txt") && !fs::exists(folder() / "update.bat");
    };
    ASSERT_TRUE(QTest::qWaitFor(done, 15000));
    EXPECT_EQ(testing::read_text(folder() / "started.txt"), "started\n");
    EXPECT_FALSE(fs::exists(folder() / "update.zip"));
    EXPECT_FALSE(fs::exists(folder() / "temp_update"));
    // The old file is not part of the new package. It is gone because _internal is replaced as a
    // whole and not merged.
    EXPECT_FALSE(fs::exists(folder() / "_internal/old.dat"));
    EXPECT_EQ(testing::read_text(folder() / "_internal/version.txt"), "1.0.2");
    EXPECT_TRUE(testing::owner_may_execute(folder() / "Brisane.exe"));
}

// Help > Check for Updates: the same signed check, asked for, ending in what it found.
class UpdateOnDemand : public UpdateWindow {
  protected:
    // A window whose check at start found nothing newer, so that what follows is the
    // check asked for.
    void open_window_on(const std::string& version_at_start) {
        // The version served here should be 1.0.1 or older, otherwise the offer would already be
        // open and the check for a hidden panel would fail.
        serve_manifest(manifest(version_at_start));
        open_window();
        wait_for_check_to_end();
        ASSERT_TRUE(panel_hidden());
        ASSERT_TRUE(dialogs().empty());
    }

    // Asks, and waits for the check's last closure.
    void check_now() {
        // The check at start has already been counted, so the wait below looks for a higher count
        // than this one and not just for a count above 0.
        const int fetched = server_->finished_count("/version.json");
        named<QAction>(*window_, "check_updates_action")->trigger();
        // One check at a time: the entry waits for the answer.
        EXPECT_FALSE(named<QAction>(*window_, "check_updates_action")->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The server sees the connection end before the window has dealt with the answer.
                // The entry is enabled again once it has, so after both conditions the dialogs can
                // be read.
                return server_->finished_count("/version.json") > fetched &&
                       named<QAction>(*window_, "check_updates_action")->isEnabled();
            },
            15000));
    }
};

TEST_F(UpdateOnDemand, ANewerVersionEndsInTheOffer) {
    open_window_on("1.0.1");
    // The new answer is put in place while the window is open, so only the check asked for can
    // find 1.0.2.
    serve_manifest(manifest("1.0.2"));
    check_now();
    wait_for_offer();
    EXPECT_EQ(named<QLabel>(*window_, "new_ver_label")->text(), "Version 1.0.2 available!");
    EXPECT_EQ(window_->download_url, server_->url("/p.zip"));
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(UpdateOnDemand, NothingNewerSaysThatThisIsTheLatestVersion) {
    for (const char* announced : {"1.0.1", "1.0.0"}) {
        SCOPED_TRACE(announced);
        // The list belongs to the fake world and lasts across both rounds. Without clearing it,
        // open_window_on would stop at the message from the first round.
        dialogs().clear();
        open_window_on("1.0.1");
        serve_manifest(manifest(announced));
        check_now();
        ASSERT_EQ(dialogs().size(), 1u);
        EXPECT_EQ(dialogs()[0].kind, "info");
        EXPECT_EQ(dialogs()[0].title, "Check for Updates");
        EXPECT_EQ(dialogs()[0].text, "Brisane Design Tool 1.0.1 is the latest version.");
        EXPECT_TRUE(panel_hidden());
    }
}

// An answer that ends a check on demand with an error message. The whole wording is not fixed,
// only a part that names the cause.
struct FailedCheck {
    const char* name;
    std::function<std::string(const std::string& good)> body;
    int status;
    const char* reason;  // a part of what the message says went wrong
};

class FailedOnDemand : public UpdateOnDemand, public ::testing::WithParamInterface<FailedCheck> {};

TEST_P(FailedOnDemand, SaysWhyThereIsNoAnswer) {
    open_window_on("1.0.1");
    serve_manifest(GetParam().body(manifest("1.0.2")), GetParam().status);
    check_now();
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].kind, "error");
    EXPECT_EQ(dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs()[0].text.rfind("Could not check for updates: ", 0), 0u) << dialogs()[0].text;
    EXPECT_NE(dialogs()[0].text.find(GetParam().reason), std::string::npos) << dialogs()[0].text;
    EXPECT_TRUE(panel_hidden());
}

// The 503 comes with a valid manifest, so its reason must be the status. Version 9.9.9 would be
// newer than the running 1.0.1, so only the signature, made for 1.0.2, keeps it from being
// offered.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedOnDemand,
    ::testing::Values(
        FailedCheck{"error_status", [](const std::string& good) { return good; }, 503, "503"},
        FailedCheck{"not_json",
                    [](const std::string&) { return std::string("<h1>Bad Gateway</h1>"); }, 200,
                    "JSON"},
        FailedCheck{"unsigned_version",
                    [](const std::string& good) { return with_member(good, "version", "9.9.9"); },
                    200, "signature"}),
    [](const auto& info) { return std::string(info.param.name); });

// A manifest past its signed expiry, which a server could otherwise serve for ever: nothing is
// offered, at start silently, asked for with the reason.
TEST_F(UpdateOnDemand, AnExpiredManifestOffersNothing) {
    open_window_on("1.0.1");
    ScratchFolder scratch;
    testing::write_text(scratch.path() / "p.zip", package_);
    const auto facts = release::measure_package(scratch.path() / "p.zip");
    // The manifest is built here because manifest_for has no parameter for the expiry. The time
    // one minute ago is signed along with the rest, so the signature is valid and only the age can
    // be refused.
    serve_manifest(*release::make_manifest(*facts, "1.0.2", server_->url("/p.zip"), maker_key(),
                                           ManifestClock::now() - std::chrono::minutes(1)));
    check_now();
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs()[0].text, "The update information has expired");
    EXPECT_TRUE(panel_hidden());
}

TEST_F(UpdateOnDemand, AServerThatCannotBeReachedEndsInTheMessage) {
    open_window_on("1.0.1");
    // The window keeps the address it was given at the start, so its next check tries to connect
    // to a port that has been closed.
    server_.reset();  // nobody listens at the address any more
    named<QAction>(*window_, "check_updates_action")->trigger();
    // check_now cannot be used here, because it asks the server for its counts and there is no
    // server left. The dialog is the sign that the check has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().empty(); }, 20000));
    EXPECT_EQ(dialogs()[0].text.rfind("Could not check for updates: ", 0), 0u) << dialogs()[0].text;
    // The entry has to come back after a failure too, or the user could not try again without a
    // restart.
    EXPECT_TRUE(named<QAction>(*window_, "check_updates_action")->isEnabled());
}

}  // namespace
}  // namespace brisane
