#include "game/caption/rotate_text.h"

#include <algorithm>

namespace {

bool Contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

void TurnUpright(RotateText::Quad& quad, float yAxisUp) {
  float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
  for (const auto& p : quad) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
  const float k = RotateText::kCos90;
  const float s = yAxisUp;  // sine of the turn in this frame
  for (auto& p : quad) {
    const float dx = p.x - cx, dy = p.y - cy;
    p = {cx + dx * k - dy * s, cy + dx * s + dy * k, 0.0f};
  }
}

}  // namespace

RotateText::Position RotateText::ShiftOf(char32_t c, float fontSize, const Settings& settings) {
  if (Contains(shiftSymbols, c)) return {settings.symbolShiftXPixel * fontSize, settings.symbolShiftYPixel * fontSize, 0};
  if (Contains(japaneseSmallLetters, c)) {
    return {settings.japaneseSmallLetterShiftXPixel * fontSize, settings.japaneseSmallLetterShiftYPixel * fontSize, 0};
  }
  return {};
}

void RotateText::ModifyQuads(std::span<Quad> quads, std::u32string_view text, float fontSize,
                             const Settings& settings, float yAxisUp) {
  const size_t count = std::min(quads.size(), text.size());
  for (size_t q = 0; q < count; ++q) {
    Quad& quad = quads[q];
    const char32_t c = text[q];
    if (!Contains(settings.nonRotatableCharacters, c)) TurnUpright(quad, yAxisUp);
    const Position shift = ShiftOf(c, fontSize, settings);
    if (shift.x == 0 && shift.y == 0) continue;
    for (auto& p : quad) p = {p.x + shift.x, p.y + shift.y, 0.0f};
  }
}
