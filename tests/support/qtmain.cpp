// Test entry point for tests that use widgets: a QApplication on the offscreen platform, so the tests
// run without a display (also when CTest lists the tests at build time). After the tests no child
// process may be left, alive or zombie, once released engines have had their grace period.
#include "engine/enginepipe.h"
#include "support/children.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class CNoChildrenLeft : public ::testing::Environment {
public:
    void TearDown() override {
        // Engines released by the last tests may still be in their grace period.
        CEnginePipe::WaitForEnginesToEnd();
        for (const std::string& child : ChildProcesses())
            ADD_FAILURE() << "child process left behind: " << child;
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CNoChildrenLeft);
    return RUN_ALL_TESTS();
}
