#pragma once
// Drop shadow and outline for texts: copies of the glyph quads drawn beneath them in one colour.
// They are quad modifiers, so they work on whatever the other modifiers of the node made (put
// them after a column layout in the scene file to shade the column).
#include "engine/text/text.h"

namespace engine {

class Shadow : public Component, public TextQuadModifier {
 public:
  Color effectColor{0, 0, 0, 0.5f};
  Vec2 effectDistance{3, 3};  // y grows downwards
  void Load(const nlohmann::json& data, const LoadContext& context) override;
  void ModifyQuads(const Text& text, std::vector<GlyphQuad>& quads) override;
};

class Outline : public Shadow {
 public:
  Outline() { effectColor = {0, 0, 0, 1}; }
  // Four copies around each glyph, effectDistance apart.
  void ModifyQuads(const Text& text, std::vector<GlyphQuad>& quads) override;
};

// Adds copies of the visible quads, tinted and moved, in front of (so drawn below) the originals.
void AddQuadCopies(std::vector<GlyphQuad>& quads, const Vec2* offsets, int count, const Color& color);

}  // namespace engine
