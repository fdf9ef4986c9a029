// The numeric field on its own: a comma typed or pasted is the decimal point where
// the field holds none, and every other refused keystroke or paste is reported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "app/field_help.hpp"
#include "app/numeric_field.hpp"

namespace brisane::testing {
namespace {

// `window` is declared before the two rules because both take its address when they are
// constructed. Members are destroyed in reverse order, so it also outlives them. Entries are
// created with `window` as their parent, and no test deletes one by hand.
class FieldRefusalTest : public ::testing::Test {
  protected:
    // Key clicks need a window that is really on screen. A failed ASSERT here ends SetUp and keeps
    // the test body from running.
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A field as the pages make it: its rule and its objectName.
    NumericEntry* field(const char* name, NumericRule* rule) {
        // The objectName ties an entry to its wording: a refusal in "fm_alt" speaks of Altitude
        // (m). One test may create the same name twice, as the cases do with "fm_l", so work with
        // the returned pointer rather than a lookup by name.
        auto* entry = new NumericEntry(rule, &window);
        entry->setObjectName(name);
        entry->show();
        entry->setFocus();
        return entry;
    }
    NumericEntry* field(const char* name) { return field(name, &plain); }

    // Goes through the clipboard and Ctrl+V, so the text arrives in one piece at the cursor, as a
    // user's paste does. It replaces whatever the clipboard held.
    static void paste(NumericEntry* entry, const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
    }

    QWidget window;
    NumericRule plain{&window};
    NumericRule signed_rule{&window, validate_signed_numbers};
};

TEST_F(FieldRefusalTest, ACommaIsTheDecimalPointWhereTheFieldHoldsNone) {
    struct Case {
        const char* name;
        const char* keys;
        const char* shown;
    };
    // Design Conc, Opening Area, a dimension and a signed temperature field alike.
    const Case cases[] = {{"fm_conc_entry", "8,5", "8.5"}, {"co2_area", "0,5", "0.5"},
                          {"fm_l", ",25", ".25"},          {"fm_alt", "12,", "12."},
                          {"fm_l", "1,5,3", "1.53"},       {"fm_l", "1.5,", "1.5"}};
    // Keys arrive one at a time. For "1,5,3" the first comma gives "1.", the 5 gives "1.5", the
    // second comma is dropped because a point is already there, and the 3 still lands: "1.53".
    for (const Case& c : cases) {
        NumericEntry* entry = field(c.name);
        QTest::keyClicks(entry, c.keys);
        EXPECT_EQ(entry->text().toStdString(), c.shown) << c.name << " " << c.keys;
    }
    // Needs the signed rule, since the plain one refuses the leading minus.
    NumericEntry* temp = field("fm_temp", &signed_rule);
    QTest::keyClicks(temp, "-12,5");
    EXPECT_EQ(temp->text(), "-12.5");

    NumericEntry* pasted = field("fm_conc_entry");
    paste(pasted, "8,5");
    EXPECT_EQ(pasted->text(), "8.5");
    paste(pasted, "1,2");  // a second decimal point: refused whole
    EXPECT_EQ(pasted->text(), "8.5");
}

TEST_F(FieldRefusalTest, ARefusedKeystrokeOrPasteSaysWhichFieldRefusedWhatAndWhatItTakes) {
    NumericEntry* altitude = field("fm_alt");
    QSignalSpy said(altitude, &NumericEntry::refused);
    // Only the minus is refused. The three digits that follow are accepted, hence the text "300"
    // and a single signal.
    QTest::keyClicks(altitude, "-300");
    EXPECT_EQ(altitude->text(), "300");
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0][0].toString(),
              "\"-\" refused. Altitude (m) takes a number of zero or more: a site below sea level "
              "is calculated as sea level");

