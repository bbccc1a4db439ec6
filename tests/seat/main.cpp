// Test entry point for the seat tests: a QCoreApplication (the seat server's thread needs one) and, after
// the tests, no child process left, alive or zombie: no seat client and no engine.
#include "engine/enginepipe.h"
#include "support/children.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class CNoChildrenLeft : public ::testing::Environment {
public:
    void TearDown() override {
        CEnginePipe::WaitForEnginesToEnd();
        for (const std::string& child : ChildProcesses())
            ADD_FAILURE() << "child process left behind: " << child;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CNoChildrenLeft);
    return RUN_ALL_TESTS();
}
