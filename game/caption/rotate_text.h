#pragma once
// Stands the glyphs of a turned caption upright: the caption element lies turned by −90° in its
// view, so each character quad is turned back by +90° about its own centre, and the comma, the
// full stop and the small kana are nudged within their cell. Works on the quads the text engine
// draws, one quad per character in text order.
#include "engine/core/component.h"
#include "engine/text/text.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class RotateText : public engine::Behaviour, public engine::TextQuadModifier {
 public:
  struct Position {
    float x = 0, y = 0, z = 0;
  };
  // One character's quad: its corners in the text element's own frame.
  using Quad = std::array<Position, 4>;

  // Tuning from the view's asset; shifts are fractions of the font size, in the text element's own
  // frame with y pointing up (x runs along the column, y across it).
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
  // screen), −1 when y points down; the turn must undo the element's clockwise turn on screen,
  // and the shifts' y is taken as pointing up either way.
  static void ModifyQuads(std::span<Quad> quads, std::u32string_view text, float fontSize,
                          const Settings& settings, float yAxisUp = 1.0f);

  // The shift a character gets, already multiplied by the font size; {0, 0} for most.
  static Position ShiftOf(char32_t c, float fontSize, const Settings& settings);

  // ---- the component on the caption text element ----
  Settings settings;

  // Reads "nonRotatableCharacters" and the four shift fractions; false when one is malformed.
  static bool ReadSettings(const nlohmann::json& data, Settings& out, const engine::LoadContext& context);
  // From the view's asset: "settings" names a data file of the values, the component's own fields
  // override it.
  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Awake() override;
  void Update(float deltaTime) override;
  // The engine's text hands its quads over before every draw: the element's frame has y down.
  void ModifyQuads(const engine::Text& textElement, std::vector<engine::GlyphQuad>& quads) override;

  // The last text seen and its characters.
  const std::string& Text() const { return text; }

 private:
  void refresh();

  engine::Text* textComponent = nullptr;
  std::string text;
  std::u32string characters;
  std::vector<Quad> m_quads;
};
