/*
 * Exercises ShotController on a shared stage: loading shots by genre and name or from a contest
 * entry, limiting the font size, switching text modes, breaking captions into columns and placing
 * the glyphs on screen. Pictures come from the ShotSpriteManager singleton, whose reference counts
 * outlive a test. The fixture therefore releases and destroys the views it made, then runs an
 * unload pass. The last test checks the sizing arithmetic alone and needs no stage.
 */
#include "game/caption/shot_controller.h"

#include "caption_fixture.h"
#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/image.h"
#include "engine/text/text.h"
#include "game/caption/rotate_text.h"
#include "game/caption/shot_size_adjuster.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using engine::log::LogCapture;

using caption_test::Stage;

class ShotControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    caption_test::Prepare();
    ASSERT_TRUE(Stage().Ok());
  }
  void TearDown() override {
    for (ShotController* view : m_views) {
      // The picture is given back explicitly before the node goes, and a frame runs before the
      // unload pass, because that pass keeps an atlas that is still referenced. A reference left
      // here would change the counts the next test expects.
      view->ReleaseData();
      view->GetNode().Destroy();
    }
    Stage().App().RunFrames(1);
    ShotSpriteManager::Instance().UnloadUnusedAtlases();
  }
  ShotController* View() {
    ShotController* view = Stage().AddView(0, 0);
    m_views.push_back(view);
    return view;
  }
  engine::Node* Part(ShotController* view, const char* name) { return view->GetNode().FindDeep(name); }
  // Reads the singleton's count, so a test sees the references of all views on the atlas together.
  static int Count(const char* atlas) { return ShotSpriteManager::Instance().GetReleasableSpriteAtlas(atlas).ReferenceCount(); }
  static bool Loaded(const char* atlas) { return ShotSpriteManager::Instance().GetReleasableSpriteAtlas(atlas).AtlasLoaded(); }

  // Holds only what View() made. A test that calls Stage().AddView itself has to destroy that view
  // itself.
  std::vector<ShotController*> m_views;
  LogCapture log;
};

void ExpectVec(engine::Vec2 actual, float x, float y) {
  EXPECT_NEAR(actual.x, x, 0.01f);
  EXPECT_NEAR(actual.y, y, 0.01f);
}

TEST_F(ShotControllerTest, LoadingPlacesThePictureAndTheBoxesFromTheCatalogue) {
  ShotController* view = View();
  ASSERT_TRUE(view->LoadShotData("fixture", "fixture_01"));
  EXPECT_TRUE(log.Contains("Load shot data, genre = fixture shotName = fixture_01"));
  EXPECT_EQ(view->GenreName(), "fixture");
  ASSERT_NE(view->ShotImage()->GetSprite(), nullptr);
  EXPECT_EQ(view->ShotImage()->GetSprite()->name, "fixture_01");
  ExpectVec(Part(view, "Shot")->Rect().Size(), 540, 720);  // a tall panel spans the height

  ExpectVec(view->ShotTextRect()->anchoredPosition, 490, 210);
  ExpectVec(view->ShotTextRect()->sizeDelta, 320, 200);
  // The rate is the position divided by 720 on both axes, here about 0.68 and 0.29.
  ExpectVec(view->TextPositionRate(), 490.0f / 720, 210.0f / 720);
  engine::RectTransform& block = Part(view, "TextBlock")->Rect();
  ExpectVec(block.anchoredPosition, 490, 210);
  ExpectVec(block.sizeDelta, 320, 200);
  // The box is turned by a quarter, so its 320 width runs down the screen and is the length of a
  // column.
  EXPECT_EQ(block.rotation.z, -90);
  ExpectVec(view->SubBlockRect()->anchoredPosition, 260, 480);
  EXPECT_TRUE(view->IsEnableSubBlock());
  EXPECT_FALSE(view->IsEnableSubBlock2());
  EXPECT_EQ(view->GetFontSize(), 30);
  EXPECT_FALSE(view->IsBold());

  // Another shot in the same view: a wide panel spans the width; the catalogue's size stands
  // unclamped until the first change.
  ASSERT_TRUE(view->LoadShotData("fixture", "fixture_02"));
  ExpectVec(Part(view, "Shot")->Rect().Size(), 720, 540);
  EXPECT_FALSE(view->IsEnableSubBlock());
  EXPECT_EQ(view->GetFontSize(), 50);
  EXPECT_TRUE(view->IsBold());
  // 50 lies above the upper limit of 42, and the first change brings the size into the range.
  view->DecrementFontSize();
  EXPECT_EQ(view->GetFontSize(), 42);
}

