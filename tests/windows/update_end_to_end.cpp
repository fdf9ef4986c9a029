// The update of a Windows installation through the real window, run under Wine by
// update_end_to_end.sh in a copy of the installation folder: the check of a signed
// manifest on a loopback HTTPS server (its test authority given through the update
// endpoint), the offer, "Update Now", the download with its bar, the verification, the
// unpacking and the hand-over, which starts update.bat through the system's cmd.exe.
// The script prepares the server and, afterwards, checks what update.bat did.
//   BRISANE_TEST_MANIFEST_URL, BRISANE_TEST_PUBLIC_KEY, BRISANE_TEST_CA_FILE: the endpoint
//   BRISANE_TEST_PACKAGE_SIZE: the served package's length in bytes
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/brisane_app.hpp"
#include "app/services.hpp"
#include "app/theme.hpp"
#include "core/process_end.hpp"
#include "tests/support/fake_services.hpp"
#include "tests/support/window_lookup.hpp"

namespace brisane {
namespace {

namespace fs = std::filesystem;
using testing::named;
using testing::upd_progress;

std::string required_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') ADD_FAILURE() << name << " is not set";
    return value == nullptr ? std::string() : std::string(value);
}

// The installed program's services but for the endpoint and the recorded dialogs and quit.
struct Installation {
    std::shared_ptr<testing::FakeDialogs> dialogs = std::make_shared<testing::FakeDialogs>();
    int quits = 0;
    bool script_written_at_quit = false;

    Services services() {
        Services s = Services::production();
        s.dialogs = dialogs;
        s.update = UpdateEndpoint{required_environment("BRISANE_TEST_MANIFEST_URL"),
                                  required_environment("BRISANE_TEST_PUBLIC_KEY"),
                                  required_environment("BRISANE_TEST_CA_FILE")};
        s.quit = [this] {
            ++quits;
            script_written_at_quit = fs::is_regular_file("update.bat");
        };
        return s;
    }
};

// Offers the update, presses "Update Now" and follows the bar until `done` holds.
std::vector<int> press_update_now(brisaneApp& window, const std::function<bool()>& done) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return named<QPushButton>(window, "update_btn")->isVisible(); }, 60000))
        << "the update was never offered";
    std::vector<int> shown;
    QTest::mouseClick(named<QPushButton>(window, "update_btn"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (upd_progress(window) != nullptr &&
            (shown.empty() || shown.back() != upd_progress(window)->value()))
            shown.push_back(upd_progress(window)->value());
        return done();
    }, 120000));
    return shown;
}

TEST(WindowsUpdate, DownloadsVerifiesUnpacksAndHandsOverToCmd) {
    Installation installation;
    brisaneApp window(installation.services());
    window.show();
    const std::vector<int> shown =
        press_update_now(window, [&] { return installation.quits > 0 || !installation.dialogs->shown.empty(); });
    ASSERT_TRUE(installation.dialogs->shown.empty()) << installation.dialogs->shown.front().text;
    EXPECT_EQ(installation.quits, 1);
    EXPECT_TRUE(installation.script_written_at_quit);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), upd_progress(window)->maximum()) << "the bar ends full";
    EXPECT_TRUE(fs::is_directory("temp_update/_internal"));
    EXPECT_EQ(fs::file_size("update.zip"), std::stoull(required_environment("BRISANE_TEST_PACKAGE_SIZE")));
}

TEST(WindowsUpdate, RefusesATamperedPackageAndKeepsTheInstallation) {
    Installation installation;
    brisaneApp window(installation.services());
    window.show();
    press_update_now(window, [&] { return installation.quits > 0 || !installation.dialogs->shown.empty(); });
    ASSERT_EQ(installation.dialogs->shown.size(), 1u);
    EXPECT_EQ(installation.dialogs->shown[0].title, "Error");
    EXPECT_EQ(installation.dialogs->shown[0].text.rfind("Update failed: ", 0), 0u)
        << installation.dialogs->shown[0].text;
    EXPECT_EQ(installation.quits, 0);
    EXPECT_FALSE(fs::exists("update.zip")) << "a package that fails verification is deleted";
    EXPECT_FALSE(fs::exists("temp_update"));
    EXPECT_FALSE(fs::exists("update.bat"));
}

}  // namespace
}  // namespace brisane

// Ends as the program does (app/main.cpp), without exit handlers: under Wine those of the
// MinGW runtime wait forever on a lock of the POSIX threads library once the update's
// threads have come and gone.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    brisane::apply_dark_theme(app);
    testing::InitGoogleTest(&argc, argv);
    brisane::end_process_now(RUN_ALL_TESTS());
}
