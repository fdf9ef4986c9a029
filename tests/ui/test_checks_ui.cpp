#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <cmath>

#include "app/theme.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

struct Row {
    QString level;  // "ok", "note", "warning"
    QString code;
    QString text;  // as shown: the level's word, ": ", the check's text
};

std::vector<Row> rows(const QListWidget* list) {
    std::vector<Row> out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        out.push_back({item->data(Qt::UserRole).toString(), item->data(Qt::UserRole + 1).toString(),
                       item->text()});
    }
    return out;
}

QString caption_of(const QWidget* entry) {
    const auto* label = entry->parentWidget()->findChild<QLabel*>();
    return label ? label->text() : QString();
}

class DesignChecksPage : public WindowTest {
  protected:
    void room(const char* l, const char* w, const char* h) {
        type(window->fm_l, l);
        type(window->fm_w, w);
        type(window->fm_h, h);
    }
    void co2_room(const char* l, const char* w, const char* h) {
        QTest::mouseClick(window->btn_co2, Qt::LeftButton);
        type(window->co2_l, l);
        type(window->co2_w, w);
        type(window->co2_h, h);
    }
    static void retype(NumericEntry* entry, const QString& keys) {
        entry->selectAll();
        type(entry, keys);
    }
};

TEST_F(DesignChecksPage, NewInputsStartAsAnEngineerExpects) {
    EXPECT_EQ(window->findChild<NumericEntry*>("fm_max_temp"), window->fm_max_temp);
    EXPECT_EQ(window->findChild<QCheckBox*>("fm_occupied"), window->fm_occupied);
    EXPECT_EQ(window->findChild<QCheckBox*>("co2_occupied"), window->co2_occupied);
    EXPECT_EQ(window->findChild<QListWidget*>("fm_checks"), window->fm_checks);
    EXPECT_EQ(window->findChild<QListWidget*>("co2_checks"), window->co2_checks);
    EXPECT_EQ(caption_of(window->fm_max_temp), QString::fromUtf8("Max Temp (\u00B0C)"));
    EXPECT_EQ(window->fm_max_temp->text(), "");
    EXPECT_EQ(window->fm_max_temp->width(), 100);
    for (QCheckBox* box : {window->fm_occupied, window->co2_occupied}) {
        EXPECT_EQ(box->text(), "Normally occupied");
        EXPECT_TRUE(box->isChecked());
    }
    // Nothing to show before a calculation: the lists wait, out of the way.
    for (QListWidget* list : {window->fm_checks, window->co2_checks}) {
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(list->isVisibleTo(window.get()));
    }
    EXPECT_FALSE(window->fm_record.has_value());
    EXPECT_FALSE(window->co_record.has_value());
}

// The two temperature fields take a leading minus typed key by key; every
// other numeric field keeps refusing it.
TEST_F(DesignChecksPage, OnlyTheTemperatureFieldsTakeNegatives) {
    for (NumericEntry* entry : {window->fm_temp, window->fm_max_temp}) {
        retype(entry, "-12.5");
        EXPECT_EQ(entry->text(), "-12.5") << entry->objectName().toStdString();
        retype(entry, "-.5");
        EXPECT_EQ(entry->text(), "-.5");
        retype(entry, "--1a,");  // the comma is the decimal point
        EXPECT_EQ(entry->text(), "-1.");
    }
    for (NumericEntry* entry :
         {window->fm_l, window->fm_w, window->fm_h, window->fm_alt, window->fm_conc_entry,
          window->s_factor, window->co2_l, window->co2_w, window->co2_h, window->co2_area,
          window->co2_height}) {
        entry->delete_all();
        type(entry, "-5");
        EXPECT_EQ(entry->text(), "5") << entry->objectName().toStdString();
        EXPECT_FALSE(entry->write("-1")) << entry->objectName().toStdString();
    }
}

