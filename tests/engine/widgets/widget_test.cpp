/*
 * Drives the input field, toggle, slider and scroll view the way a player would, through taps,
 * drags and typed text sent into a headless app. The fixture builds an empty canvas, and each test
 * adds its nodes, attaches a widget, then compares the widget's state with what its callbacks
 * recorded. Injected events take effect when the app runs frames, so checks come after a driver
 * call or RunFrames. Changes made directly on a widget are checked at once.
 */
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/headless/headless_backend.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"
#include "engine/render/pixel_image.h"
#include "engine/testing/test_driver.h"
#include "engine/text/text.h"
#include "engine/widgets/input_field.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/toggle_slider.h"

using namespace engine;

// A headless app with one canvas filling the screen; widgets are built on it in code.
class WidgetTest : public ::testing::Test {
 protected:
  // EXPECT is used because a fatal ASSERT cannot return from a constructor. If Init fails, the
  // test is marked as failed but still runs on.
  WidgetTest() : app(AppOptions{.headless = true}), driver(app) {
    EXPECT_TRUE(app.Init());
    canvas = app.Scenes().Create("ui", LoadMode::Single)->CreateRoot("Canvas");
    canvas->Rect().Stretch();
    canvas->AddComponent<Canvas>();
  }
  // A node with an image (the tap target) at a place of the screen.
  Node* Box(const std::string& name, Vec2 position, Vec2 size, Node* parent = nullptr) {
    // Anchor and pivot both sit at the top left, so a position is the box's top-left corner with y
    // growing downwards. Directly on the canvas these are screen coordinates: {100, 400} with size
    // {800, 60} covers x from 100 to 900.
    Node* node = (parent ? parent : canvas)->CreateChild(name);
    node->Rect().Anchor({0, 0}).Pivot({0, 0}).Position(position).SizeDelta(size);
    node->AddComponent<Image>();
    return node;
  }
  // Only hands the event over; run a frame afterwards before checking its effect. Several events
  // sent before one frame arrive in order.
  void Send(InputEvent event) { app.Headless()->Inject(event); }

  // Must stay declared before the driver, which is constructed from it; members are initialised in
  // declaration order.
  App app;
  TestDriver driver;
  Node* canvas = nullptr;
};

TEST_F(WidgetTest, AnInputFieldTakesTypedTextAndShowsTheCompositionWhileComposing) {
  Node* node = Box("Field", {100, 100}, {600, 120});
  Text* label = node->CreateChild("Label")->AddComponent<Text>();
  auto* field = node->AddComponent<InputField>();
  field->textComponent = label;
  field->characterLimit = 5;
  std::vector<std::string> changes, ends;
  field->onValueChanged = [&](const std::string& text) { changes.push_back(text); };
  field->onEndEdit = [&](const std::string& text) { ends.push_back(text); };

  driver.TypeText("lost");  // nobody has the focus yet
  EXPECT_EQ(field->GetText(), "");
  ASSERT_TRUE(driver.Tap("Canvas/Field"));
  EXPECT_TRUE(field->IsFocused());
  EXPECT_TRUE(app.GetInput().WantsTextInput());

  // Text still being composed shows in the label but stays out of GetText and raises no change
  // until it is committed.
  Send({InputEvent::Type::TextEditing, {}, "すし", 2});
  app.RunFrames(1);
  EXPECT_EQ(field->GetText(), "");
  EXPECT_EQ(label->GetText(), "すし");
  EXPECT_TRUE(changes.empty());  // composing is not a change yet
  driver.TypeText("寿司");
  EXPECT_EQ(field->Composition(), "");
  // Two characters are already there and five more arrive, so only three fit under the limit of
  // five.
  driver.TypeText("ネタです!");  // cut at five characters
  EXPECT_EQ(field->GetText(), "寿司ネタで");
  EXPECT_EQ(label->GetText(), "寿司ネタで");
  // One change per committed piece of text, not per character, and it carries the text after the
  // cut.
  EXPECT_EQ(changes, (std::vector<std::string>{"寿司", "寿司ネタで"}));
  Send({InputEvent::Type::TextKey, {}, {}, 0, InputEvent::Key::Backspace});
  app.RunFrames(1);
  EXPECT_EQ(field->GetText(), "寿司ネタ");  // one character, not one byte
  EXPECT_EQ(changes.back(), "寿司ネタ");
  // All three events fall in the same frame. The Backspace comes between two composition events,
  // so it must not delete from the committed text.
  Send({InputEvent::Type::TextEditing, {}, "か", 1});
  Send({InputEvent::Type::TextKey, {}, {}, 0, InputEvent::Key::Backspace});  // the IME's key while composing
  Send({InputEvent::Type::TextEditing, {}, "", 0});
  app.RunFrames(1);
  EXPECT_EQ(field->GetText(), "寿司ネタ");

  driver.TypeText("\n");  // a single line ends editing on a line break
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"寿司ネタ"});
  EXPECT_FALSE(app.GetInput().WantsTextInput());

  // A tap elsewhere ends editing too; a tap on the field itself keeps it.
  Box("Elsewhere", {100, 600}, {300, 300});
  // The first tap focuses the field again and the second must not end editing; otherwise the list
  // below would hold a third entry.
  driver.Tap("Canvas/Field");
  driver.Tap("Canvas/Field");
  EXPECT_TRUE(field->IsFocused());
  driver.Tap("Canvas/Elsewhere");
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"寿司ネタ", "寿司ネタ"}));
}

