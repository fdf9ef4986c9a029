// "Generate PDF" prints the checks kept with the page's summary: those of the
// calculation that wrote it, not of whatever the fields hold at the press.

#include <QCheckBox>

#include "tests/report/pdf_probe.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

// Calculates, changes the fields afterwards, exports, and checks that the printed design checks
// still belong to the calculation. export_page clicks a page's PDF button and returns the report
// as text, while level_beside reads the same file again to find the level word next to a check.
// Both use one fixed file name, so level_beside sees the latest export and must be called after
// it.
class ExportChecksTest : public WindowTest {
  protected:
    ExportChecksTest() : folder(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // The level word printed on the baseline of the line that starts with `start`.
    std::string level_beside(const std::string& start) {
        // The probe splits a row at a wide gap, so a short level such as "Note" is a line apart
        // from its text, to be found by baseline and by lying further left. "Warning" reaches
        // close enough to its text to join it, which is why the tests search for "Warning Base
        // weight" as one string.
        const std::vector<Line> lines = lines_of(folder.path() / "report.pdf");
        for (const Line& line : lines) {
            if (line.text.rfind(start, 0) != 0) continue;
            for (const Line& other : lines)
                if (other.page == line.page && std::abs(other.baseline - line.baseline) < 0.5 &&
                    other.x_min < line.x_min)
                    return other.words.front().text;
        }
        return "(none)";
    }

    std::string export_page(QPushButton* button) {
        const fs::path pdf = folder.path() / "report.pdf";
        world.dialogs->save_path = pdf.string();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(dialogs().empty());
        // The last dialog is the one that counts, since a question may come before it.
        EXPECT_EQ(dialogs().back().text, "PDF Exported Successfully");
        std::string text;
        for (const Line& line : lines_of(pdf)) text += line.text + "\n";
        return text;
    }

    ScratchFolder folder;
};

TEST_F(ExportChecksTest, CleanAgentReportPrintsTheChecksOfTheShownSummary) {
    type(named<NumericEntry>(*window, "fm_l"), "10");
    type(named<NumericEntry>(*window, "fm_w"), "8");
    type(named<NumericEntry>(*window, "fm_h"), "3");
    pick(named<QComboBox>(*window, "fire_class"), "Class B");
    type(named<NumericEntry>(*window, "fm_max_temp"), "30");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    ASSERT_TRUE(fm_record(*window).has_value());
    ASSERT_EQ(fm_record(*window)->checks.size(), 1u);
    // Changed after the calculation, and a failed one after that: neither reaches the report.
    named<QCheckBox>(*window, "fm_occupied")->setChecked(false);
    // A lone minus is no number, so the second calculation fails with the one dialog counted
    // below, and the first record must survive it.
    named<NumericEntry>(*window, "fm_max_temp")->write("-");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    const std::string text = export_page(named<QPushButton>(*window, "fm_pdf_btn"));
    const std::size_t table_end = text.find("Total Weight Required");
    const std::size_t heading = text.find("Design checks\n");
    ASSERT_NE(table_end, std::string::npos) << text;
    ASSERT_NE(heading, std::string::npos) << text;
    EXPECT_LT(table_end, heading);
    // Searching from the heading keeps a match in the table above from passing as a printed check.
    EXPECT_NE(text.find("Warning Peak concentration 9.70 % at 30.00", heading), std::string::npos)
        << text.substr(heading);
    // The record held a single check, the warning, so a note here would have come from somewhere
    // else.
    EXPECT_EQ(text.find("Note", heading), std::string::npos) << text.substr(heading);
}

TEST_F(ExportChecksTest, Co2ReportPrintsItsOwnChecksAndAFreshPageNone) {
    // Before any calculation there is nothing to check.
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    EXPECT_EQ(export_page(named<QPushButton>(*window, "co2_pdf_btn")).find("Design checks"),
              std::string::npos);

    type(named<NumericEntry>(*window, "co2_l"), "10");
    type(named<NumericEntry>(*window, "co2_w"), "13");
    type(named<NumericEntry>(*window, "co2_h"), "1");
    // Unticked for the calculation and ticked again before the export: the report must still say
    // that the space is not normally occupied.
    named<QCheckBox>(*window, "co2_occupied")->setChecked(false);
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    named<QCheckBox>(*window, "co2_occupied")->setChecked(true);
    const std::string text = export_page(named<QPushButton>(*window, "co2_pdf_btn"));
    const std::size_t heading = text.find("Design checks\n");
    ASSERT_NE(heading, std::string::npos) << text;
    // 10 by 13 by 1 is a volume of 130, so 104.00 kg is 0.8 kg per unit of volume.
    EXPECT_NE(text.find("Warning Base weight 104.00 kg", heading), std::string::npos);
    EXPECT_EQ(level_beside("CO2 at the 40.00 % design concentration is lethal"), "Note");
    EXPECT_NE(text.find("(the space is not normally occupied)", heading), std::string::npos);
}

}  // namespace
}  // namespace brisane::testing
