/*
 * Checks the clean agent page and the CO2 page through a real window: fields are typed into, menus
 * picked and the calculate buttons clicked, then the kept summary, the result box and the recorded
 * dialogs are compared. A run that succeeds replaces the page's summary and writes it to the box;
 * a run that fails records one dialog and leaves both alone. The dialog list grows within a test,
 * so a second failure is found at index 1. The CO2 tests press btn_co2 to bring their page up
 * before they use it.
 */
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "co2/co2_calc.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

// rfind gives npos when there is no newline, and npos + 1 wraps to 0, so a text of one line comes
// back whole.
std::string last_line(const std::string& summary) {
    return summary.substr(summary.rfind('\n') + 1);
}

using CleanAgentPage = WindowTest;

TEST_F(CleanAgentPage, FreshState) {
    EXPECT_EQ(named<QComboBox>(*window, "agent_type")->count(), 3);
    EXPECT_EQ(named<QComboBox>(*window, "agent_type")->currentText(), "HFC-227ea (FM-200)");
    EXPECT_EQ(named<QComboBox>(*window, "agent_type")->width(), 175);
    EXPECT_EQ(named<QComboBox>(*window, "fire_class")->currentText(), "Class A");
    EXPECT_EQ(named<QComboBox>(*window, "fire_class")->count(), 3);
    for (NumericEntry* dim :
         {named<NumericEntry>(*window, "fm_l"), named<NumericEntry>(*window, "fm_w"),
          named<NumericEntry>(*window, "fm_h")}) {
        EXPECT_EQ(dim->text(), "");
        EXPECT_EQ(dim->width(), 100);
    }
    // These starting figures are inputs of the worked example further down, which types only the
    // three room sizes. A changed default here can move its expected weight as well.
    EXPECT_EQ(named<NumericEntry>(*window, "fm_temp")->text(), "20");
    EXPECT_EQ(named<NumericEntry>(*window, "fm_alt")->text(), "0");
    EXPECT_EQ(named<NumericEntry>(*window, "fm_conc_entry")->text(), "6.70");
    EXPECT_EQ(named<NumericEntry>(*window, "s_factor")->text(), "10");
    EXPECT_EQ(named<QLineEdit>(*window, "space_tag_fm")->width(), 160);
    EXPECT_EQ(named<QPlainTextEdit>(*window, "fm_res_box")->size(), QSize(550, 180));
    EXPECT_TRUE(QFontInfo(named<QPlainTextEdit>(*window, "fm_res_box")->font()).fixedPitch());
    EXPECT_EQ(named<QPlainTextEdit>(*window, "fm_res_box")->font().pixelSize(), 12);
    EXPECT_FALSE(named<QPlainTextEdit>(*window, "fm_res_box")->isReadOnly());
    EXPECT_TRUE(fm_res(*window).empty());
    EXPECT_TRUE(
        named<QLabel>(*window, "class_def")->text().startsWith("Class A Fire: A fire in ordinary"));
    EXPECT_TRUE(
        named<QLabel>(*window, "class_def")->text().endsWith("energized electrical equipment.\n"));
    EXPECT_TRUE(named<QLabel>(*window, "class_def")
                    ->text()
                    .contains(QString(25, ' ') + "oil-based paints"));
}

// The three room sizes start empty, and an empty text is not read as zero: the calculation stops,
// and the dialog quotes the text it could not read, here "".
TEST_F(CleanAgentPage, FreshCalculateFailsAndKeepsNothing) {
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs()[0].text, "Invalid Inputs: could not read a number from \"\"");
    EXPECT_TRUE(fm_res(*window).empty());
    EXPECT_TRUE(named<QPlainTextEdit>(*window, "fm_res_box")->toPlainText().isEmpty());
}

