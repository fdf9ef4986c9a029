/*
 * Drives the fm and co2 pages with keys, clicks and Enter, and checks what a calculation leaves
 * behind: the rows of the checks list, the stored record, the summary and the design quantity
 * line. rows() copies a list into plain values, so a test can compare the state before and after
 * the widget is filled again. Within a test the steps build on each other: fields, menus and boxes
 * keep what earlier steps put there, and dialogs() keeps the messages of earlier failures. The
 * fixture's room helpers type into empty fields, while retype replaces what a field holds.
 */
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <cmath>

#include "app/page_widgets.hpp"
#include "app/theme.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

// One row of a checks list by value; it outlives the list item it was read from.
struct Row {
    QString level;  // "ok", "note", "warning"
    QString code;
    QString text;  // as shown: the level's word, ": ", the check's text
};

// The level and the code are not on screen: they travel with the item under UserRole and UserRole
// + 1. A role that was not set reads as an empty string, so a row without them fails the
// comparisons instead of passing unnoticed.
std::vector<Row> rows(const QListWidget* list) {
    std::vector<Row> out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        out.push_back({item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toString(),
                       item->text()});
    }
    return out;
}

// Takes the first label found under the entry's parent, so it is right only where an entry and its
// caption share a container of their own. Without a label the result is an empty string.
QString caption_of(const QWidget* entry) {
    const auto* label = entry->parentWidget()->findChild<QLabel*>();
    return label ? label->text() : QString();
}

class DesignChecksPage : public WindowTest {
  protected:
    // The keys are added to what the fields hold, so call this only while the three fields are
    // empty.
    void room(const char* l, const char* w, const char* h) {
        type(named<NumericEntry>(*window, "fm_l"), l);
        type(named<NumericEntry>(*window, "fm_w"), w);
        type(named<NumericEntry>(*window, "fm_h"), h);
    }
    // Opens the co2 page first, which also makes it the visible page for the steps that follow. As
    // in room(), the three fields must be empty.
    void co2_room(const char* l, const char* w, const char* h) {
        QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
        type(named<NumericEntry>(*window, "co2_l"), l);
        type(named<NumericEntry>(*window, "co2_w"), w);
        type(named<NumericEntry>(*window, "co2_h"), h);
    }
    // The first accepted key replaces the selected text, and each key still passes the field's own
    // filter, as it would for a user.
    static void retype(NumericEntry* entry, const QString& keys) {
        entry->selectAll();
        type(entry, keys);
    }
};

TEST_F(DesignChecksPage, NewInputsStartAsAnEngineerExpects) {
    EXPECT_EQ(window->findChild<NumericEntry*>("fm_max_temp"),
              named<NumericEntry>(*window, "fm_max_temp"));
    EXPECT_EQ(window->findChild<QCheckBox*>("fm_occupied"),
              named<QCheckBox>(*window, "fm_occupied"));
    EXPECT_EQ(window->findChild<QCheckBox*>("co2_occupied"),
              named<QCheckBox>(*window, "co2_occupied"));
    EXPECT_EQ(window->findChild<QListWidget*>("fm_checks"),
              named<QListWidget>(*window, "fm_checks"));
    EXPECT_EQ(window->findChild<QListWidget*>("co2_checks"),
              named<QListWidget>(*window, "co2_checks"));
    EXPECT_EQ(caption_of(named<NumericEntry>(*window, "fm_max_temp")),
              QString::fromUtf8("Max Temp (\u00B0C)"));
    // Empty, not zero: a maximum temperature is optional, and 0 would be a real temperature.
    EXPECT_EQ(named<NumericEntry>(*window, "fm_max_temp")->text(), "");
    EXPECT_EQ(named<NumericEntry>(*window, "fm_max_temp")->width(), 100);
    for (QCheckBox* box :
         {named<QCheckBox>(*window, "fm_occupied"), named<QCheckBox>(*window, "co2_occupied")}) {
        EXPECT_EQ(box->text(), "Normally occupied");
        // Checked is the stricter start: the same peak concentration is a warning in an occupied
        // room and only a note in an unoccupied one.
        EXPECT_TRUE(box->isChecked());
    }
    // Nothing to show before a calculation: the lists wait, out of the way.
    for (QListWidget* list :
         {named<QListWidget>(*window, "fm_checks"), named<QListWidget>(*window, "co2_checks")}) {
        EXPECT_EQ(list->count(), 0);
        // isVisibleTo asks whether anything hides the list below the window, whatever the state of
        // the window itself.
        EXPECT_FALSE(list->isVisibleTo(window.get()));
    }
    // No record exists until a calculation has succeeded.
    EXPECT_FALSE(fm_record(*window).has_value());
    EXPECT_FALSE(co_record(*window).has_value());
}

