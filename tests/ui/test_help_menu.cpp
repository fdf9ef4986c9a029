// The Help menu: the About box with the program's version, standards and licences, and
// the update check on demand (its answers are tested against a server in tests/update).
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "app/about_dialog.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

using HelpMenu = WindowTest;

TEST_F(HelpMenu, ComesLastWithTheGuideAboutAndCheckForUpdates) {
    auto* bar = window->findChild<QMenuBar*>("menu_bar");
    ASSERT_NE(bar, nullptr);
    QAction* last = bar->actions().back();
    EXPECT_EQ(last->text(), "&Help");
    ASSERT_NE(last->menu(), nullptr);
    QStringList entries;
    for (const QAction* entry : last->menu()->actions())
        if (!entry->isSeparator()) entries.append(entry->text());
    EXPECT_EQ(entries, QStringList({"User &Guide", "&About Brisane Design Tool",
                                    "Check for &Updates"}));
    EXPECT_EQ(last->menu()->actions().at(0), named<QAction>(*window, "guide_action"));
    EXPECT_EQ(last->menu()->actions().at(2), named<QAction>(*window, "about_action"));
    EXPECT_EQ(last->menu()->actions().at(3), named<QAction>(*window, "check_updates_action"));
}

TEST_F(HelpMenu, AboutShowsTheRunningVersion) {
    // Nothing of it is built before it is asked for.
    EXPECT_EQ(window->findChild<QDialog*>("about_dialog"), nullptr);
    named<QAction>(*window, "about_action")->trigger();
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].kind, "about");
    EXPECT_EQ(dialogs()[0].text, "1.0.1");
}

// Without a built-in address there is nothing to ask: the check says so at once.
TEST_F(HelpMenu, ACheckWithoutAnAddressSaysWhy) {
    named<QAction>(*window, "check_updates_action")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().empty(); }, 5000));
    EXPECT_EQ(dialogs()[0].kind, "error");
    EXPECT_EQ(dialogs()[0].text, "Could not check for updates: this build has no update address");
    EXPECT_TRUE(named<QAction>(*window, "check_updates_action")->isEnabled());
}

struct Licence {
    const char* library;
    const char* licence;
};

TEST(AboutBox, NamesTheVersionTheStandardsAndEveryLibrarysLicence) {
    const auto dialog = make_about_dialog(nullptr, "1.0.1");
    EXPECT_EQ(dialog->windowTitle(), "About Brisane Design Tool");
    const auto* heading = dialog->findChild<QLabel*>("about_heading");
    ASSERT_NE(heading, nullptr);
    QTextDocument head;
    head.setHtml(heading->text());
    const QString head_text = head.toPlainText();
    for (const char* part : {"Brisane Design Tool", "Version 1.0.1", "NFPA 2001", "NFPA 12",
                             "edition", "is not recorded", "exposure limits", "leakage curves"})
        EXPECT_TRUE(head_text.contains(part)) << part;

    const auto* licences = dialog->findChild<QTextBrowser*>("about_licences");
    ASSERT_NE(licences, nullptr);
    const QString text = licences->toPlainText();
    const Licence table[] = {
        {"Qt ", "GNU Lesser General Public License, version 3"},
        {"libharu", "zlib/libpng License"},
        {"FriBidi", "GNU Lesser General Public License, version 2.1 or later"},
        {"libzip", "BSD 3-Clause License"},
        {"OpenSSL", "Apache License 2.0"},
        {"nlohmann-json", "MIT License"},
        {"simdjson", "Apache License 2.0"},
    };
    for (const Licence& row : table) {
        // Named, not bound: clang does not let a lambda take a structured binding.
        const char* library = row.library;
        const char* licence = row.licence;
        SCOPED_TRACE(library);
        // The licence on the library's own line.
        const QStringList lines = text.split('\n');
        const auto line =
            std::find_if(lines.begin(), lines.end(),
                         // A copy: clang takes no structured binding by reference.
                         [name = library](const QString& l) { return l.contains(name); });
        ASSERT_NE(line, lines.end());
        EXPECT_TRUE(line->contains(licence)) << line->toStdString();
    }
    EXPECT_TRUE(text.contains(QString("Qt ") + qVersion()));
    EXPECT_TRUE(text.contains("All rights reserved"));
    EXPECT_TRUE(text.contains("without warranty"));
}

// The real dialog, as Help > About opens it: modal, and closed by its button.
TEST(AboutBox, TheProductionDialogOpensModalAndCloses) {
    QWidget parent;
    parent.show();
    QString seen_title;
    bool modal = false;
    QTimer look;  // until the dialog is up, then once
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        if (shown == nullptr || !shown->isVisible()) return;
        look.stop();
        seen_title = shown->windowTitle();
        modal = shown->isModal();
        auto* buttons = shown->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* close = buttons->button(QDialogButtonBox::Close);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), "&Close");
        close->click();
    });
    look.start(10);
    Dialogs().show_about(&parent, "1.0.1");
    EXPECT_EQ(seen_title, "About Brisane Design Tool");
    EXPECT_TRUE(modal);
}

}  // namespace
}  // namespace brisane::testing
