// The window as a new user meets it: every refused keystroke said, reports asked before
// they carry nothing, the field at fault pointed at, help at F1, the pages at Ctrl+1/2/3,
// the menus never hidden by the status line, and a larger window used.
#include <QDialog>
#include <QMenuBar>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include "app/field_help.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

using WindowKeys = WindowTest;

QLabel* status(const brisaneApp& window) {
    return named<QLabel>(window, "status_line");
}

TEST_F(WindowKeys, ARefusedKeystrokeIsSaidInTheStatusLine) {
    auto* altitude = named<NumericEntry>(*window, "fm_alt");
    altitude->selectAll();
    type(altitude, "-300");
    EXPECT_EQ(altitude->text(), "300");
    EXPECT_EQ(status(*window)->text(),
              "\"-\" refused. Altitude (m) takes a number of zero or more: a site below sea "
              "level is calculated as sea level");
    // The CO2 page's fields too, also the opening fields made apart from the others.
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    auto* area = named<NumericEntry>(*window, "co2_area");
    area->selectAll();
    type(area, "0,5");
    EXPECT_EQ(area->text(), "0.5");
    type(area, "x");
    EXPECT_TRUE(status(*window)->text().startsWith("\"x\" refused. Opening Area (m\u00B2) takes"));
}

TEST_F(WindowKeys, EveryFieldHasItsMeaningUnitAndRuleAsTooltip) {
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);  // the CO2 page is built
    for (const FieldHelp& help : field_help_table()) {
        SCOPED_TRACE(std::string(help.object_name));
        const std::string name(help.object_name);
        auto* widget = named<QWidget>(*window, name.c_str());
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->toolTip(), field_tooltip(help));
    }
}

TEST_F(WindowKeys, GeneratePdfBeforeAnyCalculationAsksFirstNoByDefault) {
    world.dialogs->yes = false;
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].kind, "question");
    EXPECT_EQ(dialogs()[0].text,
              "This page has no result yet. Export a report without a calculation?");
    EXPECT_FALSE(dialogs()[0].default_yes);
    EXPECT_TRUE(world.dialogs->asked.empty());  // No: no file asked for, none written
    // Yes keeps the report without figures.
    world.dialogs->yes = true;
    world.dialogs->save_path.clear();  // the save dialog cancelled: nothing written either
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    EXPECT_EQ(world.dialogs->asked.size(), 1u);
    // After a calculation the report is made without the question.
    type(named<NumericEntry>(*window, "fm_l"), "10");
    type(named<NumericEntry>(*window, "fm_w"), "8");
    type(named<NumericEntry>(*window, "fm_h"), "3");
    press_enter(named<NumericEntry>(*window, "fm_h"));
    dialogs().clear();
    QTest::keyClick(window.get(), Qt::Key_E, Qt::ControlModifier);  // File > Export Report...
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(world.dialogs->asked.size(), 2u);
    EXPECT_EQ(world.dialogs->asked.back().initial_name, "Brisane System_Clean Agent_Report.pdf");
}

TEST_F(WindowKeys, AFailedCalculationPointsAtTheFieldAtFault) {
    struct Case {
        const char* field;
        const char* text;
    };
    // An empty dimension, a zero one, a concentration of 100 %, a lone point.
    const Case cases[] = {{"fm_w", ""}, {"fm_h", "0"}, {"fm_conc_entry", "100"}, {"s_factor", "."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        for (const char* name : {"fm_l", "fm_w", "fm_h"})
            named<NumericEntry>(*window, name)->write("4");
        named<NumericEntry>(*window, "fm_conc_entry")->write("6.70");
        named<NumericEntry>(*window, "s_factor")->write("10");
        auto* field = named<NumericEntry>(*window, c.field);
        field->write(c.text);
        dialogs().clear();
        press_enter(named<QLineEdit>(*window, "space_tag_fm"));
        ASSERT_EQ(dialogs().size(), 1u);
        EXPECT_EQ(dialogs()[0].title, "Error");
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), field->text());
        EXPECT_TRUE(field->property("at_fault").toBool());
        // The mark goes with the first edit.
        field->selectAll();
        QTest::keyClicks(field, "5");
        EXPECT_FALSE(field->property("at_fault").toBool());
    }
}

