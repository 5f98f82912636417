/*
 * Checks the node tree without an app: paths and order of children, the lifecycle calls components
 * get, and the layout of rectangles. The lifecycle tests attach components that append to a
 * journal, change the tree, and compare the whole journal, so a missing, extra or misplaced call
 * fails. No frames run here, so Start and Update stay out of the expected journals. The layout
 * tests set RectTransform fields and read the world results back.
 */
#include "engine/core/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// Writes every lifecycle call into a shared journal.
struct Recorder : Behaviour {
  explicit Recorder(std::vector<std::string>* journal, std::string tag = "") : m_journal(journal), m_tag(std::move(tag)) {}
  void Awake() override { Note("awake"); }
  void OnEnable() override { Note("enable"); }
  void Start() override { Note("start"); }
  void Update(float) override { Note("update"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void Note(const std::string& what) { m_journal->push_back(m_tag + what); }
  // Borrowed, and written to even while the nodes are torn down, so each test declares its journal
  // before the root node.
  std::vector<std::string>* m_journal;
  std::string m_tag;
};

TEST(NodeTree, ChildrenKeepOrderAndAreFoundByPath) {
  Node root("Root");
  Node* panel = root.CreateChild("Panel");
  panel->CreateChild("A");
  Node* b = panel->CreateChild("B");
  Node* label = b->CreateChild("Label");
  EXPECT_EQ(root.Find("Panel/B/Label"), label);
  EXPECT_EQ(root.Find("Panel/Missing"), nullptr);
  EXPECT_EQ(label->Path(), "Root/Panel/B/Label");
  b->SetSiblingIndex(0);
  EXPECT_EQ(panel->Child(0)->Name(), "B");
  EXPECT_EQ(b->SiblingIndex(), 0);
  label->SetParent(panel);
  EXPECT_EQ(root.Find("Panel/Label"), label);
  // A, B and the Label that has just moved up from B.
  EXPECT_EQ(panel->ChildCount(), 3u);
  // A node cannot move under its own descendant.
  panel->SetParent(label);
  // The refused move leaves the tree as it was.
  EXPECT_EQ(panel->Parent(), &root);
}

TEST(NodeTree, ActiveInHierarchyFollowsAncestorsAndDrivesEnableDisable) {
  std::vector<std::string> journal;
  Node root("Root");
  Node* child = root.CreateChild("Child");
  child->AddComponent<Recorder>(&journal);
  root.SetActive(false);
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());
  // The component is already disabled through the root, so switching the child off adds no second
  // "disable".
  child->SetActive(false);
  root.SetActive(true);  // child still inactive by itself: no enable
  child->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"awake", "enable", "disable", "enable"}));
}

TEST(NodeTree, EnableRunsParentsFirstAndDisableChildrenFirst) {
  std::vector<std::string> journal;
  Node root("Root");
  root.AddComponent<Recorder>(&journal, "root:");
  root.CreateChild("Child")->AddComponent<Recorder>(&journal, "child:");
  // Drops the awake and enable notes from the setup, leaving just those of the two switches below.
  journal.clear();
  root.SetActive(false);
  root.SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"child:disable", "root:disable", "root:enable", "child:enable"}));
}

