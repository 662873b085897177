// Test support: a fixture whose thread has an anchor block and a message queue for the length of
// each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/pm.h"

namespace pevrold::platform::testing {

class MessageQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(hmq_, 0u);
    }
    void TearDown() override {
        EXPECT_TRUE(WinDestroyMsgQueue(hmq_));
        EXPECT_TRUE(WinTerminate(hab_));
    }

    // Takes and dispatches the queue's messages until WM_QUIT.
    void RunUntilQuit() {
        QMSG qmsg;
        while (WinGetMsg(hab_, &qmsg, 0, 0, 0)) {
            WinDispatchMsg(hab_, &qmsg);
        }
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
};

}  // namespace pevrold::platform::testing
