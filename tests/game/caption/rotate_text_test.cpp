#include "game/caption/rotate_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Quad = RotateText::Quad;

// A glyph cell lying on its side in the turned element: 20 along the column, 10 across.
Quad Cell(float x, float y, float z = 3) { return {{{x, y, z}, {x + 20, y, z}, {x + 20, y + 10, z}, {x, y + 10, z}}}; }

void ExpectNear(const RotateText::Position& p, float x, float y, float z = 0) {
  EXPECT_NEAR(p.x, x, 1e-4f);
  EXPECT_NEAR(p.y, y, 1e-4f);
  EXPECT_EQ(p.z, z);
}

RotateText::Settings Tuned() {
  RotateText::Settings s;
  s.nonRotatableCharacters = U"ー〜";
  s.symbolShiftXPixel = 0.5f;
  s.symbolShiftYPixel = -0.25f;
  s.japaneseSmallLetterShiftXPixel = 0.125f;
  s.japaneseSmallLetterShiftYPixel = 0.0625f;
  return s;
}

TEST(RotateText, TurnsEachQuadAboutItsOwnCentre) {
  // Centre (110, 55): every corner turns +90° about it, so the cell stands 10 along and 20 across.
  std::vector<Quad> quads{Cell(100, 50)};
  RotateText::ModifyQuads(quads, U"あ", 16, Tuned());
  ExpectNear(quads[0][0], 115, 45);
  ExpectNear(quads[0][1], 115, 65);
  ExpectNear(quads[0][2], 105, 65);
  ExpectNear(quads[0][3], 105, 45);

  // In a frame whose y points down the same turn on screen goes the other way round, and a
  // shift across the column keeps its direction on screen.
  std::vector<Quad> down{Cell(100, 50), Cell(120, 50)};
  RotateText::ModifyQuads(down, U"あ。", 16, Tuned(), -1.0f);
  ExpectNear(down[0][0], 105, 65);
  ExpectNear(down[0][2], 115, 45);
  ExpectNear(down[1][0], 125 + 8, 65 + 4);
}

TEST(RotateText, ShiftsOnlyTheListedCharactersAndKeepsNonRotatableOnesLying) {
  constexpr float kFont = 16;
  const std::u32string text = U"ー。ゃあ、ョ";
  std::vector<Quad> quads;
  for (size_t i = 0; i < text.size(); ++i) quads.push_back(Cell(20.0f * static_cast<float>(i), 0));
  RotateText::ModifyQuads(quads, text, kFont, Tuned());

  struct Expect {
    float x0, y0, z0;  // where the first corner ends up
  };
  // Turned cells have their first corner at (centre.x + 5, centre.y − 10); the symbol shift is
  // (8, −4) and the small-kana shift (2, 1) at font size 16.
  const Expect expected[] = {
      {0, 0, 3},              // ー keeps lying, untouched
      {30 + 5 + 8, -5 - 4, 0},   // 。 turned and shifted
      {50 + 5 + 2, -5 + 1, 0},   // ゃ turned and shifted
      {70 + 5, -5, 0},           // あ turned only
      {90 + 5 + 8, -5 - 4, 0},   // 、
      {110 + 5 + 2, -5 + 1, 0},  // ョ, the last small kana of the list
  };
  for (size_t i = 0; i < text.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectNear(quads[i][0], expected[i].x0, expected[i].y0, expected[i].z0);
  }
}

TEST(RotateText, StopsAtTheLastCharacterEitherWay) {
  std::vector<Quad> quads{Cell(0, 0), Cell(20, 0)};
  RotateText::ModifyQuads(quads, U"あ", 16, Tuned());
  EXPECT_EQ(quads[1][0].x, 20.0f);  // no character for the second quad: untouched
  EXPECT_EQ(quads[1][0].z, 3.0f);

  std::vector<Quad> one{Cell(0, 0)};
  RotateText::ModifyQuads(one, U"あいう", 16, Tuned());  // fewer quads than characters
  ExpectNear(one[0][0], 15, -5);

  std::vector<Quad> none;
  RotateText::ModifyQuads(none, U"", 16, Tuned());
}

}  // namespace
