/*
 * Turns a sprite, or just a colour, into quads for the draw list. A sprite is chosen by name or by
 * pointer; Resolve does the lookup late and repeats it when the atlas store's generation moves on,
 * so the cached pointer must be used only after Resolve has run. Emit then takes one of two paths:
 * a bordered sprite in sliced mode goes to EmitSliced as up to nine quads, and everything else
 * becomes at most one quad, fitted and cut as asked.
 */
#include "engine/render/image.h"

#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"

#include <algorithm>

namespace engine {

// Stores the names only; Resolve looks the sprite up when it is next needed. Two empty names count
// as resolved already, so a plain rectangle causes no lookup and no warning.
void Image::SetSprite(const std::string& atlas, const std::string& sprite) {
  m_atlas = atlas;
  m_spriteName = sprite;
  m_sprite = nullptr;
  m_resolved = atlas.empty() && sprite.empty();
}

// Keeps the names beside the pointer so that Resolve can find the sprite again after the store's
// generation changes. Null clears both names, and with an empty atlas name Resolve never looks
// again.
void Image::SetSprite(const Sprite* sprite) {
  m_sprite = sprite;
  m_atlas = sprite ? sprite->atlas : "";
  m_spriteName = sprite ? sprite->name : "";
  m_resolved = true;
  m_generation = AtlasStore::Shared().Generation();
}

const Sprite* Image::GetSprite() {
  Resolve();
  return m_sprite;
}

void Image::Resolve() {
  AtlasStore& store = AtlasStore::Shared();
  // An atlas was unloaded since the lookup: the pointer may be gone, so look again by name.
  if (m_resolved && !m_atlas.empty() && m_generation != store.Generation()) m_resolved = false;
  if (m_resolved) return;
  // Set before the outcome is known, so a missing sprite is not searched for and logged on every
  // frame. Another try comes with a new SetSprite by name or a change of generation.
  m_resolved = true;
  m_generation = store.Generation();
  m_sprite = store.FindSprite(m_atlas, m_spriteName);
  if (!m_sprite) {
    std::string file = !m_sourceFile.empty() ? m_sourceFile
                       : (node() && GetNode().GetScene()) ? GetNode().GetScene()->File()
                                                          : "<code>";
    log::Warning(file + ": node '" + (node() ? GetNode().Path() : "?") + "': sprite '" + m_spriteName +
                 "' not found in atlas '" + m_atlas + "' (drawn as a plain rectangle)");
  }
}

void Image::SetNativeSize() {
  const Sprite* sprite = GetSprite();
  if (!sprite || !node()) return;
  GetNode().Rect().SetSize(sprite->Size());
}

void Image::Load(const nlohmann::json& data, const LoadContext& context) {
  Graphic::Load(data, context);
  m_sourceFile = context.file;
  std::string atlas, sprite;
  ReadField(data, "atlas", atlas, context);
  // The atlas name takes effect only together with a sprite name.
  if (ReadField(data, "sprite", sprite, context)) SetSprite(atlas, sprite);
  bool sliced = false;
  ReadField(data, "sliced", sliced, context);
  // "sliced" only picks the default that "imageType" may override: with "sliced" true and
  // "imageType" "filled", the image is filled.
  std::string kind = sliced ? "sliced" : "simple";
  ReadField(data, "imageType", kind, context);
  if (kind == "sliced") type = Type::Sliced;
  else if (kind == "simple") type = Type::Simple;
  else if (kind == "filled") type = Type::Filled;
  else context.Warn("unknown imageType \"" + kind + "\"");
  ReadField(data, "preserveAspect", preserveAspect, context);
  ReadField(data, "fillAmount", fillAmount, context);
  ReadField(data, "fillOrigin", fillOrigin, context);
  std::string method;
  if (ReadField(data, "fillMethod", method, context)) {
    fillMethod = method == "vertical" ? FillMethod::Vertical : FillMethod::Horizontal;
  }
  ReadField(data, "fillCenter", fillCenter, context);
  ReadField(data, "nativeSize", m_nativeSizeOnLoad, context);
}

void Image::Start() {
  // "nativeSize" from a scene file: sized before the first frame is drawn.
  if (m_nativeSizeOnLoad) {
    // Cleared first because Emit checks the same flag: the size is applied once, by whichever of
    // the two runs first.
    m_nativeSizeOnLoad = false;
    SetNativeSize();
  }
}

void Image::Emit(DrawList& list, const DrawItem& item) {
  Resolve();
  if (m_nativeSizeOnLoad) {
    // Drawn before it started (an inactive parent's canvas walk cannot reach it, so rare):
    // the size applies from the next frame.
    m_nativeSizeOnLoad = false;
    SetNativeSize();
  }
  Color32 c = VertexColor(item);
  if (c.a == 0) return;
  Rect r = item.localRect;
  // A sliced sprite without a border has nothing to hold fixed, so it goes on below as a single
  // stretched quad.
  if (m_sprite && type == Type::Sliced && m_sprite->HasBorder()) {
    EmitSliced(list, item, *m_sprite, c);
    return;
  }
  if (m_sprite && preserveAspect && r.w > 0 && r.h > 0) {
    Vec2 size = m_sprite->Size();
    // The smaller ratio keeps the whole sprite inside. A 100x50 sprite in a 200x200 rectangle gets
    // scale 2, becomes 200x100 and is centred with 50 free above and below.
    float scale = std::min(r.w / size.x, r.h / size.y);
    Vec2 fitted = size * scale;
    r = {r.x + (r.w - fitted.x) / 2, r.y + (r.h - fitted.y) / 2, fitted.x, fitted.y};
  }
  // The part of the picture shown, as fractions of it (all of it unless filled).
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (type == Type::Filled) {
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0) return;
    if (fillMethod == FillMethod::Horizontal) {
      if (fillOrigin == 0) u1 = amount;
      else u0 = 1 - amount;
    } else {
      if (fillOrigin == 0) v0 = 1 - amount;
      else v1 = amount;
    }
    // The rectangle is cut by the same fractions as the picture, so the visible part keeps its
    // place and isn't squeezed. A horizontal fill of 0.25 from the right has u0 = 0.75: a
    // rectangle 200 wide at x 0 becomes 50 wide at x 150. This must follow the aspect fit, which
    // sets the rectangle being cut.
    r = {r.x + r.w * u0, r.y + r.h * v0, r.w * (u1 - u0), r.h * (v1 - v0)};
  }
  Vec2 corners[4] = {item.world.Apply({r.x, r.y}), item.world.Apply({r.x + r.w, r.y}),
                     item.world.Apply({r.x + r.w, r.y + r.h}), item.world.Apply({r.x, r.y + r.h})};
  if (!m_sprite) {
    Vec2 uv[4] = {};
    list.AddQuad(0, item.clip, corners, uv, c);
    return;
  }
  Vec2 s = m_sprite->Size();
  Vec2 uv[4] = {m_sprite->Uv({s.x * u0, s.y * v0}), m_sprite->Uv({s.x * u1, s.y * v0}), m_sprite->Uv({s.x * u1, s.y * v1}),
                m_sprite->Uv({s.x * u0, s.y * v1})};
  list.AddQuad(m_sprite->texture, item.clip, corners, uv, c);
}

