/*
 * Each test works on the window of WindowTest and gets an empty folder of its own for the files it
 * writes. Rooms go in through the pages' own widgets, found by object name, and are read back
 * through the model behind the project table, so a test covers the path from input to display.
 */
#pragma once
// A window with the helpers the project tests share: rooms added from either page,
// the project table read as the user sees it, a file opened and waited for.

#include <unistd.h>

#include <QTableView>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProjectPageTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The process id and test name keep tests running in parallel apart: a test named Saves in
        // process 4711 gets brisane-project-ui-4711-Saves.
        folder = fs::temp_directory_path() /
                 ("brisane-project-ui-" + std::to_string(::getpid()) + "-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run with the same process id may have left.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void clean_agent_room(const QString& tag, const QString& l, const QString& w, const QString& h,
                          const QString& agent = "HFC-227ea (FM-200)") {
        window->show_frame("fm");
        named<QLineEdit>(*window, "space_tag_fm")->setText(tag);
        pick(named<QComboBox>(*window, "agent_type"), agent);
        // The first element spells out std::pair to settle the list's type for the bare braces
        // after it. Each entry is emptied before typing, so that a second room does not build on
        // the first one's figures.
        for (auto [entry, text] : {std::pair{named<NumericEntry>(*window, "fm_l"), l},
                                   {named<NumericEntry>(*window, "fm_w"), w},
                                   {named<NumericEntry>(*window, "fm_h"), h}}) {
            entry->delete_all();
            type(entry, text);
        }
        QTest::mouseClick(named<QPushButton>(*window, "fm_add_btn"), Qt::LeftButton);
    }
    // Sets the tag and the three dimensions only; the page's other inputs keep what they hold.
    void co2_room(const QString& tag, const QString& l, const QString& w, const QString& h) {
        window->show_frame("co2");
        named<QLineEdit>(*window, "space_tag_co2")->setText(tag);
        for (auto [entry, text] : {std::pair{named<NumericEntry>(*window, "co2_l"), l},
                                   {named<NumericEntry>(*window, "co2_w"), w},
                                   {named<NumericEntry>(*window, "co2_h"), h}}) {
            entry->delete_all();
            type(entry, text);
        }
        QTest::mouseClick(named<QPushButton>(*window, "co2_add_btn"), Qt::LeftButton);
    }
    // The table as the page shows it, built as when the user opens the page.
    QTableView* table() const {
        // Has to precede the lookup, which reports a test failure and returns nullptr when there
        // is no such table.
        window->ensure_project_page();
        return named<QTableView>(*window, "project_table");
    }
    QString table_text(int row, int column) const {
        return table()->model()->index(row, column).data().toString();
    }
    int rows() const { return table()->model()->rowCount(); }
    // Emits the signal directly, always for column 0, so the row need not be visible or scrolled
    // into view.
    static void double_click(QTableView* table, int row) {
        emit table->doubleClicked(table->model()->index(row, 0));
    }
    // Opens `file` as File > Open does, and waits for the worker that reads it.
    static void open_file(brisaneApp& window, FakeWorld& world, const fs::path& file) {
        // Set before project_open(), which gets this path as the dialog's answer; it remains set
        // for later open dialogs.
        world.dialogs->open_path = file.string();
        window.project_open();
        // Runs the event loop until the window is enabled again, for up to 20 seconds. This relies
        // on project_open() having disabled it before returning; otherwise the wait would end at
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(window.isEnabled(), 20000);
    }
    void shortcut(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(window.get(), key, modifiers);
    }

    fs::path folder;
};

}  // namespace brisane::testing