TEST_F(ShotControllerTest, FontSizeChangesStayInThePlayersRange) {
  ShotController* view = View();
  ASSERT_TRUE(view->LoadShotData("fixture", "fixture_03"));
  struct Case {
    int set, expected;
  } cases[] = {{10, 18}, {17, 18}, {18, 18}, {30, 30}, {42, 42}, {43, 42}, {1000, 42}};
  for (const Case& c : cases) {
    view->SetFontSize(c.set);
    EXPECT_EQ(view->GetFontSize(), c.expected) << c.set;
  }
  // A step outwards from either limit leaves the size where it is.
  view->IncrementFontSize();
  EXPECT_EQ(view->GetFontSize(), 42);
  view->SetFontSize(18);
  view->DecrementFontSize();
  EXPECT_EQ(view->GetFontSize(), 18);
}

TEST_F(ShotControllerTest, AnUnknownShotLeavesTheViewEmptyAndTheCountsAlone) {
  ShotController* view = View();
  EXPECT_FALSE(view->LoadShotData("fixture", "fixture_99"));
  EXPECT_FALSE(view->IsLoaded());
  EXPECT_EQ(view->GenreName(), "");
  EXPECT_TRUE(log.Contains("fixture_99"));
  // The failed load took no reference, so this release must not reach the sprite manager as one.
  // The message checked next is the warning the manager logs for a release without a matching get.
  view->ReleaseData();
  EXPECT_FALSE(log.Contains("Release呼びすぎ"));
  EXPECT_EQ(Count("fixture0"), 0);
}

TEST_F(ShotControllerTest, ViewsHoldOneReferenceEachAndLoadingAnotherShotGivesTheOldOneBack) {
  ShotController* first = View();
  ShotController* second = View();
  ASSERT_TRUE(first->LoadShotData("fixture", "fixture_01"));
  ASSERT_TRUE(second->LoadShotData("fixture", "fixture_02"));
  // fixture_01 and fixture_02 are both packed in fixture0, so one reference from each view makes
  // 2.
  EXPECT_EQ(Count("fixture0"), 2);

  // The first view moves to the other atlas: its old picture goes back and the unload that
  // follows keeps the atlas the second view still shows.
  ASSERT_TRUE(first->LoadShotData("fixture", "fixture_03"));
  EXPECT_EQ(Count("fixture0"), 1);
  EXPECT_EQ(Count("fixture1"), 1);
  EXPECT_TRUE(Loaded("fixture0"));
  // The test has not asked for an unload so far, so this message shows that loading another shot
  // runs the pass itself.
  EXPECT_TRUE(log.Contains("アトラス[fixture0]は参照されているため破棄しません。"));

  second->ReleaseData();
  second->ReleaseData();  // a second release of an empty view gives nothing back
  EXPECT_FALSE(log.Contains("Release呼びすぎ"));
  EXPECT_EQ(second->ShotImage()->GetSprite(), nullptr) << "a released picture is not drawn any more";
  // The second view's release took fixture0 to 0, so this pass drops it, while the first view
  // still holds fixture1.
  ShotSpriteManager::Instance().UnloadUnusedAtlases();
  EXPECT_FALSE(Loaded("fixture0"));
  EXPECT_TRUE(Loaded("fixture1"));

  // A view that goes while it still shows a shot gives its picture back by itself.
  ShotController* gone = Stage().AddView(0, 0);
  ASSERT_TRUE(gone->LoadShotData("fixture", "fixture_03"));
  // One reference is the first view's, the other belongs to the view about to go.
  EXPECT_EQ(Count("fixture1"), 2);
  gone->GetNode().Destroy();
  Stage().App().RunFrames(1);
  EXPECT_EQ(Count("fixture1"), 1);
}