TEST(NodeTree, ComponentsByTypeAndTags) {
  std::vector<std::string> journal;
  Node root("Root");
  Node* child = root.CreateChild("Child");
  auto* recorder = child->AddComponent<Recorder>(&journal);
  EXPECT_EQ(child->GetComponent<Recorder>(), recorder);
  EXPECT_EQ(root.GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(root.GetComponentInChildren<Recorder>(), recorder);
  EXPECT_EQ(root.FindComponent<Recorder>("Child"), recorder);
  EXPECT_EQ(root.FindComponent<Recorder>("Nobody"), nullptr);
  // The search starts at the node itself, so the child finds its own component.
  EXPECT_EQ(child->GetComponentInParent<Recorder>(), recorder);
  child->AddTag("enemy");
  child->AddTag("enemy");
  EXPECT_TRUE(child->HasTag("enemy"));
  EXPECT_EQ(child->Tags().size(), 1u);
  child->RemoveTag("enemy");
  EXPECT_FALSE(child->HasTag("enemy"));
  // Disabled by hand first, so the removal below adds only "destroy" and no second "disable".
  recorder->SetEnabled(false);
  child->RemoveComponent(recorder);
  EXPECT_EQ(journal, (std::vector<std::string>{"awake", "enable", "disable", "destroy"}));
}

// Reads its child's component in OnDisable and OnDestroy, as widgets do with their labels.
struct ChildReader : Component {
  // Assigned after AddComponent has returned, so hooks that run during the adding must not use it.
  std::vector<std::string>* journal = nullptr;
  void OnDisable() override { journal->push_back("reader sees " + GetNode().Child(0)->Name()); }
  void OnDestroy() override { journal->push_back("reader still sees " + GetNode().Child(0)->Name()); }
};

TEST(NodeTree, DestroyingANodeDisablesTheWholeSubtreeBeforeAnyOfItGoes) {
  std::vector<std::string> journal;
  auto root = std::make_unique<Node>("Root");
  root->AddComponent<Recorder>(&journal, "root:");
  root->CreateChild("Child")->AddComponent<Recorder>(&journal, "child:");
  root->AddComponent<ChildReader>()->journal = &journal;
  journal.clear();
  // Unlike SetActive(false), destruction disables the root's components before the child's.
  // Destroying then goes from the child up, yet the child node itself has to last until the root's
  // components have had OnDestroy, since the reader still asks for its name.
  root.reset();
  EXPECT_EQ(journal, (std::vector<std::string>{"root:disable", "reader sees Child", "child:disable", "child:destroy",
                                               "root:destroy", "reader still sees Child"}));
}

struct TransformCase {
  const char* what;
  // Anchors and pivot are fractions, of the parent and of the node itself; sizeDelta is added to
  // the span between the anchors.
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect expectedWorldBounds;  // inside a 1000x2000 parent whose top-left is at (0,0)
};

TEST(RectTransform, LaysOutInsideTheParentRectangle) {
  // Take the bottom strip: the anchors span 1000 by 0, so the size is 1000 by 200. The pivot point
  // is (500, 2000) moved by -10 to (500, 1990), and going back by half the width and the full
  // height gives the corner (0, 1790). In the stretched case a sizeDelta of (-20, -40) leaves 980
  // by 1960, centred, hence margins of 10 and 20.
  const TransformCase cases[] = {
      {"centred fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {400, 950, 200, 100}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 980, 1960}},
      {"top-left pinned, pivot top-left", {0, 0}, {0, 0}, {0, 0}, {30, 40}, {100, 50}, {30, 40, 100, 50}},
      {"bottom strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 200}, {0, 1790, 1000, 200}},
  };
  for (const auto& c : cases) {
    Node parent("Parent");
    // With equal anchors the span is zero, so sizeDelta alone is the parent's size.
    parent.Rect().anchorMin = parent.Rect().anchorMax = {0, 0};
    parent.Rect().pivot = {0, 0};
    parent.Rect().sizeDelta = {1000, 2000};
    Node* child = parent.CreateChild("Child");
    RectTransform& t = child->Rect();
    t.anchorMin = c.anchorMin;
    t.anchorMax = c.anchorMax;
    t.pivot = c.pivot;
    t.anchoredPosition = c.anchoredPosition;
    t.sizeDelta = c.sizeDelta;
    Rect bounds = t.WorldBounds();
    EXPECT_NEAR(bounds.x, c.expectedWorldBounds.x, 1e-3) << c.what;
    EXPECT_NEAR(bounds.y, c.expectedWorldBounds.y, 1e-3) << c.what;
    EXPECT_NEAR(bounds.w, c.expectedWorldBounds.w, 1e-3) << c.what;
    EXPECT_NEAR(bounds.h, c.expectedWorldBounds.h, 1e-3) << c.what;
  }
}

TEST(RectTransform, RotationScaleAndWorldPositionCompose) {
  Node parent("Parent");
  parent.Rect().anchoredPosition = {100, 0};
  parent.Rect().rotation = {0, 0, 90};  // counter-clockwise on a y-down screen
  parent.Rect().scale = {2, 2};
  Node* child = parent.CreateChild("Child");
  child->Rect().anchoredPosition = {10, 0};
  // Comparing the two positions cancels out where the parent itself lies.
  Vec2 parentPos = parent.Rect().WorldPosition();
  Vec2 childPos = child->Rect().WorldPosition();
  // Local +x of the parent points up the screen after the turn, and is twice as long.
  EXPECT_NEAR(childPos.x - parentPos.x, 0, 1e-3);
  // The offset of 10 doubled by the scale is 20, and up is negative y.
  EXPECT_NEAR(childPos.y - parentPos.y, -20, 1e-3);
  // The setter has to undo the parent's turn and scale for the point to read back unchanged.
  child->Rect().SetWorldPosition({700, 300});
  EXPECT_NEAR(child->Rect().WorldPosition().x, 700, 1e-3);
  EXPECT_NEAR(child->Rect().WorldPosition().y, 300, 1e-3);
  EXPECT_TRUE(child->Rect().ContainsWorldPoint({700, 300}));
}

}  // namespace
}  // namespace engine
