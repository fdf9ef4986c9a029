// The project through the real window: rooms added from both pages, replaced, moved and
// removed; saved, reopened in a fresh window and opened back into their pages; bad files
// refused with the window left as it was; unsaved changes never lost without asking.

#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QCheckBox>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "core/number.hpp"
#include "project/project.hpp"
#include "project/project_file.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/ui/project_fixture.hpp"

namespace brisane::testing {
namespace {

// The expected volumes are the typed sides multiplied: 10 x 8 x 3 gives 240.00 for the first room,
// 5 x 4 x 3 gives 60.00 for the second. Rows keep the order in which the rooms were added.
TEST_F(ProjectPageTest, RoomsFromBothPagesFillTheTableAndMarkTheProjectChanged) {
    EXPECT_EQ(window->windowTitle(), "Brisane Design Tool (NFPA Edition)");
    clean_agent_room("Server Hall", "10", "8", "3");
    co2_room("Generator", "5", "4", "3");
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(table_text(0, 1), "Server Hall");
    EXPECT_EQ(table_text(0, 2), "Clean Agent");
    EXPECT_EQ(table_text(0, 3), "HFC-227ea (FM-200), Class A");
    EXPECT_EQ(table_text(0, 4), "240.00");
    EXPECT_EQ(table_text(1, 2), "CO2");
    EXPECT_EQ(table_text(1, 4), "60.00");
    // The expected cylinder count is not a fixed number but is computed again from what the CO2
    // page still holds, so this checks that table and calculation agree. The std::get throws if
    // the result is of another kind than Co2Result.
    EXPECT_EQ(table_text(1, 6),
              QString::fromStdString(format_whole(
                  std::get<Co2Result>(compute_room(window->page_room(Calculator::co2)).value())
                      .No_of_cylinders)));
    // The page ran its own calculation: its summary is the room's.
    EXPECT_EQ(co_res(*window),
              format_summary(compute_room(window->page_room(Calculator::co2)).value()));
    // "Untitled" stands in for a file name as long as there is none, and the star marks unsaved
    // changes. The plain title at the top of the test is that of an unchanged, unnamed project.
    EXPECT_EQ(window->windowTitle(), "Untitled* - Brisane Design Tool (NFPA Edition)");
    EXPECT_TRUE(dialogs().empty());
}

// The empty second argument is the room's length. The refusal must leave no trace: one error
// dialog, no row, and a project that still counts as unchanged.
TEST_F(ProjectPageTest, AFailingCalculationShowsThePagesErrorAndAddsNothing) {
    clean_agent_room("Empty", "", "8", "3");
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error");
    // rfind with position 0 matches only at the start of the text, so this is a "begins with"
    // test; the rest of the message is left open.
    EXPECT_EQ(dialogs()[0].text.rfind("Invalid Inputs: ", 0), 0u) << dialogs()[0].text;
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(project_page(*window).modified());
}

// A room is identified by its calculator and its space tag together. The clean agent "UPS" and the
// CO2 "UPS" therefore stand side by side, and only a second clean agent "UPS" raises the question.
TEST_F(ProjectPageTest, ASpaceTagAlreadyOnTheCalculatorAsksBeforeReplacing) {
    clean_agent_room("UPS", "4", "4", "3");
    co2_room("UPS", "5", "5", "3");  // another calculator: no question
    EXPECT_TRUE(dialogs().empty());

    // Answering no keeps the old room: its volume stays 4 x 4 x 3 = 48.00, although the page now
    // holds a length of 6.
    world.dialogs->yes = false;
    clean_agent_room("UPS", "6", "4", "3");
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].kind, "question");
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(table_text(0, 4), "48.00");

    // Answering yes replaces the room where it stands: row 0 now shows 6 x 4 x 3 = 72.00, the
    // count stays at 2, and the CO2 room in row 1 is untouched.
    world.dialogs->yes = true;
    clean_agent_room("UPS", "6", "4", "3");
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(table_text(0, 4), "72.00");
    EXPECT_EQ(table_text(1, 2), "CO2");
}

