/*
 * Runs tweens and sound controls in a headless app, stepping whole frames by hand. The tween test
 * samples one box twice per frame, from a sequence inside the frame and again after the frame
 * returns, and derives the order of the two from the difference. The sound test sends taps through
 * the driver and follows each one to the widget, the manager's settings, the key-value store and
 * the simulated channels. Controls read their settings when they start, so a frame must run before
 * the first tap.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/app/app.h"
#include "engine/headless/headless_backend.h"
#include "engine/input/button.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"
#include "engine/services/simulated_audio.h"
#include "engine/testing/test_driver.h"
#include "engine/widgets/toggle_slider.h"
#include "game/toolkit/sound_controls.h"
#include "game/toolkit/sound_manager.h"
#include "game/toolkit/tween_manager.h"

using namespace engine;

// The toolkit inside the real frame loop of a headless app.
class ToolkitInAppTest : public ::testing::Test {
 protected:
  ToolkitInAppTest() : app(AppOptions{.headless = true}), driver(app) {
    // A constructor cannot use the ASSERT macros, because they return from the function, so a
    // failed Init is recorded with EXPECT and the set-up goes on.
    EXPECT_TRUE(app.Init());
    canvas = app.Scenes().Create("ui", LoadMode::Single)->CreateRoot("Canvas");
    canvas->Rect().Stretch();
    canvas->AddComponent<Canvas>();
  }
  // Anchor and pivot both sit at (0, 0), so position is a corner of the box and tap points follow
  // from position and size. Without a parent the box goes directly under the canvas.
  Node* Box(const std::string& name, Vec2 position, Vec2 size, Node* parent = nullptr) {
    Node* node = (parent ? parent : canvas)->CreateChild(name);
    node->Rect().Anchor({0, 0}).Pivot({0, 0}).Position(position).SizeDelta(size);
    node->AddComponent<Image>();
    return node;
  }
  // Members are built in the order they are declared, and the driver is given the app, so app has
  // to stay above driver.
  App app;
  TestDriver driver;
  Node* canvas = nullptr;
};

TEST_F(ToolkitInAppTest, TweensRunInTheFrameHookAfterTheSequencesOfTheFrame) {
  Node* box = Box("Box", {0, 0}, {10, 10});
  Node* watcher = canvas->CreateChild("Watcher");
  std::map<uint64_t, float> seen_by_sequence, after_frame;  // by frame number
  auto x = [box] { return box->Rect().LocalPosition().x; };
  // The sequence never ends and writes to locals of this test through references, so frames may
  // step it only while the test body is running.
  watcher->StartSequence([&]() -> Sequence {
    for (;;) {
      co_await WaitFrame();
      seen_by_sequence[app.Time().frameCount] = x();
    }
  });
  app.RunFrames(1);  // game code makes tweens inside frames: the frame time is that of a frame
  float start = x();
  auto unit = Zuno::Tween::TweenExtentions::TwMove(box, start + 30, 0, 0, 0.5f);
  EXPECT_TRUE(Zuno::Tween::TweenManager::Ensure().RunsInFrameHook());
  // Fourteen frames finish the tween, and two more run after it has arrived.
  for (int i = 0; i < 16; ++i) {
    app.RunFrames(1);
    after_frame[app.Time().frameCount] = x();
  }
  EXPECT_TRUE(unit->IsDone());
  // The map is sorted by frame number, so this is the first frame after the tween was made and
  // first + 13 is the fourteenth. Fifteen steps for 0.5 s make a step of 1/30 s.
  uint64_t first = after_frame.begin()->first;
  EXPECT_EQ(after_frame[first + 13], start + 30);  // 15 steps: one when made, then 14 frames
  EXPECT_LT(after_frame[first + 12], start + 30);
  // Within a frame the sequences still see the position the frame before ended with.
  int compared = 0;
  for (auto [frame, value] : seen_by_sequence) {
    // Leaves out frames with no recorded predecessor, and those after first + 12. At most twelve
    // frames, first + 1 to first + 12, get through.
    if (!after_frame.count(frame - 1) || frame > first + 12) continue;
    // Both checks are needed: equal to the last frame's end and different from this frame's end
    // means the sequence ran before the tween moved the box.
    EXPECT_FLOAT_EQ(value, after_frame[frame - 1]) << frame;
    EXPECT_NE(value, after_frame[frame]) << frame;
    ++compared;
  }
  // Without a lower bound the test would pass even if the filter had let no frame through.
  EXPECT_GE(compared, 10);
  EXPECT_EQ(Zuno::Tween::TweenManager::Ensure().RunningCount(), 0u);
}

TEST_F(ToolkitInAppTest, TheMuteButtonAndVolumeSlidersChangeAndSaveTheSettings) {
  SimulatedAudio audio(ResourceFiles(std::vector<std::filesystem::path>{}), [this] { return app.Time().time; });
  audio.AddClip("Audio/SE/click", 0.5);
  MemoryKeyValueStore store;
  auto* sound = canvas->CreateChild("Sound")->AddComponent<Zuno::SoundManager>(&audio, &store);

  Node* mute = Box("Mute", {100, 100}, {120, 120});
  Node* on = mute->CreateChild("On");
  Node* off = mute->CreateChild("Off");
  mute->AddComponent<Button>();
  mute->AddComponent<Zuno::SoundButtonController>();

  Node* seNode = Box("SeSlider", {100, 400}, {800, 60});
  auto* seSlider = seNode->AddComponent<Slider>();
  seNode->AddComponent<Zuno::SeVolumeSliderController>();
  Node* bgmNode = Box("BgmSlider", {100, 600}, {800, 60});
  auto* bgmSlider = bgmNode->AddComponent<Slider>();
  bgmNode->AddComponent<Zuno::BgmVolumeSliderController>();

  // Set before the first frame, so the slider has to take 0.25 from the manager when it starts.
  sound->Volume().bgm = 0.25f;
  app.RunFrames(1);  // the controls start and show the settings
  EXPECT_TRUE(on->ActiveSelf());
  EXPECT_FALSE(off->ActiveSelf());
  EXPECT_FLOAT_EQ(bgmSlider->Value(), 0.25f);
  EXPECT_FLOAT_EQ(seSlider->Value(), 1.0f);

  driver.Tap("Canvas/Mute");
  EXPECT_TRUE(sound->Volume().mute);
  EXPECT_FALSE(on->ActiveSelf());
  EXPECT_TRUE(off->ActiveSelf());
  EXPECT_EQ(store.GetInt(Zuno::SoundManager::kMuteKey), 1);

  // The slider spans x from 100 to 900, so 300 gives (300 - 100) / 800 = 0.25, and y = 430 is the
  // middle of its height.
  driver.TapAt({300, 430});  // a quarter along the effect slider; the finger lifts: a preview plays
  EXPECT_NEAR(sound->Volume().se, 0.25f, 1e-4);
  EXPECT_NEAR(store.GetFloat(Zuno::SoundManager::kSeVolumeKey), 0.25f, 1e-4);
  // Mute is still on from the tap above, and a muted channel still counts as playing. The channel
  // used is not fixed, so the loop looks at each one.
  bool previewing = false;
  for (int i = 0; i < audio.ChannelCount(); ++i) previewing = previewing || audio.IsPlaying(i);
  EXPECT_TRUE(previewing);

  driver.TapAt({500, 630});  // half-way along the music slider
  EXPECT_NEAR(sound->Volume().bgm, 0.5f, 1e-4);
  EXPECT_NEAR(store.GetFloat(Zuno::SoundManager::kBgmVolumeKey), 0.5f, 1e-4);
}
