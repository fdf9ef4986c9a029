// Editing a project through the real window: every change undone and redone with the
// "*" following, the table's keys and context menu, a page's edits of a room opened
// from the project, New and Quit, what the status line and the page say, the project
// details, and files too long or too large for the widgets' defaults.

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>
#include <functional>

#include "app/page_widgets.hpp"
#include "app/project_details_dialog.hpp"
#include "app/project_table.hpp"
#include "project/project.hpp"
#include "project/project_file.hpp"
#include "tests/ui/project_fixture.hpp"

namespace brisane::testing {
namespace {

// The fixed end of the window title; the tests put the file name before it, with a "*" while
// something is unsaved.
const char* const kTitle = " - Brisane Design Tool (NFPA Edition)";

// Adds to the project page's fixture a saved starting project and helpers that act where the focus
// is. The tests compare whole project texts rather than single members, so a change that undo
// misses shows up wherever the file text carries it.
class ProjectEditTest : public ProjectPageTest {
  protected:
    // Three rooms, saved: the project is clean.
    void saved_project() {
        // The order matters to the tests: Hall is row 0, Store row 1 and Pump Room row 2, while
        // the messages count from 1. The first two belong to the clean agent page and the third to
        // the CO2 page.
        clean_agent_room("Hall", "10", "8", "3");
        clean_agent_room("Store", "4", "4", "3");
        co2_room("Pump Room", "5", "4", "3");
        file = folder / "site.brisane";
        world.dialogs->save_path = file.string();
        // ASSERT needs a function that returns void, and a failure leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(window->project_save());
        ASSERT_FALSE(project_page(*window).modified());
    }
    // The project as its file text, so two states are equal exactly when they would be written
    // alike.
    std::string state() const { return project_file_text(project_page(*window).project()); }
    QString title() const { return window->windowTitle(); }
    // A key pressed where the focus is, as the user presses it.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // When no widget has the focus, the key goes to the window itself, so shortcuts can still
        // be tried.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window.get(), key, modifiers);
    }
    void focus_table() {
        // The page has to be on view first, as a hidden table cannot take the focus. The wait
        // covers window systems that hand over the focus only after some events.
        window->show_frame("project");
        table()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return table()->hasFocus(); }));
    }
    QAction* table_action(const char* name) const { return table()->findChild<QAction*>(name); }

    // Set by saved_project, or by a test that writes a file of its own.
    fs::path file;
};

TEST_F(ProjectEditTest, EveryChangeIsUndoneAndRedoneAndTheStarFollows) {
    saved_project();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // Every case ends with its change undone, so each one starts from the same three saved rooms
    // and none depends on the case before it.
    const Case cases[] = {
        {"add", [&] { clean_agent_room("Office", "6", "5", "3"); }},
        {"replace",
         [&] {
             // Set before the room goes in, because the question is answered while the add is
             // still running.
             world.dialogs->yes = true;
             clean_agent_room("Store", "5", "4", "3");
         }},
        {"remove",
         [&] {
             focus_table();
             table()->selectRow(1);
             key(Qt::Key_Delete);
         }},
        {"move",
         [&] {
             table()->selectRow(0);
             QTest::mouseClick(named<QPushButton>(*window, "project_down_btn"), Qt::LeftButton);
         }},
        {"rename", [&] { type(named<QLineEdit>(*window, "project_name"), "Depot"); }},
        {"details",
         [&] {
             ProjectDetails details;
             details.revision = "B";
             details.checked_by = "R. Okafor";
             world.dialogs->details_answer = details;
             named<QAction>(*window, "details_action")->trigger();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = state();
        c.change();
        const std::string after = state();
        // If the change did nothing, the undo checks below would pass without proving anything;
        // the test stops here instead.
        ASSERT_NE(after, before);
        EXPECT_EQ(title(), QString("site.brisane*") + kTitle);

        // The focus must leave any text field first. After the rename it is in the name field,
        // where Ctrl+Z would take back typing instead of the project's step.
        focus_table();
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(title(), QString("site.brisane") + kTitle);
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(state(), after);
        EXPECT_EQ(title(), QString("site.brisane*") + kTitle);
        // Goes round once more with Ctrl+Y, the second key for redo; the first round used
        // Ctrl+Shift+Z.
        key(Qt::Key_Z, Qt::ControlModifier);
        key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(state(), after);
        // What the table shows follows the project, not only the project itself.
        ASSERT_EQ(rows(), static_cast<int>(project_page(*window).project().rooms.size()));
        // The row count was checked just before, so indexing the rooms by table row stays in
        // range.
        for (int row = 0; row < rows(); ++row)
            EXPECT_EQ(table_text(row, 1).toStdString(),
                      project_page(*window).project().rooms[static_cast<std::size_t>(row)].space_tag);
        EXPECT_EQ(named<QLineEdit>(*window, "project_name")->text().toStdString(),
                  project_page(*window).project().name);
        // Uses the menu action this time and also restores the saved state for the next case.
        named<QAction>(*window, "undo_action")->trigger();
        EXPECT_EQ(state(), before);
    }
    // The project was saved before the first change, so undoing every case has to end at the clean
    // state, not merely at equal content.
    EXPECT_FALSE(project_page(*window).modified());
}

TEST_F(ProjectEditTest, TheEditMenuNamesTheStepAndItsKeys) {
    saved_project();
    const QMenu* edit = window->findChild<QMenu*>("edit_menu");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->title(), "&Edit");
    EXPECT_EQ(named<QAction>(*window, "undo_action")->shortcuts(),
              QList<QKeySequence>{QKeySequence("Ctrl+Z")});
    EXPECT_EQ(named<QAction>(*window, "redo_action")->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    EXPECT_TRUE(named<QAction>(*window, "undo_action")->isEnabled());  // the three rooms added
    focus_table();
    // Rows count from 0 and the messages from 1: row 2 is "Room 3" in the menu text and in both
    // status messages.
    table()->selectRow(2);
    key(Qt::Key_Delete);
    EXPECT_EQ(named<QAction>(*window, "undo_action")->text(), "&Undo Remove Room 3 \"Pump Room\"");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "Undone: Remove Room 3 \"Pump Room\"");
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "Redone: Remove Room 3 \"Pump Room\"");
    // With an empty stack there is no step left to name, and the action has to switch itself off.
    project_page(*window).undo_stack().clear();
    EXPECT_FALSE(named<QAction>(*window, "undo_action")->isEnabled());
}

