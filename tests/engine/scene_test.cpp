/*
 * Runs SceneManager on small inline JSON scenes and checks loading, frame updates, scene
 * replacement, deferred destruction and prefab instances. The behaviours defined here are
 * registered under the names the JSON uses, and that must happen before a load that should create
 * them: the fixture does it in SetUp, the prefab test by itself. After a load, the tests look
 * nodes up by slash-separated path and read the behaviours' counters or the captured log.
 */
#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Load takes step from the component's JSON, so Ticker adds 5 to updates on each frame, while
// Hidden, which gives no step, keeps 1. The counters tell a callback that was missed from one that
// ran twice.
struct Counter : Behaviour {
  int starts = 0, updates = 0, fixed = 0;
  int step = 1;
  void Load(const nlohmann::json& data, const LoadContext&) override { step = data.value("step", 1); }
  void Start() override { ++starts; }
  void Update(float) override { updates += step; }
  void FixedUpdate(float) override { ++fixed; }
};

struct Manager : Behaviour {};

// Ticker pairs a registered component with an unregistered one, so the load has to pass over the
// second without losing the first. Hidden has a Counter on an inactive node, which shows that such
// nodes are loaded but neither started nor updated.
const char* kScene = R"({
  "nodes": [
    {"name": "Canvas", "tags": ["ui"], "rect": {"stretch": true},
     "components": [{"type": "Manager"}],
     "children": [
       {"name": "Panel", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [10, 20], "size": [300, 400]},
        "children": [
          {"name": "Ticker", "components": [{"type": "Counter", "step": 5}, {"type": "NoSuchThing"}]},
          {"name": "Hidden", "active": false, "components": [{"type": "Counter"}]}
        ]}
     ]}
  ]
})";

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponent<Counter>("Counter");
    RegisterComponent<Manager>("Manager");
  }
  SceneManager manager;
};

TEST_F(SceneTest, LoadsTreeFromDataAndWarnsOnceAboutUnknownComponents) {
  log::LogCapture capture;
  Scene* scene = manager.LoadJson("test", nlohmann::json::parse(kScene), "scenes/test.json");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(capture.Count("unknown component type \"NoSuchThing\""), 1u);
  EXPECT_TRUE(capture.Contains("scenes/test.json"));
  EXPECT_TRUE(capture.Contains("Canvas/Panel/Ticker"));
  Node* ticker = manager.Find("Canvas/Panel/Ticker");
  ASSERT_NE(ticker, nullptr);
  EXPECT_EQ(ticker->GetComponent<Counter>()->step, 5);
  EXPECT_TRUE(manager.Find("Canvas")->HasTag("ui"));
  Node* panel = manager.Find("Canvas/Panel");
  // Anchor and pivot are both zero and the parent Canvas is stretched, so the world bounds are
  // simply the position followed by the size.
  EXPECT_EQ(panel->Rect().WorldBounds(), (Rect{10, 20, 300, 400}));
  EXPECT_FALSE(manager.Find("Canvas/Panel/Hidden")->ActiveInHierarchy());
}

TEST_F(SceneTest, UpdatesActiveBehavioursStartingThemOnce) {
  manager.LoadJson("test", nlohmann::json::parse(kScene), "scenes/test.json");
  manager.Update(0.1f);
  manager.Update(0.1f);
  // The second argument is the number of fixed steps, so this one call gives two FixedUpdate
  // calls. With the two frames above, updates reaches 2 * 5 = 10 and starts stays at 1.
  manager.FixedUpdate(1 / 30.0f, 2);
  auto* ticker = manager.Find("Canvas/Panel/Ticker")->GetComponent<Counter>();
  auto* hidden = manager.Find("Canvas/Panel/Hidden")->GetComponent<Counter>();
  EXPECT_EQ(ticker->starts, 1);
  EXPECT_EQ(ticker->updates, 10);
  EXPECT_EQ(ticker->fixed, 2);
  EXPECT_EQ(hidden->starts, 0);
  EXPECT_EQ(hidden->updates, 0);
}