TEST_F(CleanAgentPage, TypedRoomGivesTheWorkedExample) {
    type(named<NumericEntry>(*window, "fm_l"), "10");
    type(named<NumericEntry>(*window, "fm_w"), "8");
    type(named<NumericEntry>(*window, "fm_h"), "3");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(fm_res(*window).substr(0, fm_res(*window).find('\n')),
              "System              : HFC-227ea (FM-200)");
    // The room is 10 x 8 x 3 = 240 in volume; agent, fire class, temperature, altitude and
    // concentration stay as the fresh window sets them.
    EXPECT_EQ(last_line(fm_res(*window)), "Total Weight Required: 138.48 kg");
    EXPECT_EQ(named<QPlainTextEdit>(*window, "fm_res_box")->toPlainText().toStdString(),
              fm_res(*window));
}

TEST_F(CleanAgentPage, UnusableFigureShowsTheErrorAndKeepsTheLastSummary) {
    type(named<NumericEntry>(*window, "fm_l"), "10");
    type(named<NumericEntry>(*window, "fm_w"), "8");
    type(named<NumericEntry>(*window, "fm_h"), "3");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    // Kept as a copy, so that the comparison after the failed run sets the old text against
    // whatever the page holds by then.
    const std::string kept = fm_res(*window);
    ASSERT_FALSE(kept.empty());
    // Typed key by key "1e" is refused on the way; a paste brings the whole number.
    QApplication::clipboard()->setText("1e400");
    named<NumericEntry>(*window, "fm_temp")->setFocus();
    // Selecting everything makes the paste take the place of the "20" the field starts with;
    // otherwise the two texts would be joined.
    named<NumericEntry>(*window, "fm_temp")->selectAll();
    QTest::keyClick(named<NumericEntry>(*window, "fm_temp"), Qt::Key_V, Qt::ControlModifier);
    // The field judges only the form of the number, so "1e400" is accepted although it is beyond
    // the range of a double. The refusal comes later, from the calculation.
    ASSERT_EQ(named<NumericEntry>(*window, "fm_temp")->text(), "1e400");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs()[0].text,
              "Invalid Inputs: the minimum temperature 1e400 \u00B0C is not a usable number");
    EXPECT_EQ(fm_res(*window), kept);
    EXPECT_EQ(named<QPlainTextEdit>(*window, "fm_res_box")->toPlainText().toStdString(), kept);
}

TEST_F(CleanAgentPage, MenuPicksRefillTheConcentration) {
    // The picks build on one another. Class B is combined with the starting HFC-227ea and gives
    // 8.61, HFC-125 then meets Class B at 11.31, Class C brings HFC-125 to 9.00, and the last
    // agent is taken with Class C at 4.50. Changing the order changes the expected figures.
    const std::pair<QComboBox*, const char*> sequence[] = {
        {named<QComboBox>(*window, "fire_class"), "Class B"},
        {named<QComboBox>(*window, "agent_type"), "HFC-125"},
        {named<QComboBox>(*window, "fire_class"), "Class C"},
        {named<QComboBox>(*window, "agent_type"), "FK-5-1-12 (Novec 1230)"}};
    const char* expected[] = {"8.61", "11.31", "9.00", "4.50"};
    for (std::size_t i = 0; i < std::size(sequence); ++i) {
        pick(sequence[i].first, sequence[i].second);
        EXPECT_EQ(named<NumericEntry>(*window, "fm_conc_entry")->text(), expected[i]);
    }
    // A typed concentration is used as typed, and any pick, even of the entry
    // already shown, writes the default again.
    named<NumericEntry>(*window, "fm_conc_entry")->selectAll();
    type(named<NumericEntry>(*window, "fm_conc_entry"), "12");
    type(named<NumericEntry>(*window, "fm_l"), "10");
    type(named<NumericEntry>(*window, "fm_w"), "8");
    type(named<NumericEntry>(*window, "fm_h"), "3");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    EXPECT_NE(fm_res(*window).find("Design Concentration: 12.00%"), std::string::npos);
    pick(named<QComboBox>(*window, "agent_type"), "FK-5-1-12 (Novec 1230)");
    EXPECT_EQ(named<NumericEntry>(*window, "fm_conc_entry")->text(), "4.50");
    // A pick rewrites the field but does not calculate, so the summary still shows the 12.00% of
    // the last click.
    EXPECT_NE(fm_res(*window).find("Design Concentration: 12.00%"), std::string::npos);
}