TEST_F(ProjectEditTest, CtrlZInAFieldUndoesTheTypingThere) {
    saved_project();
    window->show_frame("fm");
    named<NumericEntry>(*window, "fm_l")->delete_all();
    type(named<NumericEntry>(*window, "fm_l"), "12");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(named<NumericEntry>(*window, "fm_l")->text(), "12");  // the field's own undo
    // The stack still holds the three added rooms, so a Ctrl+Z that reached the project would have
    // left only two.
    EXPECT_EQ(project_page(*window).project().rooms.size(), 3u);

    type(named<QLineEdit>(*window, "project_name"), "Depot");
    // The name goes into the project while it is typed, without Enter or a change of focus.
    EXPECT_TRUE(project_page(*window).modified());
    key(Qt::Key_Z, Qt::ControlModifier);  // in the name field: its typing goes
    EXPECT_EQ(named<QLineEdit>(*window, "project_name")->text(), "");
    EXPECT_EQ(project_page(*window).project().name, "");
    // Taking the typing back brings the name to its saved state, so the project counts as clean
    // again.
    EXPECT_FALSE(project_page(*window).modified());
    EXPECT_EQ(project_page(*window).project().rooms.size(), 3u);
}

TEST_F(ProjectEditTest, DeleteRemovesEverySelectedRoomAndEnterOpensTheCurrentOne) {
    saved_project();
    focus_table();
    table()->selectRow(0);
    QTest::keyClick(table(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    // Adds row 2 to the selection without dropping row 0. Store stands between them and stays,
    // which shows that removal handles rows that are not next to each other.
    table()->selectionModel()->select(table()->model()->index(2, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    key(Qt::Key_Delete);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(table_text(0, 1), "Store");
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "2 rooms removed");
    // One undo brings both rooms back, each to its old row, so removing several rooms is a single
    // step.
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(table_text(0, 1), "Hall");
    EXPECT_EQ(table_text(2, 1), "Pump Room");

    focus_table();
    table()->selectRow(2);
    // Enter opens the page that belongs to the room's calculator; Pump Room is a CO2 room, so the
    // co2 frame appears.
    key(Qt::Key_Return);
    EXPECT_TRUE(window->frame("co2")->isVisible());
    EXPECT_EQ(named<QLineEdit>(*window, "space_tag_co2")->text(), "Pump Room");
    EXPECT_FALSE(co_res(*window).empty());

    // Delete in a field deletes a letter, not a room.
    window->show_frame("fm");
    named<QLineEdit>(*window, "space_tag_fm")->setText("Hall");
    named<QLineEdit>(*window, "space_tag_fm")->setFocus();
    // Delete takes the letter behind the cursor, so from position 0 "Hall" becomes "all".
    named<QLineEdit>(*window, "space_tag_fm")->setCursorPosition(0);
    key(Qt::Key_Delete);
    EXPECT_EQ(named<QLineEdit>(*window, "space_tag_fm")->text(), "all");
    EXPECT_EQ(project_page(*window).project().rooms.size(), 3u);
}

TEST_F(ProjectEditTest, ManyRoomsGoInOneStepAndThePagesTieFollowsTheirOwn) {
    // The page serves as a template: page_room reads these figures below, and the 900 rooms differ
    // only in their tags.
    named<NumericEntry>(*window, "fm_l")->write("10");
    named<NumericEntry>(*window, "fm_w")->write("8");
    named<NumericEntry>(*window, "fm_h")->write("3");
    Project project;
    for (int i = 0; i < 900; ++i) {
        ProjectRoom room = window->page_room(Calculator::clean_agent);
        room.space_tag = "Room " + std::to_string(i + 1);
        project.rooms.push_back(std::move(room));
    }
    project_page(*window).replace_project(std::move(project));
    const std::string before = state();
    // From here the page is tied to the room at row 500. The checks below follow that tie through
    // a removal and its undo.
    window->open_project_room(500);  // "Room 501"

    // Every third room, the first included.
    focus_table();
    table()->clearSelection();
    QItemSelection every_third;
    // Gives 300 separate ranges of one row each, since no two chosen rows touch. Row 500 is not
    // among them, as 500 is not divisible by 3.
    for (int row = 0; row < 900; row += 3)
        every_third.select(table()->model()->index(row, 0), table()->model()->index(row, 7));
    table()->selectionModel()->select(every_third,
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    key(Qt::Key_Delete);
    ASSERT_EQ(rows(), 600);
    for (int row = 0; row < 600; ++row) {
        // Each pair of remaining rows stands for three old ones. Row 333 gives 333 / 2 * 3 = 498,
        // plus 1 for the odd row and 1 for the removed first room, so 500, whose tag is "Room
        // 501".
        const int was = row / 2 * 3 + row % 2 + 1;  // the rooms 1, 2 of each three stay
        ASSERT_EQ(table_text(row, 1), "Room " + QString::number(was + 1)) << row;
        ASSERT_EQ(table_text(row, 0), QString::number(row + 1)) << row;
    }
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "300 rooms removed");

    // Room 501 stood at row 500 and is row 333 now; the page still holds it.
    named<NumericEntry>(*window, "fm_l")->delete_all();
    named<NumericEntry>(*window, "fm_l")->write("11");
    // Cancel leaves the project and the page alone, so New can be used just to read which room the
    // question names.
    world.dialogs->unsaved_choice = UnsavedChoice::cancel;
    window->project_new();
    // The number follows the room's present row, 333 + 1, while the tag in quotes is the room's
    // own and does not change.
    EXPECT_NE(dialogs().back().text.find("Room 334 \"Room 501\" was changed"), std::string::npos)
        << dialogs().back().text;
    // Brings the page back in line with its room before the undo, so no edit of the page is
    // pending.
    named<NumericEntry>(*window, "fm_l")->delete_all();
    named<NumericEntry>(*window, "fm_l")->write("10");

    focus_table();
    // A single Ctrl+Z restores all 300 rooms, each at its former row.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(rows(), 900);
    EXPECT_EQ(table_text(899, 1), "Room 900");
    // The restored rooms come back selected, so the user sees what the undo brought.
    EXPECT_EQ(table()->selectionModel()->selectedRows().size(), 300);
    named<NumericEntry>(*window, "fm_l")->delete_all();
    named<NumericEntry>(*window, "fm_l")->write("11");
    window->project_new();
    // With the rooms back, the tied room is at row 500 again and the question calls it 501.
    EXPECT_NE(dialogs().back().text.find("Room 501 \"Room 501\" was changed"), std::string::npos)
        << dialogs().back().text;
}

TEST_F(ProjectEditTest, TheContextMenuOpensRemovesAndMovesRooms) {
    saved_project();
    focus_table();
    EXPECT_EQ(table()->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    // The policy makes the table's own actions its context menu, so their order here is the order
    // the user sees.
    for (const QAction* action : table()->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{"&Open Room", "&Remove", "Move &Up", "Move &Down"}));

    table()->selectRow(0);
    table_action("table_down_action")->trigger();
    EXPECT_EQ(table_text(1, 1), "Hall");
    // The message gives the number the room had before the move, although it is already at row 1.
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "Room 1 \"Hall\" moved down");
    // No new selection is made in between: the selection went along with the moved room, so the
    // same room goes back up.
    table_action("table_up_action")->trigger();
    EXPECT_EQ(table_text(0, 1), "Hall");
    // Their keys, with the table's focus.
    focus_table();
    table()->selectRow(0);
    key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(table_text(1, 1), "Hall");
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(table_text(0, 1), "Hall");
    // Not selectRow: it would read the Ctrl just pressed and add to the selection.
    table()->selectionModel()->setCurrentIndex(
        table()->model()->index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_action("table_remove_action")->trigger();
    EXPECT_EQ(rows(), 2);
    table()->selectRow(0);
    table_action("table_open_action")->trigger();
    EXPECT_TRUE(window->frame("fm")->isVisible());
    EXPECT_EQ(named<QLineEdit>(*window, "space_tag_fm")->text(), "Hall");
}

TEST_F(ProjectEditTest, AnEditedRoomMarksTheWindowAndTheQuestionNamesIt) {
    saved_project();
    window->open_project_room(0);
    // Opening a room copies its texts to the page but is no change in itself.
    EXPECT_FALSE(project_page(*window).modified());
    named<NumericEntry>(*window, "fm_l")->delete_all();
    named<NumericEntry>(*window, "fm_l")->write("11");
    EXPECT_TRUE(project_page(*window).modified());
    EXPECT_EQ(title(), QString("site.brisane*") + kTitle);
    named<NumericEntry>(*window, "fm_l")->delete_all();
    named<NumericEntry>(*window, "fm_l")->write("10");  // as it was: nothing left unsaved
    EXPECT_FALSE(project_page(*window).modified());
    named<NumericEntry>(*window, "fm_l")->delete_all();
    named<NumericEntry>(*window, "fm_l")->write("11");

    world.dialogs->unsaved_choice = UnsavedChoice::cancel;
    // A new QCloseEvent counts as accepted, so the check below passes only if the window actively
    // refuses it. sendEvent returns after the question was answered.
    QCloseEvent refused;
    QCoreApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    ASSERT_EQ(dialogs().back().kind, "unsaved");
    EXPECT_EQ(dialogs().back().text,
              "\"site.brisane\" has unsaved changes. Room 1 \"Hall\" was changed on the Clean "
              "Agent page. Save them before going on?");

    // Save puts the page's room into the file.
    world.dialogs->unsaved_choice = UnsavedChoice::save;
    QCloseEvent saved;
    QCoreApplication::sendEvent(window.get(), &saved);
    EXPECT_TRUE(saved.isAccepted());
    // Reads the file back from disk, which shows that the page's edit was saved and not only held
    // in memory.
    const auto reread = load_project(file);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->rooms[0].texts.value(fm_opt::length), "11");
    EXPECT_EQ(reread->rooms.size(), 3u);
}

TEST_F(ProjectEditTest, AddToProjectOnAnOpenedRoomReplacesItWithYesAsTheDefault) {
    saved_project();
    // Ties the page to Store, 4 x 4 x 3. With the height 3.5 the replaced room has the volume
    // 56.00, and with 4 the added one has 64.00; column 4 tells the two outcomes apart.
    window->open_project_room(1);
    named<NumericEntry>(*window, "fm_h")->delete_all();
    named<NumericEntry>(*window, "fm_h")->write("3.5");
    world.dialogs->yes = true;
    QTest::mouseClick(named<QPushButton>(*window, "fm_add_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().back().kind, "question");
    EXPECT_TRUE(dialogs().back().default_yes);
    EXPECT_NE(dialogs().back().text.find("Room 2 \"Store\""), std::string::npos);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(table_text(1, 4), "56.00");
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "Room 2 \"Store\" replaced");
    EXPECT_TRUE(project_page(*window).modified());  // replaced, not yet saved

    // No keeps the room and adds the page's as a new one.
    named<NumericEntry>(*window, "fm_h")->delete_all();
    named<NumericEntry>(*window, "fm_h")->write("4");
    // Set anew, because the fake keeps giving its last answer until it is changed.
    world.dialogs->yes = false;
    QTest::mouseClick(named<QPushButton>(*window, "fm_add_btn"), Qt::LeftButton);
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(table_text(1, 4), "56.00");
    EXPECT_EQ(table_text(3, 4), "64.00");

    // Undoing the replacement leaves the page differing from the room again, saved or not.
    window->open_project_room(1);
    named<NumericEntry>(*window, "fm_h")->delete_all();
    named<NumericEntry>(*window, "fm_h")->write("2");
    world.dialogs->yes = true;
    QTest::mouseClick(named<QPushButton>(*window, "fm_add_btn"), Qt::LeftButton);
    named<QAction>(*window, "undo_action")->trigger();
    // This save writes the project with the old room in it. The page still holds the height 2, so
    // the window stays marked although the file is up to date.
    ASSERT_TRUE(window->project_save());
    EXPECT_TRUE(project_page(*window).modified());
    // Redo makes room and page agree again, but it also moves away from the state just saved, so a
    // second save is needed before the project is clean.
    named<QAction>(*window, "redo_action")->trigger();
    ASSERT_TRUE(window->project_save());
    EXPECT_FALSE(project_page(*window).modified());
}

// The table's columns fit a room changed while another page was on view, once the
// project's page shows again.
TEST_F(ProjectEditTest, ColumnsFitARoomReplacedWhileThePageWasHidden) {
    saved_project();
    window->show_frame("project");
    using C = ProjectTableModel::Column;
    QHeaderView* header = table()->horizontalHeader();
    // Measured while the column shows volumes such as 240.00, to have a width the later one must
    // exceed.
    const int narrow = header->sectionSize(C::volume);

    window->open_project_room(1);
    // 400 x 400 x 3 gives 480000.00, a text clearly longer than the volumes shown so far, so the
    // column has to grow.
    for (const char* name : {"fm_l", "fm_w"}) {
        named<NumericEntry>(*window, name)->delete_all();
        named<NumericEntry>(*window, name)->write("400");
    }
    world.dialogs->yes = true;
    QTest::mouseClick(named<QPushButton>(*window, "fm_add_btn"), Qt::LeftButton);
    ASSERT_EQ(table_text(1, C::volume), "480000.00");

    window->show_frame("project");
    EXPECT_GT(header->sectionSize(C::volume), narrow);
    // As wide as when the room is replaced with the page on view.
    const int fitted = header->sectionSize(C::volume);
    // Undo and redo put the same wide room back, this time with the page on view, which gives a
    // second width to compare with.
    named<QAction>(*window, "undo_action")->trigger();
    named<QAction>(*window, "redo_action")->trigger();
    QCoreApplication::processEvents();  // Qt fits the columns of a table on view once idle
    EXPECT_EQ(header->sectionSize(C::volume), fitted);
}

TEST_F(ProjectEditTest, OpeningAnotherRoomOnAnEditedPageAsksFirst) {
    saved_project();
    window->open_project_room(0);
    named<NumericEntry>(*window, "fm_l")->delete_all();
    named<NumericEntry>(*window, "fm_l")->write("11");
    // Yes stores the edit in the room being left, and only then is the other room opened: Hall
    // keeps 11 and the page shows Store.
    world.dialogs->yes = true;
    window->open_project_room(1);
    ASSERT_EQ(dialogs().back().kind, "question");
    EXPECT_TRUE(dialogs().back().default_yes);
    EXPECT_NE(dialogs().back().text.find("Room 1 \"Hall\" was changed"), std::string::npos);
    EXPECT_EQ(project_page(*window).project().rooms[0].texts.value(fm_opt::length), "11");
    EXPECT_EQ(named<QLineEdit>(*window, "space_tag_fm")->text(), "Store");

    named<NumericEntry>(*window, "fm_l")->delete_all();
    named<NumericEntry>(*window, "fm_l")->write("9");
    world.dialogs->yes = false;  // dropped
    window->open_project_room(0);
    EXPECT_EQ(project_page(*window).project().rooms[1].texts.value(fm_opt::length), "4");
    // The dropped 9 reached neither room. Store still has its 4, and the 11 shown is Hall's length
    // as stored by the earlier yes.
    EXPECT_EQ(named<NumericEntry>(*window, "fm_l")->text(), "11");
    // Opening the room the page already holds asks nothing.
    const std::size_t asked = dialogs().size();
    window->open_project_room(0);
    EXPECT_EQ(dialogs().size(), asked);
}

TEST_F(ProjectEditTest, NewPutsBothPagesBackToTheirStart) {
    FakeWorld fresh_world;
    // A second, untouched window with its own fakes provides the expected start state. A changed
    // default is then picked up without editing this test.
    brisaneApp fresh(fresh_world.services());
    clean_agent_room("Hall", "10", "8", "3", "HFC-125");
    named<NumericEntry>(*window, "fm_max_temp")->write("40");
    named<QCheckBox>(*window, "fm_occupied")->setChecked(false);
    window->show_frame("co2");
    // Moves both the fire type and the enabled state of the second menu away from the start, so
    // that New has something to put back there.
    pick(named<QComboBox>(*window, "co2_type"), "Deep Seated");
    co2_room("Archive", "5", "4", "3");
    named<NumericEntry>(*window, "co2_area")->delete_all();
    named<NumericEntry>(*window, "co2_area")->write("0.5");
    type(named<QLineEdit>(*window, "project_name"), "Depot");

    world.dialogs->unsaved_choice = UnsavedChoice::discard;
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(rows(), 0);
    // Compares each page's room as a whole; the menus and results are checked one by one after it.
    for (const Calculator page : {Calculator::clean_agent, Calculator::co2})
        EXPECT_EQ(window->page_room(page), fresh.page_room(page));
    EXPECT_EQ(named<QComboBox>(*window, "co2_type")->currentText(),
              named<QComboBox>(fresh, "co2_type")->currentText());
    EXPECT_EQ(named<QComboBox>(*window, "co2_subtype")->currentIndex(),
              named<QComboBox>(fresh, "co2_subtype")->currentIndex());
    EXPECT_EQ(named<QComboBox>(*window, "co2_subtype")->isEnabled(),
              named<QComboBox>(fresh, "co2_subtype")->isEnabled());
    EXPECT_EQ(named<NumericEntry>(*window, "fm_conc_entry")->text(),
              named<NumericEntry>(fresh, "fm_conc_entry")->text());
    EXPECT_TRUE(fm_res(*window).empty());
    EXPECT_TRUE(co_res(*window).empty());
    EXPECT_FALSE(fm_record(*window).has_value());
    EXPECT_FALSE(co_record(*window).has_value());
    EXPECT_TRUE(named<QPlainTextEdit>(*window, "fm_res_box")->toPlainText().isEmpty());
    EXPECT_TRUE(named<QPlainTextEdit>(*window, "co2_res_box")->toPlainText().isEmpty());
    EXPECT_EQ(named<QListWidget>(*window, "fm_checks")->count(), 0);
    // The parent is checked because the list sits in a container that is hidden with it when there
    // is nothing to report.
    EXPECT_FALSE(named<QListWidget>(*window, "fm_checks")->parentWidget()->isVisible());
    EXPECT_FALSE(named<QListWidget>(*window, "co2_checks")->parentWidget()->isVisible());
    EXPECT_EQ(named<QLineEdit>(*window, "project_name")->text(), "");
    EXPECT_FALSE(project_page(*window).modified());
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "New project");

    // The start state adds nothing by one click either: the page's calculation fails.
    window->show_frame("fm");
    QTest::mouseClick(named<QPushButton>(*window, "fm_add_btn"), Qt::LeftButton);
    // The room sizes are empty again, so the click has no valid result to add.
    EXPECT_EQ(rows(), 0);
}

TEST_F(ProjectEditTest, QuitAsksAsClosingDoes) {
    clean_agent_room("Hall", "10", "8", "3");
    EXPECT_EQ(named<QAction>(*window, "quit_action")->shortcut(), QKeySequence("Ctrl+Q"));
    world.dialogs->unsaved_choice = UnsavedChoice::cancel;
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(dialogs().back().kind, "unsaved");
    // Closing only hides the window here, as the fixture still owns it; that is why visibility can
    // be asked before and after.
    EXPECT_TRUE(window->isVisible());
    world.dialogs->unsaved_choice = UnsavedChoice::discard;
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ProjectEditTest, TheStatusLineTheHintAndTheTotalsSayWhatIsThere) {
    window->show_frame("project");
    EXPECT_TRUE(named<QLabel>(*window, "project_hint")->isVisible());
    EXPECT_NE(named<QLabel>(*window, "project_hint")->text().indexOf("Add to Project"), -1);
    EXPECT_EQ(named<QLabel>(*window, "project_totals")->text(), "");

    clean_agent_room("Server Hall", "10", "8", "3");
    clean_agent_room("", "4", "4", "3", "FK-5-1-12 (Novec 1230)");
    // An untagged room is named by its number alone, without empty quotes; the next message shows
    // the form with a tag.
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "Room 2 added to the project");
    co2_room("Generator", "5", "4", "3");
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(),
              "Room 3 \"Generator\" added to the project");
    window->show_frame("project");
    EXPECT_FALSE(named<QLabel>(*window, "project_hint")->isVisible());
    // The expected text is computed from the same project, so the check is that the label follows
    // it. The two searches below make sure that the text really covers CO2 and the second agent.
    EXPECT_EQ(named<QLabel>(*window, "project_totals")->text().toStdString(),
              format_project_totals(compute_project(project_page(*window).project()).totals));
    EXPECT_NE(named<QLabel>(*window, "project_totals")->text().indexOf("CO2 Cylinders"), -1);
    EXPECT_NE(named<QLabel>(*window, "project_totals")->text().indexOf("FK-5-1-12"), -1);

    using C = ProjectTableModel::Column;
    for (int column : {C::number, C::volume, C::total, C::cylinders}) {
        // The alignment is read through the model, as the view itself would ask for it.
        const auto align = table()->model()->index(2, column).data(Qt::TextAlignmentRole);
        EXPECT_TRUE(align.value<Qt::Alignment>() & Qt::AlignRight) << column;
    }
    EXPECT_FALSE(
        table()->model()->index(2, C::tag).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
        Qt::AlignRight);

    world.dialogs->save_path = (folder / "data-centre.brisane").string();
    window->project_save();
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "Saved data-centre.brisane");
    const fs::path pdf = folder / "hall.pdf";
    // The fake gives the same path for every save question, so it must be changed before the
    // report is written, or the report would be sent to the project's file.
    world.dialogs->save_path = pdf.string();
    window->show_frame("fm");
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text().toStdString(),
              "Report written to " + pdf.string());

    // The status line lives in the menus' row: the pages keep their height.
    EXPECT_EQ(named<QLabel>(*window, "status_line")->window(), window.get());
    QWidget* row = named<QWidget>(*window, "menu_row");
    // isAncestorOf also holds for deeper nesting, so the layout inside the row may change without
    // breaking this.
    EXPECT_TRUE(row->isAncestorOf(named<QLabel>(*window, "status_line")));
    EXPECT_TRUE(row->isAncestorOf(window->findChild<QMenuBar*>()));
}

