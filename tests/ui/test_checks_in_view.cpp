// Design checks are never hidden: the list shows every row whole and never scrolls
// within itself, the page scrolls when it must; rows and summaries can be copied.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <functional>

#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

struct Input {
    const char* field;  // its object name
    const char* text;
};

// A room that raises many design checks at once.
struct HeavyRoom {
    // Printed through SCOPED_TRACE, so a failure inside the loop over rooms tells which room it
    // came from.
    const char* name;
    // Passed to show_frame, then compared with "fm" in calculate(); any other value leads to the
    // co2 button and list.
    std::string page;
    // Applied in this order and before the inputs; a room without picks takes the menus as the
    // window holds them at that moment.
    std::vector<std::pair<const char*, const char*>> picks;  // menu, entry
    std::vector<Input> inputs;
    // Compared exactly, so a check added to or dropped from one of these rooms must change this
    // number too.
    std::size_t checks;  // how many it raises
};

// Tests address the rooms by position: front() must stay the clean agent room with four checks,
// and [1] a co2 room. The order also matters within one test, since all rooms share its window:
// the surface fire has no picks, and after the deep-seated room it would inherit that room's
// hazard type.
const std::vector<HeavyRoom>& heavy_rooms() {
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid.
    static const std::vector<HeavyRoom> rooms = {
        {"clean agent: cold, high, thin",
         "fm",
         {{"agent_type", "HFC-125"}, {"fire_class", "Class B"}},
         {{"fm_l", "10"},
          {"fm_w", "8"},
          {"fm_h", "3"},
          {"fm_alt", "3000"},
          {"fm_max_temp", "10"},
          {"fm_conc_entry", "5"}},
         4},
        {"co2 surface fire with an opening above the curve",
         "co2",
         {},
         {{"co2_l", "10"},
          {"co2_w", "13"},
          {"co2_h", "1"},
          {"co2_area", "0.1"},
          {"co2_height", "6"}},
         6},
        {"co2 electrical room of the wrong label, below the minimum, with an opening above it",
         "co2",
         {{"co2_type", "Deep Seated"}, {"co2_subtype", "Electrical (Gen) < 56.6m\u00B3"}},
         {{"co2_l", "5"}, {"co2_w", "4"}, {"co2_h", "3"}, {"co2_area", "0.1"}, {"co2_height", "6"}},
         7},
    };
    return rooms;
}

QScrollArea* page_scroll(const brisaneApp& window) {
    return window.findChild<QScrollArea*>("page_scroll");
}

// Gives the widget's rectangle in the ancestor's coordinates, scrolling included: a list 700 px
// down a page scrolled by 300 px has its top at 400, and one scrolled out above has a negative
// top. The ancestor must be a real parent of the widget, as mapTo requires.
QRect rect_in(const QWidget* widget, const QWidget* ancestor) {
    return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()};
}

// Entry i is the text of row i, which lets the copy tests build what they expect from what the
// list shows.
QStringList row_texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts.append(list->item(i)->text());
    return texts;
}

class ChecksInView : public WindowTest {
  protected:
    // Fills the room's page as a user would, clicks that page's Calculate button and returns its
    // list. It does not look for error dialogs; a test that depends on success asks dialogs()
    // itself.
    QListWidget* calculate(const HeavyRoom& room) {
        window->show_frame(room.page);
        for (const auto& [menu, entry] : room.picks) {
            QComboBox* combo = named<QComboBox>(*window, menu);
            // The page may hold a menu disabled for its present state, so it is enabled before the
            // entry is picked.
            combo->setEnabled(true);
            pick(combo, QString::fromUtf8(entry));
        }
        for (const auto& [field, text] : room.inputs) {
            NumericEntry* entry = named<NumericEntry>(*window, field);
            // Keys are added to what a field already holds, so a default or an earlier room's
            // number has to go first.
            entry->delete_all();
            type(entry, text);
        }
        const bool fm = room.page == "fm";
        QTest::mouseClick(fm ? named<QPushButton>(*window, "fm_calc_btn")
                             : named<QPushButton>(*window, "co2_calc_btn"),
                          Qt::LeftButton);
        // The layout takes the list's height, then the page scrolls to it.
        QApplication::processEvents();
        QApplication::processEvents();
        return fm ? named<QListWidget>(*window, "fm_checks")
                  : named<QListWidget>(*window, "co2_checks");
    }

