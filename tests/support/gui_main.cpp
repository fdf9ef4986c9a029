// Test entry for suites that drive real widgets: one QApplication for the process,
// styled as the program styles itself.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/theme.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    brisane::apply_dark_theme(app);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
