// Tests of windows run real widgets on Qt's offscreen platform, with the platform prepared
// as the program prepares it. Linked as an object, this registers itself with every test
// program that links it.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "platform/Afx.h"

namespace {

class QtTestEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
        AfxWinInit();
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[6] = "tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

const testing::Environment* const kRegistered = testing::AddGlobalTestEnvironment(new QtTestEnvironment);

}  // namespace