TEST_F(SceneTest, AdditiveLoadsKeepScenesAndSingleLoadsReplaceThemButNotPersistentOnes) {
  manager.LoadJson("a", nlohmann::json::parse(kScene), "a.json");
  // Keeper begins in a scene of its own that the later single load would unload; marking the node
  // persistent is what carries it over.
  Node* keep = manager.Create("extra")->CreateRoot("Keeper");
  keep->AddComponent<Manager>();
  manager.DontDestroyOnLoad(keep);
  manager.LoadJson("b", nlohmann::json::parse(R"({"nodes":[{"name":"Other"}]})"), "b.json", LoadMode::Additive);
  EXPECT_NE(manager.Get("a"), nullptr);
  EXPECT_NE(manager.Find("Other"), nullptr);
  manager.LoadJson("c", nlohmann::json::parse(R"({"nodes":[{"name":"Third"}]})"), "c.json", LoadMode::Single);
  EXPECT_EQ(manager.Get("a"), nullptr);
  EXPECT_EQ(manager.Find("Canvas"), nullptr);
  EXPECT_NE(manager.Find("Keeper"), nullptr);
  // Canvas had a Manager too, so the lookup has one clear answer only because scene "a" went away
  // with its copy.
  EXPECT_EQ(manager.FindSingleton<Manager>(), keep->GetComponent<Manager>());
}

TEST_F(SceneTest, DestroyIsDeferredToTheEndOfTheFrame) {
  manager.LoadJson("test", nlohmann::json::parse(kScene), "scenes/test.json");
  Node* panel = manager.Find("Canvas/Panel");
  panel->Destroy();
  EXPECT_EQ(manager.Find("Canvas/Panel"), nullptr);  // no longer found...
  EXPECT_EQ(manager.Find("Canvas")->ChildCount(), 1u);  // ...but still owned until the sweep
  // No frame runs in this test, so the sweep is called by hand. The parent gives up the node here,
  // so panel must not be used after it.
  manager.RemoveDestroyed();
  EXPECT_EQ(manager.Find("Canvas")->ChildCount(), 0u);
}

TEST_F(SceneTest, BrokenFilesFailWithOneLine) {
  log::LogCapture capture;
  EXPECT_EQ(manager.Load("no_such_scene_anywhere"), nullptr);
  // This is valid JSON but an array instead of an object with nodes, so it fails on its shape and
  // not in the parser.
  EXPECT_EQ(manager.LoadJson("x", nlohmann::json::parse(R"([1,2])"), "x.json"), nullptr);
  EXPECT_EQ(capture.Lines().size(), 2u);
  EXPECT_TRUE(capture.Contains("no_such_scene_anywhere"));
  EXPECT_TRUE(capture.Contains("x.json"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(ScenePrefab, InstantiatesAFileUnderAParentAndTellsLoadListeners) {
  RegisterComponent<Counter>("Counter");
  SceneManager manager;
  std::vector<std::string> loaded;
  manager.AddLoadedListener([&loaded](Scene& scene) { loaded.push_back(scene.Name()); });
  Scene* scene = manager.LoadJson("host", nlohmann::json::parse(R"({"nodes":[{"name":"List"}]})"), "host.json");
  ASSERT_NE(scene, nullptr);
  // The listener has already run when LoadJson returns, so no update is needed before this check.
  EXPECT_EQ(loaded, std::vector<std::string>{"host"});
  // The demo scene serves as a prefab: its root lands under the list, as often as asked.
  Node* list = manager.Find("List");
  Node* first = manager.Instantiate("demo", list);
  Node* second = manager.Instantiate("demo", list);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(list->ChildCount(), 2u);
  // Both instances share this path, so the lookup proves only that the prefab's children came
  // along; the child count above proves there are two.
  EXPECT_NE(manager.Find("List/Canvas/Button"), nullptr);
  log::LogCapture capture;
  EXPECT_EQ(manager.Instantiate("no_such_prefab", list), nullptr);
  EXPECT_TRUE(capture.Contains("no_such_prefab"));
}

}  // namespace
}  // namespace engine
