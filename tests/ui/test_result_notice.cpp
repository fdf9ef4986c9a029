// A result that is out of date says so: the notice beside each page's result box,
// and the question before such a result is exported.
#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <filesystem>
#include <functional>

#include "app/page_widgets.hpp"
#include "core/design_check.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

namespace fs = std::filesystem;

// Compared with the label's whole text, so any change of wording in the window has to be made here
// too.
const QString kNotice = "The inputs have changed since this result: press Calculate.";
const std::string kQuestion =
    "The inputs have changed since the last calculation. Export the last result anyway?";

// Each helper that calculates leaves its page with a fresh result and no new dialog, which is the
// state the tests then disturb with one edit.
class ResultNotice : public WindowTest {
  protected:
    // Works on a 10 x 8 x 3 room and leaves the other fields as they are. Each field is emptied
    // first, so text typed earlier in a test cannot mix with the new figures. An ASSERT in a
    // helper returns from the helper alone: the calling test records the failure and carries on.
    void calculate_fm() {
        for (auto [entry, text] : {std::pair{named<NumericEntry>(*window, "fm_l"), "10"},
                                   {named<NumericEntry>(*window, "fm_w"), "8"},
                                   {named<NumericEntry>(*window, "fm_h"), "3"}}) {
            entry->delete_all();
            type(entry, text);
        }
        // The count is compared with its earlier value, not with zero, because a test may already
        // have caused dialogs. The last dialog's text is read just when the counts differ.
        const std::size_t before = dialogs().size();
        QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
        ASSERT_EQ(dialogs().size(), before) << dialogs().back().text;
    }
    void calculate_co2() {
        // The page is brought to the front before its fields are typed into and its button is
        // clicked.
        window->show_frame("co2");
        for (auto [entry, text] : {std::pair{named<NumericEntry>(*window, "co2_l"), "5"},
                                   {named<NumericEntry>(*window, "co2_w"), "4"},
                                   {named<NumericEntry>(*window, "co2_h"), "3"}}) {
            entry->delete_all();
            type(entry, text);
        }
        const std::size_t before = dialogs().size();
        QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
        ASSERT_EQ(dialogs().size(), before) << dialogs().back().text;
    }
    // Whether the notice shows once the current action is over.
    static bool shown(QLabel* notice) {
        // Pending events run first, so that an update queued by the last action has reached the
        // label. isVisibleTo asks whether the label would show if its window did; a hidden parent
        // between the two also gives false.
        QApplication::processEvents();
        return notice->isVisibleTo(notice->window());
    }
    // Selecting the old text makes the typing replace it: "12" over "10" gives "12", where typing
    // alone would add to the text.
    static void retype(NumericEntry* entry, const QString& text) {
        entry->selectAll();
        type(entry, text);
    }
};

// One row of a table-driven test. The window comes in as an argument because the loops build a new
// one for each row, so a captured window or widget would dangle.
struct Edit {
    const char* name;
    std::function<void(brisaneApp&)> apply;
    bool outdates;  // whether the result is out of date after it
};