TEST_F(ProjectEditTest, DetailsAreEditedThroughTheDialogAndSaved) {
    saved_project();
    ProjectDetails details;
    details.project_no = "P-2291";
    details.document_no = "FS-CALC-004";
    details.revision = "C";
    details.prepared_by = "A. Lindqvist";
    details.checked_by = "R. Okafor";
    details.approved_by = "M. Haddad";
    world.dialogs->details_answer = details;
    named<QAction>(*window, "details_action")->trigger();
    // The fake records what the dialog was opened with: the project's present details, still empty
    // the first time.
    ASSERT_EQ(world.dialogs->details_given.size(), 1u);
    EXPECT_TRUE(world.dialogs->details_given[0].empty());
    EXPECT_EQ(project_page(*window).project().details, details);
    EXPECT_TRUE(project_page(*window).modified());
    ASSERT_TRUE(window->project_save());
    const auto reread = load_project(file);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->details, details);

    // Cancelled, or left as it was: no step, nothing unsaved.
    world.dialogs->details_answer.reset();
    named<QAction>(*window, "details_action")->trigger();
    // Gives back exactly what the project already holds. An equal answer must not become a step,
    // or the project would count as changed.
    world.dialogs->details_answer = details;
    named<QAction>(*window, "details_action")->trigger();
    EXPECT_EQ(world.dialogs->details_given.back(), details);
    EXPECT_FALSE(project_page(*window).modified());
}