// The two temperature fields take a leading minus typed key by key; every
// other numeric field keeps refusing it.
TEST_F(DesignChecksPage, OnlyTheTemperatureFieldsTakeNegatives) {
    for (NumericEntry* entry :
         {named<NumericEntry>(*window, "fm_temp"), named<NumericEntry>(*window, "fm_max_temp")}) {
        retype(entry, "-12.5");
        EXPECT_EQ(entry->text(), "-12.5") << entry->objectName().toStdString();
        // A number may start with its decimal point, so the minus is accepted with no digit after
        // it.
        retype(entry, "-.5");
        EXPECT_EQ(entry->text(), "-.5");
        // Key by key: "-" is taken, the second "-" refused, "1" taken, "a" refused and "," turned
        // into ".", which leaves "-1.".
        retype(entry, "--1a,");  // the comma is the decimal point
        EXPECT_EQ(entry->text(), "-1.");
    }
    for (NumericEntry* entry :
         {named<NumericEntry>(*window, "fm_l"), named<NumericEntry>(*window, "fm_w"),
          named<NumericEntry>(*window, "fm_h"), named<NumericEntry>(*window, "fm_alt"),
          named<NumericEntry>(*window, "fm_conc_entry"), named<NumericEntry>(*window, "s_factor"),
          named<NumericEntry>(*window, "co2_l"), named<NumericEntry>(*window, "co2_w"),
          named<NumericEntry>(*window, "co2_h"), named<NumericEntry>(*window, "co2_area"),
          named<NumericEntry>(*window, "co2_height")}) {
        entry->delete_all();
        // Only the minus is refused; the digit after it still arrives, so "-5" leaves "5".
        type(entry, "-5");
        EXPECT_EQ(entry->text(), "5") << entry->objectName().toStdString();
        // Text set from code is held to the same rule as typed keys: write() reports the refusal
        // by returning false.
        EXPECT_FALSE(entry->write("-1")) << entry->objectName().toStdString();
    }
}