// The inputs of the design check are set before the room is added, because adding takes them from
// the page as they are at that moment. Changing the page afterwards must not alter a room already
// in the table.
TEST_F(ProjectPageTest, TheDesignCheckInputsTravelWithTheRoomAndItsWorstLevelIsShown) {
    window->show_frame("fm");
    pick(named<QComboBox>(*window, "fire_class"), "Class B");
    named<NumericEntry>(*window, "fm_max_temp")
        ->write("-5");  // below the minimum: a warning of its own
    clean_agent_room("Battery", "5", "4", "3", "HFC-125");
    // The second room differs from the first in both inputs, unoccupied and with no maximum
    // temperature, so a value carried over from the wrong room would show.
    named<QCheckBox>(*window, "fm_occupied")->setChecked(false);
    named<NumericEntry>(*window, "fm_max_temp")->delete_all();
    clean_agent_room("Sub-floor", "5", "4", "0.5", "HFC-125");
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(table_text(0, 7), "Warning");
    EXPECT_EQ(table_text(1, 7), "Note");  // unoccupied: the peak above the LOAEL is a note

    // The page is first put in a state that differs from the second room in both fields. Opening
    // row 1 must then clear the tick and empty the temperature, and opening row 0 must bring back
    // the tick and "-5".
    named<QCheckBox>(*window, "fm_occupied")->setChecked(true);
    named<NumericEntry>(*window, "fm_max_temp")->write("40");
    double_click(named<QTableView>(*window, "project_table"), 1);
    EXPECT_FALSE(named<QCheckBox>(*window, "fm_occupied")->isChecked());
    EXPECT_EQ(named<NumericEntry>(*window, "fm_max_temp")->text(), "");
    double_click(named<QTableView>(*window, "project_table"), 0);
    EXPECT_TRUE(named<QCheckBox>(*window, "fm_occupied")->isChecked());
    EXPECT_EQ(named<NumericEntry>(*window, "fm_max_temp")->text(), "-5");
    EXPECT_EQ(named<QComboBox>(*window, "fire_class")->currentText(), "Class B");
}

// The order runs A B C, then A C B, then C A B; the third press on up changes nothing. Removing C
// leaves A B, and moving A down gives B A.
TEST_F(ProjectPageTest, RoomsMoveAndGo) {
    clean_agent_room("A", "1", "1", "1");
    clean_agent_room("B", "2", "2", "2");
    clean_agent_room("C", "3", "3", "3");
    // The row is selected once for three presses and the removal. This works only if the selection
    // travels with the moved room; if it stayed on row 2, the second press would move B instead of
    // C.
    named<QTableView>(*window, "project_table")->selectRow(2);
    QTest::mouseClick(named<QPushButton>(*window, "project_up_btn"), Qt::LeftButton);
    EXPECT_EQ(table_text(1, 1), "C");
    EXPECT_EQ(table_text(2, 1), "B");
    // The first column is the position in the list, counted from 1, and not a number that belongs
    // to the room: C shows 2 after moving to the second row.
    EXPECT_EQ(table_text(1, 0), "2");
    QTest::mouseClick(named<QPushButton>(*window, "project_up_btn"), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(*window, "project_up_btn"), Qt::LeftButton);  // already at the top
    EXPECT_EQ(table_text(0, 1), "C");
    QTest::mouseClick(named<QPushButton>(*window, "project_remove_btn"), Qt::LeftButton);
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(table_text(0, 1), "A");
    EXPECT_EQ(table_text(1, 1), "B");
    named<QTableView>(*window, "project_table")->selectRow(0);
    QTest::mouseClick(named<QPushButton>(*window, "project_down_btn"), Qt::LeftButton);
    EXPECT_EQ(table_text(1, 1), "A");
}

