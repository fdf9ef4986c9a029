// Test entry for suites whose code runs Qt event loops of its own (the HTTPS client)
// without any widget: one QCoreApplication for the process.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
