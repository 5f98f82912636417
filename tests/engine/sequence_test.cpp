#include "engine/core/node.h"
#include "engine/core/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

Sequence Steps(std::vector<std::string>* log, bool* gate) {
  log->push_back("begin");
  co_await WaitSeconds(0.25);
  log->push_back("after 0.25s");
  co_await WaitSeconds(0.1);
  log->push_back("after 0.35s");
  co_await WaitFrame();
  log->push_back("next frame");
  co_await WaitUntil([gate] { return *gate; });
  log->push_back("gate open");
}

// Runs frames of 0.1 s and records what the log says after each one.
TEST(Sequence, WaitsCountFromTheFrameTimeAndPassLeftoverTimeOn) {
  std::vector<std::string> log;
  bool gate = false;
  Node node("Owner");
  SequenceId id = node.StartSequence(Steps(&log, &gate));
  EXPECT_EQ(log, std::vector<std::string>{"begin"});  // runs at once to the first wait
  node.StepSequences(0.1f);  // the frame it started in is skipped
  node.StepSequences(0.1f);  // 0.1
  node.StepSequences(0.1f);  // 0.2
  EXPECT_EQ(log.size(), 1u);
  node.StepSequences(0.1f);  // 0.3: first wait over, its 0.05 left over counts for the next
  EXPECT_EQ(log.back(), "after 0.25s");
  node.StepSequences(0.1f);  // 0.4: 0.05 + 0.1 >= 0.1
  EXPECT_EQ(log.back(), "after 0.35s");
  node.StepSequences(0.1f);
  EXPECT_EQ(log.back(), "next frame");
  node.StepSequences(0.1f);
  EXPECT_EQ(log.back(), "next frame");
  gate = true;
  EXPECT_TRUE(node.IsSequenceRunning(id));
  node.StepSequences(0.1f);
  EXPECT_EQ(log.back(), "gate open");
  EXPECT_FALSE(node.IsSequenceRunning(id));
}

Sequence Inner(std::vector<std::string>* log) {
  co_await WaitFrame();
  log->push_back("inner done");
}

Sequence Outer(std::vector<std::string>* log) {
  co_await Inner(log);
  log->push_back("outer done");
}

TEST(Sequence, NestedSequencesRunToTheirEndAndLambdasKeepTheirCaptures) {
  std::vector<std::string> log;
  Node node("Owner");
  node.StartSequence(Outer(&log));
  std::string word = "captured";
  node.StartSequence([&log, word]() -> Sequence {
    co_await WaitFrame();
    log.push_back(word);
  });
  node.StepSequences(0.1f);
  EXPECT_TRUE(log.empty());
  node.StepSequences(0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"inner done", "outer done", "captured"}));
  EXPECT_EQ(node.RunningSequenceCount(), 0u);
}

TEST(Sequence, StoppedOrOwnerDestroyedEndsTheSequence) {
  std::vector<std::string> log;
  bool gate = false;
  auto node = std::make_unique<Node>("Owner");
  SequenceId first = node->StartSequence(Steps(&log, &gate));
  node->StartSequence(Steps(&log, &gate));
  node->StopSequence(first);
  EXPECT_FALSE(node->IsSequenceRunning(first));
  EXPECT_EQ(node->RunningSequenceCount(), 1u);
  node.reset();  // the coroutine frame goes with its owner; nothing runs later
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "begin"}));
}

TEST(Sequence, ZeroSecondWaitStillWaitsAFrame) {
  int loops = 0;
  Node node("Owner");
  node.StartSequence([&loops]() -> Sequence {
    for (;;) {
      ++loops;
      co_await WaitSeconds(0);
    }
  });
  node.StepSequences(0.1f);
  node.StepSequences(0.1f);
  node.StepSequences(0.1f);
  EXPECT_EQ(loops, 3);
}

}  // namespace
}  // namespace engine

#include "engine/core/clock.h"

namespace engine {
namespace {

TEST(FrameTimer, FrameTimeAndFixedStepsComeFromTheInjectedClock) {
  ManualClock clock(100);
  FrameTimer timer(clock, 30);
  const double step = 1.0 / 30;
  struct Case {
    double advance;  // clock time passed before the frame
    float deltaTime;
    int fixedSteps;
  };
  const Case cases[] = {
      {0, static_cast<float>(step), 1},             // the first frame runs one step
      {step, static_cast<float>(step), 1},          // on time
      {step * 2.5, static_cast<float>(step * 2.5), 2},  // a long frame: two steps, half left over
      {step / 2, static_cast<float>(step / 2), 1},  // the leftover half completes a step
      {10, 0.25f, 7},                               // a stall is clamped
  };
  for (const auto& c : cases) {
    clock.Advance(c.advance);
    const FrameTime& t = timer.BeginFrame();
    EXPECT_NEAR(t.deltaTime, c.deltaTime, 1e-5) << c.advance;
    EXPECT_EQ(t.fixedSteps, c.fixedSteps) << c.advance;
  }
  EXPECT_EQ(timer.Time().frameCount, 5u);
  EXPECT_NEAR(CurrentFrameTime().time, step * 4 + 10, 1e-6);
}

}  // namespace
}  // namespace engine
