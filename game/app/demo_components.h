#pragma once
// Behaviours of the demo scene: a button that changes a text, and a text set in a vertical column.
#include "engine/core/component.h"
#include "engine/text/text.h"

#include <string>

// Binds the button at `button` to the text at `status` (paths relative to its node).
class DemoController : public engine::Behaviour {
 public:
  std::string buttonPath = "Button";
  std::string statusPath = "Status";
  std::string tappedText = "押しました！";

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Start() override;
  int Taps() const { return m_taps; }

 private:
  int m_taps = 0;
};

// Sets its node's text top to bottom, one character per cell, columns from right to left at each
// line break. Characters drawn sideways in horizontal text (long vowel marks, dashes, brackets)
// are turned a quarter so they run along the column.
class VerticalColumn : public engine::Component, public engine::TextQuadModifier {
 public:
  float cellScale = 1.0f;    // cell height as a multiple of the font size
  float columnScale = 1.3f;  // column spacing as a multiple of the font size

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void ModifyQuads(const engine::Text& text, std::vector<engine::GlyphQuad>& quads) override;
  static bool TurnsInColumn(char32_t c);
};

void RegisterDemoComponents();
