#pragma once
// A picture from an atlas (or a plain colour rectangle without one), drawn simple, 9-sliced or
// with its aspect kept.
#include "engine/render/atlas.h"
#include "engine/render/graphic.h"

#include <string>

namespace engine {

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical };
  Type type = Type::Simple;
  // Filled: shows the part fillAmount (0..1) of the picture, growing from the left (origin 0)
  // or right (1) when horizontal, from the bottom (0) or top (1) when vertical.
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;
  bool preserveAspect = false;
  bool fillCenter = true;  // sliced: draw the middle part

  // Picks a sprite by atlas resource name and sprite name. A missing one logs once, naming the
  // scene file and the node, and the image draws as a plain rectangle of its colour.
  void SetSprite(const std::string& atlas, const std::string& sprite);
  void SetSprite(const Sprite* sprite);
  const Sprite* GetSprite();
  const std::string& AtlasName() const { return m_atlas; }
  const std::string& SpriteName() const { return m_spriteName; }
  // Sizes the node to the sprite's pixel size.
  void SetNativeSize();

  void Load(const nlohmann::json& data, const LoadContext& context) override;
  void Start() override;
  void Emit(DrawList& list, const DrawItem& item) override;

 private:
  void Resolve();
  void EmitSliced(DrawList& list, const DrawItem& item, const Sprite& sprite, Color32 color);
  std::string m_atlas;
  std::string m_spriteName;
  const Sprite* m_sprite = nullptr;
  bool m_resolved = true;
  uint64_t m_generation = 0;  // of the atlas store when the sprite was looked up
  bool m_nativeSizeOnLoad = false;
  std::string m_sourceFile;  // for the missing-sprite line
};

}  // namespace engine
