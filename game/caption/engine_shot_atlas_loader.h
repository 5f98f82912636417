#pragma once
// Shot pictures from the engine's own atlases and textures.
#include "game/caption/shot_sprite_manager.h"

namespace engine {
class AtlasStore;
class TextureStore;
}  // namespace engine

class EngineShotAtlasLoader : public ShotAtlasLoader {
 public:
  EngineShotAtlasLoader(engine::AtlasStore& atlases, engine::TextureStore& textures);
  // On the engine's shared stores.
  EngineShotAtlasLoader();

  std::unique_ptr<Atlas> Load(const std::string& resourceName) override;
  void UnloadTexture(ShotSprite sprite) override;
  void UnloadAtlas(std::unique_ptr<Atlas> atlas) override;
  void UnloadUnusedAssets() override;
  void CollectMemory() override;
  size_t MemoryInUse() const override;

 private:
  engine::AtlasStore& m_atlases;
  engine::TextureStore& m_textures;
};
