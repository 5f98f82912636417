#include "game/caption/engine_shot_atlas_loader.h"

#include "engine/render/atlas.h"
#include "engine/render/texture_store.h"

namespace {

class EngineAtlas : public ShotAtlasLoader::Atlas {
 public:
  EngineAtlas(std::string name, const engine::Atlas& atlas) : name(std::move(name)), m_atlas(atlas) {}
  ShotSprite FindSprite(std::string_view spriteName) const override { return m_atlas.Find(spriteName); }
  const std::string name;

 private:
  const engine::Atlas& m_atlas;
};

// Kept to the very end of the program: views still in a scene at exit give their pictures back to
// it while the other statics go.
std::unique_ptr<ShotSpriteManager>& Single() {
  static auto* instance = new std::unique_ptr<ShotSpriteManager>();
  return *instance;
}

}  // namespace

EngineShotAtlasLoader::EngineShotAtlasLoader(engine::AtlasStore& atlases, engine::TextureStore& textures)
    : m_atlases(atlases), m_textures(textures) {}

EngineShotAtlasLoader::EngineShotAtlasLoader()
    : EngineShotAtlasLoader(engine::AtlasStore::Shared(), engine::TextureStore::Shared()) {}

std::unique_ptr<ShotAtlasLoader::Atlas> EngineShotAtlasLoader::Load(const std::string& resourceName) {
  const engine::Atlas* atlas = m_atlases.Load(resourceName);
  if (!atlas) return nullptr;
  return std::make_unique<EngineAtlas>(resourceName, *atlas);
}

void EngineShotAtlasLoader::UnloadTexture(ShotSprite sprite) {
  if (sprite) m_textures.Release(sprite->texture);
}

void EngineShotAtlasLoader::UnloadAtlas(std::unique_ptr<Atlas> atlas) {
  if (atlas) m_atlases.Unload(static_cast<EngineAtlas&>(*atlas).name);
}

// The engine frees an atlas's pages as soon as it is unloaded and keeps nothing else for it, so
// there is nothing further to give back here.
void EngineShotAtlasLoader::UnloadUnusedAssets() {}
void EngineShotAtlasLoader::CollectMemory() {}

size_t EngineShotAtlasLoader::MemoryInUse() const {
  size_t bytes = 0;
  for (engine::TextureId id = 1; id <= m_textures.Count(); ++id) {
    if (const engine::PixelImage* image = m_textures.Get(id)) bytes += image->rgba.size();
  }
  return bytes;
}

ShotSpriteManager& ShotSpriteManager::Instance() {
  auto& single = Single();
  if (!single) single = std::make_unique<ShotSpriteManager>(std::make_shared<EngineShotAtlasLoader>());
  return *single;
}

void ShotSpriteManager::ResetInstance(std::shared_ptr<ShotAtlasLoader> loader) {
  Single() = std::make_unique<ShotSpriteManager>(std::move(loader));
}
