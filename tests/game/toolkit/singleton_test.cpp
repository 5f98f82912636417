/*
 * Covers the singleton bases through small classes that each pass themselves as the template
 * argument. The scene-bound kinds live on nodes and are found through the fixture's current scene
 * manager, so their tests step or load scenes. The plain kind needs no scene and is tested without
 * the fixture.
 */
#include "game/toolkit/singletons.h"

#include "engine/core/log.h"
#include "toolkit_fixture.h"

namespace {

class Registry : public Zuno::SceneSingleton<Registry> {
 public:
  int awakened = 0;

 protected:
  void doAwake() override { ++awakened; }
};

class Keeper : public Zuno::PersistentSceneSingleton<Keeper> {};

class Lazy : public Util::SceneSingleton<Lazy> {};

class Counter : public Zuno::Singleton<Counter> {
 public:
  int value = 0;
};

}  // namespace

using SingletonTest = ToolkitFixture;

TEST_F(SingletonTest, ZunoSceneSingletonIsFoundByTypeAndASecondOneRemovesItsOwnObject) {
  {
    engine::log::LogCapture capture;
    // This kind never creates itself: with no object in the scene it logs one line and returns
    // null.
    EXPECT_EQ(Registry::Instance(), nullptr);
    EXPECT_EQ(capture.Count("Registry does not exist"), 1u);
  }
  Registry* first = scene->CreateRoot("Main")->AddComponent<Registry>();
  engine::log::LogCapture capture;
  engine::Node* extra = scene->CreateRoot("Extra");
  Registry* second = extra->AddComponent<Registry>();
  EXPECT_EQ(capture.Count("Registry has already attached to \"Main\""), 1u);
  // The rejected object is only marked here. It stays readable until Frame() sweeps destroyed
  // nodes, so second has to be inspected before that call.
  EXPECT_TRUE(extra->IsDestroyPending());
  EXPECT_EQ(first->awakened, 1);
  EXPECT_EQ(second->awakened, 0);
  EXPECT_EQ(Registry::Instance(), first);
  Frame();
  EXPECT_EQ(scene->Find("Extra"), nullptr);
  first->GetNode().Destroy();
  Frame();
  EXPECT_FALSE(Registry::HasInstance());
}

TEST_F(SingletonTest, APersistentSingletonSurvivesASingleSceneLoad) {
  Keeper* keeper = scene->CreateRoot("Keeper")->AddComponent<Keeper>();
  // A Single load replaces the scenes loaded before it. The keeper outlives that because its node
  // sits in the persistent scene, not in the scene it was created in.
  scenes.Create("next", engine::LoadMode::Single);
  EXPECT_EQ(Keeper::Instance(), keeper);
  EXPECT_EQ(keeper->GetNode().GetScene(), scenes.Persistent());
}

TEST_F(SingletonTest, UtilSceneSingletonCreatesAMissingObjectAndYieldsNoneWhileQuitting) {
  engine::log::LogCapture capture;
  Lazy* made = Lazy::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(capture.Count("Singleton Object(Lazy) is Missing in this scene"), 1u);
  EXPECT_EQ(made->GetNode().Name(), "Lazy (singleton)");
  EXPECT_EQ(made->GetNode().GetScene(), scenes.Persistent());
  EXPECT_EQ(Lazy::Instance(), made);
  Util::SetApplicationQuitting(true);
  EXPECT_EQ(Lazy::Instance(), nullptr);
  // The flag is shared by the whole process. Left on, it would make Instance() return null in
  // tests that run later.
  Util::SetApplicationQuitting(false);
}

TEST(Singleton, APlainSingletonIsMadeOnceOnFirstUse) {
  Counter::Instance().value = 3;
  EXPECT_EQ(Counter::Instance().value, 3);
  EXPECT_EQ(&Counter::Instance(), &Counter::Instance());
}
