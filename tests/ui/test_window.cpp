/*
 * Drives the main window with simulated clicks and keys and checks what a user would then see. The
 * WindowShell tests take an already shown window from the shared fixture, while the Co2PageAtStart
 * and WindowIcon tests build their own, because what they examine happens during or just after
 * construction. Dialogs are recorded by the fake services instead of being shown, so a test reads
 * them as a growing list. Tests that change the working folder, which the whole process shares,
 * put it back before removing their temporary one.
 */
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/support/build_paths.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

using WindowShell = WindowTest;

TEST_F(WindowShell, TitleSizeAndNavigationPanel) {
    EXPECT_EQ(window->windowTitle(), "Brisane Design Tool (NFPA Edition)");
    EXPECT_EQ(window->size(), QSize(900, 850));
    EXPECT_EQ(named<QFrame>(*window, "nav_frame")->width(), 230);
    EXPECT_EQ(window->findChild<QLabel*>("nav_title")->text(), "Vandrel\nV1.0.0");
    EXPECT_EQ(named<QPushButton>(*window, "btn_fm")->text(), "Clean Agent Systems");
    EXPECT_EQ(named<QPushButton>(*window, "btn_co2")->text(), "CO2 System");
    EXPECT_EQ(named<QLineEdit>(*window, "project_name")->text(), "");
    EXPECT_EQ(named<QLineEdit>(*window, "project_name")->width(), 160);
    // The constant and the label that shows it are pinned separately, so a change of version has
    // to update both expectations.
    EXPECT_EQ(window->CURRENT_VERSION, "1.0.1");
    EXPECT_EQ(named<QLabel>(*window, "ver_label")->text(), "Version: 1.0.1");
    // The window itself is on view here, so a false isVisible means that the widget is hidden and
    // not merely that its parent is.
    EXPECT_FALSE(named<QLabel>(*window, "new_ver_label")->isVisible());
    EXPECT_FALSE(named<QPushButton>(*window, "update_btn")->isVisible());
    // The panel stacks from the top in the order of creation.
    EXPECT_LT(named<QPushButton>(*window, "btn_fm")->y(),
              named<QPushButton>(*window, "btn_co2")->y());
    // y() counts from the parent widget, so these comparisons depend on the compared widgets
    // sharing one parent.
    EXPECT_LT(named<QPushButton>(*window, "btn_co2")->y(),
              named<QLineEdit>(*window, "project_name")->y());
    EXPECT_LT(named<QLineEdit>(*window, "project_name")->y(),
              named<QLabel>(*window, "ver_label")->y());
}

TEST_F(WindowShell, EveryNamedMemberCarriesItsObjectName) {
    const char* names[] = {
        "nav_frame",     "btn_fm",        "btn_co2",     "project_name", "ver_label",
        "new_ver_label", "update_btn",    "container",   "space_tag_fm", "agent_type",
        "fire_class",    "fm_l",          "fm_w",        "fm_h",         "fm_temp",
        "fm_alt",        "fm_conc_entry", "s_factor",    "fm_res_box",   "class_def",
        "space_tag_co2", "co2_l",         "co2_w",       "co2_h",        "co2_type",
        "co2_subtype",   "co2_area",      "co2_height",  "co2_res_box",  "fm_pdf_btn",
        "co2_pdf_btn",   "vcmd",          "btn_project", "fm_add_btn",   "co2_add_btn",
    };
    // The lookup asks for QObject, so a member passes whatever its type. The co2 names are
    // expected although nobody opened that page: it fills itself soon after the start, unlike the
    // project page below.
    for (const char* name : names) EXPECT_NE(window->findChild<QObject*>(name), nullptr) << name;
    // The project page is built when it is first opened, not during start-up.
    const char* project_names[] = {"project_table",   "project_open_btn", "project_remove_btn",
                                   "project_up_btn",  "project_down_btn", "project_report_btn",
                                   "project_progress"};
    for (const char* name : project_names)
        EXPECT_EQ(window->findChild<QObject*>(name), nullptr) << name;
    // The click is handled before mouseClick returns, so the page's widgets can be looked up at
    // once.
    QTest::mouseClick(named<QPushButton>(*window, "btn_project"), Qt::LeftButton);
    for (const char* name : project_names)
        EXPECT_NE(window->findChild<QObject*>(name), nullptr) << name;
    // The joined name is a temporary that lasts to the end of the full expression, long enough for
    // the lookup to use its pointer.
    for (const char* key : {"fm", "co2", "project"})
        EXPECT_EQ(window->frame(key), named<QWidget>(*window, (std::string("page_") + key).c_str()))
            << key;
}