TEST_F(ProjectPageTest, SavedProjectReopensInAFreshWindowAndRoomsOpenBackIntoTheirPages) {
    // Typed through the input method, as Arabic is typed.
    named<QLineEdit>(*window, "project_name")->setFocus();
    // A commit string delivers finished text to the field without key presses, so the name does
    // not depend on the keyboard layout of the machine running the test.
    QInputMethodEvent typed;
    typed.setCommitString(QString::fromUtf8("مركز البيانات"));
    QCoreApplication::sendEvent(named<QLineEdit>(*window, "project_name"), &typed);
    clean_agent_room("Hall", "12.5", "8.25", "3.1", "FK-5-1-12 (Novec 1230)");
    co2_room("Store", "5", "4", "3");
    // Kept now so that the summary in the second window can be compared with it after the room has
    // gone through the file.
    const std::string hall_summary = fm_res(*window);
    const fs::path file = folder / "site.brisane";
    world.dialogs->save_path = file.string();
    shortcut(Qt::Key_S);  // never saved: Save asks where
    ASSERT_TRUE(fs::exists(file));
    ASSERT_EQ(world.dialogs->asked.size(), 1u);
    EXPECT_EQ(world.dialogs->asked[0].default_suffix, "brisane");
    EXPECT_EQ(window->windowTitle(), "site.brisane - Brisane Design Tool (NFPA Edition)");

    // The file is read directly, without a window, so a fault in saving is told apart from one in
    // opening.
    const auto saved = load_project(file);
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(saved.value().name, "مركز البيانات");
    ASSERT_EQ(saved.value().rooms.size(), 2u);

    // A world of its own gives the second window empty dialog records, so the checks on them are
    // not disturbed by the first save. It is declared before the window and is therefore destroyed
    // after it, which keeps the services alive as long as the window uses them.
    FakeWorld second_world;
    brisaneApp second(second_world.services());
    second.show();
    second.activateWindow();
    // Qt matches shortcuts against the active window. With two windows open, Ctrl+O sent before
    // this one is active could go unanswered.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    second_world.dialogs->open_path = file.string();
    QTest::keyClick(&second, Qt::Key_O, Qt::ControlModifier);
    // The window is disabled while the file is read. The macro keeps running the event loop as it
    // waits, which lets the worker's result arrive; a plain sleep would block it.
    QTRY_VERIFY_WITH_TIMEOUT(second.isEnabled(), 20000);  // read on a worker
    EXPECT_TRUE(second_world.dialogs->shown.empty());
    EXPECT_EQ(named<QLineEdit>(second, "project_name")->text(), QString::fromUtf8("مركز البيانات"));
    ASSERT_EQ(named<QTableView>(second, "project_table")->model()->rowCount(), 2);
    EXPECT_TRUE(second.frame("project")->isVisible());

    double_click(named<QTableView>(second, "project_table"), 0);
    EXPECT_TRUE(second.frame("fm")->isVisible());
    EXPECT_EQ(named<NumericEntry>(second, "fm_l")->text(), "12.5");
    EXPECT_EQ(named<QComboBox>(second, "agent_type")->currentText(), "FK-5-1-12 (Novec 1230)");
    EXPECT_EQ(named<QLineEdit>(second, "space_tag_fm")->text(), "Hall");
    // The tag, sides and agent came back from the file, and the result they lead to must be the
    // same text as before saving.
    EXPECT_EQ(fm_res(second), hall_summary);

    // Changed and saved again, in place, without a dialog.
    named<NumericEntry>(second, "fm_l")->delete_all();
    named<NumericEntry>(second, "fm_l")->write("13");
    QTest::mouseClick(named<QPushButton>(second, "fm_add_btn"),
                      Qt::LeftButton);  // "Hall" again: replace
    EXPECT_EQ(second.windowTitle(), "site.brisane* - Brisane Design Tool (NFPA Edition)");
    QTest::keyClick(&second, Qt::Key_S, Qt::ControlModifier);
    // Opening the file gave the project its path, so Save has no need to ask for one.
    EXPECT_TRUE(second_world.dialogs->asked.empty());
    EXPECT_EQ(second.windowTitle(), "site.brisane - Brisane Design Tool (NFPA Edition)");
    const auto resaved = load_project(file);
    ASSERT_TRUE(resaved);
    // Replacing "Hall" kept it in first place, so the new length is looked for in room 0. The
    // value is stored as the text that was typed, "13", not as a formatted number.
    EXPECT_EQ(resaved.value().rooms[0].texts.value(fm_opt::length), "13");
    second.close();
}