// Runs three calculations on one page, changing the inputs so that the single row goes from
// warning to note to OK, and keeps each row's colour for the comparison at the end.
TEST_F(DesignChecksPage, CalculationFillsTheListWithWordAndColour) {
    pick(named<QComboBox>(*window, "agent_type"), "HFC-125");
    pick(named<QComboBox>(*window, "fire_class"), "Class B");
    room("10", "8", "3");
    type(named<NumericEntry>(*window, "fm_max_temp"), "25");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    ASSERT_TRUE(dialogs().empty());
    auto shown = rows(named<QListWidget>(*window, "fm_checks"));
    // The rows are indexed below, so a wrong count must end the test here.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].level, "warning");
    EXPECT_EQ(shown[0].code, "peak-concentration");
    EXPECT_TRUE(shown[0].text.startsWith("Warning: Peak concentration 12.49 % at 25.00"))
        << shown[0].text.toStdString();
    EXPECT_TRUE(named<QListWidget>(*window, "fm_checks")->isVisible());
    ASSERT_TRUE(fm_record(*window).has_value());
    ASSERT_EQ(fm_record(*window)->checks.size(), 1u);
    // The record holds the check's text without the level's word; mid() drops the 9 characters of
    // "Warning: " from the row before comparing.
    EXPECT_EQ(QString::fromStdString(fm_record(*window)->checks[0].text()),
              shown[0].text.mid(QString("Warning: ").size()));
    // Kept by value, because the next calculation fills the list anew.
    const QColor warning = named<QListWidget>(*window, "fm_checks")->item(0)->foreground().color();

    // Only the occupancy changes: the peak stays at 12.49 % and the level alone drops from warning
    // to note.
    named<QCheckBox>(*window, "fm_occupied")->setChecked(false);
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    shown = rows(named<QListWidget>(*window, "fm_checks"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].level, "note");
    EXPECT_TRUE(shown[0].text.startsWith("Note: Peak concentration 12.49 %"));
    const QColor note = named<QListWidget>(*window, "fm_checks")->item(0)->foreground().color();

    pick(named<QComboBox>(*window, "agent_type"), "HFC-227ea (FM-200)");
    pick(named<QComboBox>(*window, "fire_class"), "Class A");
    // An empty maximum temperature is accepted, and the peak concentration is still reported.
    named<NumericEntry>(*window, "fm_max_temp")->delete_all();
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    shown = rows(named<QListWidget>(*window, "fm_checks"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("OK: Peak concentration 7.32 %"));
    const QColor ok = named<QListWidget>(*window, "fm_checks")->item(0)->foreground().color();

    EXPECT_NE(warning, note);
    EXPECT_NE(note, ok);
    EXPECT_NE(ok, warning);
    // Each level's colour reads on the list's dark background (WCAG contrast 4.5:1).
    const auto luminance = [](const QColor& c) {
        // Turns a stored colour channel, 0 to 1, into linear light; dark values lie on a straight
        // line, the others on a power curve. The end points stay put: 0 gives 0 and 1 gives 1.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    // Base is the palette role that item views paint behind their rows.
    const double background =
        luminance(named<QListWidget>(*window, "fm_checks")->palette().color(QPalette::Base));
    // The row's colour stands on top of the fraction, so it must be the lighter of the two: white
    // on black gives 1.05 / 0.05 = 21, while a colour darker than the background falls below 1 and
    // fails.
    for (const QColor& colour : {warning, note, ok})
        EXPECT_GE((luminance(colour) + 0.05) / (background + 0.05), 4.5)
            << colour.name().toStdString();
}

TEST_F(DesignChecksPage, SubZeroRoomCalculates) {
    pick(named<QComboBox>(*window, "agent_type"), "FK-5-1-12 (Novec 1230)");
    room("10", "8", "3");
    // The minus sign must get through the field and into the calculation: the specific volume
    // below is the one at -10 °C, while the peak concentration is taken at the maximum of 40 °C.
    retype(named<NumericEntry>(*window, "fm_temp"), "-10");
    type(named<NumericEntry>(*window, "fm_max_temp"), "40");
    // Enter in a field starts the calculation, with no click on the button.
    press_enter(named<NumericEntry>(*window, "fm_max_temp"));
    ASSERT_TRUE(dialogs().empty()) << dialogs()[0].text;
    // find() returns npos when the text is missing, so this asks that the line stands somewhere in
    // the summary.
    EXPECT_NE(fm_res(*window).find("Specific Volume     : 0.0637 m\u00B3/kg"), std::string::npos);
    const auto shown = rows(named<QListWidget>(*window, "fm_checks"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("OK: Peak concentration 5.93 % at 40.00"));
}

// A failed calculation leaves the summary and the checks that came with it:
// on the page, in the list and in the members the report prints from.
TEST_F(DesignChecksPage, AFailureKeepsTheChecksWithTheSummary) {
    room("10", "8", "3");
    // The low concentration and the low maximum temperature bring the second and third rows, so
    // the test has more than one check to lose.
    retype(named<NumericEntry>(*window, "fm_conc_entry"), "6.0");
    type(named<NumericEntry>(*window, "fm_max_temp"), "15");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    // The summary and the rows are copied now, as the state that both failures below must leave
    // untouched.
    const std::string summary = fm_res(*window);
    const auto shown = rows(named<QListWidget>(*window, "fm_checks"));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].code, "below-default-concentration");
    EXPECT_EQ(shown[2].code, "temperature-order");

    // A lone minus is a legal start of a number, so the field accepts it; only the calculation
    // finds that it is no number.
    retype(named<NumericEntry>(*window, "fm_max_temp"), "-");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    // The second failure comes from the empty length. The maximum temperature is emptied too,
    // which is allowed and removes the cause of the first failure.
    named<NumericEntry>(*window, "fm_l")->delete_all();
    named<NumericEntry>(*window, "fm_max_temp")->delete_all();
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    // Messages add up in order, one for each failed click, and each quotes the text that could not
    // be read.
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs()[0].text, "Invalid Inputs: could not read a number from \"-\"");
    EXPECT_EQ(dialogs()[1].text, "Invalid Inputs: could not read a number from \"\"");
    EXPECT_EQ(fm_res(*window), summary);
    ASSERT_TRUE(fm_record(*window).has_value());
    ASSERT_EQ(fm_record(*window)->checks.size(), 3u);
    EXPECT_EQ(fm_record(*window)->checks[2].code, "temperature-order");
    ASSERT_EQ(rows(named<QListWidget>(*window, "fm_checks")).size(), 3u);
    // The row's text is compared as well as the count, since a list filled again could have three
    // rows and still differ.
    EXPECT_EQ(rows(named<QListWidget>(*window, "fm_checks"))[2].text, shown[2].text);
}