    // A calculated room, its checks selected by `select`, copied with Ctrl+C.
    QString copy_with_keys(QListWidget* list, const std::function<void(QListWidget*)>& select) {
        // Emptied first, so that a copy that does nothing cannot pass on the text of the case
        // before.
        QGuiApplication::clipboard()->clear();
        list->clearSelection();
        select(list);
        // Shortcuts of a widget depend on where the focus is, so the list must have it before the
        // keys arrive.
        list->setFocus();
        QTest::keySequence(list, QKeySequence::Copy);
        return QGuiApplication::clipboard()->text();
    }
};

TEST_F(ChecksInView, EveryCheckOfTheLargestSetsIsInViewAtTheDesignedSize) {
    // Whether a list fits in view means something only for a known window size, so another size
    // ends the test here.
    ASSERT_EQ(window->size(), QSize(900, 850));
    for (const HeavyRoom& room : heavy_rooms()) {
        SCOPED_TRACE(room.name);
        QListWidget* list = calculate(room);
        // The message is evaluated only when the assertion fails, so front() is not called on an
        // empty list.
        ASSERT_TRUE(dialogs().empty()) << dialogs().front().text;
        ASSERT_EQ(static_cast<std::size_t>(list->count()), room.checks);
        // The list has no scroll bar of its own: every row lies whole inside it.
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        // A hidden bar could still have a range to scroll; a maximum of 0 shows that no row lies
        // beyond the view.
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
        for (int i = 0; i < list->count(); ++i) {
            const QRect row = list->visualItemRect(list->item(i));
            EXPECT_TRUE(list->viewport()->rect().contains(row)) << "row " << i;
            // A row squeezed to no height could still count as contained, so the height is checked
            // as well.
            EXPECT_GT(row.height(), 0);
        }
        // The page, scrolled if it had to be, shows the whole list at once.
        QWidget* viewport = page_scroll(*window)->viewport();
        EXPECT_TRUE(viewport->rect().contains(rect_in(list, viewport)))
            << "list at " << rect_in(list, viewport).top() << ".."
            << rect_in(list, viewport).bottom() << " in a view of " << viewport->height();
        EXPECT_FALSE(page_scroll(*window)->horizontalScrollBar()->isVisible());
    }
}

// However many rows a later calculation brings, the list grows to hold them and
// shrinks back with fewer.
TEST_F(ChecksInView, TheListFollowsTheNumberOfRows) {
    const HeavyRoom& heavy = heavy_rooms().front();
    QListWidget* list = calculate(heavy);
    // The height with four rows, taken before the second calculation resizes the same widget.
    const int tall = list->height();
    named<NumericEntry>(*window, "fm_max_temp")->delete_all();
    named<NumericEntry>(*window, "fm_alt")->write("0");
    pick(named<QComboBox>(*window, "fire_class"), "Class A");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    QApplication::processEvents();
    // The height comparison and item(0) below both rest on exactly one row being left.
    ASSERT_EQ(list->count(), 1);
    EXPECT_LT(list->height(), tall);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(0))));
}