// The rename would replace a read-only file, since it needs only the folder's permission:
// Save and Save As refuse it, and the project stays marked as changed.
TEST_F(ProjectPageTest, SavingOverAReadOnlyFileIsRefusedAndNothingIsLost) {
    const fs::path file = folder / "locked.brisane";
    { std::ofstream(file) << "the file as it was"; }
    // The stream was closed by the end of its block, so the bytes are on disk before the write
    // permission goes. Called without options, permissions replaces the whole set, which leaves
    // nobody the right to write.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    clean_agent_room("Hall", "10", "8", "3");
    world.dialogs->save_path = file.string();
    shortcut(Qt::Key_S);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error");
    // The path appears twice in the message, once for the save that failed and once for the reason
    // beneath it, each time in quotes.
    const std::string quoted = "\"" + file.string() + "\"";
    EXPECT_EQ(dialogs()[0].text,
              "Cannot save " + quoted + ": cannot write " + quoted + ": it is read-only");
    EXPECT_EQ(read_bytes(file), "the file as it was");
    EXPECT_TRUE(project_page(*window).modified());
    // The refused path is not taken over: the project still has no file, just as before the
    // attempt.
    EXPECT_TRUE(project_page(*window).path().empty());
}

// A folder that refused a save, or held a file that would not open, is not where the next
// dialog starts: the next Open there would list /proc, whose kmsg never ends.
TEST_F(ProjectPageTest, OnlyAFileOpenedOrSavedMovesTheDialogsStartingFolder) {
    // Taken before anything is saved or opened, as the value that both failures must leave alone.
    const QString first = world.dialogs->start_folder();
    clean_agent_room("Hall", "10", "8", "3");
    // The proc file system does not let a program create files in it, so this save fails whatever
    // rights the test runs with.
    world.dialogs->save_path = "/proc/brisane-test.brisane";
    shortcut(Qt::Key_S);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error");
    EXPECT_EQ(world.dialogs->start_folder(), first);

    world.dialogs->shown.clear();
    // The failed save left the room unsaved, so opening asks about it first. Discard lets the open
    // go on to the file itself, which makes two dialogs: the question, then the refusal.
    world.dialogs->unsaved_choice = UnsavedChoice::discard;
    open_file(*window, world, "/proc/kmsg");
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs()[1].text,
              "Cannot open \"/proc/kmsg\": it is a file of the system, not a regular file");
    EXPECT_EQ(world.dialogs->start_folder(), first);

    clean_agent_room("Hall", "10", "8", "3");
    world.dialogs->save_path = (folder / "plant.brisane").string();
    shortcut(Qt::Key_S);
    // Only now does the starting folder move, and it becomes the folder that holds the saved file,
    // not the file's own path.
    EXPECT_EQ(world.dialogs->start_folder().toStdString(), folder.string());
}