TEST_F(WidgetTest, LineTypesTreatLineBreaksAsInputOrAsTheEnd) {
  struct Case {
    InputField::LineType type;
    std::string typed;
    std::string text;
    bool stillFocused;
  };
  // The carriage return and line feed count as one break. Where the break ends editing, what
  // follows it is dropped, so "cd" never reaches the text.
  const Case cases[] = {
      {InputField::LineType::SingleLine, "ab\ncd", "ab", false},
      {InputField::LineType::MultiLineSubmit, "ab\r\ncd", "ab", false},
      {InputField::LineType::MultiLineNewline, "ab\r\ncd", "ab\ncd", true},
  };
  for (const Case& c : cases) {
    Node* node = Box("Field", {0, 0}, {300, 100});
    auto* field = node->AddComponent<InputField>();
    field->lineType = c.type;
    field->ActivateInputField();
    driver.TypeText(c.typed);
    EXPECT_EQ(field->GetText(), c.text) << static_cast<int>(c.type);
    EXPECT_EQ(field->IsFocused(), c.stillFocused) << static_cast<int>(c.type);
    // The Return key does the same as a typed line break.
    field->SetTextWithoutNotify("ab");
    // The first two cases lost the focus to the typed break, so the field is activated again
    // before Return is sent.
    field->ActivateInputField();
    Send({InputEvent::Type::TextKey, {}, {}, 0, InputEvent::Key::Return});
    app.RunFrames(1);
    EXPECT_EQ(field->GetText(), c.stillFocused ? "ab\n" : "ab") << static_cast<int>(c.type);
    EXPECT_EQ(field->IsFocused(), c.stillFocused) << static_cast<int>(c.type);
    field->DeactivateInputField();
    // The node is destroyed and a frame run before the next pass creates another one with the same
    // name and place.
    node->Destroy();
    app.RunFrames(1);
  }
}

TEST_F(WidgetTest, AScrollViewFollowsTheDragGlidesOnAndStopsAtTheEdge) {
  Node* view = Box("View", {100, 200}, {400, 400});
  // Blue behind the red content: a blue channel of zero at a sampled point inside the view shows
  // that the content covers it.
  view->GetComponent<Image>()->color = {0, 0, 1, 1};
  Node* content = view->CreateChild("Content");
  content->Rect().Anchor({0, 0}).Pivot({0, 0}).SizeDelta({400, 1200});
  content->AddComponent<Image>()->color = {1, 0, 0, 1};
  auto* scroll = view->AddComponent<ScrollView>();
  scroll->content = content;
  // The content is clipped to the view: red inside it, nothing of it below.
  app.RunFrames(1);
  PixelImage frame;
  // The view spans y 200 to 600, while the unclipped content would reach down to 1400. The sample
  // at y 900 therefore shows red only if clipping fails.
  ASSERT_TRUE(driver.Capture(testing::TempDir() + "scroll_view.png"));
  ASSERT_TRUE(LoadPng(testing::TempDir() + "scroll_view.png", frame));
  EXPECT_EQ(frame.At(300, 400)[0], 255);
  EXPECT_EQ(frame.At(300, 400)[2], 0);
  EXPECT_LT(frame.At(300, 900)[0], 20) << "content drawn outside the view";
  EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.0f);

  scroll->inertia = false;
  driver.Drag({300, 500}, {300, 300}, 5);  // 200 up: the content moves up by as much
  EXPECT_NEAR(content->Rect().anchoredPosition.y, -200, 0.01);
  // The content is 1200 tall in a view of 400, which leaves 800 to scroll. 1 is the top and 0 the
  // bottom, so 200 down gives 0.75.
  EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1.0f - 200.0f / 800.0f, 1e-4);
  app.RunFrames(10);
  EXPECT_NEAR(content->Rect().anchoredPosition.y, -200, 0.01);

  scroll->inertia = true;
  // Starts from -200 and drags 100 further, so the finger alone would leave the content at -300.
  driver.Drag({300, 500}, {300, 400}, 2);  // a quick flick
  float released = content->Rect().anchoredPosition.y;
  EXPECT_LT(released, -300 - 1);  // the release frame already glides past the finger
  app.RunFrames(3);
  EXPECT_LT(content->Rect().anchoredPosition.y, released - 1);  // still moving
  // Long enough for the glide to die out. The velocity must reach exactly zero, not just become
  // small, for the exact comparison below to hold.
  app.RunFrames(200);
  float rest = content->Rect().anchoredPosition.y;
  EXPECT_GE(rest, -800.0f);
  app.RunFrames(10);
  EXPECT_EQ(content->Rect().anchoredPosition.y, rest);  // and it has come to rest
  EXPECT_EQ(scroll->Velocity(), (Vec2{0, 0}));

  driver.Drag({300, 300}, {300, 1500}, 4);  // far past the top: held at the edge
  EXPECT_NEAR(content->Rect().anchoredPosition.y, 0, 0.01);
  EXPECT_NEAR(content->Rect().anchoredPosition.x, 0, 0.01);  // horizontal is off

  scroll->SetVerticalNormalizedPosition(0.0f);
  EXPECT_NEAR(content->Rect().anchoredPosition.y, -800, 0.01);
  scroll->horizontal = true;
  content->Rect().sizeDelta = {1000, 1200};
  scroll->SetNormalizedPosition({0.5f, 0.5f});
  // The content is now 600 wider than the view, so half way is -300 across; half of the 800
  // vertical range gives -400.
  EXPECT_NEAR(content->Rect().anchoredPosition.x, -300, 0.01);
  EXPECT_NEAR(content->Rect().anchoredPosition.y, -400, 0.01);
}