TEST_F(ChecksInView, CtrlCCopiesTheSelectedRowsOrAllOfThem) {
    QListWidget* list = calculate(heavy_rooms().front());
    const QStringList texts = row_texts(list);
    // The cases index up to row 3, so the size is settled before they are built.
    ASSERT_EQ(texts.size(), 4);
    struct Case {
        const char* name;
        // Rows in the order they get selected; {3, 0} selects the last one first, yet the copy
        // must run from top to bottom.
        std::vector<int> selected;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"none selected: every row", {}, texts.join('\n')},
        {"one row", {2}, texts[2]},
        {"two rows, in the list's order", {3, 0}, texts[0] + '\n' + texts[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copied = copy_with_keys(list, [&](QListWidget* l) {
            // Two rows stay selected together only in a list that allows multiple selection; with
            // single selection the second would replace the first.
            for (int row : c.selected) l->item(row)->setSelected(true);
        });
        EXPECT_EQ(copied, c.expected);
    }
    EXPECT_TRUE(texts[0].startsWith("Warning: ") || texts[0].startsWith("Note: ") ||
                texts[0].startsWith("OK: "));
}

TEST_F(ChecksInView, TheListsContextMenuOffersCopyAndCopyAll) {
    QListWidget* list = calculate(heavy_rooms()[1]);
    // With this policy Qt builds the menu from the widget's own actions, so the test can read and
    // trigger them without opening a popup.
    EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList entries;
    for (const QAction* action : list->actions()) entries.append(action->text());
    EXPECT_EQ(entries, QStringList({"&Copy", "Copy &All"}));
    list->clearSelection();
    // One selected row makes the two entries differ: Copy All must ignore the selection, Copy must
    // keep to it.
    list->item(1)->setSelected(true);
    QGuiApplication::clipboard()->clear();
    list->actions().at(1)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), row_texts(list).join('\n'));
    list->actions().at(0)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), row_texts(list).at(1));
}

TEST_F(ChecksInView, CtrlCInTheResultBoxCopiesTheSummaryOrTheSelection) {
    calculate(heavy_rooms().front());
    QPlainTextEdit* box = named<QPlainTextEdit>(*window, "fm_res_box");
    box->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(box, QKeySequence::Copy);
    // Nothing is selected yet, so the copy has to be the whole summary.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), fm_res(*window));

    // textCursor() returns a copy; the selection takes effect only through setTextCursor below.
    // EndOfLine stops where the line ends on screen, so the first line must fit the box unwrapped
    // to match the text before the first '\n'.
    QTextCursor cursor = box->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    QTest::keySequence(box, QKeySequence::Copy);
    const std::string first_line = fm_res(*window).substr(0, fm_res(*window).find('\n'));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), first_line);
}

// The result box's menu: the editor's own entries, and "Copy All" just after "Copy".
TEST_F(ChecksInView, TheResultBoxsContextMenuOffersCopyAll) {
    calculate(heavy_rooms()[1]);
    QPlainTextEdit* box = named<QPlainTextEdit>(*window, "co2_res_box");
    QStringList entries;
    QGuiApplication::clipboard()->clear();
    // The entries are read right after sendEvent, so the menu has to run its own event loop inside
    // that call. The timer fires within that loop and is the test's way to reach the open menu.
    QTimer look;  // until the menu is up, then once
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Returning without stopping the timer means another look 10 ms later.
        if (menu == nullptr || !menu->isVisible()) return;
        look.stop();
        // Text after a tab is the shortcut shown beside an entry: "&Copy\tCtrl+C" is kept as
        // "&Copy".
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) entries.append(action->text().section('\t', 0, 0));
        for (QAction* action : menu->actions())
            if (action->objectName() == "copy_all_summary") action->trigger();
        // Closing the menu ends its loop and lets sendEvent return.
        menu->close();
    });
    look.start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            box->viewport()->mapToGlobal(QPoint(10, 10)));
    // Sent to the viewport, the widget under the mouse in a scroll area, which passes it on to the
    // editor.
    QApplication::sendEvent(box->viewport(), &event);
    const qsizetype copy = entries.indexOf("&Copy");
    // indexOf gives -1 for a missing entry, so both bounds are checked before entries[copy + 1] is
    // read.
    ASSERT_GE(copy, 0) << entries.join(", ").toStdString();
    ASSERT_LT(copy + 1, entries.size());
    EXPECT_EQ(entries[copy + 1], "Copy &All");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), co_res(*window));
}

}  // namespace
}  // namespace brisane::testing