// The rows that expect false set the rule: a result goes out of date when the values it was
// computed from differ, not when a field is merely touched. Typing "10" over "10" or picking the
// same agent again therefore leaves it current, as do the tag, the project name and notes in the
// result box.
TEST_F(ResultNotice, EveryInputOfTheCleanAgentPageButItsTagOutdatesTheResult) {
    const std::vector<Edit> edits = {
        {"length", [](brisaneApp& w) { retype(named<NumericEntry>(w, "fm_l"), "12"); }, true},
        {"height", [](brisaneApp& w) { retype(named<NumericEntry>(w, "fm_h"), "3.5"); }, true},
        {"minimum temperature",
         [](brisaneApp& w) { retype(named<NumericEntry>(w, "fm_temp"), "15"); }, true},
        {"maximum temperature",
         [](brisaneApp& w) { type(named<NumericEntry>(w, "fm_max_temp"), "30"); }, true},
        {"altitude", [](brisaneApp& w) { retype(named<NumericEntry>(w, "fm_alt"), "500"); }, true},
        {"concentration",
         [](brisaneApp& w) { retype(named<NumericEntry>(w, "fm_conc_entry"), "7.5"); }, true},
        {"safety factor", [](brisaneApp& w) { retype(named<NumericEntry>(w, "s_factor"), "20"); },
         true},
        {"agent", [](brisaneApp& w) { pick(named<QComboBox>(w, "agent_type"), "HFC-125"); }, true},
        {"fire class", [](brisaneApp& w) { pick(named<QComboBox>(w, "fire_class"), "Class C"); },
         true},
        {"occupancy", [](brisaneApp& w) { named<QCheckBox>(w, "fm_occupied")->setChecked(false); },
         true},
        {"space tag",
         [](brisaneApp& w) { type(named<QLineEdit>(w, "space_tag_fm"), "Server Hall"); }, false},
        {"project name",
         [](brisaneApp& w) { type(named<QLineEdit>(w, "project_name"), "Data Centre"); }, false},
        {"the same text again", [](brisaneApp& w) { retype(named<NumericEntry>(w, "fm_l"), "10"); },
         false},
        {"the same menu entry again",
         [](brisaneApp& w) { pick(named<QComboBox>(w, "agent_type"), "HFC-227ea (FM-200)"); },
         false},
        {"text typed into the result box",
         [](brisaneApp& w) { named<QPlainTextEdit>(w, "fm_res_box")->appendPlainText("note"); },
         false},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // A new window for each row keeps one edit from affecting the next. The old window is
        // destroyed after the new one has been constructed.
        window = std::make_unique<brisaneApp>(world.services());
        window->show();
        calculate_fm();
        // Without this check, a notice already showing before the edit would make the rows that
        // expect true pass for nothing.
        ASSERT_FALSE(shown(named<QLabel>(*window, "fm_res_stale")));
        edit.apply(*window);
        EXPECT_EQ(shown(named<QLabel>(*window, "fm_res_stale")), edit.outdates);
        // The label and the window's own answer must agree, as other code can ask the window
        // without looking at the label.
        EXPECT_EQ(window->result_out_of_date(Calculator::clean_agent), edit.outdates);
        EXPECT_FALSE(shown(named<QLabel>(*window, "co2_res_stale")));
    }
}

// Same scheme as the clean agent test, with the roles of the two notices swapped.
TEST_F(ResultNotice, EveryInputOfTheCo2PageButItsTagOutdatesTheResult) {
    const std::vector<Edit> edits = {
        {"width", [](brisaneApp& w) { retype(named<NumericEntry>(w, "co2_w"), "6"); }, true},
        {"opening area", [](brisaneApp& w) { retype(named<NumericEntry>(w, "co2_area"), "0.5"); },
         true},
        {"opening height", [](brisaneApp& w) { retype(named<NumericEntry>(w, "co2_height"), "1"); },
         true},
        {"hazard type", [](brisaneApp& w) { pick(named<QComboBox>(w, "co2_type"), "Deep Seated"); },
         true},
        {"occupancy", [](brisaneApp& w) { named<QCheckBox>(w, "co2_occupied")->setChecked(false); },
         true},
        {"space tag",
         [](brisaneApp& w) { type(named<QLineEdit>(w, "space_tag_co2"), "Switch Room"); }, false},
        // A surface fire reads no subtype: the inputs stay those of the result.
        {"subtype of a surface fire",
         [](brisaneApp& w) { named<QComboBox>(w, "co2_subtype")->setCurrentIndex(2); }, false},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        window = std::make_unique<brisaneApp>(world.services());
        window->show();
        calculate_co2();
        ASSERT_FALSE(shown(named<QLabel>(*window, "co2_res_stale")));
        edit.apply(*window);
        EXPECT_EQ(shown(named<QLabel>(*window, "co2_res_stale")), edit.outdates);
        EXPECT_FALSE(shown(named<QLabel>(*window, "fm_res_stale")));
    }
}