TEST_F(WindowShell, StartsOnTheCleanAgentPageAndSwitches) {
    EXPECT_TRUE(window->frame("fm")->isVisible());
    EXPECT_FALSE(window->frame("co2")->isVisible());
    // Both pages are checked after this click, so a switch that showed the new page without hiding
    // the old one would fail.
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    EXPECT_FALSE(window->frame("fm")->isVisible());
    EXPECT_TRUE(window->frame("co2")->isVisible());
    QTest::mouseClick(named<QPushButton>(*window, "btn_fm"), Qt::LeftButton);
    EXPECT_TRUE(window->frame("fm")->isVisible());
}

TEST_F(WindowShell, SwitchingPagesKeepsEverything) {
    type(named<NumericEntry>(*window, "fm_l"), "10");
    type(named<NumericEntry>(*window, "fm_w"), "8");
    type(named<NumericEntry>(*window, "fm_h"), "3");
    pick(named<QComboBox>(*window, "fire_class"), "Class B");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    // Text the program did not write: a box rebuilt or refilled from the stored result would lose
    // it, so the comparison of the whole text below proves that the contents were kept.
    named<QPlainTextEdit>(*window, "fm_res_box")->appendPlainText("typed by the user");
    const QString box = named<QPlainTextEdit>(*window, "fm_res_box")->toPlainText();
    type(named<QLineEdit>(*window, "space_tag_fm"), "Room 1");
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    type(named<NumericEntry>(*window, "co2_l"), "4");
    pick(named<QComboBox>(*window, "co2_type"), "Deep Seated");
    // Three switches, so that each page is both left and returned to after it was filled in.
    QTest::mouseClick(named<QPushButton>(*window, "btn_fm"), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(*window, "btn_fm"), Qt::LeftButton);
    EXPECT_EQ(named<NumericEntry>(*window, "fm_l")->text(), "10");
    // 8.61 was never typed here; it came with the choice of Class B. Still finding it shows that
    // switching does not put the starting concentration back.
    EXPECT_EQ(named<NumericEntry>(*window, "fm_conc_entry")->text(), "8.61");
    EXPECT_EQ(named<QComboBox>(*window, "fire_class")->currentText(), "Class B");
    EXPECT_EQ(named<QLineEdit>(*window, "space_tag_fm")->text(), "Room 1");
    EXPECT_EQ(named<QPlainTextEdit>(*window, "fm_res_box")->toPlainText(), box);
    // The stored result has to survive as well as the text in the box.
    EXPECT_FALSE(fm_res(*window).empty());
    EXPECT_EQ(named<NumericEntry>(*window, "co2_l")->text(), "4");
    EXPECT_EQ(named<QComboBox>(*window, "co2_type")->currentText(), "Deep Seated");
    EXPECT_TRUE(named<QComboBox>(*window, "co2_subtype")->isEnabled());
}

TEST_F(WindowShell, EnterRunsTheVisiblePagesCalculationWhereverTheFocusIs) {
    // Clean agent page, focus in the project name: the clean agent calculation fails.
    press_enter(named<QLineEdit>(*window, "project_name"));
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error");
    // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
    // the rest of the message open.
    EXPECT_EQ(dialogs()[0].text.rfind("Invalid Inputs: ", 0), 0u);

    type(named<NumericEntry>(*window, "fm_l"), "10");
    type(named<NumericEntry>(*window, "fm_w"), "8");
    type(named<NumericEntry>(*window, "fm_h"), "3");
    press_enter(named<QLineEdit>(*window, "space_tag_fm"));
    // Takes the last line of the result. Without a line break rfind gives npos, and npos + 1 wraps
    // to 0, so the whole text would be compared.
    EXPECT_EQ(fm_res(*window).substr(fm_res(*window).rfind('\n') + 1),
              "Total Weight Required: 138.48 kg");

    // CO2 page: Enter runs the CO2 calculation, from any field.
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    press_enter(named<QLineEdit>(*window, "space_tag_co2"));
    // The list is not cleared between the steps: the clean agent failure is entry 0 and this one
    // is entry 1.
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs()[1].text.rfind("Check Inputs: ", 0), 0u);
    type(named<NumericEntry>(*window, "co2_l"), "10");
    type(named<NumericEntry>(*window, "co2_w"), "8");
    type(named<NumericEntry>(*window, "co2_h"), "3");
    // The project name lies outside both pages, so the choice of calculation can only come from
    // the page on view.
    press_enter(named<QLineEdit>(*window, "project_name"));
    EXPECT_EQ(co_res(*window).substr(co_res(*window).rfind('\n') + 1),
              "Cylinder Size     : 5 x 45 kg");
    // Still two dialogs, so the successful calculation raised none.
    EXPECT_EQ(dialogs().size(), 2u);
}