// Cancel, or Escape, in the replace question leaves the project and the page's tie as they
// were: no room replaced, none added.
TEST_F(ProjectEditTest, CancelInTheReplaceQuestionChangesNothing) {
    saved_project();
    window->open_project_room(1);
    named<NumericEntry>(*window, "fm_h")->delete_all();
    named<NumericEntry>(*window, "fm_h")->write("3.5");
    world.dialogs->answer = Answer::cancel;
    // The number of undo steps also catches a change that leaves the row count alone, as a
    // replacement does.
    const int steps = project_page(*window).undo_stack().count();
    QTest::mouseClick(named<QPushButton>(*window, "fm_add_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().back().kind, "question");
    EXPECT_EQ(dialogs().back().title, "Replace Room");
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(project_page(*window).undo_stack().count(), steps);
    // Still tied to its room: Yes now replaces it.
    world.dialogs->answer = Answer::yes;
    QTest::mouseClick(named<QPushButton>(*window, "fm_add_btn"), Qt::LeftButton);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "Room 2 \"Store\" replaced");
}

TEST(YesNoCancelQuestion, EscapeIsCancelAndEnterTheDefault) {
    for (bool default_yes : {false, true}) {
        // Tests the real message box without a parent window, once for each default.
        const auto box = yes_no_cancel_box(nullptr, "Replace Room", "Replace it?", default_yes);
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
        EXPECT_EQ(box->defaultButton(),
                  box->button(default_yes ? QMessageBox::Yes : QMessageBox::No));
        for (auto [which, text] : {std::pair{QMessageBox::Yes, "&Yes"},
                                   {QMessageBox::No, "&No"},
                                   {QMessageBox::Cancel, "&Cancel"}})
            EXPECT_EQ(box->button(which)->text(), text);
        // Escape, pressed as a user does, answers Cancel.
        QTimer::singleShot(0, box.get(), [&box] { QTest::keyClick(box.get(), Qt::Key_Escape); });
        // exec blocks in its own event loop, so the key press had to be queued before it; the zero
        // timer fires once that loop runs.
        EXPECT_EQ(box->exec(), QMessageBox::Cancel);
    }
}

// The real question behind the fakes: Enter answers as the caller asked.
TEST(YesNoQuestion, EnterGivesTheDefaultTheCallerNames) {
    for (bool default_yes : {false, true}) {
        const auto box = yes_no_box(nullptr, "Replace Room", "Replace it?", default_yes);
        const auto expected = default_yes ? QMessageBox::Yes : QMessageBox::No;
        EXPECT_EQ(box->defaultButton(), box->button(expected)) << default_yes;
        // There is no Cancel in this box, so Escape means No whichever button is the default.
        EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No)) << default_yes;
    }
}

