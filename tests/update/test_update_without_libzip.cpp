// "Update Now" on a system whose libzip cannot be loaded (CTest puts a file that is no
// library first on the library path under libzip's name): the signed package arrives and
// matches, and the update then fails by name instead of crashing or handing over.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "app/brisane_app.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/fake_services.hpp"
#include "tests/update/test_unpack_support.hpp"
#include "tests/update/tls_server.hpp"
#include "tools/brisane_release/release.hpp"

namespace brisane {
namespace {

namespace fs = std::filesystem;
using testing::CannedResponse;
using testing::ScratchFolder;
using testing::TlsServer;

CannedResponse serving(std::string body) {
    CannedResponse r;
    r.status = 200;
    r.body = std::move(body);
    return r;
}

TEST(UpdateWithoutLibzip, TheDownloadedPackageFailsNamingTheLibrary) {
    const fs::path broken = testing::path_from_environment("BRISANE_BROKEN_LIBRARY");
    ScratchFolder install;
    testing::write_text(install.path() / "Brisane.exe", "old program");
    testing::write_text(install.path() / "_internal/old.dat", "old");
    const fs::path previous = fs::current_path();
    fs::current_path(install.path());

    // Never opened: unpacking fails before the archive is read.
    const std::string package = "PK\x03\x04 the bytes the maker signed";
    testing::write_text(install.path() / "signed.zip", package);
    const auto key = *release::SigningKey::generate();
    TlsServer server;
    const auto facts = release::measure_package(install.path() / "signed.zip");
    server.set("/version.json",
               serving(*release::make_manifest(*facts, "1.0.2", server.url("/p.zip"), key)));
    server.set("/p.zip", serving(package));

    testing::FakeWorld world;
    Services services = world.services();
    services.update =
        UpdateEndpoint{server.url("/version.json"), key.public_key_b64(), server.ca_file()};
    auto window = std::make_unique<brisaneApp>(std::move(services));
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->update_btn->isVisible(); }, 15000));
    QTest::mouseClick(window->update_btn, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.dialogs->shown.empty(); }, 15000));

    ASSERT_EQ(world.dialogs->shown.size(), 1u);
    const std::string& text = world.dialogs->shown[0].text;
    const std::string expected = "Update failed: " + broken.filename().string() +
                                 " could not be loaded: " + broken.string() + ": ";
    EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    EXPECT_GT(text.size(), expected.size()) << text;  // and the dynamic linker's reason
    EXPECT_EQ(server.request_count("/p.zip"), 1);
    EXPECT_EQ(testing::read_text(install.path() / "update.zip"), package);
    EXPECT_TRUE(world.handovers.empty());
    EXPECT_EQ(world.quits, 0);
    EXPECT_FALSE(fs::exists(install.path() / "update.bat"));
    EXPECT_EQ(testing::read_text(install.path() / "Brisane.exe"), "old program");

    window.reset();
    fs::current_path(previous);
}

}  // namespace
}  // namespace brisane