// Enter on a focused button presses it, as Space does; everywhere else it calculates.
TEST_F(WindowShell, EnterPressesAFocusedButtonAndCalculatesElsewhere) {
    // The fake answers No from here on; it has to be set before the key press, because the
    // question is answered while the press is handled.
    world.dialogs->yes = false;
    press_enter(named<QPushButton>(*window, "fm_pdf_btn"));
    ASSERT_EQ(dialogs().size(), 1u);  // the button's own first step: no result yet, asked
    EXPECT_EQ(dialogs()[0].title, "No Result");
    EXPECT_TRUE(world.dialogs->asked.empty());  // answered No: nothing exported
    press_enter(named<QPlainTextEdit>(*window, "fm_res_box"));
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs()[1].title, "Error");  // the calculation ran
    // The page change proves the press: a calculation would have left the clean agent page on
    // view.
    press_enter(named<QPushButton>(*window, "btn_co2"));
    EXPECT_TRUE(named<QWidget>(*window, "page_co2")->isVisible());
}

TEST_F(WindowShell, AssetsComeFromTheWorkingFolderOutsideAnInstallation) {
    namespace fs = std::filesystem;
    // The process number in the name keeps test runs going on at the same time out of each other's
    // folder.
    const fs::path folder =
        fs::temp_directory_path() / ("brisane-assets-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    // Compared with current_path() and not with folder, because the system may report the same
    // place under another spelling once symbolic links are resolved.
    EXPECT_EQ(window->asset_path("logo.png"), (fs::current_path() / "logo.png").string());
    fs::current_path(before);
    // A second call after the move back shows that the path follows the working folder at the time
    // of the call and is not fixed at the start.
    EXPECT_EQ(window->asset_path("logo.ico"), (before / "logo.ico").string());
    fs::remove_all(folder);
}

// The hidden CO2 page is filled at the main loop's first turn, after the window is on the
// screen; whatever reaches the page before then fills it first, and finds it as it is at start.
TEST(Co2PageAtStart, IsFilledAtTheFirstTurnOrByWhateverReachesItFirst) {
    // The yardstick: a window whose page was filled by the main loop alone. Each window below is
    // compared with it.
    FakeWorld reference_world;
    brisaneApp reference(reference_world.services());
    QCoreApplication::processEvents();
    ASSERT_NE(named<QComboBox>(reference, "co2_type"), nullptr);
    const ProjectRoom start = reference.page_room(Calculator::co2);
    // Counts the number fields on the CO2 page. A page filled twice would hold more of them than
    // the reference.
    const auto entries = [](const brisaneApp& window) {
        return window.frame("co2")->findChildren<NumericEntry*>().size();
    };

    const std::pair<const char*, std::function<void(brisaneApp&)>> first_touches[] = {
        {"the main loop's first turn", [](brisaneApp&) { QCoreApplication::processEvents(); }},
        {"showing the page", [](brisaneApp& window) { window.show_frame("co2"); }},
        {"reading its inputs", [](brisaneApp& window) { window.page_room(Calculator::co2); }},
        {"calculating", [](brisaneApp& window) { window.run_co2_calc(); }},
        {"adding it to the project",
         [](brisaneApp& window) { window.add_to_project(Calculator::co2); }},
        {"a new project", [](brisaneApp& window) { window.project_new(); }},
    };
    // Each touch gets a window of its own, so none profits from a page that an earlier one filled.
    for (const auto& [what, touch] : first_touches) {
        FakeWorld world;
        brisaneApp window(world.services());
        // No events have been processed since construction, so a page found here could only have
        // been filled by the constructor.
        EXPECT_EQ(window.findChild<QComboBox*>("co2_type"), nullptr)
            << what << ": filled while the window is built";
        touch(window);
        ASSERT_NE(named<QComboBox>(window, "co2_type"), nullptr) << what;
        // page_room fills the page itself, so this line must stay behind the assertion above,
        // which proves that the touch had already done it.
        EXPECT_EQ(window.page_room(Calculator::co2), start) << what;
        EXPECT_EQ(named<QComboBox>(window, "co2_type")->currentText(),
                  named<QComboBox>(reference, "co2_type")->currentText())
            << what;
        EXPECT_EQ(named<QComboBox>(window, "co2_subtype")->isEnabled(),
                  named<QComboBox>(reference, "co2_subtype")->isEnabled())
            << what;
        EXPECT_TRUE(named<QPlainTextEdit>(window, "co2_res_box")->toPlainText().isEmpty()) << what;
        // The first turn finds the page filled and leaves it as it is.
        const auto filled = entries(window);
        EXPECT_EQ(filled, entries(reference)) << what;
        QCoreApplication::processEvents();
        EXPECT_EQ(entries(window), filled) << what;
    }
}

TEST(WindowIcon, AMissingOrBrokenIconIsIgnoredSilently) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("brisane-icon-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    fs::remove(folder / "logo.ico");
    // The worlds stand outside the blocks so that their dialog records can still be read once the
    // windows are gone.
    FakeWorld missing;
    {
        brisaneApp window(missing.services());
        EXPECT_TRUE(window.windowIcon().isNull());
    }
    { std::ofstream(folder / "logo.ico") << "not an icon"; }
    FakeWorld broken;
    {
        brisaneApp window(broken.services());
        EXPECT_TRUE(window.windowIcon().isNull());
    }
    // The broken file still has the name, and without overwrite_existing the copy would fail on
    // it.
    fs::copy_file(brisane::testing::source_dir() / "assets" / "logo.ico", folder / "logo.ico",
                  fs::copy_options::overwrite_existing);
    FakeWorld good;
    {
        brisaneApp window(good.services());
        EXPECT_FALSE(window.windowIcon().isNull());
        // Every size the file holds, as the toolkit's own loader would find them.
        EXPECT_EQ(window.windowIcon().availableSizes(),
                  QIcon(QString::fromStdString((folder / "logo.ico").string())).availableSizes());
    }
    fs::current_path(before);
    fs::remove_all(folder);
    EXPECT_TRUE(missing.dialogs->shown.empty());
    EXPECT_TRUE(broken.dialogs->shown.empty());
}

#ifndef _WIN32
// Opening a pipe for reading waits for a writer: in the icon's place it must not stop the
// window from coming up. A helper thread frees a blocked start after thirty seconds: long
// enough that a start slowed by a busy machine is not mistaken for one waiting on the pipe.
TEST(WindowIcon, APipeOrADeviceInTheIconsPlaceDoesNotHoldUpTheStart) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("brisane-icon-pipe-test-" + std::to_string(::getpid()));
    // Clears what an earlier run may have left under this name, since mkfifo fails when the path
    // already exists.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
    // Two ways to hang: opening the pipe waits for a writer, while /dev/zero opens at once but
    // never reaches an end, so reading all of it would not finish.
    for (const char* target : {"pipe", "/dev/zero"}) {
        SCOPED_TRACE(target);
        fs::remove(folder / "logo.ico");
        // The relative target is resolved from the link's own folder, so "pipe" means the one made
        // above.
        fs::create_symlink(target, folder / "logo.ico");
        // Shared between the two threads, hence atomic.
        std::atomic<bool> started{false}, rescued{false};
        std::thread rescuer([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!started) {
                if (std::chrono::steady_clock::now() > deadline) {
                    // With O_NONBLOCK, opening for writing fails while nobody has the pipe open
                    // for reading. A valid descriptor therefore means that the window was waiting,
                    // and opening and closing it lets that wait end.
                    const int fd = ::open((folder / "pipe").c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        ::close(fd);
                        rescued = true;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        FakeWorld world;
        {
            brisaneApp window(world.services());
            // Set as soon as the constructor returns, so the helper stops without touching the
            // pipe.
            started = true;
            EXPECT_TRUE(window.windowIcon().isNull());
        }
        started = true;
        // The helper uses this pass's locals by reference, and destroying a thread that was not
        // joined ends the program. After the join, rescued is final.
        rescuer.join();
        EXPECT_FALSE(rescued) << "the window waited for a writer on the pipe";
        EXPECT_TRUE(world.dialogs->shown.empty());
    }
    fs::current_path(before);
    fs::remove_all(folder);
}
#endif  // pipes and devices are POSIX hazards

}  // namespace
}  // namespace brisane::testing