TEST(ProjectDetailsDialog, ShowsEachDetailUnderItsLabelAndGivesBackWhatIsTyped) {
    ProjectDetails start;
    start.revision = "A";
    ProjectDetailsDialog dialog(start);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Project Details");
    // Goes through the table of details, so a newly listed detail without an input or a label
    // makes the test fail.
    for (const ProjectDetailField& detail : kProjectDetailFields) {
        QLineEdit* field = dialog.field(detail.key);
        ASSERT_NE(field, nullptr) << detail.key;
        const QLabel* label = nullptr;
        // The label is found through its buddy link, which also proves that the link is set; a
        // label merely placed beside the input would not be found.
        for (const QLabel* candidate : dialog.findChildren<QLabel*>())
            if (candidate->buddy() == field) label = candidate;
        ASSERT_NE(label, nullptr) << detail.key;
        EXPECT_EQ(label->text().toStdString(), std::string(detail.label) + ":");
    }
    EXPECT_EQ(dialog.field("revision")->text(), "A");
    // 40000 characters are more than the 32,767 a line edit takes by default, so a limit left in
    // place would cut the name.
    const QString long_name(40000, QChar(u'\u00E9'));
    dialog.field("prepared_by")->setFocus();
    QTest::keyClicks(dialog.field("prepared_by"), "A. Lindqvist");
    dialog.field("approved_by")->setText(long_name);
    const ProjectDetails typed = dialog.details();
    EXPECT_EQ(typed.revision, "A");
    EXPECT_EQ(typed.prepared_by, "A. Lindqvist");
    EXPECT_EQ(QString::fromStdString(typed.approved_by), long_name);
    EXPECT_EQ(typed.project_no, "");
}

