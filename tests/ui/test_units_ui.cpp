// The window in US customary units: the Units menu, its step of undo, the pages' fields
// converted and relabelled, the status line, the project table and a room opened from a
// US project.

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTextBrowser>
#include <QUndoStack>

#include "project/project_file.hpp"
#include "tests/ui/project_fixture.hpp"

namespace brisane::testing {
namespace {

class UnitsTest : public ProjectPageTest {
  protected:
    QAction* action(const char* name) { return named<QAction>(*window, name); }
    void choose(const char* name) { action(name)->trigger(); }
    QString text(const char* field) { return named<NumericEntry>(*window, field)->text(); }
    void set(const char* field, const QString& keys) {
        auto* entry = named<NumericEntry>(*window, field);
        entry->delete_all();
        type(entry, keys);
    }
    // The caption of a field: the label whose buddy it is.
    QString caption(const char* field) {
        auto* entry = named<NumericEntry>(*window, field);
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->buddy() == entry) return label->text();
        ADD_FAILURE() << "no caption for " << field;
        return {};
    }
};

TEST_F(UnitsTest, ANewWindowStartsInSiWithTheMenuRadioChecked) {
    EXPECT_TRUE(action("units_si_action")->isChecked());
    EXPECT_FALSE(action("units_us_action")->isChecked());
    EXPECT_TRUE(action("units_si_action")->actionGroup()->isExclusive());
    EXPECT_EQ(named<QLabel>(*window, "units_label")->text(), "Units: SI");
    EXPECT_EQ(caption("fm_l"), "Length (m)");
    EXPECT_EQ(text("fm_temp"), "20");
}

TEST_F(UnitsTest, SwitchingConvertsTheTypedFiguresAsOneStepOfUndo) {
    set("fm_l", "10");
    set("fm_w", "8.25");
    set("fm_h", "3");
    set("fm_max_temp", "-12.5");
    window->ensure_co2_page();
    set("co2_area", "0.5");
    set("co2_height", "1.2");
    choose("units_us_action");
    // One step: Undo names it.
    EXPECT_EQ(action("undo_action")->text(), "&Undo Units: US Customary");
    EXPECT_TRUE(action("units_us_action")->isChecked());
    EXPECT_EQ(named<QLabel>(*window, "units_label")->text(), "Units: US");
    // Exact factors, at most four decimals, trailing zeros dropped.
    EXPECT_EQ(text("fm_l"), "32.8084");    // 10 / 0.3048 = 32.80839...
    EXPECT_EQ(text("fm_w"), "27.0669");    // 8.25 / 0.3048 = 27.06692...
    EXPECT_EQ(text("fm_h"), "9.8425");     // 3 / 0.3048 = 9.84251...
    EXPECT_EQ(text("fm_temp"), "68");      // the untouched 20 °C
    EXPECT_EQ(text("fm_alt"), "0");
    EXPECT_EQ(text("fm_max_temp"), "9.5");  // -12.5 x 1.8 + 32
    EXPECT_EQ(text("fm_conc_entry"), "6.70");  // a concentration stays as typed
    EXPECT_EQ(text("s_factor"), "10");
    EXPECT_EQ(text("co2_area"), "5.382");   // 0.5 / 0.09290304 = 5.38195...
    EXPECT_EQ(text("co2_height"), "3.937");  // 1.2 / 0.3048 = 3.93700...
    for (const auto& [field, label] :
         {std::pair{"fm_l", "Length (ft)"}, {"fm_temp", "Min Temp (\u00B0F)"},
          {"fm_alt", "Altitude (ft)"}, {"fm_max_temp", "Max Temp (\u00B0F)"},
          {"co2_area", "Opening Area (ft\u00B2):"}, {"co2_height", "Opening Height (ft):"},
          {"fm_conc_entry", "Design Conc (%)"}})
        EXPECT_EQ(caption(field), QString::fromUtf8(label)) << field;
    EXPECT_EQ(named<NumericEntry>(*window, "fm_l")->accessibleName(), "Length (ft)");
    EXPECT_NE(named<NumericEntry>(*window, "fm_l")->toolTip().indexOf("Unit: ft."), -1);

    // SI -> US -> SI gives the typed SI figures back.
    action("undo_action")->trigger();
    EXPECT_EQ(text("fm_l"), "10");
    EXPECT_EQ(text("fm_w"), "8.25");
    EXPECT_EQ(text("fm_temp"), "20");
    EXPECT_EQ(text("fm_max_temp"), "-12.5");
    EXPECT_EQ(text("co2_area"), "0.5");
    EXPECT_EQ(caption("fm_l"), "Length (m)");
    EXPECT_TRUE(action("units_si_action")->isChecked());
    action("redo_action")->trigger();
    EXPECT_EQ(text("fm_l"), "32.8084");
    // What is typed after the switch stays when the switch is undone, converted.
    set("fm_h", "12");
    action("undo_action")->trigger();
    EXPECT_EQ(text("fm_h"), "3.6576");  // 12 ft
    EXPECT_EQ(text("fm_l"), "10");      // 32.8084 ft, four decimals
    action("redo_action")->trigger();
    EXPECT_EQ(text("fm_h"), "12");
    set("fm_h", "9.8425");
    // Switching back by the menu converts again: figures of up to two decimals return.
    choose("units_si_action");
    EXPECT_EQ(text("fm_l"), "10");
    EXPECT_EQ(text("fm_w"), "8.25");
    EXPECT_EQ(text("fm_h"), "3");
    EXPECT_EQ(text("fm_temp"), "20");
    EXPECT_EQ(text("fm_max_temp"), "-12.5");
    EXPECT_EQ(text("co2_area"), "0.5");
    EXPECT_EQ(text("co2_height"), "1.2");
}

TEST_F(UnitsTest, APageCalculatesAndReportsInTheUnitsShown) {
    set("fm_l", "10");
    set("fm_w", "8");
    set("fm_h", "3");
    ASSERT_TRUE(window->page(Calculator::clean_agent).calculate());
    choose("units_us_action");
    // The result of the same inputs, shown in the new units, and still up to date.
    EXPECT_NE(fm_res(*window).find("Total Weight Required: 305.30 lb"), std::string::npos)
        << fm_res(*window);
    EXPECT_FALSE(window->page(Calculator::clean_agent).result_out_of_date());
    EXPECT_NE(named<QPlainTextEdit>(*window, "fm_res_box")->toPlainText().indexOf("8475.52 ft\u00B3"),
              -1);
    ASSERT_TRUE(window->page(Calculator::clean_agent).calculate());
    // 32.8084 x 26.2467 x 9.8425 ft (the four-decimal figures) is 8475.50 ft³.
    EXPECT_NE(fm_res(*window).find("Volume              : 8475.50 ft\u00B3"), std::string::npos)
        << fm_res(*window);
    EXPECT_EQ(fm_record(*window)->units, UnitSystem::us);
    auto* checks = named<QListWidget>(*window, "fm_checks");
    ASSERT_GT(checks->count(), 0);
    EXPECT_NE(checks->item(0)->text().indexOf("68.00 \u00B0F"), -1) << checks->item(0)->text().toStdString();
}

// A result computed from feet and re-shown in SI gives the altitude as the converted field
// holds it, not the metres of the feet to the last bit (40.00000128 m).
TEST_F(UnitsTest, AResultComputedInFeetShowsInSiAsTheConvertedFields) {
    choose("units_us_action");
    set("fm_l", "30");
    set("fm_w", "30");
    set("fm_h", "10");
    set("fm_alt", "131.2336");
    ASSERT_TRUE(window->page(Calculator::clean_agent).calculate());
    choose("units_si_action");
    EXPECT_EQ(text("fm_alt"), "40");
    EXPECT_NE(fm_res(*window).find("Altitude            : 40.0 m\n"), std::string::npos)
        << fm_res(*window);
    EXPECT_NE(fm_record(*window)->summary().find("Altitude            : 40.0 m\n"),
              std::string::npos);
}

// A switch of units gives the tooltips and the open user guide their figures in the new
// units.
TEST_F(UnitsTest, TooltipsAndTheOpenGuideFollowTheUnits) {
    auto* altitude = named<NumericEntry>(*window, "fm_alt");
    EXPECT_TRUE(altitude->toolTip().contains("up to 2130 m. Unit: m."))
        << altitude->toolTip().toStdString();
    choose("units_us_action");
    EXPECT_TRUE(altitude->toolTip().contains("up to 6988 ft. Unit: ft."))
        << altitude->toolTip().toStdString();
    EXPECT_TRUE(named<NumericEntry>(*window, "co2_enclosure_temp")
                    ->toolTip()
                    .contains("above 199.4 \u00B0F or below -0.4 \u00B0F"));
    action("guide_action")->trigger();
    auto* guide = named<QTextBrowser>(*window, "user_guide_browser");
    EXPECT_TRUE(guide->toPlainText().contains("up to 6988 ft"));
    EXPECT_TRUE(guide->toPlainText().contains("Length (ft)"));
    choose("units_si_action");
    EXPECT_TRUE(guide->toPlainText().contains("up to 2130 m"));
    EXPECT_FALSE(guide->toPlainText().contains("6988"));
    EXPECT_TRUE(altitude->toolTip().contains("up to 2130 m. Unit: m."));
}

TEST_F(UnitsTest, TheProjectKeepsOneSystemAndSavesIt) {
    clean_agent_room("A", "10", "8", "3");
    choose("units_us_action");
    EXPECT_EQ(table()->model()->headerData(4, Qt::Horizontal).toString(), "Vol. (ft\u00B3)");
    EXPECT_EQ(table()->model()->headerData(5, Qt::Horizontal).toString(), "Total (lb)");
    // The room's texts are the project's: converted with the pages, as typed figures of four
    // decimals (32.8084 x 26.2467 x 9.8425 ft = 8475.497 ft³; 305.2999 lb).
    EXPECT_EQ(table_text(0, 4), "8475.50");
    EXPECT_EQ(table_text(0, 5), "305.30");
    EXPECT_NE(named<QLabel>(*window, "project_totals")->text().indexOf("305.30 lb"), -1);

    const fs::path file = folder / "us.brisane";
    world.dialogs->save_path = file.string();
    ASSERT_TRUE(window->project_save_as());
    const std::string saved = read_bytes(file);
    EXPECT_NE(saved.find("\"units\": \"us\""), std::string::npos);
    EXPECT_NE(saved.find("\"length\": \"32.8084\""), std::string::npos) << saved;

    // Opened again in a window that starts in SI: the same typed texts, in feet.
    auto other = std::make_unique<brisaneApp>(world.services());
    other->show();
    open_file(*other, world, file);
    EXPECT_TRUE(named<QAction>(*other, "units_us_action")->isChecked());
    other->ensure_project_page();
    double_click(named<QTableView>(*other, "project_table"), 0);
    EXPECT_EQ(named<NumericEntry>(*other, "fm_l")->text(), "32.8084");
    EXPECT_EQ(named<NumericEntry>(*other, "fm_temp")->text(), "68");
    EXPECT_EQ(calculator_page(*other, Calculator::clean_agent).room(),
              calculator_page(*window, Calculator::clean_agent).room());
    EXPECT_NE(fm_res(*other).find(" lb"), std::string::npos);
    world.dialogs->save_path = (folder / "again.brisane").string();
    ASSERT_TRUE(other->project_save_as());
    EXPECT_EQ(read_bytes(folder / "again.brisane"), saved);
}

}  // namespace
}  // namespace brisane::testing
