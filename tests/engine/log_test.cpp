/*
 * Checks that a LogCapture collects lines while it lives, whatever the print level, from another
 * thread too, and alongside a second capture.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <thread>

using engine::log::Level;
using engine::log::LogCapture;

TEST(Log, CaptureKeepsLinesOfEveryLevelInOrder) {
  LogCapture capture;
  engine::log::SetLevel(Level::Error);  // printing is filtered, capturing is not
  engine::log::Debug("first");
  engine::log::Error("second");
  // The level is shared state that outlasts this test, so it is not left at Error.
  engine::log::SetLevel(Level::Info);
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, Level::Debug);
  EXPECT_EQ(lines[0].text, "first");
  EXPECT_EQ(lines[1].level, Level::Error);
  EXPECT_TRUE(capture.Contains("seco"));
  EXPECT_FALSE(capture.Contains("third"));
}

TEST(Log, CaptureEndsWithItsScopeAndSeesOtherThreads) {
  auto outer = std::make_unique<LogCapture>();
  {
    LogCapture inner;
    // Joining first ensures the line is logged before it is counted.
    std::thread([] { engine::log::Info("from a worker"); }).join();
    EXPECT_EQ(inner.Count("from a worker"), 1u);
  }
  engine::log::Info("after inner");
  EXPECT_EQ(outer->Count("from a worker"), 1u);
  EXPECT_EQ(outer->Count("after inner"), 1u);
}
