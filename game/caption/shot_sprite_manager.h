#pragma once
// Pictures of shots, from atlases shared by reference count: an atlas loads on the first request
// for one of its pictures, every picture handed out counts, and an atlas is unloaded only when
// asked to and none of its pictures is in use.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
struct Sprite;
}

// A shot picture as the engine draws it; null for none.
using ShotSprite = const engine::Sprite*;

// What the manager needs of the engine's resources. The game uses the engine's own atlases;
// tests and tools put their own in.
class ShotAtlasLoader {
 public:
  // One loaded atlas resource.
  class Atlas {
   public:
    virtual ~Atlas() = default;
    virtual ShotSprite FindSprite(std::string_view name) const = 0;
  };

  virtual ~ShotAtlasLoader() = default;
  // The atlas resource of this name ("SpriteAtlas/<atlas name>"), or null when there is none.
  virtual std::unique_ptr<Atlas> Load(const std::string& resourceName) = 0;
  // Gives back the texture a picture of the atlas lives on.
  virtual void UnloadTexture(ShotSprite sprite) = 0;
  // Gives back the atlas resource itself.
  virtual void UnloadAtlas(std::unique_ptr<Atlas> atlas) = 0;
  // Gives back every loaded asset nothing refers to any more.
  virtual void UnloadUnusedAssets() = 0;
  // A full collection of memory held for released assets.
  virtual void CollectMemory() = 0;
  // Bytes of picture memory in use now.
  virtual size_t MemoryInUse() const = 0;
};

// A loaded atlas; remembers the first picture it handed out to reach the shared texture later.
class DisposableSpriteAtlas {
 public:
  DisposableSpriteAtlas(std::unique_ptr<ShotAtlasLoader::Atlas> atlas, ShotAtlasLoader& loader);
  ShotSprite GetSprite(std::string_view spriteName);
  void Dispose();

 private:
  std::unique_ptr<ShotAtlasLoader::Atlas> m_atlas;
  ShotSprite m_cachedSprite = nullptr;
  ShotAtlasLoader& m_loader;
};

// One atlas name ever asked for, loaded or not, with the number of its pictures in use.
class ReleasableSpriteAtlas {
 public:
  ReleasableSpriteAtlas(std::string atlasName, ShotAtlasLoader& loader);
  ShotSprite GetSprite(std::string_view spriteName);
  void ReleaseSprite(std::string_view spriteName);
  void ReleaseSpriteAtlas();
  bool AtlasLoaded() const { return m_atlas != nullptr; }
  int ReferenceCount() const { return m_referenceCount; }
  const std::string& AtlasName() const { return m_atlasName; }
  std::string ToString() const;

 private:
  std::string m_atlasName;
  std::unique_ptr<DisposableSpriteAtlas> m_atlas;
  int m_referenceCount = 0;
  ShotAtlasLoader& m_loader;
};

class ShotSpriteManager {
 public:
  static constexpr std::string_view kResourceFolder = "SpriteAtlas/";

  // The single manager, on the engine's atlases unless a loader was put in first.
  static ShotSpriteManager& Instance();
  // Replaces the single manager with one on this loader (tests, tools). Entries start empty.
  static void ResetInstance(std::shared_ptr<ShotAtlasLoader> loader);

  explicit ShotSpriteManager(std::shared_ptr<ShotAtlasLoader> loader);

  ShotSprite GetSprite(const std::string& atlasName, const std::string& spriteName);
  ReleasableSpriteAtlas& GetReleasableSpriteAtlas(const std::string& atlasName);
  void ReleaseSprite(const std::string& atlasName, const std::string& spriteName);
  void UnloadUnusedAtlases();
  std::string ToString() const;

  // The atlas name of a shot: its genre followed by the catalogue's atlas number.
  static std::string AtlasName(std::string_view genreName, int atlasId);

  // When on, every get, release and unload writes the summary to the log.
  bool IsOutputReferenceCountDebugLog = false;

  ShotAtlasLoader& Loader() { return *m_loader; }
  size_t MemoryInUse() const { return m_loader->MemoryInUse(); }

 private:
  void DebugSummary() const;

  std::shared_ptr<ShotAtlasLoader> m_loader;
  // Entries in the order their names were first asked for; never removed.
  std::vector<std::unique_ptr<ReleasableSpriteAtlas>> m_entries;
  std::map<std::string, ReleasableSpriteAtlas*, std::less<>> spriteAtlasDict;
};
