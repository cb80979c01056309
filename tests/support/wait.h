#pragma once
// Waiting for something the event loop brings about (a window closing, an
// activation).  QtTest's QTRY_ macros report to QtTest, not to GoogleTest, so
// a condition that never holds would pass unseen there.

#include <QTest>
#include <gtest/gtest.h>

// Processes events until cond holds, for at most five seconds; a test
// failure (and the end of the test) when it never does.
#define VEMB_WAIT_FOR(cond) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 5000)) << "never true: " #cond