// An example opened from the installation's examples folder is a template: Save asks for a
// name, in the documents folder, and the installed file is never written.
TEST_F(ProjectPageTest, AnInstalledExampleIsATemplateThatSaveNeverOverwrites) {
    // The examples folder is made beside the test's own executable, since applicationDirPath is
    // where that program lies.
    const fs::path examples =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / "examples";
    fs::create_directories(examples);
    const fs::path installed = examples / "data-centre.brisane";
    // Overwriting allows for a copy left behind by a run that stopped before its cleanup; without
    // the option copy_file would report an error when the target exists.
    fs::copy_file(brisane::testing::source_dir() / "examples" / "data-centre.brisane", installed,
                  fs::copy_options::overwrite_existing);
    const std::string as_installed = read_bytes(installed);
    open_file(*window, world, installed);
    ASSERT_GT(rows(), 0);
    // An added room gives the project a change to save, and makes its content differ from the
    // installed file, so a write to that file would show in the byte comparison.
    clean_agent_room("Extra", "4", "4", "3");

    // Save is Save As, starting in the documents folder; cancelled, nothing is written.
    world.dialogs->save_path.clear();
    shortcut(Qt::Key_S);
    // The list counts save dialogs, not the opening of the example, so the first Save makes it 1.
    ASSERT_EQ(world.dialogs->asked.size(), 1u);
    EXPECT_EQ(world.dialogs->asked[0].initial_name, "data-centre.brisane");
    EXPECT_EQ(world.dialogs->start_folder(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // The installed copy chosen again is refused.
    world.dialogs->save_path = installed.string();
    shortcut(Qt::Key_S);
    ASSERT_FALSE(dialogs().empty());
    EXPECT_EQ(dialogs().back().title, "Error");
    EXPECT_EQ(read_bytes(installed), as_installed);
    // A name of the user's own is saved, and from then on Save writes there.
    const fs::path own = folder / "harbour.brisane";
    world.dialogs->save_path = own.string();
    shortcut(Qt::Key_S);
    EXPECT_TRUE(fs::exists(own));
    shortcut(Qt::Key_S);
    // The three dialogs are the cancelled one, the refused one and the one that named the new
    // file. The fourth Save writes to that file without asking.
    EXPECT_EQ(world.dialogs->asked.size(), 3u);  // no further dialog
    EXPECT_EQ(read_bytes(installed), as_installed);
    fs::remove_all(examples);
}

// The room "Kept" is unsaved on purpose: it shows that choosing discard does not yet drop the
// project. The old rooms go only once the new file has been read successfully.
TEST_F(ProjectPageTest, ABadFileIsRefusedAndTheWindowStaysAsItWas) {
    clean_agent_room("Kept", "4", "4", "3");
    const std::string title = window->windowTitle().toStdString();
    struct Case {
        const char* name;
        std::string bytes;  // nullopt-like: "-" means no file at all
        // A piece of the message to look for, not the whole of it: the file's name where the file
        // as a whole is refused, or the word that points to the offending place.
        const char* expected;
    };
    // The cases fail at different depths: no file, no content, JSON that breaks off, JSON without
    // the project's format mark, a format version of 2, and a well-formed project whose room has a
    // length of -4.
    const Case cases[] = {
        {"missing.brisane", "-", "missing.brisane"},
        {"empty.brisane", "", "empty.brisane"},
        {"truncated.brisane", "{\"format\": \"brisane-project\", \"version\": 1, \"rooms\": [",
         "line"},
        {"other.brisane", "{\"name\": \"package.json\"}", "other.brisane"},
        {"future.brisane",
         "{\"format\": \"brisane-project\", \"version\": 2, \"project\": \"\", \"rooms\": []}",
         "version"},
        {"negative.brisane",
         "{\"format\": \"brisane-project\", \"version\": 1, \"project\": \"\", \"rooms\": ["
         "{\"calculator\": \"co2\", \"length\": \"-4\"}]}",
         "length"},
    };
    for (const Case& c : cases) {
        const fs::path file = folder / c.name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the window opens the file. An empty string still creates a file, while "-"
        // creates none.
        if (c.bytes != "-") std::ofstream(file, std::ios::binary) << c.bytes;
        // Cleared on each round so that the count of two dialogs below belongs to this file alone.
        world.dialogs->shown.clear();
        world.dialogs->unsaved_choice = UnsavedChoice::discard;
        open_file(*window, world, file);
        ASSERT_EQ(dialogs().size(), 2u) << c.name;  // the unsaved question, then the refusal
        EXPECT_EQ(dialogs()[1].title, "Error") << c.name;
        EXPECT_NE(dialogs()[1].text.find(c.expected), std::string::npos) << dialogs()[1].text;
        EXPECT_EQ(rows(), 1) << c.name;
        EXPECT_EQ(table_text(0, 1), "Kept");
        // The title was taken with its star, so this also checks that the project is still marked
        // as changed after each refusal.
        EXPECT_EQ(window->windowTitle().toStdString(), title);
    }
}

TEST_F(ProjectPageTest, UnsavedChangesAreNeverLostWithoutAsking) {
    clean_agent_room("Hall", "4", "4", "3");

    // Cancel must stop both ways of losing the room, starting a new project and closing the
    // window.
    world.dialogs->unsaved_choice = UnsavedChoice::cancel;
    shortcut(Qt::Key_N);
    EXPECT_EQ(rows(), 1);
    // A close event starts out accepted, so finding it not accepted means the window's handler
    // turned it down. Sending it directly runs that handler at once, and its verdict can be read
    // on the next line.
    QCloseEvent refused;
    QCoreApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    // Save, but the save dialog is cancelled: nothing is dropped.
    world.dialogs->unsaved_choice = UnsavedChoice::save;
    // An empty path is how the fake dialogs stand for a cancelled save. Had New gone on after it,
    // the room would be lost although the user had chosen to save.
    world.dialogs->save_path.clear();
    shortcut(Qt::Key_N);
    EXPECT_EQ(rows(), 1);

    world.dialogs->unsaved_choice = UnsavedChoice::discard;
    shortcut(Qt::Key_N);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(window->windowTitle(), "Brisane Design Tool (NFPA Edition)");
    // Earlier steps have already left dialogs in the list, so the second close is judged by the
    // count not growing.
    const std::size_t asked = dialogs().size();
    QCloseEvent accepted;
    QCoreApplication::sendEvent(window.get(), &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(dialogs().size(), asked);  // nothing unsaved: no question
}

// Typing a name is a change by itself, even with no rooms, and the name goes into the file under
// the key "project".
TEST_F(ProjectPageTest, TheProjectNameIsTheProjectsName) {
    type(named<QLineEdit>(*window, "project_name"), "Depot");
    EXPECT_TRUE(project_page(*window).modified());
    const fs::path file = folder / "depot.brisane";
    world.dialogs->save_path = file.string();
    shortcut(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(read_bytes(file).find("\"project\": \"Depot\""), std::string::npos)
        << read_bytes(file);
}

// A project large enough that its report takes a while on any machine.
void fill_large_project(brisaneApp& window, std::size_t rooms) {
    // The entries of both pages are filled first, because page_room builds each room from what its
    // page holds.
    named<NumericEntry>(window, "fm_l")->write("10");
    named<NumericEntry>(window, "fm_w")->write("8");
    named<NumericEntry>(window, "fm_h")->write("3");
    named<NumericEntry>(window, "co2_l")->write("5");
    named<NumericEntry>(window, "co2_w")->write("4");
    named<NumericEntry>(window, "co2_h")->write("3");
    Project project;
    for (std::size_t i = 0; i < rooms; ++i) {
        // Even indexes give clean agent rooms and odd ones CO2: i = 0 is "Room 1" with clean
        // agent, i = 1 is "Room 2" with CO2, and 1000 rooms make 500 of each. The tags differ, so
        // no two rooms share one.
        ProjectRoom room = window.page_room(i % 2 ? Calculator::co2 : Calculator::clean_agent);
        room.space_tag = "Room " + std::to_string(i + 1);
        project.rooms.push_back(std::move(room));
    }
    // The project is handed over in one piece instead of through the add buttons, which spares a
    // thousand passes through the page.
    project_page(window).replace_project(std::move(project));
}

TEST_F(ProjectPageTest, TheProjectReportIsWrittenWhileTheWindowGoesOn) {
    fill_large_project(*window, 1000);
    project_page(*window).set_progress_delay_ms(0);  // show the bar at the loop's first turn
    const fs::path target = folder / "project.pdf";
    world.dialogs->save_path = target.string();
    window->show_frame("project");

    int turns = 0;
    bool bar_seen = false;
    int highest = 0;
    QTimer watch;
    // The timer fires only when the event loop gets a turn, so counting its ticks measures whether
    // the window stayed responsive. The highest value is kept along the way because the bar is
    // hidden again by the time the checks run.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++turns;
        bar_seen = bar_seen || named<QProgressBar>(*window, "project_progress")->isVisible();
        highest = std::max(highest, named<QProgressBar>(*window, "project_progress")->value());
    });
    watch.start(5);
    QTest::mouseClick(named<QPushButton>(*window, "project_report_btn"), Qt::LeftButton);
    // Checked straight after the click, before events run again: the button is off from the start
    // of the export, so a second one cannot be started over the first.
    EXPECT_FALSE(named<QPushButton>(*window, "project_report_btn")->isEnabled());
    // The closing dialog is the sign that the export has ended. The two minutes are an upper limit
    // for slow machines; the wait ends as soon as a dialog appears.
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs().empty(), 120000);

    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Success") << dialogs()[0].text;
    EXPECT_EQ(dialogs()[0].text, "PDF Exported Successfully");
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text().toStdString(),
              "Report written to " + target.string());
    EXPECT_TRUE(bar_seen);
    EXPECT_GT(highest, 0);
    EXPECT_GT(turns, 1);  // the window kept handling events while the report was written
    EXPECT_FALSE(named<QProgressBar>(*window, "project_progress")->isVisible());
    EXPECT_TRUE(named<QPushButton>(*window, "project_report_btn")->isEnabled());
    // A PDF file begins with these characters, so this tells a real document from an empty or
    // broken file.
    EXPECT_EQ(read_bytes(target).rfind("%PDF-", 0), 0u);
    EXPECT_EQ(world.dialogs->asked.back().default_suffix, "pdf");
}