TEST_F(CleanAgentPage, AFailureKeepsTheLastSummaryAndTheBoxIsTheUsersOwn) {
    type(named<NumericEntry>(*window, "fm_l"), "10");
    type(named<NumericEntry>(*window, "fm_w"), "8");
    type(named<NumericEntry>(*window, "fm_h"), "3");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    const std::string summary = fm_res(*window);
    // The typed notes change only the box. The kept summary is held apart from it, which is why
    // the two are compared separately after the failure.
    named<QPlainTextEdit>(*window, "fm_res_box")->setFocus();
    QTest::keyClicks(named<QPlainTextEdit>(*window, "fm_res_box"), "notes");
    const QString box = named<QPlainTextEdit>(*window, "fm_res_box")->toPlainText();
    named<NumericEntry>(*window, "fm_conc_entry")->selectAll();
    // The field accepts 100 as a well-formed number, so it is the calculation that has to turn it
    // down.
    type(named<NumericEntry>(*window, "fm_conc_entry"), "100");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].text, "Concentration is too high");
    EXPECT_EQ(fm_res(*window), summary);
    EXPECT_EQ(named<QPlainTextEdit>(*window, "fm_res_box")->toPlainText(), box);
    // Proves that the notes really reached the box; without this, finding the box unchanged would
    // say nothing about the user's own text.
    EXPECT_NE(box.toStdString(), summary);
}

using Co2Page = WindowTest;

// Which height the leakage curve takes is said where the height is typed: hovering the
// field or its caption shows it.
TEST_F(Co2Page, OpeningHeightSaysWhichHeightItIs) {
    const QString meaning = "Height of the CO2 column above the openings' centre";
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    auto* label = window->findChild<QLabel*>("co2_height_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Opening Height (m):");
    for (QWidget* widget : {static_cast<QWidget*>(named<NumericEntry>(*window, "co2_height")),
                            static_cast<QWidget*>(label)}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_TRUE(widget->toolTip().startsWith(meaning));
        QToolTip::hideText();
        // The tooltip event is sent by hand, which shows the tip at once instead of depending on a
        // resting mouse pointer and Qt's delay.
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(widget, &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().startsWith(meaning));
    }
    QToolTip::hideText();
}

TEST_F(Co2Page, FreshStateAndDefaults) {
    EXPECT_EQ(named<QComboBox>(*window, "co2_type")->currentText(), "Surface Fire");
    EXPECT_EQ(named<QComboBox>(*window, "co2_type")->count(), 2);
    EXPECT_FALSE(named<QComboBox>(*window, "co2_subtype")->isEnabled());
    ASSERT_EQ(named<QComboBox>(*window, "co2_subtype")->count(), 4);
    EXPECT_EQ(named<QComboBox>(*window, "co2_subtype")->currentText(),
              QString::fromUtf8("Electrical (Gen) < 56.6m\u00B3"));
    // Menu entry i and deep_seated_factors[i] must stay in the same order, since the position is
    // what links the shown label to its factor.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(named<QComboBox>(*window, "co2_subtype")->itemText(i).toStdString(),
                  window->deep_seated_factors[i].label);
    EXPECT_EQ(named<NumericEntry>(*window, "co2_area")->text(), "0");
    EXPECT_EQ(named<NumericEntry>(*window, "co2_height")->text(), "0");
    EXPECT_EQ(named<QPlainTextEdit>(*window, "co2_res_box")->size(), QSize(500, 170));
    EXPECT_TRUE(QFontInfo(named<QPlainTextEdit>(*window, "co2_res_box")->font()).fixedPitch());
    EXPECT_EQ(window->co2_factors.size(), 6u);

    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    // ASSERT rather than EXPECT, because the next line reads the first dialog and must not run on
    // an empty list.
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].text, "Check Inputs: could not read a number from \"\"");
    EXPECT_TRUE(co_res(*window).empty());

    type(named<NumericEntry>(*window, "co2_l"), "10");
    type(named<NumericEntry>(*window, "co2_w"), "8");
    type(named<NumericEntry>(*window, "co2_h"), "3");
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    // The opening's area and height are left at "0", which is a usable number, unlike an empty
    // field: the run succeeds with no leakage and no compensation.
    EXPECT_NE(co_res(*window).find("Leakage Rate        : 0.00 kg/min/m\u00B2"), std::string::npos);
    EXPECT_NE(co_res(*window).find("Compensation Weight (Opening): 0.00 kg"), std::string::npos);
    EXPECT_EQ(named<QPlainTextEdit>(*window, "co2_res_box")->toPlainText().toStdString(),
              co_res(*window));
}