TEST_F(ShotControllerTest, TextModesShowAndHideTheBoxesAndTheCaption) {
  ShotController* view = View();
  ASSERT_TRUE(view->LoadShotData("fixture", "fixture_01"));
  view->ApplyText("へいらっしゃい", ShotTextLayout::SHOW_ALL);
  // Kept from before the mode changes, to compare with the caption after it has been hidden and
  // shown again.
  const std::string drawn = view->Speech();
  auto* blockImage = Part(view, "TextBlock")->GetComponent<engine::Image>();

  struct Case {
    int mode;
    bool block, subBlocks, caption;
    const char* blockSprite;  // nullptr: the plain white box
  } cases[] = {
      {1, true, false, false, "text_frame"},
      {2, false, false, false, "text_frame"},  // the box's picture is left as it was
      {7, false, false, false, "text_frame"},  // not a mode: nothing changes
      {0, true, true, true, nullptr},
  };
  // The cases run in order on one view, so each starts from the state the previous one left. Mode
  // 7 has the same expectations as mode 2 before it, which shows that it changes nothing, and mode
  // 0 comes last to bring back what the others hid.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    view->SetTextMode(c.mode);
    EXPECT_EQ(Part(view, "TextBlock")->ActiveSelf(), c.block);
    EXPECT_EQ(Part(view, "SubTextBlock")->ActiveSelf(), c.subBlocks);
    EXPECT_EQ(Part(view, "SubTextBlock2")->ActiveSelf(), c.subBlocks);
    EXPECT_EQ(view->ShotText()->GetNode().ActiveSelf(), c.caption);
    const engine::Sprite* sprite = blockImage->GetSprite();
    if (c.blockSprite) {
      ASSERT_NE(sprite, nullptr);
      EXPECT_EQ(sprite->name, c.blockSprite);
    } else {
      EXPECT_EQ(sprite, nullptr);
    }
  }
  EXPECT_EQ(view->Speech(), drawn) << "back in BOKE the caption is as it was drawn";
}

TEST_F(ShotControllerTest, CaptionsBreakIntoColumnsOfTheBoxAtTheFontSize) {
  ShotController* view = View();
  ASSERT_TRUE(view->LoadShotData("fixture", "fixture_01"));  // a 320 long column: 10 at 30
  const std::string text = "あいうえおかきくけこさしすせそたちつてとなにぬねの";
  view->ApplyText(text, ShotTextLayout::SHOW_ALL);
  // 320 / 30 leaves room for 10 whole characters, so the 25 characters split into 10, 10 and 5.
  EXPECT_EQ(view->Speech(), "あいうえおかきくけこ\nさしすせそたちつてと\nなにぬねの");
  // A caption of several columns is aligned MiddleLeft, while the single column further down is
  // centred.
  EXPECT_EQ(view->ShotText()->alignment, engine::TextAlignment::MiddleLeft);

  view->SetFontSize(40);  // 8 a column
  // Eight would fit, but the full stop may not start a column, so く moves over with it and the
  // split is 7 and 2.
  EXPECT_EQ(view->ConvertTextForSpeech("あいうえおかきく。"), "あいうえおかき\nく。");

  view->SetFontSize(30);
  // Only the first three characters are shown. The others become full-width spaces and the breaks
  // stay, so the columns keep their lengths of 10, 10 and 5 while a caption is typed out.
  view->ApplyText(text, 3);
  EXPECT_EQ(view->Speech(), "あいう　　　　　　　\n　　　　　　　　　　\n　　　　　");

  view->ApplyText("すし", ShotTextLayout::SHOW_ALL);
  EXPECT_EQ(view->Speech(), "すし");
  EXPECT_EQ(view->ShotText()->alignment, engine::TextAlignment::MiddleCenter);
  view->ClearText();
  EXPECT_EQ(view->Speech(), "");
}

TEST_F(ShotControllerTest, AContestEntryIsShownAsStoredAndKept) {
  ShotController* view = View();
  QuizData quiz;
  quiz.ShotGenre = "fixture";
  quiz.ShotName = "fixture_03";
  // The stored text carries its own column break, and the view has to show that break as it is.
  quiz.Speech = "まぐろ\nたべたい";
  quiz.ThemeWord = "月曜日";
  ASSERT_TRUE(view->LoadShotData(quiz));
  EXPECT_EQ(view->Speech(), "まぐろ\nたべたい");
  ASSERT_NE(view->BundledQuizData(), nullptr);
  EXPECT_EQ(view->BundledQuizData()->ThemeWord, "月曜日");
  EXPECT_EQ(view->ShotName(), "fixture_03");
}

// Where each character of the caption lands on screen, after the upright turn.
struct PlacedGlyph {
  char32_t character;
  engine::Vec2 corners[4];  // screen: the glyph picture's top-left, top-right, bottom-right, bottom-left
  // The midpoint of two opposite corners is the centre whichever way the quad is turned.
  engine::Vec2 Center() const { return (corners[0] + corners[2]) * 0.5f; }
  // Takes the extent over all four corners, because after a turn corner 0 need not be the
  // leftmost: for ー it ends up on the right.
  float Width() const {
    float lo = corners[0].x, hi = corners[0].x;
    for (auto& c : corners) lo = std::min(lo, c.x), hi = std::max(hi, c.x);
    return hi - lo;
  }
  float Height() const {
    float lo = corners[0].y, hi = corners[0].y;
    for (auto& c : corners) lo = std::min(lo, c.y), hi = std::max(hi, c.y);
    return hi - lo;
  }
};

