#pragma once
// Stands the glyphs of a turned caption upright: the caption element lies turned by −90° in its
// view, so each character quad is turned back by +90° about its own centre, and the comma, the
// full stop and the small kana are nudged within their cell. Works on the quads the text engine
// draws, one quad per character in text order.
#include <array>
#include <span>
#include <string>
#include <string_view>

class RotateText {
 public:
  struct Position {
    float x = 0, y = 0, z = 0;
  };
  // One character's quad: its corners in the text element's own frame.
  using Quad = std::array<Position, 4>;

  // Tuning from the view's asset; shifts are fractions of the font size.
  struct Settings {
    std::u32string nonRotatableCharacters;
    float symbolShiftXPixel = 0, symbolShiftYPixel = 0;
    float japaneseSmallLetterShiftXPixel = 0, japaneseSmallLetterShiftYPixel = 0;
  };

  static constexpr std::u32string_view shiftSymbols = U"、。";
  static constexpr std::u32string_view japaneseSmallLetters = U"ぁぃぅぇぉァィゥェォっッゃょゅャュョ";
  // Single-precision cosine of 90°, as the turn has always been computed.
  static constexpr float kCos90 = -4.371139e-8f;

  // +1 when the element's own frame has y pointing up (a +90° turn is counter-clockwise on
  // screen), −1 when y points down; the turn must undo the element's clockwise turn on screen.
  static void ModifyQuads(std::span<Quad> quads, std::u32string_view text, float fontSize,
                          const Settings& settings, float yAxisUp = 1.0f);

  // The shift a character gets, already multiplied by the font size; {0, 0} for most.
  static Position ShiftOf(char32_t c, float fontSize, const Settings& settings);
};
