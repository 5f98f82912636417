/*
 * Builds shadows and outlines by rewriting the quad list: both modifiers choose offsets and a
 * colour, and AddQuadCopies does the work. Stacked effects multiply, since the second also copies
 * the first one's copies: 10 visible quads become 20 after a Shadow and 100 after an Outline.
 */
#include "engine/text/text_effects.h"

#include "engine/core/json_fields.h"

namespace engine {

void AddQuadCopies(std::vector<GlyphQuad>& quads, const Vec2* offsets, int count, const Color& color) {
  std::vector<GlyphQuad> result;
  result.reserve(quads.size() * (count + 1));
  for (int k = 0; k < count; ++k) {
    for (const GlyphQuad& quad : quads) {
      if (!quad.visible) continue;
      GlyphQuad copy = quad;
      copy.Translate(offsets[k]);
      // The copy takes the effect's colour but keeps the glyph's fade: an alpha of 0.5 on a quad
      // at 0.5 gives 0.25.
      copy.color = {color.r, color.g, color.b, color.a * quad.color.a};
      result.push_back(copy);
    }
  }
  result.insert(result.end(), quads.begin(), quads.end());
  quads.swap(result);
}

void Shadow::Load(const nlohmann::json& data, const LoadContext& context) {
  if (auto it = data.find("effectColor"); it != data.end() && !ReadColor(*it, effectColor)) {
    context.Warn("bad \"effectColor\"");
  }
  if (auto it = data.find("effectDistance"); it != data.end() && !ReadVec2(*it, effectDistance)) {
    context.Warn("bad \"effectDistance\" (want [x, y])");
  }
}

void Shadow::ModifyQuads(const Text&, std::vector<GlyphQuad>& quads) { AddQuadCopies(quads, &effectDistance, 1, effectColor); }

void Outline::ModifyQuads(const Text&, std::vector<GlyphQuad>& quads) {
  const Vec2 d = effectDistance;
  const Vec2 offsets[4] = {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y}};
  AddQuadCopies(quads, offsets, 4, effectColor);
}

}  // namespace engine