TEST_F(DesignChecksPage, Co2ChecksFollowTheRoomAndTheOccupancy) {
    // 10 x 13 x 1 m = 130 m³; the base weight of 104.00 kg below is 0.8 kg for each m³. The
    // opening fields are left as the page set them.
    co2_room("10", "13", "1");
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    ASSERT_TRUE(dialogs().empty());
    auto shown = rows(named<QListWidget>(*window, "co2_checks"));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].code, "surface-minimum");
    EXPECT_TRUE(shown[0].text.startsWith("Warning: Base weight 104.00 kg"));
    // 113.5 kg x ln(0.6)/ln(0.66) = 139.53 kg: 4 cylinders.
    EXPECT_TRUE(shown[0].text.contains("4 x 45 kg cylinders"));
    EXPECT_EQ(shown[1].code, "conversion-factor");
    EXPECT_TRUE(shown[1].text.startsWith("Note: "));
    EXPECT_TRUE(shown[1].text.contains("139.53 kg"));
    EXPECT_EQ(shown[2].code, "life-safety");
    EXPECT_EQ(shown[2].level, "warning");
    ASSERT_TRUE(co_record(*window).has_value());
    EXPECT_EQ(co_record(*window)->checks.size(), 3u);
    // Every row is read in full without scrolling inside the list.
    QApplication::processEvents();
    EXPECT_FALSE(named<QListWidget>(*window, "co2_checks")->verticalScrollBar()->isVisible());
    const QRect last = named<QListWidget>(*window, "co2_checks")
                           ->visualItemRect(named<QListWidget>(*window, "co2_checks")->item(2));
    EXPECT_LE(last.bottom(), named<QListWidget>(*window, "co2_checks")->viewport()->height());
    const std::string summary = co_res(*window);

    // The box changes before a calculation that must fail on the empty area. List and record
    // therefore have to go on saying "warning": they describe the last calculation that succeeded,
    // not the present state of the page.
    named<QCheckBox>(*window, "co2_occupied")->setChecked(false);
    named<NumericEntry>(*window, "co2_area")->delete_all();
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(co_res(*window), summary);
    EXPECT_EQ(rows(named<QListWidget>(*window, "co2_checks"))[2].level, "warning");
    EXPECT_EQ(co_record(*window)->checks[2].level, CheckLevel::warning);

    // An area of 0 is a valid number, unlike an empty field, so this calculation succeeds and the
    // occupancy changed above takes effect.
    named<NumericEntry>(*window, "co2_area")->write("0");
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    shown = rows(named<QListWidget>(*window, "co2_checks"));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].level, "note");
    EXPECT_TRUE(shown[2].text.startsWith("Note: CO2 at the 40.00 % design concentration"));
    // The other page's list is its own.
    EXPECT_EQ(named<QListWidget>(*window, "fm_checks")->count(), 0);
}