TEST_F(DesignChecksPage, CalculationFillsTheListWithWordAndColour) {
    pick(window->agent_type, "HFC-125");
    pick(window->fire_class, "Class B");
    room("10", "8", "3");
    type(window->fm_max_temp, "25");
    QTest::mouseClick(window->fm_calc_btn, Qt::LeftButton);
    ASSERT_TRUE(dialogs().empty());
    auto shown = rows(window->fm_checks);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].level, "warning");
    EXPECT_EQ(shown[0].code, "peak-concentration");
    EXPECT_TRUE(shown[0].text.startsWith("Warning: Peak concentration 12.49 % at 25.00"))
        << shown[0].text.toStdString();
    EXPECT_TRUE(window->fm_checks->isVisible());
    ASSERT_TRUE(window->fm_record.has_value());
    ASSERT_EQ(window->fm_record->checks.size(), 1u);
    EXPECT_EQ(QString::fromStdString(window->fm_record->checks[0].text()),
              shown[0].text.mid(QString("Warning: ").size()));
    const QColor warning = window->fm_checks->item(0)->foreground().color();

    window->fm_occupied->setChecked(false);
    QTest::mouseClick(window->fm_calc_btn, Qt::LeftButton);
    shown = rows(window->fm_checks);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].level, "note");
    EXPECT_TRUE(shown[0].text.startsWith("Note: Peak concentration 12.49 %"));
    const QColor note = window->fm_checks->item(0)->foreground().color();

    pick(window->agent_type, "HFC-227ea (FM-200)");
    pick(window->fire_class, "Class A");
    window->fm_max_temp->delete_all();
    QTest::mouseClick(window->fm_calc_btn, Qt::LeftButton);
    shown = rows(window->fm_checks);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("OK: Peak concentration 7.32 %"));
    const QColor ok = window->fm_checks->item(0)->foreground().color();

    EXPECT_NE(warning, note);
    EXPECT_NE(note, ok);
    EXPECT_NE(ok, warning);
    // Each level's colour reads on the list's dark background (WCAG contrast 4.5:1).
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double background = luminance(window->fm_checks->palette().color(QPalette::Base));
    for (const QColor& colour : {warning, note, ok})
        EXPECT_GE((luminance(colour) + 0.05) / (background + 0.05), 4.5)
            << colour.name().toStdString();
}

TEST_F(DesignChecksPage, SubZeroRoomCalculates) {
    pick(window->agent_type, "FK-5-1-12 (Novec 1230)");
    room("10", "8", "3");
    retype(window->fm_temp, "-10");
    type(window->fm_max_temp, "40");
    press_enter(window->fm_max_temp);
    ASSERT_TRUE(dialogs().empty()) << dialogs()[0].text;
    EXPECT_NE(window->fm_res.find("Specific Volume     : 0.0637 m\u00B3/kg"), std::string::npos);
    const auto shown = rows(window->fm_checks);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith("OK: Peak concentration 5.93 % at 40.00"));
}

// A failed calculation leaves the summary and the checks that came with it:
// on the page, in the list and in the members the report prints from.
TEST_F(DesignChecksPage, AFailureKeepsTheChecksWithTheSummary) {
    room("10", "8", "3");
    retype(window->fm_conc_entry, "6.0");
    type(window->fm_max_temp, "15");
    QTest::mouseClick(window->fm_calc_btn, Qt::LeftButton);
    const std::string summary = window->fm_res;
    const auto shown = rows(window->fm_checks);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].code, "below-default-concentration");
    EXPECT_EQ(shown[2].code, "temperature-order");

    retype(window->fm_max_temp, "-");
    QTest::mouseClick(window->fm_calc_btn, Qt::LeftButton);
    window->fm_l->delete_all();
    window->fm_max_temp->delete_all();
    QTest::mouseClick(window->fm_calc_btn, Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs()[0].text, "Invalid Inputs: could not read a number from \"-\"");
    EXPECT_EQ(dialogs()[1].text, "Invalid Inputs: could not read a number from \"\"");
    EXPECT_EQ(window->fm_res, summary);
    ASSERT_TRUE(window->fm_record.has_value());
    ASSERT_EQ(window->fm_record->checks.size(), 3u);
    EXPECT_EQ(window->fm_record->checks[2].code, "temperature-order");
    ASSERT_EQ(rows(window->fm_checks).size(), 3u);
    EXPECT_EQ(rows(window->fm_checks)[2].text, shown[2].text);
}

