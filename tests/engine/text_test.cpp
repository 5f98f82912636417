#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/canvas.h"
#include "engine/render/canvas_walk.h"
#include "engine/text/text.h"
#include "engine/text/text_effects.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = scenes.Create("text");
    Node* canvas = scene->CreateRoot("Canvas");
    canvas->Rect().Stretch();
    canvas->AddComponent<Canvas>();
    node = canvas->CreateChild("Label");
    node->Rect().Anchor({0, 0}).Pivot({0, 0}).SizeDelta({600, 300});
    text = node->AddComponent<Text>();
    text->SetFontSize(40);
  }
  void Draw() { renderer.Build(scenes, list); }

  SceneManager scenes;
  Scene* scene = nullptr;
  Node* node = nullptr;
  Text* text = nullptr;
  FrameRenderer renderer;
  DrawList list;
};

TEST_F(TextTest, OneQuadPerCharacterInTextOrderWithSpacesAndBreaks) {
  text->SetText("すし a\nネタ");
  const auto& quads = text->Quads();
  ASSERT_EQ(quads.size(), 7u);
  const char32_t expected[] = {U'す', U'し', U' ', U'a', U'\n', U'ネ', U'タ'};
  for (size_t i = 0; i < quads.size(); ++i) {
    EXPECT_EQ(quads[i].index, static_cast<int>(i));
    EXPECT_EQ(quads[i].character, expected[i]) << i;
  }
  EXPECT_FALSE(quads[2].visible);
  EXPECT_FALSE(quads[4].visible);
  EXPECT_TRUE(quads[5].visible);
  EXPECT_EQ(quads[5].line, 1);
  // Pens move left to right along a line, and the second line starts again at the left.
  EXPECT_LT(quads[0].origin.x, quads[1].origin.x);
  EXPECT_LT(quads[1].origin.x, quads[3].origin.x);
  EXPECT_NEAR(quads[5].origin.x, quads[0].origin.x, 0.01);
  EXPECT_NEAR(quads[5].origin.y - quads[0].origin.y, text->LineHeight(), 0.01);
  EXPECT_GT(quads[2].advance, 0);  // a space still takes room
  EXPECT_NEAR(text->PreferredWidth(), quads[0].advance + quads[1].advance + quads[2].advance + quads[3].advance, 0.01);
  EXPECT_NEAR(text->PreferredHeight(), 2 * text->LineHeight(), 0.01);
}

TEST_F(TextTest, NineAlignmentsPlaceTheBlockInTheRectangle) {
  text->SetText("寿司");
  float w = text->PreferredWidth(), h = text->PreferredHeight();
  struct Case {
    TextAlignment alignment;
    float left, top;  // expected top-left of the text block inside the 600x300 rectangle
  };
  const Case cases[] = {
      {TextAlignment::UpperLeft, 0, 0},
      {TextAlignment::UpperCenter, (600 - w) / 2, 0},
      {TextAlignment::UpperRight, 600 - w, 0},
      {TextAlignment::MiddleLeft, 0, (300 - h) / 2},
      {TextAlignment::MiddleCenter, (600 - w) / 2, (300 - h) / 2},
      {TextAlignment::MiddleRight, 600 - w, (300 - h) / 2},
      {TextAlignment::LowerLeft, 0, 300 - h},
      {TextAlignment::LowerCenter, (600 - w) / 2, 300 - h},
      {TextAlignment::LowerRight, 600 - w, 300 - h},
  };
  for (const auto& c : cases) {
    text->alignment = TextAlignment::UpperLeft;
    const float ascender = text->Quads()[0].origin.y;  // first baseline below the block's top
    text->alignment = c.alignment;
    EXPECT_NEAR(text->Quads()[0].origin.x, c.left, 0.01) << static_cast<int>(c.alignment);
    EXPECT_NEAR(text->Quads()[0].origin.y - ascender, c.top, 0.01) << static_cast<int>(c.alignment);
  }
}

TEST_F(TextTest, ShapesOnlyWhenTextStyleOrSizeChange) {
  text->SetText("変わらない文字");
  Draw();
  uint64_t before = Text::ShapeCount();
  text->color = {1, 0, 0, 1};
  node->Rect().sizeDelta = {500, 200};  // layout again, but no shaping
  text->alignment = TextAlignment::MiddleCenter;
  Draw();
  Draw();
  EXPECT_EQ(Text::ShapeCount(), before);
  text->SetText("変わらない文字");  // same text again
  Draw();
  EXPECT_EQ(Text::ShapeCount(), before);
  text->SetText("変わる");
  Draw();
  text->SetBold(true);
  Draw();
  text->SetFontSize(20);
  Draw();
  EXPECT_EQ(Text::ShapeCount(), before + 3);
}