    NumericEntry* length = field("fm_l");
    QSignalSpy length_said(length, &NumericEntry::refused);
    QTest::keyClicks(length, "-12");
    EXPECT_EQ(length->text(), "12");
    // The field holds "12" here. The paste is refused whole, so its 5 does not get in; the point
    // then makes "12.", and the comma comes too late. With the earlier minus that makes three
    // refusals, in that order.
    paste(length, "5m");
    QTest::keyClicks(length, ".");
    QTest::keyClick(length, Qt::Key_Comma);
    EXPECT_EQ(length->text(), "12.");
    ASSERT_EQ(length_said.size(), 3);
    EXPECT_TRUE(length_said[0][0].toString().startsWith(
        "\"-\" refused. Length (m) takes a number of zero or more"));
    EXPECT_TRUE(length_said[1][0].toString().startsWith("\"5m\" refused. Length (m) takes"));
    EXPECT_EQ(length_said[2][0].toString(),
              "\",\" refused: Length (m) already holds a decimal point");

    // A deletion that would leave no number names what it would leave.
    NumericEntry* built = field("co2_h");
    QSignalSpy built_said(built, &NumericEntry::refused);
    // The exponent form is accepted when it arrives complete; Backspace would then strip it to
    // "1e".
    paste(built, "1e5");
    QTest::keyClick(built, Qt::Key_Backspace);
    EXPECT_EQ(built->text(), "1e5");
    ASSERT_EQ(built_said.size(), 1);
    EXPECT_TRUE(built_said[0][0].toString().startsWith(
        "Deleting \"5\" refused: it would leave \"1e\", which is no number. Height (m) takes"));

    // Control characters in a paste are shown, not passed on; a long paste is cut.
    paste(built, QString::fromUtf8("1\0"
                                   "2",
                                   3));
    paste(built, QString(100, u'x'));
    ASSERT_EQ(built_said.size(), 3);
    // The explicit length of 3 keeps the text from ending at the null character, and the split
    // literal keeps "\0" and "2" from being read as one octal escape. The message spells the null
    // as \x00.
    EXPECT_TRUE(built_said[1][0].toString().startsWith("\"1\\x002\" refused."));
    // Of the 100 characters pasted, 24 are quoted, followed by an ellipsis.
    EXPECT_TRUE(
        built_said[2][0].toString().startsWith("\"" + QString(24, u'x') + "\u2026\" refused."));
}

TEST_F(FieldRefusalTest, AcceptedEditsAndProgramWritesSayNothing) {
    NumericEntry* entry = field("s_factor");
    QSignalSpy said(entry, &NumericEntry::refused);
    QTest::keyClicks(entry, "12.5");
    // Pasting at the end gives "12.50", and Backspace returns it to "12.5", a deletion that leaves
    // a number and so passes silently.
    paste(entry, "0");
    QTest::keyClick(entry, Qt::Key_Backspace);
    EXPECT_FALSE(entry->write("-3"));  // the program's own writes are refused silently
    EXPECT_TRUE(said.isEmpty());
    EXPECT_EQ(entry->text(), "12.5");
}

TEST_F(FieldRefusalTest, EveryNumericFieldHasItsMeaningUnitAndRuleAsTooltip) {
    // Driven by the help table itself, so a row added there is checked without touching this test.
    // Each entry gets the plain rule, whichever one its page uses.
    for (const FieldHelp& help : field_help_table()) {
        NumericEntry* entry = field(std::string(help.object_name).c_str());
        EXPECT_FALSE(entry->toolTip().isEmpty()) << help.object_name;
        EXPECT_TRUE(entry->toolTip().contains(
            "Takes " + QString::fromUtf8(help.takes.data(), help.takes.size())));
        // Without this guard, a row with no unit would still have to show a bare "Unit: ".
        if (!help.unit.empty()) {
            EXPECT_TRUE(entry->toolTip().contains(
                "Unit: " + QString::fromUtf8(help.unit.data(), help.unit.size())));
        }
    }
}

}  // namespace
}  // namespace brisane::testing
