// The window as a keyboard or screen-reader user meets it: where the focus starts, a
// focus frame that can be seen, every field named by its label, mnemonics in the
// menus and in the questions.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "app/theme.hpp"
#include "tests/support/contrast.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

std::string name_of(const QWidget* widget) {
    return widget->objectName().isEmpty() ? widget->metaObject()->className()
                                          : widget->objectName().toStdString();
}

// What a screen reader announces as the control's name. (On Linux Qt gives a menu's
// current entry as its name and its caption through the label relation below.)
QString accessible_name(QWidget* widget) {
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Whether the accessibility tree tells that `label` labels `field`.
bool labelled_by(QWidget* field, const QLabel* label) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field);
    if (face == nullptr) return false;
    for (const auto& [other, relation] : face->relations(QAccessible::Label))
        if (other != nullptr && other->object() == label) return true;
    return false;
}

// The label whose buddy `field` is, if there is one.
const QLabel* label_of(const QWidget* window, const QWidget* field) {
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == field) return label;
    return nullptr;
}

class Accessibility : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Both pages calculated and a room in the project, so that every control there
    // is, the checks lists among them, is on show.
    void show_everything() {
        type(named<NumericEntry>(*window, "fm_l"), "10");
        type(named<NumericEntry>(*window, "fm_w"), "8");
        type(named<NumericEntry>(*window, "fm_h"), "3");
        QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
        window->add_to_project(Calculator::clean_agent);
        window->show_frame("co2");
        type(named<NumericEntry>(*window, "co2_l"), "10");
        type(named<NumericEntry>(*window, "co2_w"), "8");
        type(named<NumericEntry>(*window, "co2_h"), "3");
        QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
        ASSERT_TRUE(dialogs().empty()) << dialogs().front().text;
    }

    // Every control that can take the focus, in the panel and on the page `key`.
    std::vector<QWidget*> focusable_controls(const std::string& key) {
        window->show_frame(key);
        QApplication::processEvents();
        std::vector<QWidget*> controls;
        for (QWidget* root :
             {static_cast<QWidget*>(named<QFrame>(*window, "nav_frame")), window->frame(key)})
            for (QWidget* widget : root->findChildren<QWidget*>())
                if (widget->isVisible() && widget->isEnabled() &&
                    widget->focusPolicy() != Qt::NoFocus && widget->focusProxy() == nullptr)
                    controls.push_back(widget);
        return controls;
    }
};

TEST_F(Accessibility, TheFocusStartsInTheFirstFieldOfTheCleanAgentPage) {
    EXPECT_EQ(QApplication::focusWidget(), named<QLineEdit>(*window, "space_tag_fm"));
    QTest::keyClicks(QApplication::focusWidget(), "Server Hall");
    EXPECT_EQ(named<QLineEdit>(*window, "space_tag_fm")->text(), "Server Hall");
}

TEST_F(Accessibility, EveryControlIsNamedAndEveryFieldByItsLabel) {
    show_everything();
    // The one field without a caption of its own: the second menu of the hazard row,
    // whose caption names the type menu beside it.
    const QSet<QString> uncaptioned = {"co2_subtype"};
    int fields = 0;
    for (const std::string key : {"fm", "co2", "project"}) {
        SCOPED_TRACE(key);
        for (QWidget* control : focusable_controls(key)) {
            SCOPED_TRACE(name_of(control));
            const QString name = accessible_name(control);
            EXPECT_FALSE(name.trimmed().isEmpty());
            const bool field =
                qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control);
            if (!field || uncaptioned.contains(control->objectName())) continue;
            ++fields;
            const QLabel* label = label_of(window.get(), control);
            ASSERT_NE(label, nullptr) << "no label has this field as its buddy";
            QString caption = label->text().trimmed();
            if (caption.endsWith(':')) caption.chop(1);
            EXPECT_EQ(name, caption.trimmed());
            EXPECT_TRUE(labelled_by(control, label));
        }
    }
    // Both pages' fields and the project name were among them.
    EXPECT_GE(fields, 18);
    EXPECT_EQ(accessible_name(named<NumericEntry>(*window, "fm_l")), "Length (m)");
    EXPECT_EQ(accessible_name(named<QLineEdit>(*window, "space_tag_co2")), "Space Tag");
    EXPECT_EQ(accessible_name(named<NumericEntry>(*window, "co2_area")),
              QString::fromUtf8("Opening Area (m\u00B2)"));
    EXPECT_EQ(accessible_name(named<QLineEdit>(*window, "project_name")), "Project Name");
    EXPECT_EQ(accessible_name(named<QComboBox>(*window, "co2_subtype")), "Deep Seated Hazard");
    EXPECT_EQ(accessible_name(named<QPushButton>(*window, "fm_calc_btn")), "Calculate");
    EXPECT_EQ(accessible_name(named<QCheckBox>(*window, "fm_occupied")), "Normally occupied");
}

// A label's buddy is a field the label stands for: one that takes the focus.
TEST_F(Accessibility, EveryBuddyTakesTheFocus) {
    window->show_frame("project");
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == nullptr) continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_NE(label->buddy()->focusPolicy() & Qt::TabFocus, 0);
    }
}