TEST_F(TextTest, ReplacingTheFontFileReshapesTextsThatUsedIt) {
  text->SetText("寿司");
  Draw();
  const uint64_t before = Text::ShapeCount();
  // The same file again still replaces the faces a shaped text points at.
  FontLibrary::Shared().SetFontFile(FontStyle::Regular, "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  Draw();
  EXPECT_EQ(Text::ShapeCount(), before + 1);
  EXPECT_EQ(list.QuadCount(), 2u);
}

TEST_F(TextTest, MissingCharacterLogsOnceNamingTheNodeAndTheRestDraws) {
  log::LogCapture capture;
  text->SetText("寿\U000F0000司");  // a private-use character no font has
  Draw();
  Draw();
  EXPECT_EQ(capture.Count("the font lacks U+F0000"), 1u);
  EXPECT_TRUE(capture.Contains("Canvas/Label"));
  EXPECT_EQ(list.QuadCount(), 2u);
}

TEST_F(TextTest, WrapsAtTheRectangleWidthKeepingPunctuationAndWords) {
  text->wrap = true;
  text->SetText("一二三四五");
  const float cell = text->Quads()[0].advance;  // CJK characters are all one em wide
  node->Rect().sizeDelta = {cell * 3.5f, 300};
  struct Case {
    const char* text;
    std::vector<int> lines;  // visual line of each character
  };
  const Case cases[] = {
      {"一二三四五", {0, 0, 0, 1, 1}},
      {"一二三。五", {0, 0, 0, 0, 1}},       // a full stop never starts a line: it hangs
      {"一二\n三四五六七", {0, 0, 0, 1, 1, 1, 2, 2}},  // hard breaks still break
  };
  for (const auto& c : cases) {
    text->SetText(c.text);
    const auto& quads = text->Quads();
    ASSERT_EQ(quads.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < quads.size(); ++i) EXPECT_EQ(quads[i].line, c.lines[i]) << c.text << " #" << i;
    // Every visual line starts at the left edge.
    for (size_t i = 1; i < quads.size(); ++i) {
      if (quads[i].line != quads[i - 1].line && quads[i - 1].character != U'\n') {
        EXPECT_NEAR(quads[i].origin.x, 0, 0.01) << c.text;
      }
    }
  }
  text->SetText("ab cd");
  node->Rect().sizeDelta = {text->Quads()[0].advance * 4, 300};
  const auto& words = text->Quads();
  EXPECT_EQ(words[3].line, 1);  // "cd" moves down as a word
  EXPECT_EQ(words[4].line, 1);
  EXPECT_EQ(words[1].line, 0);
  EXPECT_NEAR(text->PreferredHeight(), 2 * text->LineHeight(), 0.01);
}

// Stacks the characters in a column, as a vertical caption would.
struct Column : Component, TextQuadModifier {
  void ModifyQuads(const Text&, std::vector<GlyphQuad>& quads) override {
    for (size_t i = 0; i < quads.size(); ++i) {
      quads[i].Translate(Vec2{0, 50.0f * i} - quads[i].corners[0]);
    }
  }
};

TEST_F(TextTest, QuadModifierChangesWhatIsDrawnButNotTheLayout) {
  text->SetText("一二三");
  Draw();
  std::vector<Vertex> plain = list.Vertices();
  node->AddComponent<Column>();
  Draw();
  ASSERT_EQ(list.Vertices().size(), plain.size());
  EXPECT_NEAR(list.Vertices()[8].y - list.Vertices()[0].y, 100, 0.01);  // third quad 2 x 50 lower
  EXPECT_LT(text->Quads()[0].origin.x, text->Quads()[2].origin.x);   // base quads untouched
}

TEST_F(TextTest, ShadowAndOutlineDrawTintedCopiesBeneathTheGlyphs) {
  text->SetText("寿 司");  // the space has no pixels and gets no copy
  text->color = {1, 1, 1, 1};
  auto* outline = node->AddComponent<Outline>();
  outline->effectColor = {1, 0, 0, 1};
  outline->effectDistance = {2, 2};
  Draw();
  ASSERT_EQ(list.QuadCount(), 2u * 5);  // four copies and the glyph itself, per visible glyph
  const auto& v = list.Vertices();
  EXPECT_EQ(v[0].g, 0);                   // copies come first, in the outline colour...
  EXPECT_EQ(v.back().g, 255);             // ...the glyphs last, on top
  EXPECT_NEAR(v[0].x - v[8 * 4].x, 2, 0.01);  // first copy vs the first glyph: moved by (2, 2)
  EXPECT_NEAR(v[0].y - v[8 * 4].y, 2, 0.01);
}

}  // namespace
}  // namespace engine
