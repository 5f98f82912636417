/*
 * Sends taps, drags, back presses and text into a headless app and checks who receives them. Each
 * test gets a fresh fixture, whose SetUp starts the app, builds the driver on it and then stacks
 * two buttons over the same square. The button listeners only bump counters in the fixture, so a
 * test drives the input and then compares upperTaps with lowerTaps. The text test puts a receiver
 * of its own in the focus instead.
 */
#include "engine/input/button.h"
#include "engine/input/input.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"
#include "engine/testing/test_driver.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Two full-screen-ish buttons on two canvases; the top one can be made to let taps through.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppOptions options;
    options.headless = true;
    app = std::make_unique<App>(options);
    ASSERT_TRUE(app->Init());
    driver = std::make_unique<TestDriver>(*app);
    Scene* scene = app->Scenes().Create("input");
    lower = MakeButton(scene, "Lower", 0, &lowerTaps);
    upper = MakeButton(scene, "Upper", 10, &upperTaps);
  }
  Button* MakeButton(Scene* scene, const char* name, int order, int* counter) {
    Node* canvas = scene->CreateRoot(std::string(name) + "Canvas");
    canvas->Rect().Stretch();
    canvas->AddComponent<Canvas>()->sortingOrder = order;
    Node* node = canvas->CreateChild(name);
    // Both buttons cover 100 to 500 on each axis, so (300, 300) lies in both and (700, 700) in
    // neither.
    node->Rect().Anchor({0, 0}).Pivot({0, 0}).Position({100, 100}).SizeDelta({400, 400});
    node->AddComponent<Image>();
    auto* button = node->AddComponent<Button>();
    // The listener keeps a raw pointer, so the counter has to outlive the button; the fixture's
    // members do.
    button->AddListener([counter] { ++*counter; });
    return button;
  }

  std::unique_ptr<App> app;
  // Declared after app so that it is destroyed first, being built on *app.
  std::unique_ptr<TestDriver> driver;
  Button* lower = nullptr;
  Button* upper = nullptr;
  int lowerTaps = 0, upperTaps = 0;
};

TEST_F(InputTest, TapsGoToTheTopMostTargetAndGroupsDecideWhatLetsThrough) {
  struct Case {
    const char* what;
    bool blocksRaycasts, groupInteractable, buttonInteractable;
    int upperTaps, lowerTaps;
  };
  const Case cases[] = {
      {"top canvas wins", true, true, true, 1, 0},
      {"group lets taps through", false, true, true, 0, 1},
      {"group not interactable swallows the tap", true, false, true, 0, 0},
      {"button not interactable swallows the tap", true, true, false, 0, 0},
  };
  // The group sits on the upper button's canvas node, so its flags leave the lower button alone.
  auto* group = upper->GetNode().Parent()->AddComponent<CanvasGroup>();
  for (const auto& c : cases) {
    upperTaps = lowerTaps = 0;
    group->blocksRaycasts = c.blocksRaycasts;
    group->interactable = c.groupInteractable;
    upper->interactable = c.buttonInteractable;
    driver->TapAt({300, 300});
    EXPECT_EQ(upperTaps, c.upperTaps) << c.what;
    EXPECT_EQ(lowerTaps, c.lowerTaps) << c.what;
  }
  upperTaps = lowerTaps = 0;
  // The last case left the upper button swallowing taps, so only its being inactive can let this
  // one reach the lower button.
  upper->GetNode().SetActive(false);
  driver->TapAt({300, 300});
  EXPECT_EQ(lowerTaps, 1);  // an inactive node is not there to hit
  driver->TapAt({700, 700});
  EXPECT_EQ(lowerTaps, 1);  // outside every button
}

TEST_F(InputTest, APressThatDragsAwayIsNoTap) {
  // The release at x = 450 is still inside the button, which ends at 500, so it is the distance of
  // 300 that cancels the tap.
  driver->Drag({150, 150}, {450, 150});
  EXPECT_EQ(upperTaps, 0);
  driver->Drag({150, 150}, {155, 152});  // within the drag threshold
  EXPECT_EQ(upperTaps, 1);
}

TEST_F(InputTest, AButtonDestroyedWhileHeldGetsNothingMore) {
  driver->PointerDown({300, 300});
  upper->GetNode().Parent()->Destroy();  // gone at the end of the next frame
  driver->RunFrames(1);
  driver->PointerMove({305, 300});
  driver->PointerMove({500, 300});  // past the drag threshold
  driver->PointerUp({500, 300});
  // The lower button counts nothing either, because the press did not begin on it.
  EXPECT_EQ(upperTaps, 0);
  EXPECT_EQ(lowerTaps, 0);
  driver->TapAt({300, 300});  // and the button below is reachable now
  EXPECT_EQ(lowerTaps, 1);
}

TEST_F(InputTest, BackIsOneEventPerPressAndTextGoesToTheFocus) {
  int backs = 0;
  int id = app->GetInput().AddBackListener([&backs] { ++backs; });
  driver->PressBack();
  // The flag holds until the next frame has run, while the listener is called once.
  EXPECT_TRUE(app->GetInput().BackPressed());
  driver->RunFrames(1);
  EXPECT_FALSE(app->GetInput().BackPressed());
  EXPECT_EQ(backs, 1);
  app->GetInput().RemoveBackListener(id);
  driver->PressBack();
  EXPECT_EQ(backs, 1);

  struct Field : TextInputReceiver {
    std::string typed, composing;
    void OnTextInput(const std::string& text) override { typed += text; }
    void OnTextEditing(const std::string& composition, int) override { composing = composition; }
    void OnTextKey(InputEvent::Key key) override {
      // pop_back drops one byte, a whole character here because the "!" is last; each kana takes
      // three bytes in UTF-8.
      if (key == InputEvent::Key::Backspace && !typed.empty()) typed.pop_back();
    }
  };
  Field field;
  driver->TypeText("lost");  // nobody has the focus
  // The receiver is a local, so the focus must leave it before the test ends; the tap below sees
  // to that.
  app->GetInput().SetFocus(&field);
  driver->TypeText("すし");
  driver->TypeText("!");
  EXPECT_EQ(field.typed, "すし!");
  driver->PressKey(InputEvent::Key::Backspace);
  driver->Compose("ねた");
  // Text being composed is reported apart and does not join the typed text.
  EXPECT_EQ(field.typed, "すし");
  EXPECT_EQ(field.composing, "ねた");
  EXPECT_TRUE(app->GetInput().WantsTextInput());
  driver->TapAt({300, 300});  // a press on anything else ends the editing
  EXPECT_EQ(app->GetInput().Focus(), nullptr);
  driver->TypeText("late");
  EXPECT_EQ(field.typed, "すし");
}

}  // namespace
}  // namespace engine
