/*
 * Gives each UI test a fresh, shown window on fake services, with helpers that send keys and
 * choices as a user would.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/brisane_app.hpp"
#include "app/numeric_field.hpp"
#include "tests/support/fake_services.hpp"
#include "tests/support/window_lookup.hpp"

namespace brisane::testing {

// A real window on the offscreen platform, shown so that Enter and visibility
// behave as on a desktop.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<brisaneApp>(world.services());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Dialogs in the order raised; tests may clear the list between steps.
    std::vector<ShownDialog>& dialogs() { return world.dialogs->shown; }

    static void type(QLineEdit* entry, const QString& keys) {
        entry->setFocus();
        QTest::keyClicks(entry, keys);
    }
    static void pick(QComboBox* menu, const QString& entry) {
        const int index = menu->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        menu->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for choices by the user, so the
        // helper emits it.
        emit menu->activated(index);
    }
    static void press_enter(QWidget* focus) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
    }

    // Declared before the window, so it is destroyed after it and the services outlast their user.
    FakeWorld world;
    std::unique_ptr<brisaneApp> window;
};

}  // namespace brisane::testing
