/*
 * Exercises the frame around a shot view and the collection screen's list item: theme and credit
 * lines, typing a caption, the bookmark, the focusing move and the tap handler. Each test gets a
 * new frame on the shared stage's canvas. Animations are started by a call and carried on by
 * RunFrames, so a check made before the next frame sees only what the call itself did. The caption
 * is read through the ShotController inside the frame.
 */
#include "game/caption/shot_frame.h"

#include "caption_fixture.h"
#include "engine/app/app.h"
#include "engine/core/node.h"
#include "engine/input/button.h"
#include "engine/render/image.h"
#include "engine/text/text.h"
#include "game/caption/shot_controller.h"
#include "game/caption/shot_frame_in_bokeneta_scene.h"
#include "game/toolkit/curve_animator.h"

#include <gtest/gtest.h>

namespace {

using caption_test::Stage;

class ShotFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    caption_test::Prepare();
    ASSERT_TRUE(Stage().Ok());
    frame = ShotFrame::CreateFrame(Stage().Canvas());
    ASSERT_NE(frame, nullptr);
    Stage().App().RunFrames(1);  // the frame starts
    quiz.ShotGenre = "fixture";
    quiz.ShotName = "fixture_01";
    quiz.ThemeWord = "月曜日";
    quiz.Speech = "まさかのげつようびだよ。";
    quiz.fontSize = 12;  // below the range: typed out at 18
    quiz.ObjectId = "abcDEF123";
  }
  void TearDown() override {
    // The picture has to go back before the unload pass, which leaves referenced atlases loaded in
    // the manager that the tests share.
    frame->ReleaseData();
    frame->GetNode().Destroy();
    Stage().App().RunFrames(1);
    ShotSpriteManager::Instance().UnloadUnusedAtlases();
  }
  engine::Text* TextOf(const char* name) { return frame->GetNode().FindDeep(name)->GetComponent<engine::Text>(); }

  ShotFrame* frame = nullptr;
  QuizData quiz;
};

TEST_F(ShotFrameTest, LoadingAnEntryWritesTheThemeAndCreditLines) {
  frame->LoadShotData(quiz);
  EXPECT_EQ(TextOf("ThemeText")->GetText(), "お題 月曜日");
  EXPECT_EQ(TextOf("LicenseText")->GetText(), "©ふぃくすちゃ製作委員会");
  EXPECT_EQ(frame->BundledQuizObjectId(), "abcDEF123");
  EXPECT_EQ(frame->ThemeWord(), "月曜日");
  EXPECT_EQ(frame->GenreName(), "fixture");
  EXPECT_EQ(frame->ShotCtrl()->TextMode(), 0);

  quiz.ShotGenre = "nosuchgenre";
  // Loading into the same frame again shows that the earlier credit is cleared and not left
  // standing.
  frame->LoadShotData(quiz);
  EXPECT_EQ(TextOf("LicenseText")->GetText(), "") << "no credit for a genre the catalogue lacks";
}

TEST_F(ShotFrameTest, TypingShowsOneMoreCharacterEachStateWithoutMovingTheColumns) {
  frame->LoadShotData(quiz);
  frame->StartTextAnim();
  ASSERT_TRUE(frame->IsTextAnimating());
  ShotController& view = *frame->ShotCtrl();
  EXPECT_EQ(view.GetFontSize(), 18);

  // UTF-32 has one element for each character, so states can be compared position by position. The
  // reference is made after StartTextAnim because columns are broken at the current font size,
  // which is 18 by then.
  const std::u32string full = ShotTextLayout::ToUtf32(view.ConvertTextForSpeech(quiz.Speech));
  std::vector<std::u32string> states{ShotTextLayout::ToUtf32(view.Speech())};
  double elapsed = 0;
  // The limit of 2 s ends the loop if typing never finishes, and the check after the loop then
  // fails.
  while (frame->IsTextAnimating() && elapsed < 2) {
    Stage().App().RunFrames(1);
    elapsed += Stage().App().Time().deltaTime;
    states.push_back(ShotTextLayout::ToUtf32(view.Speech()));
  }
  EXPECT_FALSE(frame->IsTextAnimating());
  // 13 states (0 to 12 characters), 0.01 s apart, each followed by its wait: about 0.13 s, a
  // frame of 1/30 s holding several of them.
  EXPECT_GE(elapsed, 0.12 - 1e-6);
  // Two frames of slack are allowed, so with frames of 1/30 s the limit is about 0.197 s.
  EXPECT_LT(elapsed, 0.13 + 2 * Stage().App().Time().deltaTime);

  size_t shownBefore = 0;
  for (size_t k = 0; k < states.size(); ++k) {
    SCOPED_TRACE(k);
    const std::u32string& state = states[k];
    ASSERT_EQ(state.size(), full.size());
    size_t shown = 0;
    for (size_t i = 0; i < full.size(); ++i) {
      EXPECT_EQ(state[i] == U'\n', full[i] == U'\n') << "a column moved";
      // Characters still to come are held open by full-width spaces, so a position counts as shown
      // when it is neither a break nor such a space.
      if (state[i] != U'\n' && state[i] != U'\u3000') ++shown;
    }
    if (k == 0) {
      EXPECT_EQ(shown, 0u) << "the first state shows nothing";
    }
    // The count may rise by more than one between two samples, since a frame of 1/30 s has room
    // for three steps of 0.01 s.
    EXPECT_GE(shown, shownBefore);
    shownBefore = shown;
  }
  EXPECT_EQ(states.back(), full);
}

