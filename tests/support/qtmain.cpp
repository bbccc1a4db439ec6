// Test entry point for tests that use widgets: a QApplication on the offscreen platform, so the tests
// run without a display (also when CTest lists the tests at build time).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