TEST_F(WidgetTest, AToggleFlipsOnATapAndASliderFollowsTheFinger) {
  Node* toggleNode = Box("Toggle", {100, 100}, {100, 100});
  Node* check = toggleNode->CreateChild("Check");
  auto* toggle = toggleNode->AddComponent<Toggle>();
  toggle->graphic = check;
  // Sets the starting state without calling the callback, so the list holds only changes made by
  // taps.
  toggle->SetIsOnWithoutNotify(false);
  std::vector<bool> toggled;
  toggle->onValueChanged = [&](bool on) { toggled.push_back(on); };
  driver.Tap("Canvas/Toggle");
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(check->ActiveSelf());
  driver.Tap("Canvas/Toggle");
  EXPECT_EQ(toggled, (std::vector<bool>{true, false}));
  EXPECT_FALSE(check->ActiveSelf());
  // The toggle is off at this point, so a tap that still worked would turn it on.
  toggle->interactable = false;
  driver.Tap("Canvas/Toggle");
  EXPECT_FALSE(toggle->IsOn());

  Node* sliderNode = Box("Slider", {100, 400}, {800, 60});
  Node* fill = sliderNode->CreateChild("Fill");
  Node* handle = sliderNode->CreateChild("Handle");
  auto* slider = sliderNode->AddComponent<Slider>();
  slider->fillRect = fill;
  slider->handleRect = handle;
  std::vector<float> values;
  int lifted = 0;
  slider->onValueChanged = [&](float v) { values.push_back(v); };
  slider->onPointerUp = [&] { ++lifted; };
  // The slider runs from x 100 to 900, so 700 gives (700 - 100) / 800 = 0.75. The fill's right
  // anchor and the handle's anchor take the same fraction.
  driver.TapAt({700, 430});  // three quarters along
  EXPECT_NEAR(slider->Value(), 0.75f, 1e-4);
  EXPECT_NEAR(fill->Rect().anchorMax.x, 0.75f, 1e-4);
  EXPECT_NEAR(handle->Rect().anchorMin.x, 0.75f, 1e-4);
  EXPECT_EQ(lifted, 1);
  // 1000 would work out as 1.125 and is held at 1. The whole drag counts as one release.
  driver.Drag({700, 430}, {1000, 430}, 3);  // past the end: held at the maximum
  EXPECT_EQ(slider->Value(), 1.0f);
  EXPECT_EQ(lifted, 2);

  slider->minValue = 0;
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  // Rounded to the nearest whole number, so 6.6 becomes 7, while -3 below is held at the minimum.
  slider->SetValue(6.6f);
  EXPECT_EQ(slider->Value(), 7.0f);
  slider->SetValue(-3);
  EXPECT_EQ(slider->Value(), 0.0f);
  // Setting the value from code raises the callback too, with the value after clamping.
  EXPECT_EQ(values.back(), 0.0f);
}