// Cuts the rectangle and the sprite along matching lines into a 3x3 grid. Corners keep their
// border size, edges stretch along one axis and the middle along both.
void Image::EmitSliced(DrawList& list, const DrawItem& item, const Sprite& sprite, Color32 c) {
  const Rect r = item.localRect;
  const Vec2 size = sprite.Size();
  float left = sprite.border[0], top = sprite.border[1], right = sprite.border[2], bottom = sprite.border[3];
  // A rectangle smaller than its borders shrinks them in proportion.
  if (left + right > r.w && left + right > 0) {
    // Borders of 30 and 10 in a rectangle 20 wide give k = 0.5 and become 15 and 5. They then
    // meet, the middle column has no width, and the loop below skips it.
    float k = r.w / (left + right);
    left *= k, right *= k;
  }
  if (top + bottom > r.h && top + bottom > 0) {
    float k = r.h / (top + bottom);
    top *= k, bottom *= k;
  }
  const float xs[4] = {r.x, r.x + left, r.x + r.w - right, r.x + r.w};
  const float ys[4] = {r.y, r.y + top, r.y + r.h - bottom, r.y + r.h};
  // The sprite is cut at its full borders even when the drawn ones were shrunk, so a small
  // rectangle shows whole corners scaled down, not cropped ones.
  const float us[4] = {0, sprite.border[0], size.x - sprite.border[2], size.x};
  const float vs[4] = {0, sprite.border[1], size.y - sprite.border[3], size.y};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1 && !fillCenter) continue;
      if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
      Vec2 corners[4] = {item.world.Apply({xs[col], ys[row]}), item.world.Apply({xs[col + 1], ys[row]}),
                         item.world.Apply({xs[col + 1], ys[row + 1]}), item.world.Apply({xs[col], ys[row + 1]})};
      Vec2 uv[4] = {sprite.Uv({us[col], vs[row]}), sprite.Uv({us[col + 1], vs[row]}),
                    sprite.Uv({us[col + 1], vs[row + 1]}), sprite.Uv({us[col], vs[row + 1]})};
      list.AddQuad(sprite.texture, item.clip, corners, uv, c);
    }
  }
}

}  // namespace engine
