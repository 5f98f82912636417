/*
 * Checks the timing of the toolkit's animations by stepping frames by hand and comparing what a
 * node shows after each one. An animation's first step happens in the call that starts it, so a
 * play of n steps shows its end n - 1 frames later. The tests therefore often make that call
 * inside a Frame callback and count from there. Several also run extra frames at the end to prove
 * that a completion is not raised twice.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"
#include "game/toolkit/curve_animator.h"
#include "game/toolkit/small_controls.h"
#include "game/toolkit/sprite_animator.h"
#include "game/toolkit/tween_manager.h"
#include "toolkit_fixture.h"

using Zuno::CurveAnimator;
namespace tw = Zuno::Tween::TweenExtentions;

class AnimationTest : public ToolkitFixture {
 protected:
  // An animator moving its node from x = 0 to x = 100 (plus the start position) over 1 s.
  CurveAnimator& Mover(CurveAnimator::EStyle style) {
    node = scene->CreateRoot("Mover");
    node->Rect().SizeDelta({10, 10});
    auto* animator = node->AddComponent<CurveAnimator>();
    animator->style = style;
    animator->enablePosition = true;
    animator->positionTo = {100, 0, 0};
    // Stores the frame number and not just a count, so a test can check when the event came as
    // well as how often.
    animator->OnComplete.AddListener([this] { completions.push_back(frames); });
    return *animator;
  }
  float X() const { return node->Rect().anchoredPosition.x; }

  engine::Node* node = nullptr;
  std::vector<uint64_t> completions;  // frames in which OnComplete was raised
};

TEST_F(AnimationTest, AOncePlayShowsEachTenthAndCompletesOneFrameAfterTheEnd) {
  SetFrameRate(10);
  CurveAnimator& animator = Mover(CurveAnimator::EStyle::Once);
  std::vector<float> shown;
  Frame([&] {
    animator.Play();
    shown.push_back(X());
  });
  for (int i = 0; i < 10; ++i) {
    Frame();
    shown.push_back(X());
  }
  // Play shows the first 0.1 s at once, so frame n shows 10 * n up to 100 in frame 10. The
  // eleventh value repeats 100 in the frame that raises the event.
  const std::vector<float> expected{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100};
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], expected[i], 1e-3) << "step " << i;
  // 1.0 was shown in frame 10; the event comes in frame 11, once.
  EXPECT_EQ(completions, std::vector<uint64_t>{11});
  EXPECT_FALSE(animator.IsPlaying());
  Frames(3);
  EXPECT_EQ(completions.size(), 1u);
}

TEST_F(AnimationTest, ALoopToldToStopAtItsEndFinishesTheCycleOnTheEndFrame) {
  SetFrameRate(10);
  CurveAnimator& animator = Mover(CurveAnimator::EStyle::Loop);
  Frame([&] { animator.Play(); });  // 0.1 shown at once
  Frames(14);       // through one wrap: 1.5 s in, 0.5 into the second cycle
  EXPECT_NEAR(X(), 50, 1e-3);
  // The request does not cut the cycle short: from 50 it runs on to 100, holds that for the
  // completing frame and then stays there.
  animator.StopOnLoopEnd();
  std::vector<float> shown;
  // The bound of 20 keeps the test from hanging if the loop did not stop.
  while (animator.IsPlaying() && shown.size() < 20) {
    Frame();
    shown.push_back(X());
  }
  const std::vector<float> expected{60, 70, 80, 90, 100, 100};
  ASSERT_EQ(shown.size(), expected.size());
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], expected[i], 1e-3) << "step " << i;
  EXPECT_EQ(completions.size(), 1u);
  Frames(5);
  EXPECT_NEAR(X(), 100, 1e-3);
  EXPECT_EQ(completions.size(), 1u);
}

TEST_F(AnimationTest, AReversedPlayRunsBackToTheStartFrame) {
  SetFrameRate(10);
  CurveAnimator& animator = Mover(CurveAnimator::EStyle::Once);
  animator.isReverse = true;
  Frame([&] { animator.Play(); });
  // Reversed, the first step of 0.1 s is taken from the end: 100 - 10 = 90. Nine more frames reach
  // 0 and the tenth raises the event.
  EXPECT_NEAR(X(), 90, 1e-3);
  Frames(10);
  EXPECT_NEAR(X(), 0, 1e-3);
  EXPECT_EQ(completions.size(), 1u);
}

TEST_F(AnimationTest, PauseFreezesTimeAndStopOrDeactivationEndsThePlay) {
  SetFrameRate(10);
  CurveAnimator& animator = Mover(CurveAnimator::EStyle::Once);
  Frame([&] { animator.Play(); });
  animator.Pause();
  Frames(3);
  EXPECT_NEAR(X(), 10, 1e-3);
  animator.Resume();
  // One step after the pause gives 20, so the three paused frames were not caught up.
  Frame();
  EXPECT_NEAR(X(), 20, 1e-3);
  // Deactivation ends the play for good: activating the node again does not continue it, and even
  // 12 further frames, more than the play had left, raise no completion.
  node->SetActive(false);
  EXPECT_FALSE(animator.IsPlaying());
  node->SetActive(true);
  Frames(12);
  EXPECT_TRUE(completions.empty());
  animator.Play();  // inactive nodes do not play; this one is active again
  EXPECT_TRUE(animator.IsPlaying());
}

TEST_F(AnimationTest, TheStartPositionIsRetakenEachPlayUnlessItIsRemembered) {
  SetFrameRate(10);
  for (bool remember : {false, true}) {
    CurveAnimator& animator = Mover(CurveAnimator::EStyle::Once);
    // The first play runs from 0 to 100. Without memory the second takes 100 as its start and ends
    // at 200; with it the node goes back to 0 first and ends at 100 again.
    animator.resetStartPos = remember;
    Frame([&] { animator.Play(); });
    Frames(11);
    Frame([&] { animator.Play(); });
    Frames(11);
    // Without memory the second play starts where the first ended and drifts on.
    EXPECT_NEAR(X(), remember ? 100 : 200, 1e-3) << remember;
    node->Destroy();
    Frame();
  }
}

TEST_F(AnimationTest, SetFrameAppliesRotationScaleAndColourAtThatTime) {
  CurveAnimator& animator = Mover(CurveAnimator::EStyle::Once);
  auto* image = node->AddComponent<engine::Image>();
  auto* group = node->AddComponent<engine::CanvasGroup>();
  animator.duration = 2.0f;
  animator.enableRotation = true;
  animator.rotationTo = 90;
  animator.enableScale = true;
  animator.scaleSyncXY = false;
  animator.scaleFrom = 1;
  animator.scaleTo = 3;
  animator.scaleFromY = 2;
  animator.scaleToY = 0;
  animator.enableColor = true;
  animator.colorFrom = {1, 0, 0, 1};
  animator.colorTo = {0, 0, 1, 0};
  // 0.5 of 2 seconds is a quarter of the way: 90 * 0.25 = 22.5 degrees, x scale 1 + 2 * 0.25 = 1.5
  // and y scale 2 - 2 * 0.25 = 1.5. The colour's alpha of 0.75 goes to the image and to the canvas
  // group as well.
  animator.SetFrame(0.5f);  // t = 0.25
  EXPECT_FLOAT_EQ(node->Rect().rotation.z, 22.5f);
  EXPECT_FLOAT_EQ(node->Rect().scale.x, 1.5f);
  EXPECT_FLOAT_EQ(node->Rect().scale.y, 1.5f);
  EXPECT_EQ(image->color, (engine::Color{0.75f, 0, 0.25f, 0.75f}));
  EXPECT_FLOAT_EQ(group->alpha, 0.75f);
  animator.isRotationY = true;
  animator.SetFrame(99);  // clamped to the end
  // With isRotationY the angle moves to the y axis, and the z angle left by the previous call is
  // cleared.
  EXPECT_EQ(node->Rect().rotation, (engine::Vec3{0, 90, 0}));
}

TEST_F(AnimationTest, TweensStepFromTheCreatingCallAndLandExactlyOnTheTarget) {
  engine::Node* box = scene->CreateRoot("Box");
  auto* image = box->AddComponent<engine::Image>();
  image->color = {0.2f, 0.4f, 0.6f, 1.0f};
  int moved = 0, faded = 0, waited = 0;
  Frame([&] {
    // At 30 frames a second 0.5 s is 15 steps, and the move of 30 in x makes 2 per step. One step
    // is taken in this call and 14 in the frames below, 5 + 9.
    tw::TwMove(box, 0, 0, 0, 30, 60, 0, 0.5f)->OnComplete([&] { ++moved; });
    EXPECT_NEAR(box->Rect().LocalPosition().x, 2, 1e-4);  // one step of 1/30 s already
    tw::TwFade(image, 0.0f, 0.5f)->OnComplete([&] { ++faded; });
    tw::TwWait(box, 0.2f)->OnComplete([&] { ++waited; });
  });
  Frames(5);
  EXPECT_EQ(waited, 1);  // 6 steps of 1/30 s
  Frames(9);
  EXPECT_EQ(moved, 1);  // 15 steps in all
  EXPECT_EQ(box->Rect().LocalPosition(), (engine::Vec2{30, 60}));
  // The fade changes alpha alone; the other three channels keep their exact values.
  EXPECT_EQ(image->color, (engine::Color{0.2f, 0.4f, 0.6f, 0.0f}));
  EXPECT_EQ(faded, 1);
  Frames(3);
  EXPECT_EQ(moved + faded + waited, 3);

  Frame([&] {
    tw::TwRotate(box, 0, 0, 90, 0.1f);
    tw::TwScale(box, 2.0f, 0.1f);
  });
  // 0.1 s is three steps: one in the creating call and two here.
  Frames(2);
  EXPECT_EQ(box->Rect().rotation, (engine::Vec3{0, 0, 90}));
  EXPECT_EQ(box->Rect().scale, (engine::Vec2{2, 2}));

  // A step shorter than a frame ends in the call; a callback set afterwards still runs.
  int quick = 0;
  tw::TwScale(box, 1.0f, 0.01f)->OnComplete([&] { ++quick; });
  EXPECT_EQ(quick, 1);
}

TEST_F(AnimationTest, ATweenWhoseNodeIsDestroyedEndsWithoutCallingBack) {
  engine::Node* box = scene->CreateRoot("Box");
  int called = 0;
  tw::TwMove(box, 100, 0, 0, 1.0f)->OnComplete([&] { ++called; });
  box->Destroy();
  // 40 frames are more than the 30 steps of the move, so a tween that had survived its node would
  // have finished and called back.
  Frames(40);
  EXPECT_EQ(called, 0);
  EXPECT_EQ(Zuno::Tween::TweenManager::Ensure().RunningCount(), 0u);
}

TEST_F(AnimationTest, ASpriteAnimatorOfFourPicturesShowsEachForItsTimeAndStopsOnTheLast) {
  engine::log::LogCapture quiet;  // the pictures have no atlas here; only their names matter
  engine::Node* flipper = scene->CreateRoot("Flipper");
  auto* image = flipper->AddComponent<engine::Image>();
  auto* animator = flipper->AddComponent<Zuno::SpriteAnimator>();
  animator->oneFrameSec = 0.1f;
  animator->sprites = {{"fx", "a"}, {"fx", "b"}, {"fx", "c"}, {"fx", "d"}};
  Frame([&] { animator->Play(); });
  std::string shown = image->SpriteName();
  for (int i = 0; i < 15; ++i) {
    Frame();
    shown += image->SpriteName();
  }
  // 30 frames a second: three frames a picture, then the last one stays.
  EXPECT_EQ(shown, "aaabbbcccdddddd" "d");
  EXPECT_FALSE(animator->IsPlaying());

  animator->style = Zuno::SpriteAnimator::EStyle::Loop;
  Frame([&] { animator->Play(); });
  Frames(14);
  EXPECT_EQ(image->SpriteName(), "a");  // frame 13 of the play starts the second round
  EXPECT_TRUE(animator->IsPlaying());
  animator->Stop();
  EXPECT_FALSE(animator->IsPlaying());
}

TEST_F(AnimationTest, RollingANumberStepsThroughTruncatedValuesAndTicksAtMostEvery40ms) {
  std::vector<std::string> ticks;
  Zuno::SlideNumberEffectController::SetTickPlayer([&](const std::string& name) { ticks.push_back(name); });
  // The time of the last tick is shared by all controllers, so a value left by an earlier roll
  // could swallow the first tick here.
  Zuno::SlideNumberEffectController::ResetLastTickTime();
  auto* first = scene->CreateRoot("Score")->AddComponent<Zuno::SlideNumberEffectController>();
  auto* second = scene->CreateRoot("Coins")->AddComponent<Zuno::SlideNumberEffectController>();
  std::vector<std::string> shown;
  first->display = [&](const std::string& text) {
    // Keeps changes only, so the expected list does not depend on how often the same text is
    // displayed.
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  };
  first->isEnableSe = second->isEnableSe = true;
  first->seName = "meterUnit";
  second->seName = "pito";
  int done = 0;
  first->SetNumber(100);
  first->OnComplete = [&] { ++done; };
  Frame([&] {
    // 0.2 s is six steps and 30 / 6 = 5, which gives 105 in this call and 130 five frames later.
    // The 100 at the head of the list comes from SetNumber.
    first->SlideToNumber(130, 0.2f);
    second->SlideToNumber(0, 50, 0.2f);
  });
  int frames_taken = 0;
  while (first->IsSliding() && frames_taken < 20) {
    Frame();
    ++frames_taken;
  }
  EXPECT_EQ(frames_taken, 5);  // six steps: the first one in the call
  EXPECT_EQ(shown, (std::vector<std::string>{"100", "105", "110", "115", "120", "125", "130"}));
  EXPECT_EQ(first->Number(), 130.0f);
  EXPECT_EQ(done, 1);
  // Two rolls share one tick clock: the steps are 1/30 s apart, so a tick every other step.
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_EQ(ticks.front(), "meterUnit");

  first->SlideToNumber(130, 0.2f);  // already there: nothing, no callback
  first->OnComplete = [&] { ++done; };
  first->SlideToNumber(130);
  EXPECT_FALSE(first->IsSliding());
  first->SlideToNumber(90);
  // OnComplete is set at this point, so done staying at 1 shows that SetNumber ends the roll
  // without raising it.
  first->SetNumber(7);  // stops the roll without its callback
  Frames(10);
  EXPECT_EQ(first->Number(), 7.0f);
  EXPECT_EQ(done, 1);
  // The player is shared and its lambda refers to the local ticks, so it must be removed before
  // this test returns.
  Zuno::SlideNumberEffectController::SetTickPlayer({});
}

TEST_F(AnimationTest, AProgressBarIsEmptyOnlyAtZeroAndNeverThinnerThanItsMinimum) {
  engine::Node* frame_node = scene->CreateRoot("Gauge");
  engine::Node* bar = frame_node->CreateChild("Bar");
  bar->Rect().SizeDelta({600, 40});
  auto* progress = frame_node->AddComponent<Zuno::ProgressBar>();
  progress->barRect = bar;
  progress->barMinSize = 30;
  Frame();  // Start takes the full width
  struct Case {
    float rate, width;
  };
  // Above zero the width is minimum + rate * (full - minimum): 30 + 0.01 * 570 = 35.7 and 30 + 0.5
  // * 570 = 315. Rate 0 is the exception and gives 0 instead of 30.
  for (Case c : {Case{0, 0}, Case{0.01f, 35.7f}, Case{0.5f, 315}, Case{1, 600}}) {
    engine::log::LogCapture capture;
    progress->SetBarSizeByRate(c.rate);
    EXPECT_NEAR(bar->Rect().Size().x, c.width, 1e-3) << c.rate;
    EXPECT_EQ(bar->Rect().Size().y, 40) << c.rate;
    // The full width stays the 600 taken at Start. Reading it from the bar again would fail after
    // the first case has shrunk it to 0.
    EXPECT_EQ(capture.Count("sizeDelta : 600"), 1u);
  }
}

TEST_F(AnimationTest, TheSwitchSlidesOnATapIgnoresTapsWhileMovingAndRaisesItsEvent) {
  engine::Node* root = scene->CreateRoot("Switch");
  auto* toggle = root->AddComponent<Zuno::ToggleSwitchController>();
  toggle->button = root->CreateChild("Knob");
  toggle->inactiveBackground = root->CreateChild("Off");
  int ons = 0, offs = 0;
  toggle->onEvent.AddListener([&] { ++ons; });
  toggle->offEvent.AddListener([&] { ++offs; });
  ASSERT_TRUE(toggle->GoToOffImmediately());
  EXPECT_EQ(toggle->button->Rect().LocalPosition(), (engine::Vec2{-150, 0}));

  toggle->OnClick();
  // IsOn changes with the tap itself, before the knob has moved.
  EXPECT_TRUE(toggle->IsOn());
  Frame();  // the move starts in the first frame that sees it
  EXPECT_EQ(toggle->CurrentState(), Zuno::ToggleSwitchController::State::GoingOn);
  toggle->OnClick();  // ignored
  // An immediate switch is refused during a slide as well, and its return value tells the caller
  // so.
  EXPECT_FALSE(toggle->GoToOffImmediately());
  Frames(4);
  EXPECT_EQ(toggle->CurrentState(), Zuno::ToggleSwitchController::State::Idle);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_EQ(toggle->button->Rect().LocalPosition(), (engine::Vec2{150, 0}));
  // The off background shrinks to nothing when the switch is on and is back at full size once it
  // is off.
  EXPECT_EQ(toggle->inactiveBackground->Rect().scale, (engine::Vec2{0, 0}));
  EXPECT_EQ(ons, 1);
  toggle->OnClick();
  Frames(5);
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_EQ(offs, 1);
  EXPECT_EQ(toggle->inactiveBackground->Rect().scale, (engine::Vec2{1, 1}));
}

TEST_F(AnimationTest, ADelayedActionRunsOnceAfterItsDelayAndEndsWithItsOwner) {
  engine::Node* owner = scene->CreateRoot("Owner");
  int runs = 0;
  Frame([&] { Zuno::DelayExtentions::DelayMethod(owner, 0.3f, [&] { ++runs; }); });
  // 0.3 s is nine frames at 30 a second, and the calling frame is not one of them: after eight
  // more the action is still waiting, and the ninth runs it.
  Frames(8);
  EXPECT_EQ(runs, 0);
  Frame();
  EXPECT_EQ(runs, 1);
  Frames(10);
  EXPECT_EQ(runs, 1);
  Zuno::DelayExtentions::DelayMethod(owner, 0.3f, [&] { ++runs; });
  // Destroying the owner drops the waiting action; 20 frames are more than twice its delay.
  owner->Destroy();
  Frames(20);
  EXPECT_EQ(runs, 1);
}