// Enter on the new widgets runs the visible page's calculation and toggles nothing.
TEST_F(DesignChecksPage, EnterOnTheNewWidgetsRunsTheVisibleCalculation) {
    room("10", "8", "3");
    // A box that took Enter as a click would be unchecked afterwards; it must stay checked while
    // the summary appears.
    press_enter(named<QCheckBox>(*window, "fm_occupied"));
    EXPECT_TRUE(named<QCheckBox>(*window, "fm_occupied")->isChecked());
    EXPECT_FALSE(fm_res(*window).empty());
    EXPECT_EQ(named<QListWidget>(*window, "fm_checks")->count(), 1);
    // Opening the co2 page is what redirects Enter: the same key now has to run that page's
    // calculation.
    co2_room("10", "8", "3");
    press_enter(named<QCheckBox>(*window, "co2_occupied"));
    EXPECT_TRUE(named<QCheckBox>(*window, "co2_occupied")->isChecked());
    EXPECT_FALSE(co_res(*window).empty());
    EXPECT_EQ(named<QListWidget>(*window, "co2_checks")->count(), 2);
    EXPECT_TRUE(dialogs().empty());
}

// Tab walks each page's inputs in reading order, the new ones just before "Calculate".
TEST_F(DesignChecksPage, TabReachesTheNewInputsBeforeCalculate) {
    // Tab moves on from the widget that has the focus, so the focus is set first. The result is
    // wherever it lands, or null if no widget of the application has it, which fails the
    // comparison.
    const auto next = [](QWidget* from) {
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(next(named<NumericEntry>(*window, "fm_temp")),
              named<NumericEntry>(*window, "fm_alt"));
    EXPECT_EQ(next(named<NumericEntry>(*window, "s_factor")),
              named<NumericEntry>(*window, "fm_max_temp"));
    EXPECT_EQ(next(named<NumericEntry>(*window, "fm_max_temp")),
              named<QCheckBox>(*window, "fm_occupied"));
    EXPECT_EQ(next(named<QCheckBox>(*window, "fm_occupied")),
              named<QPushButton>(*window, "fm_calc_btn"));
    // Tab passes over hidden widgets, so the co2 page must be open before its order can be walked.
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    EXPECT_EQ(next(named<NumericEntry>(*window, "co2_height")),
              named<QCheckBox>(*window, "co2_occupied"));
    // The design quantity's conditions stand below the openings, in their order.
    EXPECT_EQ(next(named<QCheckBox>(*window, "co2_occupied")),
              named<NumericEntry>(*window, "co2_required_conc"));
    // This step needs the concentration field enabled, because Tab also skips disabled widgets; a
    // deep-seated hazard would turn it off.
    EXPECT_EQ(next(named<NumericEntry>(*window, "co2_required_conc")),
              named<NumericEntry>(*window, "co2_enclosure_temp"));
    EXPECT_EQ(next(named<NumericEntry>(*window, "co2_enclosure_temp")),
              named<NumericEntry>(*window, "co2_ventilation"));
    EXPECT_EQ(next(named<NumericEntry>(*window, "co2_ventilation")),
              named<QPushButton>(*window, "co2_calc_btn"));
}

// Below the result box, in the warning colour, the quantity to install wherever it is not
// the summary's total; the conditions reach it, and empty ones are no input of the room.
TEST_F(DesignChecksPage, TheCo2PageShowsTheDesignQuantityWhereItDiffers) {
    co2_room("4", "4", "3");
    // The label stays the same object through the whole test; the calculations only change its
    // text and whether it is shown.
    auto* line = named<QLabel>(*window, "co2_design_qty");
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    ASSERT_TRUE(dialogs().empty());
    // 48 m³ x 0.9 = 43.20 kg < 45.40 kg, the minimum, x ln(0.6)/ln(0.66) = 55.81 kg.
    EXPECT_TRUE(line->isVisibleTo(window.get()));
    // 55.81 / 45 = 1.24, hence two cylinders. The reasons in brackets name each rule that moved
    // the quantity away from the summary's total.
    EXPECT_EQ(line->text(), "Design quantity: 55.81 kg in 2 x 45 kg cylinders (the NFPA 12 "
                            "minimum and the 40 % shown)");
    EXPECT_EQ(line->palette().color(QPalette::WindowText), level_colour(CheckLevel::warning));
    // Empty conditions are not the room's: it is saved as before.
    const ProjectRoom room = window->page_room(Calculator::co2);
    for (const std::size_t option :
         {co2_opt::required_conc, co2_opt::enclosure_temp, co2_opt::ventilation})
        EXPECT_FALSE(room.texts.given(option));

    // At 34 % the minimum alone: 45.40 kg.
    type(named<NumericEntry>(*window, "co2_required_conc"), "34");
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    EXPECT_EQ(line->text(), "Design quantity: 45.40 kg in 2 x 45 kg cylinders (the NFPA 12 "
                            "minimum)");
    // The room keeps the text as typed, and the field counts as given now that it is no longer
    // empty.
    EXPECT_EQ(window->page_room(Calculator::co2).texts.value(co2_opt::required_conc), "34");

    // Worked example 1 at 34 %: the summary's own 230.80 kg, no line.
    for (const auto& [name, text] : {std::pair{"co2_l", "10"}, {"co2_w", "8"}, {"co2_h", "3"},
                                     {"co2_area", "0.5"}, {"co2_height", "1.2"}}) {
        // The 4 x 4 x 3 m room is still in the fields, so each is emptied before the new number is
        // typed.
        named<NumericEntry>(*window, name)->delete_all();
        type(named<NumericEntry>(*window, name), text);
    }
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    // 10 x 8 x 3 m = 240 m³ needs 192 kg and the openings add 38.8 kg, together 230.80 kg. That is
    // above the minimum and the concentration is still 34 %, so nothing differs from the summary
    // and the line left by the last calculation must go.
    EXPECT_FALSE(line->isVisibleTo(window.get()));
    // (192 + 38.8) x (1 + 27/2.78 %) = 253.22 kg at 120 °C.
    type(named<NumericEntry>(*window, "co2_enclosure_temp"), "120");
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    // 253.22 / 45 = 5.63, so six cylinders. Only the temperature is named, as neither the minimum
    // nor the concentration changes this room's quantity.
    EXPECT_EQ(line->text(), "Design quantity: 253.22 kg in 6 x 45 kg cylinders (the temperature "
                            "correction)");

    // A deep-seated hazard has its own concentration: the field is off and not the room's.
    pick(named<QComboBox>(*window, "co2_type"), "Deep Seated");
    EXPECT_FALSE(named<NumericEntry>(*window, "co2_required_conc")->isEnabled());
    EXPECT_FALSE(window->page_room(Calculator::co2).texts.given(co2_opt::required_conc));
}

}  // namespace
}  // namespace brisane::testing