TEST_F(DesignChecksPage, Co2ChecksFollowTheRoomAndTheOccupancy) {
    co2_room("10", "13", "1");
    QTest::mouseClick(window->co2_calc_btn, Qt::LeftButton);
    ASSERT_TRUE(dialogs().empty());
    auto shown = rows(window->co2_checks);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].code, "surface-minimum");
    EXPECT_TRUE(shown[0].text.startsWith("Warning: Base weight 104.00 kg"));
    EXPECT_TRUE(shown[0].text.contains("3 x 45 kg cylinders"));
    EXPECT_EQ(shown[1].code, "conversion-factor");
    EXPECT_TRUE(shown[1].text.startsWith("Note: "));
    EXPECT_TRUE(shown[1].text.contains("127.86 kg"));
    EXPECT_EQ(shown[2].code, "life-safety");
    EXPECT_EQ(shown[2].level, "warning");
    ASSERT_TRUE(window->co_record.has_value());
    EXPECT_EQ(window->co_record->checks.size(), 3u);
    // Every row is read in full without scrolling inside the list.
    QApplication::processEvents();
    EXPECT_FALSE(window->co2_checks->verticalScrollBar()->isVisible());
    const QRect last = window->co2_checks->visualItemRect(window->co2_checks->item(2));
    EXPECT_LE(last.bottom(), window->co2_checks->viewport()->height());
    const std::string summary = window->co_res;

    window->co2_occupied->setChecked(false);
    window->co2_area->delete_all();
    QTest::mouseClick(window->co2_calc_btn, Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(window->co_res, summary);
    EXPECT_EQ(rows(window->co2_checks)[2].level, "warning");
    EXPECT_EQ(window->co_record->checks[2].level, CheckLevel::warning);

    window->co2_area->write("0");
    QTest::mouseClick(window->co2_calc_btn, Qt::LeftButton);
    shown = rows(window->co2_checks);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].level, "note");
    EXPECT_TRUE(shown[2].text.startsWith("Note: CO2 at the 40.00 % design concentration"));
    // The other page's list is its own.
    EXPECT_EQ(window->fm_checks->count(), 0);
}

// Enter on the new widgets runs the visible page's calculation and toggles nothing.
TEST_F(DesignChecksPage, EnterOnTheNewWidgetsRunsTheVisibleCalculation) {
    room("10", "8", "3");
    press_enter(window->fm_occupied);
    EXPECT_TRUE(window->fm_occupied->isChecked());
    EXPECT_FALSE(window->fm_res.empty());
    EXPECT_EQ(window->fm_checks->count(), 1);
    co2_room("10", "8", "3");
    press_enter(window->co2_occupied);
    EXPECT_TRUE(window->co2_occupied->isChecked());
    EXPECT_FALSE(window->co_res.empty());
    EXPECT_EQ(window->co2_checks->count(), 2);
    EXPECT_TRUE(dialogs().empty());
}

// Tab walks each page's inputs in reading order, the new ones just before "Calculate".
TEST_F(DesignChecksPage, TabReachesTheNewInputsBeforeCalculate) {
    const auto next = [](QWidget* from) {
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(next(window->fm_temp), window->fm_alt);
    EXPECT_EQ(next(window->s_factor), window->fm_max_temp);
    EXPECT_EQ(next(window->fm_max_temp), window->fm_occupied);
    EXPECT_EQ(next(window->fm_occupied), window->fm_calc_btn);
    QTest::mouseClick(window->btn_co2, Qt::LeftButton);
    EXPECT_EQ(next(window->co2_height), window->co2_occupied);
    EXPECT_EQ(next(window->co2_occupied), window->co2_calc_btn);
}

}  // namespace
}  // namespace brisane::testing