TEST_F(WindowKeys, CtrlOneTwoThreeShowThePagesWithTheFocusInTheirFirstField) {
    QTest::keyClick(window.get(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(named<QWidget>(*window, "page_co2")->isVisible());
    EXPECT_TRUE(named<QWidget>(*window, "space_tag_co2")->hasFocus());
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(named<QWidget>(*window, "page_project")->isVisible());
    EXPECT_TRUE(named<QWidget>(*window, "project_table")->hasFocus());
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(named<QWidget>(*window, "page_fm")->isVisible());
    EXPECT_TRUE(named<QWidget>(*window, "space_tag_fm")->hasFocus());
    // The navigation buttons do the same.
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    EXPECT_TRUE(named<QWidget>(*window, "space_tag_co2")->hasFocus());
}

TEST_F(WindowKeys, FOneOpensTheBundledGuideBesideTheWindow) {
    EXPECT_EQ(window->findChild<QDialog*>("user_guide"), nullptr);
    QTest::keyClick(named<QWidget>(*window, "fm_l"), Qt::Key_F1);
    auto* guide = named<QDialog>(*window, "user_guide");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_FALSE(guide->isModal());
    EXPECT_TRUE(named<QTextBrowser>(*guide, "user_guide_browser")
                    ->toPlainText()
                    .contains("A first calculation"));
    // Asked again, the same window comes forward.
    named<QAction>(*window, "guide_action")->trigger();
    EXPECT_EQ(window->findChildren<QDialog*>("user_guide").size(), 1);
}

TEST_F(WindowKeys, TheReportsAreInTheFileMenu) {
    auto* file = named<QMenu>(*window, "file_menu");
    QStringList entries;
    for (const QAction* action : file->actions())
        if (!action->isSeparator()) entries.append(action->text());
    EXPECT_TRUE(entries.contains("&Export Report\u2026"));
    EXPECT_TRUE(entries.contains("&Project Report\u2026"));
    EXPECT_EQ(named<QAction>(*window, "export_action")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_E));
}

// At 640 px the menus keep their place; the status text gives way, whole in its tooltip.
TEST_F(WindowKeys, TheStatusTextNeverHidesTheMenus) {
    window->resize(640, 600);
    const QString text =
        "Report written to /home/engineer/Documents/Projects/Harbour Data "
        "Centre/Reports/Brisane System_Clean Agent_Report.pdf";
    window->show_status(text);
    QApplication::processEvents();
    auto* bar = named<QMenuBar>(*window, "menu_bar");
    for (QAction* menu : bar->actions()) {
        SCOPED_TRACE(menu->text().toStdString());
        const QRect place = bar->actionGeometry(menu);
        EXPECT_TRUE(place.isValid());
        EXPECT_LE(place.right(), bar->width());
    }
    // No overflow button holds any of them.
    for (QToolButton* extension : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(extension->isVisible());
    EXPECT_EQ(status(*window)->text(), text);
    EXPECT_EQ(status(*window)->toolTip(), text);
    EXPECT_LE(status(*window)->mapTo(window.get(), QPoint(status(*window)->width(), 0)).x(),
              window->width());
}

// Geometry of the named widgets of the page on view, within the window.
std::map<QString, QRect> layout_of(const brisaneApp& window) {
    std::map<QString, QRect> places;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (!widget->objectName().isEmpty() && widget->isVisible())
            places[widget->objectName()] = QRect(widget->mapTo(&window, QPoint()), widget->size());
    return places;
}

TEST_F(WindowKeys, ALargerWindowCentresTheFormAndGivesTheHeightToResultsChecksAndTable) {
    window->resize(900, 850);
    QApplication::processEvents();
    const auto designed = layout_of(*window);
    auto* box = named<QWidget>(*window, "fm_res_box");
    const QRect box_at_900 = designed.at("fm_res_box");

    window->resize(1200, 1000);
    QApplication::processEvents();
    // As large as the screen lets it be.
    const int extra_width = window->width() - 900;
    const int extra_height = window->height() - 850;
    ASSERT_GT(extra_width, 100);
    ASSERT_GT(extra_height, 50);
    const QRect box_large(box->mapTo(window.get(), QPoint()), box->size());
    // The result box takes half of the extra height, the design checks the other half.
    EXPECT_EQ(box_large.height(), box_at_900.height() + extra_height - extra_height / 2);
    EXPECT_EQ(box_large.width(), box_at_900.width());
    EXPECT_EQ(box_large.left(), box_at_900.left() + extra_width / 2);  // centred
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier);
    auto* table = named<QWidget>(*window, "project_table");
    const int table_large = table->height();

    // Back at the designed size, everything stands exactly where it stood.
    window->resize(900, 850);
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(layout_of(*window), designed);
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(table->height() + extra_height, table_large);
}

}  // namespace
}  // namespace brisane::testing