TEST_F(ResultNotice, TheNoticeSaysItInTheWarningColourUntilACalculationSucceeds) {
    EXPECT_FALSE(shown(named<QLabel>(*window, "fm_res_stale")));  // nothing to be out of date yet
    // Typing before any calculation shows no notice, since there is no result to compare with. The
    // "4" is cleared again by calculate_fm.
    type(named<NumericEntry>(*window, "fm_l"), "4");
    EXPECT_FALSE(shown(named<QLabel>(*window, "fm_res_stale")));
    calculate_fm();
    retype(named<NumericEntry>(*window, "fm_w"), "9");
    ASSERT_TRUE(shown(named<QLabel>(*window, "fm_res_stale")));
    EXPECT_EQ(named<QLabel>(*window, "fm_res_stale")->text(), kNotice);
    EXPECT_EQ(named<QLabel>(*window, "fm_res_stale")->palette().color(QPalette::WindowText),
              level_colour(CheckLevel::warning));
    // Beside the result box: just below it, as wide as it.
    const QRect box(named<QPlainTextEdit>(*window, "fm_res_box")->mapTo(window.get(), QPoint(0, 0)),
                    named<QPlainTextEdit>(*window, "fm_res_box")->size());
    // Both rectangles are mapped to window coordinates, as positions relative to different parents
    // could not be compared.
    const QRect notice(named<QLabel>(*window, "fm_res_stale")->mapTo(window.get(), QPoint(0, 0)),
                       named<QLabel>(*window, "fm_res_stale")->size());
    // QRect::bottom() is top + height - 1: a box at 100 with height 200 ends at 299, so a notice
    // touching it starts at 300, and 329 is the furthest allowed.
    EXPECT_GE(notice.top(), box.bottom());
    EXPECT_LE(notice.top() - box.bottom(), 30);
    EXPECT_EQ(notice.left(), box.left());
    // It costs the page its fit no more than the check beside it does.
    EXPECT_EQ(window->size(), QSize(900, 850));
    EXPECT_FALSE(window->findChild<QScrollArea*>("page_scroll")->verticalScrollBar()->isVisible());

    // A failed calculation leaves the old result, and so the notice.
    named<NumericEntry>(*window, "fm_h")->delete_all();
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_TRUE(shown(named<QLabel>(*window, "fm_res_stale")));
    type(named<NumericEntry>(*window, "fm_h"), "3");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    // Still the one dialog of the failed attempt: success adds none.
    EXPECT_EQ(dialogs().size(), 1u);
    EXPECT_FALSE(shown(named<QLabel>(*window, "fm_res_stale")));
    // 10 x 9 x 3 = 270.00 shows that the retyped width was used; the first result, with width 8,
    // had 240.00.
    EXPECT_NE(fm_res(*window).find("Volume              : 270.00"), std::string::npos)
        << fm_res(*window);
}

// Three presses of the same button: current result, outdated result answered No, outdated result
// answered Yes. The dialog list and the count of save prompts both run on through the test, so the
// expected numbers are totals.
TEST_F(ResultNotice, GeneratePdfAsksBeforeExportingAnOutOfDateResult) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path folder =
        fs::temp_directory_path() / ("brisane-notice-" + std::to_string(getpid()));
    fs::create_directories(folder);
    world.dialogs->save_path = (folder / "room.pdf").string();
    calculate_fm();

    // Up to date: no question, straight to the save dialog.
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].kind, "info");
    EXPECT_EQ(world.dialogs->asked.size(), 1u);
    // Removed so that the later checks for the file tell what the later presses did.
    fs::remove(folder / "room.pdf");

    retype(named<NumericEntry>(*window, "fm_l"), "20");
    world.dialogs->yes = false;
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs()[1].kind, "question");
    EXPECT_EQ(dialogs()[1].text, kQuestion);
    EXPECT_EQ(world.dialogs->asked.size(), 1u) << "No exports nothing";
    EXPECT_FALSE(fs::exists(folder / "room.pdf"));

    world.dialogs->yes = true;
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    // Two dialogs from before, then the question and the success message: 2 + 2 = 4.
    ASSERT_EQ(dialogs().size(), 4u);
    EXPECT_EQ(dialogs()[2].kind, "question");
    EXPECT_EQ(dialogs()[3].text, "PDF Exported Successfully");
    EXPECT_EQ(world.dialogs->asked.size(), 2u);
    EXPECT_TRUE(fs::exists(folder / "room.pdf"));

    // The other page's result is not out of date: its button asks nothing.
    calculate_co2();
    // The clean agent result is still outdated here, as its length was changed to 20 and never
    // recalculated, so a question now would mean the pages are not judged separately.
    const std::size_t before = dialogs().size();
    QTest::mouseClick(named<QPushButton>(*window, "co2_pdf_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), before + 1);
    EXPECT_EQ(dialogs().back().kind, "info");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace brisane::testing