TEST_F(ShotFrameTest, TheBookmarkPlaysOnlyWhenItsStateChanges) {
  engine::Node* bookmark = frame->GetNode().FindDeep("Bookmark");
  auto* anim = bookmark->GetComponent<Zuno::CurveAnimator>();
  EXPECT_FALSE(bookmark->ActiveSelf());

  frame->StartBookmarkAnim(true);
  EXPECT_TRUE(frame->IsBookmarked());
  EXPECT_TRUE(bookmark->ActiveSelf());
  EXPECT_TRUE(anim->IsPlaying());
  EXPECT_FALSE(anim->isReverse);
  // Enough frames for the animation to end, so that a replay would show as IsPlaying turning true
  // again.
  Stage().App().RunFrames(15);
  ASSERT_FALSE(anim->IsPlaying());

  frame->StartBookmarkAnim(true);
  EXPECT_FALSE(anim->IsPlaying()) << "already bookmarked: no replay";

  // Taking the bookmark away plays the same animation backwards.
  frame->StartBookmarkAnim(false);
  EXPECT_TRUE(anim->IsPlaying());
  EXPECT_TRUE(anim->isReverse);

  // Called while the reversed animation is still playing; the bookmark has to be hidden at once,
  // without a frame in between.
  frame->ClearBookmark();
  EXPECT_FALSE(frame->IsBookmarked());
  EXPECT_FALSE(bookmark->ActiveSelf());
}

TEST_F(ShotFrameTest, FocusingMovesRelativelyAndCallsBackOnlyTheLatestListener) {
  frame->FadeIn(0.5f, {100, 50});
  // FadeIn sets scale and position immediately, as no frame has run since the call.
  EXPECT_EQ(frame->MyRect()->scale.x, 0.5f);
  EXPECT_NEAR(frame->MyRect()->LocalPosition().x, 100, 0.01f);

  int first = 0, second = 0;
  frame->StartAnim(1.0f, {300, 50}, [&] { ++first; });
  // Replaces the first animation before a frame has run. The first listener must stay uncalled
  // even though both calls have the same target.
  frame->StartAnim(1.0f, {300, 50}, [&] { ++second; });
  Stage().App().RunFrames(20);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_NEAR(frame->MyRect()->LocalPosition().x, 300, 0.5f);
  EXPECT_NEAR(frame->MyRect()->scale.x, 1.0f, 0.01f);
}

TEST_F(ShotFrameTest, ATapGoesToTheJudgingScreensHandler) {
  ShotFrame* clicked = nullptr;
  ShotFrame::FrameClicked() = [&](ShotFrame& f) { clicked = &f; };
  frame->GetNode().GetComponent<engine::Button>()->Click();
  // The handler is reached through the class and not through one frame, and it refers to a local
  // variable, so it has to be cleared before the test ends.
  ShotFrame::FrameClicked() = nullptr;
  EXPECT_EQ(clicked, frame);
}

TEST_F(ShotFrameTest, ACollectionFrameShowsTheShotItsUseCountAndTheLockCover) {
  // A list item as the collection screen builds it: the count, the cover, the view.
  engine::Node* item = Stage().Canvas().CreateChild("Item");
  item->CreateChild("NumText")->AddComponent<engine::Text>();
  item->CreateChild("Block")->AddComponent<engine::Image>();
  ASSERT_NE(ShotController::CreateView(*item), nullptr);
  auto* entry = item->AddComponent<ShotFrameInBokenetaScene>();

  // With false as the last argument the cover is shown, and with true it is hidden.
  entry->Set("fixture", "fixture_01", 3, false);
  EXPECT_EQ(item->FindDeep("NumText")->GetComponent<engine::Text>()->GetText(), "3回使用");
  EXPECT_TRUE(item->FindDeep("Block")->ActiveSelf());
  EXPECT_EQ(entry->ShotCtrl()->ShotName(), "fixture_01");

  entry->Set("fixture", "fixture_03", 12, true);
  EXPECT_FALSE(item->FindDeep("Block")->ActiveSelf());
  EXPECT_EQ(ShotSpriteManager::Instance().GetReleasableSpriteAtlas("fixture0").ReferenceCount(), 0)
      << "the earlier shot was given back";
  EXPECT_EQ(ShotSpriteManager::Instance().GetReleasableSpriteAtlas("fixture1").ReferenceCount(), 1);
  // TearDown looks after the fixture's own frame only, so the item is released and destroyed here.
  // The unload pass in TearDown then finds fixture1 without this reference.
  entry->ShotCtrl()->ReleaseData();
  item->Destroy();
}

}  // namespace
