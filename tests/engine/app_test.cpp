#include "engine/app/app.h"
#include "engine/core/component_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

std::vector<std::string>* g_journal = nullptr;

struct Logger : Behaviour {
  void Start() override { g_journal->push_back("start"); }
  void FixedUpdate(float) override { g_journal->push_back("fixed"); }
  void Update(float dt) override {
    g_journal->push_back("update");
    EXPECT_FLOAT_EQ(dt, 1.0f / 30);  // headless frames advance by the fixed step
  }
};

TEST(App, EachFrameRunsInputUpdateSequencesHooksLoadsThenDraws) {
  std::vector<std::string> journal;
  g_journal = &journal;
  AppOptions options;
  options.headless = true;
  App app(options);
  ASSERT_TRUE(app.Init());
  Scene* scene = app.Scenes().Create("frame");
  Node* node = scene->CreateRoot("Node");
  node->AddComponent<Logger>();
  node->StartSequence([&journal]() -> Sequence {
    for (;;) {
      co_await WaitFrame();
      journal.push_back("sequence");
    }
  });
  app.AddFrameHook([&journal](const FrameTime&) { journal.push_back("hook"); });
  app.RunFrames(1);
  // Start comes before the first fixed step; the sequence began this frame and first runs in the
  // next one.
  EXPECT_EQ(journal, (std::vector<std::string>{"start", "fixed", "update", "hook"}));
  journal.clear();
  bool loaded = false;
  app.Scenes().RequestLoad("demo", LoadMode::Additive, [&](Scene* s) {
    loaded = s != nullptr;
    journal.push_back("load");
  });
  app.RunFrames(1);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(journal, (std::vector<std::string>{"fixed", "update", "sequence", "hook", "load"}));
  EXPECT_EQ(app.Time().frameCount, 2u);
  EXPECT_NEAR(app.Time().time, 1.0 / 30, 1e-6);
  EXPECT_GT(app.LastDrawList().QuadCount(), 0u);  // the loaded demo is drawn in the same frame
}

}  // namespace
}  // namespace engine