TEST_F(ProjectPageTest, AReportThatFailsSaysWhyAndAWindowClosedMidExportWritesNothing) {
    fill_large_project(*window, 1000);
    window->show_frame("project");
    // The folder "missing" is not created, so the report has nowhere to be written and the export
    // must end in an error dialog.
    world.dialogs->save_path = (folder / "missing" / "project.pdf").string();
    QTest::mouseClick(named<QPushButton>(*window, "project_report_btn"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs().empty(), 120000);
    EXPECT_EQ(dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs()[0].text.rfind("Failed to export PDF: ", 0), 0u) << dialogs()[0].text;

    const fs::path target = folder / "closed.pdf";
    world.dialogs->save_path = target.string();
    // The failed export must have left the button usable, or this click would start nothing and
    // the rest of the test would prove nothing.
    QTest::mouseClick(named<QPushButton>(*window, "project_report_btn"), Qt::LeftButton);
    world.dialogs->unsaved_choice = UnsavedChoice::discard;  // should it ask when it closes
    window.reset();                     // closed while the worker still typesets
    QCoreApplication::processEvents();  // its last closures find no window, and do nothing
    EXPECT_FALSE(fs::exists(target));
    // The folder must be entirely empty, not merely lack the target, so a partly written file
    // under another name would also be caught.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 0);
}

// One room whose tag fills hundreds of pages of the list of rooms: closing the window stops
// the export inside that room, rather than waiting for the room to be done and written.
TEST_F(ProjectPageTest, AWindowClosedWhileOneLongRoomIsWrittenStopsWithinIt) {
    fill_large_project(*window, 1);
    std::string tag;
    // The tag runs from "zone0 " to "zone39999 ", 388,890 characters in all: 200,000 for the word
    // and the space, 188,890 for the digits. The spaces give the text places to break into lines.
    for (int i = 0; i < 40000; ++i) tag += "zone" + std::to_string(i) + " ";
    // A changed copy is put back as a whole, so the tag reaches the project without being typed
    // into a field.
    Project project = project_page(*window).project();
    project.rooms[0].space_tag = tag;
    project_page(*window).replace_project(std::move(project));
    window->show_frame("project");
    const fs::path target = folder / "long.pdf";
    world.dialogs->save_path = target.string();
    QTest::mouseClick(named<QPushButton>(*window, "project_report_btn"), Qt::LeftButton);
    world.dialogs->unsaved_choice = UnsavedChoice::discard;
    // Unlike in the test with many rooms, there is no boundary between rooms at which the export
    // could notice the closing, so it has to stop inside the one room's text.
    window.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(target));
    // Stopping partway must leave nothing in the folder, whatever stage the writing had reached.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 0);
}

}  // namespace
}  // namespace brisane::testing