// The frame of the focused control against the colours on both sides of it: the
// page or panel behind the control, and the control's own face inside the frame.
TEST_F(Accessibility, TheFocusFrameStandsOutOnEveryFocusableControl) {
    show_everything();
    int looked_at = 0;
    for (const std::string key : {"fm", "co2", "project"}) {
        SCOPED_TRACE(key);
        for (QWidget* control : focusable_controls(key)) {
            SCOPED_TRACE(name_of(control));
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus());
            const QImage focused = control->grab().toImage();
            control->clearFocus();
            const QImage plain = control->grab().toImage();
            const QWidget* holder = control->parentWidget();
            const QColor behind = holder->palette().color(holder->backgroundRole());
            const int middle = focused.height() / 2;
            const QColor frame = focused.pixelColor(0, middle);
            const QColor inside = focused.pixelColor(2, middle);
            EXPECT_GE(contrast_ratio(frame, behind), 3.0)
                << frame.name().toStdString() << " on " << behind.name().toStdString();
            EXPECT_GE(contrast_ratio(frame, inside), 3.0)
                << frame.name().toStdString() << " by " << inside.name().toStdString();
            // The frame is the focus's alone.
            EXPECT_GE(contrast_ratio(frame, plain.pixelColor(0, middle)), 3.0);
            ++looked_at;
        }
    }
    EXPECT_GE(looked_at, 30);
}

// The controls the dialogs bring (a file dialog's tool buttons, a radio button) are
// framed like the window's own.
TEST(FocusFrame, MarksTheDialogsControlsToo) {
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    auto* tool = new QToolButton(&holder);
    tool->setText("Up");
    tool->setFocusPolicy(Qt::StrongFocus);
    auto* radio = new QRadioButton("Detail View", &holder);
    column->addWidget(tool);
    column->addWidget(radio);
    holder.show();
    holder.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));
    const QColor behind = holder.palette().color(QPalette::Window);
    for (QWidget* control : {static_cast<QWidget*>(tool), static_cast<QWidget*>(radio)}) {
        SCOPED_TRACE(name_of(control));
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        const QImage focused = control->grab().toImage();
        EXPECT_GE(contrast_ratio(focused.pixelColor(0, focused.height() / 2), behind), 3.0);
    }
}

// Alt and a letter reaches every menu and every entry of each.
TEST_F(Accessibility, EveryMenuAndEntryHasAMnemonic) {
    auto* bar = window->findChild<QMenuBar*>("menu_bar");
    ASSERT_NE(bar, nullptr);
    const auto mnemonic = [](const QString& text) {
        const qsizetype at = text.indexOf('&');
        return at >= 0 && at + 1 < text.size() && text[at + 1] != '&' ? text[at + 1].toLower()
                                                                      : QChar();
    };
    QSet<QChar> menu_letters;
    const QList<QAction*> menus = bar->actions();
    ASSERT_FALSE(menus.isEmpty());
    for (QAction* menu_action : menus) {
        SCOPED_TRACE(menu_action->text().toStdString());
        const QChar letter = mnemonic(menu_action->text());
        ASSERT_FALSE(letter.isNull());
        EXPECT_FALSE(menu_letters.contains(letter)) << "two menus share a letter";
        menu_letters.insert(letter);
        QMenu* menu = menu_action->menu();
        ASSERT_NE(menu, nullptr);
        QSet<QChar> letters;
        for (QAction* entry : menu->actions()) {
            if (entry->isSeparator()) continue;
            SCOPED_TRACE(entry->text().toStdString());
            const QChar entry_letter = mnemonic(entry->text());
            ASSERT_FALSE(entry_letter.isNull());
            EXPECT_FALSE(letters.contains(entry_letter)) << "two entries share a letter";
            letters.insert(entry_letter);
        }
    }
}

struct PromptCase {
    const char* name;
    std::function<std::unique_ptr<QMessageBox>()> build;
    std::vector<std::pair<QMessageBox::StandardButton, QString>> buttons;
    QMessageBox::StandardButton default_button;
    QMessageBox::StandardButton escape_button;
};

TEST(Prompts, EveryButtonHasAMnemonicAndTheSafeAnswerIsTheDefault) {
    const std::vector<PromptCase> cases = {
        {"unsaved changes",
         [] { return unsaved_changes_box(nullptr, "The new project has unsaved changes."); },
         {{QMessageBox::Save, "&Save"},
          {QMessageBox::Discard, "&Discard"},
          {QMessageBox::Cancel, "&Cancel"}},
         QMessageBox::Save,
         QMessageBox::Cancel},
        {"yes or no",
         [] { return yes_no_box(nullptr, "Replace Room", "Replace it with this one?"); },
         {{QMessageBox::Yes, "&Yes"}, {QMessageBox::No, "&No"}},
         QMessageBox::No,
         QMessageBox::No},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMessageBox> box = c.build();
        EXPECT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size()));
        for (const auto& [which, text] : c.buttons) {
            ASSERT_NE(box->button(which), nullptr);
            EXPECT_EQ(box->button(which)->text(), text);
        }
        EXPECT_EQ(box->defaultButton(), box->button(c.default_button));
        EXPECT_EQ(box->escapeButton(), box->button(c.escape_button));
    }
    const auto box = unsaved_changes_box(nullptr, "x");
    EXPECT_EQ(box->windowTitle(), "Unsaved Changes");
}

}  // namespace
}  // namespace brisane::testing