TEST_F(Co2Page, HazardMenusAreCoupled) {
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    type(named<NumericEntry>(*window, "co2_l"), "3");
    type(named<NumericEntry>(*window, "co2_w"), "3");
    type(named<NumericEntry>(*window, "co2_h"), "5");
    // Calculates afresh and cuts out the second line of the summary. start is the position behind
    // the first newline, and the length is the distance from there to the next newline, so neither
    // newline is included.
    const auto hazard_line = [&] {
        QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
        const std::string& s = co_res(*window);
        const std::size_t start = s.find('\n') + 1;
        return s.substr(start, s.find('\n', start) - start);
    };
    pick(named<QComboBox>(*window, "co2_type"), "Deep Seated");
    EXPECT_TRUE(named<QComboBox>(*window, "co2_subtype")->isEnabled());
    // Nothing was picked in the second menu yet, so switching to Deep Seated takes the entry
    // already shown there, the first one.
    EXPECT_EQ(hazard_line(), "Hazard              : Electrical (Gen) < 56.6m\u00B3");
    pick(named<QComboBox>(*window, "co2_subtype"), "Record Storage (Bulk Paper)");
    EXPECT_EQ(hazard_line(), "Hazard              : Record Storage (Bulk Paper)");
    EXPECT_EQ(last_line(co_res(*window)), "Cylinder Size     : 2 x 45 kg");
    pick(named<QComboBox>(*window, "co2_type"), "Surface Fire");
    EXPECT_FALSE(named<QComboBox>(*window, "co2_subtype")->isEnabled());
    // Surface Fire only disables the second menu. Its choice is kept, and it counts again as soon
    // as Deep Seated returns, as the last hazard line shows.
    EXPECT_EQ(named<QComboBox>(*window, "co2_subtype")->currentText(),
              "Record Storage (Bulk Paper)");
    EXPECT_EQ(hazard_line(), "Hazard              : Surface Fire");
    pick(named<QComboBox>(*window, "co2_type"), "Deep Seated");
    EXPECT_TRUE(named<QComboBox>(*window, "co2_subtype")->isEnabled());
    EXPECT_EQ(hazard_line(), "Hazard              : Record Storage (Bulk Paper)");
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(Co2Page, AFailureKeepsTheLastSummary) {
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    type(named<NumericEntry>(*window, "co2_l"), "10");
    type(named<NumericEntry>(*window, "co2_w"), "8");
    type(named<NumericEntry>(*window, "co2_h"), "3");
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    const std::string summary = co_res(*window);
    // An empty opening height fails the whole run, even though the area beside it is still 0.
    named<NumericEntry>(*window, "co2_height")->delete_all();
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].text, "Check Inputs: could not read a number from \"\"");
    EXPECT_EQ(co_res(*window), summary);
    EXPECT_EQ(named<QPlainTextEdit>(*window, "co2_res_box")->toPlainText().toStdString(), summary);
    // An overflowing room fails too, with the same dialog.
    named<NumericEntry>(*window, "co2_height")->write("0");
    // 1e200 fits a double, but 1e200 times 1e200 passes the limit of about 1.8e308 and becomes
    // infinite. Both fields therefore accept their text, and only the total shows the problem.
    named<NumericEntry>(*window, "co2_l")->write("1e200");
    named<NumericEntry>(*window, "co2_w")->write("1e200");
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 2u);
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // text and leaves the rest of the message open.
    EXPECT_EQ(dialogs()[1].text.rfind("Check Inputs: the total weight inf kg", 0), 0u);
    EXPECT_EQ(co_res(*window), summary);
}

}  // namespace
}  // namespace brisane::testing
