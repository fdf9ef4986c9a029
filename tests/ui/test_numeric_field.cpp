/*
 * Drives the number fields of a real window with key clicks, clipboard pastes and direct writes,
 * and checks which texts survive. Typing is judged key by key, so a refused key simply goes
 * missing, while a paste is judged as one text. The cases share one field within a test, so they
 * clear it with delete_all before the next text goes in.
 */
#include <QApplication>
#include <QClipboard>

#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

class NumericFieldTest : public WindowTest {
protected:
  NumericEntry* field() { return named<NumericEntry>(*window, "fm_l"); }
};

// The expected texts follow from judging each key alone. With "2.5E-2", the E would make "2.5E"
// and is refused, the minus is refused too, and the last 2 lands behind 2.5, which gives "2.52".
TEST_F(NumericFieldTest, TypingKeyByKeyKeepsOnlyAcceptedEdits) {
    struct Case {
        const char* keys;
        const char* result;
    };
    const Case cases[] = {
        {"12", "12"},     {"12.", "12."},  {".5", ".5"},   {"0.25", "0.25"}, {"2.5E-2", "2.52"},
        {" 7", "7"},     {"-5", "5"},     {"+4", "4"},    {"1e5", "15"},    {"1,5", "1.5"},
        {"abc", ""},      {"5m", "5"},     {"-0.1", "0.1"}, {"..5", ".5"},   {"1e+3", "13"},
    };
    for (const auto& c : cases) {
        field()->delete_all();
        type(field(), c.keys);
        EXPECT_EQ(field()->text().toStdString(), c.result) << c.keys;
    }
}

TEST_F(NumericFieldTest, PastedTextPassesWholeOrNotAtAll) {
    struct Case {
        const char* pasted;
        const char* shown;  // nullptr: refused
    };
    const Case cases[] = {{"1e5", "1e5"},   {"-0", "-0"},   {"-0.0", "-0.0"},
                          {"+4", "+4"},     {"-5", nullptr}, {"1,5", "1.5"},
                          {"1,5,2", nullptr}, {"5m", nullptr}, {"1e", nullptr},
                          {"1e999999", "1e999999"}};
    for (const auto& c : cases) {
        // The clearing also carries the refused cases: a refused paste leaves the field as it was,
        // so it shows up as an empty text.
        field()->delete_all();
        QApplication::clipboard()->setText(c.pasted);
        field()->setFocus();
        QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field()->text().toStdString(), c.shown != nullptr ? c.shown : "") << c.pasted;
    }
}

TEST_F(NumericFieldTest, PastedMegabytesAndNulDoNotBreakTheField) {
    field()->delete_all();
    QApplication::clipboard()->setText(QString(1 << 20, QChar('9')));
    field()->setFocus();
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    // QLineEdit keeps at most its maxLength; whatever it holds passes the rule.
    EXPECT_TRUE(brisaneApp::validate_numbers(field()->text()));
    field()->delete_all();
    // The length 3 keeps the NUL inside the text, where a plain C string would end at it. The
    // literal is split because "\02" would be read as one octal escape.
    QApplication::clipboard()->setText(QString::fromUtf8("1\0" "2", 3));
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field()->text(), QString());
    QApplication::clipboard()->setText(QString::fromUtf8("\xd9\xa3"));  // Arabic-Indic three
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field()->text(), QString());
}

TEST_F(NumericFieldTest, InsertingInsideBuildsTextsThatCannotBeTypedInOrder) {
    field()->delete_all();
    type(field(), "15");
    // With the cursor between 1 and 5, the single key "e" turns "15" straight into the complete
    // number "1e5".
    field()->setCursorPosition(1);
    QTest::keyClicks(field(), "e");
    EXPECT_EQ(field()->text(), "1e5");
    // Deleting the last "5" would leave "1e": refused.
    field()->end(false);
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), "1e5");
    field()->selectAll();
    QTest::keyClick(field(), Qt::Key_Delete);
    EXPECT_EQ(field()->text(), "");
}

TEST_F(NumericFieldTest, ProgramWritesPassTheRuleToo) {
    field()->delete_all();
    EXPECT_TRUE(field()->write("12.5"));
    EXPECT_FALSE(field()->write("-3"));
    EXPECT_EQ(field()->text(), "12.5");
    // Even a write that goes around our own methods is put back.
    static_cast<QLineEdit*>(field())->setText("abc");
    EXPECT_EQ(field()->text(), "12.5");
    static_cast<QLineEdit*>(field())->insert("-");
    EXPECT_EQ(field()->text(), "12.5");
    EXPECT_FALSE(field()->insert_text(0, "-"));
    // A pasted "-0" passes on its own, but here it would make "-012.5", so the text as a whole
    // decides.
    EXPECT_FALSE(field()->insert_text(0, "-0"));
    EXPECT_EQ(field()->text(), "12.5");
    EXPECT_TRUE(dialogs().empty());  // refusals are silent
}

TEST_F(NumericFieldTest, OpeningFieldsCarryTheSameRule) {
    for (NumericEntry* entry :
         {named<NumericEntry>(*window, "co2_area"), named<NumericEntry>(*window, "co2_height")}) {
        EXPECT_EQ(entry->text(), "0");
        entry->delete_all();
        type(entry, "-2.5x");
        EXPECT_EQ(entry->text(), "2.5");
    }
}

}  // namespace
}  // namespace brisane::testing