// Repeats the steps that lead to the picture on screen. After one frame it takes the text's quads,
// lets RotateText turn them and maps the corners through the node's world matrix. The turn has to
// come before the mapping, since RotateText works in the text's own coordinates.
std::vector<PlacedGlyph> Place(ShotController& view) {
  Stage().App().RunFrames(1);
  engine::Text& text = *view.ShotText();
  std::vector<engine::GlyphQuad> quads = text.Quads();
  text.GetNode().GetComponent<RotateText>()->ModifyQuads(text, quads);
  const engine::Affine world = text.GetNode().Rect().WorldMatrix();
  std::vector<PlacedGlyph> placed;
  for (const auto& quad : quads) {
    // Dropping quads that are not drawn leaves the shown characters only, so an index into the
    // result counts along the caption without its column break.
    if (!quad.visible) continue;
    PlacedGlyph glyph{quad.character, {}};
    for (int k = 0; k < 4; ++k) glyph.corners[k] = world.Apply(quad.corners[k]);
    placed.push_back(glyph);
  }
  return placed;
}

TEST_F(ShotControllerTest, AVerticalCaptionReadsTopToBottomRightToLeftWithUprightGlyphs) {
  ShotController* view = View();
  ASSERT_TRUE(view->LoadShotData("fixture", "fixture_01"));
  // Ten a column, but ー may not start one: ら moves along with it (9 + 8).
  view->ApplyText("すしやのいたまえがらーめんをつくる", ShotTextLayout::SHOW_ALL);
  const std::vector<PlacedGlyph> glyphs = Place(*view);
  ASSERT_EQ(glyphs.size(), 17u);
  for (size_t i = 1; i < glyphs.size(); ++i) {
    SCOPED_TRACE(i);
    const PlacedGlyph& a = glyphs[i - 1];
    const PlacedGlyph& b = glyphs[i];
    // Index 9 is ら, the first character of the second column, so this is the one pair that crosses
    // from one column to the next.
    if (i == 9) {
      EXPECT_LT(b.Center().x, a.Center().x - 20) << "the next column stands to the left";
      // Screen y grows downwards, so a smaller value is higher up.
      EXPECT_LT(b.Center().y, a.Center().y) << "and starts again at the top";
    } else {
      EXPECT_GT(b.Center().y, a.Center().y) << "down the column";
      // The centre of a glyph's picture shifts with the glyph's shape. The 12 allowed here is less
      // than half the font size of 30 and stays below the 20 demanded between columns.
      EXPECT_NEAR(b.Center().x, a.Center().x, 12) << "in one column";
    }
  }
  for (const PlacedGlyph& g : glyphs) {
    if (g.character == U'ー') {
      // The long-vowel mark keeps lying: it runs down the column, its picture's top to the right.
      EXPECT_GT(g.Height(), g.Width() * 2);
      EXPECT_GT(g.corners[0].x, g.corners[2].x);
    } else {
      // Upright: the picture's top-left corner is the top-left on screen.
      EXPECT_LT(g.corners[0].x, g.corners[2].x);
      EXPECT_LT(g.corners[0].y, g.corners[2].y);
    }
  }
}

// The smaller of the two side ratios decides the scale. For 540 × 720 in a frame of 300 × 720 they
// are about 0.556 and 1, which gives 300 × 400. A picture of no size has no shape to keep and gets
// the whole frame.
TEST(ShotSizeAdjuster, KeepsThePicturesShapeInItsFrame) {
  struct Case {
    engine::Vec2 picture, frame, expected;
  } cases[] = {
      {{540, 720}, {720, 720}, {540, 720}},  // tall in a square: spans the height
      {{720, 540}, {720, 720}, {720, 540}},  // wide in a square: spans the width
      {{720, 720}, {720, 720}, {720, 720}},
      {{540, 720}, {300, 720}, {300, 400}},  // a narrow frame: the width bounds it
      {{0, 0}, {720, 720}, {720, 720}},
  };
  for (const Case& c : cases) {
    const engine::Vec2 size = ShotSizeAdjuster::FittedSize(c.picture, c.frame);
    EXPECT_NEAR(size.x, c.expected.x, 0.01f);
    EXPECT_NEAR(size.y, c.expected.y, 0.01f);
  }
}

}  // namespace
