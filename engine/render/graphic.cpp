/*
 * Loads what graphics and canvases take from JSON, and decides whether a point lands on a drawn
 * graphic. Image::Load runs Graphic::Load first and then reads its own fields. ReadColor and
 * ReadVec2 write their result only on success, so a bad value leaves what was there before.
 */
#include "engine/render/graphic.h"

#include "engine/core/component_registry.h"
#include "engine/core/json_fields.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"

#include <cmath>
#include <cstdlib>

namespace engine {

bool ReadColor(const nlohmann::json& value, Color& out) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    char* end = nullptr;
    unsigned long bits = std::strtoul(text.c_str() + 1, &end, 16);
    if (*end != '\0') return false;
    // Six digits get an opaque alpha byte, so both lengths unpack the same way: "#ff8000" becomes
    // 0xff8000ff, which gives red 1, green 128/255, blue 0 and alpha 1.
    if (text.size() == 7) bits = (bits << 8) | 0xff;
    out = {((bits >> 24) & 0xff) / 255.0f, ((bits >> 16) & 0xff) / 255.0f, ((bits >> 8) & 0xff) / 255.0f,
           (bits & 0xff) / 255.0f};
    return true;
  }
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    for (auto& v : value) {
      if (!v.is_number() || !std::isfinite(v.get<double>())) return false;
    }
    out = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value.size() == 4 ? value[3].get<float>() : 1.0f};
    return true;
  }
  return false;
}

bool ReadVec2(const nlohmann::json& value, Vec2& out) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
  // Components of a billion or more in magnitude are refused before they are narrowed to float.
  if (std::abs(value[0].get<double>()) >= 1e9 || std::abs(value[1].get<double>()) >= 1e9) return false;
  out = {value[0].get<float>(), value[1].get<float>()};
  return true;
}

void Graphic::Load(const nlohmann::json& data, const LoadContext& context) {
  if (auto it = data.find("color"); it != data.end() && !ReadColor(*it, color)) {
    context.Warn("bad \"color\" (want \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a])");
  }
  // Read after "color", so it replaces the alpha that came with the colour.
  if (auto it = data.find("alpha"); it != data.end() && it->is_number()) color.a = it->get<float>();
  ReadField(data, "raycastTarget", raycastTarget, context);
}

// The clip is compared with the point as given, while the rectangle is tested in local space, so a
// rotated or scaled node is hit by its real shape. A node scaled to nothing has no inverse and
// can't be hit.
bool Graphic::HitTest(const DrawItem& item, Vec2 point) const {
  if (item.clip.enabled && !item.clip.rect.Contains(point)) return false;
  if (item.world.Determinant() == 0) return false;
  return item.localRect.Contains(item.world.Inverse().Apply(point));
}

void Canvas::Load(const nlohmann::json& data, const LoadContext& context) { ReadField(data, "sortingOrder", sortingOrder, context); }

void CanvasGroup::Load(const nlohmann::json& data, const LoadContext& context) {
  ReadField(data, "alpha", alpha, context);
  ReadField(data, "blocksRaycasts", blocksRaycasts, context);
  ReadField(data, "interactable", interactable, context);
  ReadField(data, "ignoreParentGroups", ignoreParentGroups, context);
}

void RegisterRenderComponents() {
  RegisterComponent<Canvas>("Canvas");
  RegisterComponent<CanvasGroup>("CanvasGroup");
  RegisterComponent<RectMask>("RectMask");
  RegisterComponent<Image>("Image");
}

}  // namespace engine