// Names and tags the widgets could alter on their way through: longer than a line
// edit's default limit of 32,767 characters, with a NUL, with controls and a bidi
// override. Each is kept whole, and saved back byte for byte without being marked.
TEST_F(ProjectEditTest, ANameOrTagIsKeptWholeThroughTheWindow) {
    struct Case {
        const char* what;
        std::string name;
        std::string tag;
    };
    // The explicit lengths keep the NULs: "Depot", one NUL and "North" make 5 + 1 + 5 = 11 bytes,
    // and "Hall", one NUL and "B" make 6. Without them the strings would end at the NUL.
    const Case cases[] = {
        {"longer than the default limit", std::string(40000, 'n'),
         std::string(35000, 't') + "\u00E9"},
        {"a NUL inside", std::string("Depot\0North", 11), std::string("Hall\0B", 6)},
        {"controls and a bidi override", "Site\u202E\u009B\x1B[2J", "Tag\t\u200F1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project project;
        project.name = c.name;
        ProjectRoom room;
        room.space_tag = c.tag;
        for (auto [option, text] :
             {std::pair{fm_opt::length, "4"}, {fm_opt::width, "4"}, {fm_opt::height, "3"}})
            room.texts.set(option, text);
        project.rooms.push_back(room);
        file = folder / "names.brisane";
        // The file is written without the window, so its bytes are a reference that no widget has
        // touched.
        ASSERT_TRUE(save_project(file, project));
        const std::string bytes = read_bytes(file);

        world.dialogs->unsaved_choice = UnsavedChoice::discard;
        open_file(*window, world, file);
        // Compared as std::string, so the length and anything behind a NUL count too.
        EXPECT_EQ(to_utf8(named<QLineEdit>(*window, "project_name")->text()), c.name);
        EXPECT_FALSE(project_page(*window).modified());
        window->open_project_room(0);
        EXPECT_EQ(to_utf8(named<QLineEdit>(*window, "space_tag_fm")->text()), c.tag);
        EXPECT_FALSE(project_page(*window).modified());
        ASSERT_TRUE(window->project_save());
        // Saved with nothing edited, the file must match its old bytes, which shows that the way
        // through the widgets lost nothing.
        EXPECT_EQ(read_bytes(file), bytes);
    }
}

// Closed while its file is still being read: the worker's answer finds no window.
TEST_F(ProjectEditTest, AWindowClosedWhileAFileIsReadTakesNothingDown) {
    Project project;
    ProjectRoom room;
    room.calculator = Calculator::co2;
    // The large number of rooms keeps the reading going after project_open returns, so the window
    // can be destroyed in the middle of it.
    project.rooms.assign(100000, room);
    file = folder / "closing.brisane";
    ASSERT_TRUE(save_project(file, project));
    world.dialogs->open_path = file.string();
    window->project_open();
    // The disabled window shows that the file is still being read at this point; otherwise the
    // reset below would test an ordinary closing.
    EXPECT_FALSE(window->isEnabled());
    window.reset();
    // Lets whatever has already been posted be delivered after the window is gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs().empty());
}

// A file of half a million rooms is read on a worker: the window goes on meanwhile and
// shows that it is busy.
TEST_F(ProjectEditTest, ALargeFileOpensWhileTheWindowGoesOn) {
    Project project;
    ProjectRoom room;
    room.calculator = Calculator::co2;
    for (auto [option, text] :
         {std::pair{co2_opt::length, "5"}, {co2_opt::width, "4"}, {co2_opt::height, "3"}})
        room.texts.set(option, text);
    project.rooms.assign(200000, room);
    file = folder / "large.brisane";
    ASSERT_TRUE(save_project(file, project));

    // Without a delay the progress bar appears at once, so the check does not depend on how fast
    // the machine reads the file.
    project_page(*window).set_progress_delay_ms(0);
    int turns = 0;
    bool busy_seen = false;
    QTimer watch;
    // The lambda changes turns and busy_seen by reference. Both are declared before the timer and
    // so outlive it.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++turns;
        // Looked for without failing: the first turns may come before the bar exists.
        const auto* bar = window->findChild<QProgressBar*>("open_progress");
        busy_seen = busy_seen || (bar != nullptr && bar->isVisible());
    });
    watch.start(1);
    open_file(*window, world, file);
    // The text behind << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs().empty()) << dialogs().front().text;
    // The timer can fire only while the event loop runs, so several turns show that the window was
    // not blocked during the reading.
    EXPECT_GT(turns, 1);
    EXPECT_TRUE(busy_seen);
    EXPECT_FALSE(named<QProgressBar>(*window, "open_progress")->isVisible());
    ASSERT_EQ(rows(), 200000);
    // The last row checks that all 200000 rooms arrived and that the numbering runs to the end.
    EXPECT_EQ(table_text(199999, 0), "200000");
    EXPECT_EQ(named<QLabel>(*window, "status_line")->text(), "Opened large.brisane: 200000 rooms");
    EXPECT_EQ(named<QLabel>(*window, "project_totals")->text().toStdString(),
              format_project_totals(compute_project(project_page(*window).project()).totals));
}

}  // namespace
}  // namespace brisane::testing
