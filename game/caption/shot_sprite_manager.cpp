/*
 * Hands out shot pictures by atlas and picture name and counts those in use per atlas. A request
 * goes from the manager to the entry for the atlas name, which loads the atlas if needed, and on
 * to the loaded atlas, which looks the picture up. Releasing a picture only lowers the count.
 * Memory is given back in UnloadUnusedAtlases, which disposes of loaded atlases whose count is
 * zero and keeps their entries for later requests.
 */
#include "game/caption/shot_sprite_manager.h"

#include "engine/core/log.h"

#include <cstdio>
#include <stdexcept>

namespace log = engine::log;

// ---- DisposableSpriteAtlas ----

DisposableSpriteAtlas::DisposableSpriteAtlas(std::unique_ptr<ShotAtlasLoader::Atlas> atlas, ShotAtlasLoader& loader)
    : m_atlas(std::move(atlas)), m_loader(loader) {}

ShotSprite DisposableSpriteAtlas::GetSprite(std::string_view spriteName) {
  if (!m_atlas) return nullptr;
  ShotSprite sprite = m_atlas->FindSprite(spriteName);
  if (!m_cachedSprite && sprite) m_cachedSprite = sprite;
  return sprite;
}

// The texture goes first, while the atlas that supplied the picture still exists. A second call
// finds both pointers empty and only asks for unused assets to be unloaded.
void DisposableSpriteAtlas::Dispose() {
  if (m_cachedSprite) m_loader.UnloadTexture(m_cachedSprite);
  m_cachedSprite = nullptr;
  if (m_atlas) m_loader.UnloadAtlas(std::move(m_atlas));
  m_atlas.reset();
  m_loader.UnloadUnusedAssets();
}

// ---- ReleasableSpriteAtlas ----

ReleasableSpriteAtlas::ReleasableSpriteAtlas(std::string atlasName, ShotAtlasLoader& loader)
    : m_atlasName(std::move(atlasName)), m_loader(loader) {}

ShotSprite ReleasableSpriteAtlas::GetSprite(std::string_view spriteName) {
  // A failed load leaves m_atlas null, so the next request for this name tries again.
  if (!m_atlas) {
    const std::string resource = std::string(ShotSpriteManager::kResourceFolder) + m_atlasName;
    auto loaded = m_loader.Load(resource);
    if (loaded) {
      m_atlas = std::make_unique<DisposableSpriteAtlas>(std::move(loaded), m_loader);
    } else {
      log::Error("Sprite atlas not found: " + resource);
    }
  }
  ShotSprite sprite = m_atlas ? m_atlas->GetSprite(spriteName) : nullptr;
  // A missing picture counts too, so that its holder's release keeps the count balanced.
  ++m_referenceCount;
  if (!sprite) {
    log::Error("GetSprite: sprite does not exit. atlas= " + m_atlasName + " name = " + std::string(spriteName));
  }
  return sprite;
}

void ReleasableSpriteAtlas::ReleaseSprite(std::string_view spriteName) {
  (void)spriteName;
  // The count must not go below zero: from -1, the next GetSprite would bring it to 0 and the
  // atlas could be unloaded with that picture in use.
  if (m_referenceCount <= 0) {
    log::Warning("Release呼びすぎ");
    return;
  }
  --m_referenceCount;
}

void ReleasableSpriteAtlas::ReleaseSpriteAtlas() {
  if (m_referenceCount > 0) {
    log::Info("アトラス[" + m_atlasName + "]は参照されているため破棄しません。");
    return;
  }
  if (m_atlas) m_atlas->Dispose();
  m_atlas.reset();
  m_referenceCount = 0;
  log::Info("アトラス[" + m_atlasName + "]を破棄しました。");
}

std::string ReleasableSpriteAtlas::ToString() const { return m_atlasName + ":" + std::to_string(m_referenceCount); }

// ---- ShotSpriteManager ----

ShotSpriteManager::ShotSpriteManager(std::shared_ptr<ShotAtlasLoader> loader) : m_loader(std::move(loader)) {
  if (!m_loader) throw std::invalid_argument("ShotSpriteManager needs an atlas loader");
}

std::string ShotSpriteManager::AtlasName(std::string_view genreName, int atlasId) {
  return std::string(genreName) + std::to_string(atlasId);
}

ShotSprite ShotSpriteManager::GetSprite(const std::string& atlasName, const std::string& spriteName) {
  log::Info("atlasName : " + atlasName + " spriteName : " + spriteName);
  log::Info("atlasName : " + atlasName + ", spriteName : " + spriteName);
  ShotSprite sprite = GetReleasableSpriteAtlas(atlasName).GetSprite(spriteName);
  DebugSummary();
  return sprite;
}

ReleasableSpriteAtlas& ShotSpriteManager::GetReleasableSpriteAtlas(const std::string& atlasName) {
  log::Info("GetReleasableSpriteAtlas : " + atlasName);
  auto found = spriteAtlasDict.find(atlasName);
  if (found != spriteAtlasDict.end()) return *found->second;
  // The map keeps plain pointers to the entries. They stay valid as the vector grows because each
  // entry is allocated on its own and none is removed.
  m_entries.push_back(std::make_unique<ReleasableSpriteAtlas>(atlasName, *m_loader));
  spriteAtlasDict.emplace(atlasName, m_entries.back().get());
  return *m_entries.back();
}

void ShotSpriteManager::ReleaseSprite(const std::string& atlasName, const std::string& spriteName) {
  // Releasing under a name not asked for before creates an entry with count 0, which then logs the
  // warning and changes nothing.
  GetReleasableSpriteAtlas(atlasName).ReleaseSprite(spriteName);
  DebugSummary();
}

void ShotSpriteManager::UnloadUnusedAtlases() {
  for (auto& entry : m_entries) {
    // Skips names with no atlas loaded. ReleaseSpriteAtlas itself refuses when pictures are still
    // counted.
    if (entry->AtlasLoaded()) entry->ReleaseSpriteAtlas();
  }
  m_loader->CollectMemory();
  DebugSummary();
}

std::string ShotSpriteManager::ToString() const {
  std::string list;
  for (const auto& entry : m_entries) {
    if (!entry->AtlasLoaded()) continue;
    if (!list.empty()) list += ", ";
    list += entry->ToString();
  }
  char memory[32];
  // Megabytes here are millions of bytes, so 2500000 bytes print as 2.50.
  std::snprintf(memory, sizeof memory, "%.2f", static_cast<double>(m_loader->MemoryInUse()) / 1000000.0);
  return "アトラス参照数 : " + list + ", メモリ : " + memory + "mb";
}

void ShotSpriteManager::DebugSummary() const {
  if (IsOutputReferenceCountDebugLog) log::Info(ToString());
}
