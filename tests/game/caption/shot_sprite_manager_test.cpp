/*
 * Runs ShotSpriteManager on a fake loader, so that counting, unloading and log messages can be
 * checked without real pictures. The tests get and release sprites, call UnloadUnusedAtlases, and
 * compare what the fake recorded in its calls with the manager's counts. Names come in two forms:
 * the manager is asked for samurai0 and asks the loader for SpriteAtlas/samurai0.
 */
#include "game/caption/shot_sprite_manager.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using engine::log::LogCapture;

// Atlases of a few named pictures; records what the manager gives back.
class FakeLoader : public ShotAtlasLoader {
 public:
  // The lists keep the order of the calls. The memory figure rises by 1,000,000 with a successful
  // load and falls by as much when an atlas is unloaded.
  struct Calls {
    std::vector<std::string> loaded, unloadedAtlases;
    std::vector<ShotSprite> unloadedTextures;
    int unloadUnused = 0, collections = 0;
    size_t memory = 0;
  };

  // Atlas name → picture names; each atlas takes 1,000,000 bytes while loaded.
  explicit FakeLoader(std::map<std::string, std::set<std::string>> atlases) : m_atlases(std::move(atlases)) {}

  // The sprite is the address of a map element, used purely as an identity and never to be
  // dereferenced. Elements of a std::map stay in place when others are inserted, so the same
  // resource and name give the same pointer for the loader's whole life.
  ShotSprite SpriteOf(const std::string& resource, const std::string& name) {
    return reinterpret_cast<ShotSprite>(&m_tokens[resource + "/" + name]);
  }
  Calls calls;

  std::unique_ptr<Atlas> Load(const std::string& resourceName) override {
    // Recorded before the lookup, so an attempt at an atlas that does not exist is listed too.
    calls.loaded.push_back(resourceName);
    auto found = m_atlases.find(resourceName);
    if (found == m_atlases.end()) return nullptr;
    calls.memory += 1000000;
    return std::make_unique<FakeAtlas>(*this, resourceName, found->second);
  }
  void UnloadTexture(ShotSprite sprite) override { calls.unloadedTextures.push_back(sprite); }
  void UnloadAtlas(std::unique_ptr<Atlas> atlas) override {
    // The cast holds because Load makes nothing but FakeAtlas. The atlas itself is destroyed when
    // the parameter goes out of scope.
    calls.unloadedAtlases.push_back(static_cast<FakeAtlas&>(*atlas).resource);
    calls.memory -= 1000000;
  }
  void UnloadUnusedAssets() override { ++calls.unloadUnused; }
  void CollectMemory() override { ++calls.collections; }
  size_t MemoryInUse() const override { return calls.memory; }

 private:
  struct FakeAtlas : Atlas {
    FakeAtlas(FakeLoader& l, std::string r, std::set<std::string> n) : loader(l), resource(std::move(r)), names(std::move(n)) {}
    ShotSprite FindSprite(std::string_view name) const override {
      if (!names.contains(std::string(name))) return nullptr;
      // Goes through the loader's own table, so the manager's sprites compare equal to those a
      // test gets from SpriteOf.
      return loader.SpriteOf(resource, std::string(name));
    }
    // The atlas only refers to the loader, which therefore has to outlive it.
    FakeLoader& loader;
    std::string resource;
    std::set<std::string> names;
  };
  std::map<std::string, std::set<std::string>> m_atlases;
  std::map<std::string, char> m_tokens;
};

class ShotSpriteManagerTest : public testing::Test {
 protected:
  // Shared with the manager and kept here as well, so that a test can read the recorded calls. It
  // is declared first because the manager is built from it.
  std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>(std::map<std::string, std::set<std::string>>{
      {"SpriteAtlas/samurai0", {"samurai_01", "samurai_02"}}, {"SpriteAtlas/robo1", {"robo_05"}}});
  ShotSpriteManager manager{loader};
  LogCapture log;
};

TEST_F(ShotSpriteManagerTest, TwoViewsOnOneAtlasShareItUntilBothReleased) {
  EXPECT_EQ(manager.GetSprite("samurai0", "samurai_01"), loader->SpriteOf("SpriteAtlas/samurai0", "samurai_01"));
  EXPECT_EQ(manager.GetSprite("samurai0", "samurai_02"), loader->SpriteOf("SpriteAtlas/samurai0", "samurai_02"));
  // Two pictures of one atlas cause a single load.
  EXPECT_EQ(loader->calls.loaded, std::vector<std::string>{"SpriteAtlas/samurai0"});
  EXPECT_TRUE(log.Contains("atlasName : samurai0 spriteName : samurai_01"));
  EXPECT_TRUE(log.Contains("atlasName : samurai0, spriteName : samurai_02"));
  EXPECT_TRUE(log.Contains("GetReleasableSpriteAtlas : samurai0"));

  manager.ReleaseSprite("samurai0", "samurai_01");
  // One of the two references is left, so this pass has to keep the atlas.
  manager.UnloadUnusedAtlases();
  EXPECT_TRUE(log.Contains("アトラス[samurai0]は参照されているため破棄しません。"));
  EXPECT_TRUE(manager.GetReleasableSpriteAtlas("samurai0").AtlasLoaded());
  EXPECT_EQ(manager.GetReleasableSpriteAtlas("samurai0").ReferenceCount(), 1);
  EXPECT_TRUE(loader->calls.unloadedAtlases.empty());

  manager.ReleaseSprite("samurai0", "samurai_02");
  EXPECT_TRUE(manager.GetReleasableSpriteAtlas("samurai0").AtlasLoaded()) << "a release alone never unloads";
  manager.UnloadUnusedAtlases();
  EXPECT_TRUE(log.Contains("アトラス[samurai0]を破棄しました。"));
  EXPECT_FALSE(manager.GetReleasableSpriteAtlas("samurai0").AtlasLoaded());
  // The texture is reached through the first picture handed out, then the atlas and the rest go.
  EXPECT_EQ(loader->calls.unloadedTextures, std::vector<ShotSprite>{loader->SpriteOf("SpriteAtlas/samurai0", "samurai_01")});
  EXPECT_EQ(loader->calls.unloadedAtlases, std::vector<std::string>{"SpriteAtlas/samurai0"});
  // These are totals over both unload passes, the first of which dropped nothing.
  EXPECT_EQ(loader->calls.unloadUnused, 1);
  EXPECT_EQ(loader->calls.collections, 2);
  EXPECT_EQ(manager.MemoryInUse(), 0u);

  manager.GetSprite("samurai0", "samurai_01");  // loads afresh after an unload
  EXPECT_EQ(loader->calls.loaded.size(), 2u);
}

TEST_F(ShotSpriteManagerTest, ReleaseWithoutGetWarnsAndKeepsTheCountAtZero) {
  manager.ReleaseSprite("robo1", "robo_05");
  EXPECT_TRUE(log.Contains("Release呼びすぎ"));
  // The count must not fall to -1. The get that follows would then only bring it back to 0, and
  // the unload pass would drop an atlas that is in use.
  EXPECT_EQ(manager.GetReleasableSpriteAtlas("robo1").ReferenceCount(), 0);
  manager.GetSprite("robo1", "robo_05");
  EXPECT_EQ(manager.GetReleasableSpriteAtlas("robo1").ReferenceCount(), 1);
  manager.UnloadUnusedAtlases();
  EXPECT_TRUE(manager.GetReleasableSpriteAtlas("robo1").AtlasLoaded());
}

// A get counts even when it returns null, so a caller can pair each get with a release without
// looking at the result.
TEST_F(ShotSpriteManagerTest, MissingPicturesAndAtlasesStillCountSoReleasesBalance) {
  EXPECT_EQ(manager.GetSprite("samurai0", "nope"), nullptr);
  EXPECT_TRUE(log.Contains("GetSprite: sprite does not exit. atlas= samurai0 name = nope"));
  manager.GetSprite("samurai0", "samurai_02");
  // The missing picture and the existing one count alike, which makes 2.
  EXPECT_EQ(manager.GetReleasableSpriteAtlas("samurai0").ReferenceCount(), 2);

  EXPECT_EQ(manager.GetSprite("ghost3", "ghost_01"), nullptr);  // no such atlas at all
  // The loader returned null for this name, so the manager keeps a count of 1 for an atlas that
  // was never loaded.
  EXPECT_FALSE(manager.GetReleasableSpriteAtlas("ghost3").AtlasLoaded());
  EXPECT_EQ(manager.GetReleasableSpriteAtlas("ghost3").ReferenceCount(), 1);

  manager.ReleaseSprite("samurai0", "nope");
  manager.ReleaseSprite("samurai0", "samurai_02");
  manager.ReleaseSprite("ghost3", "ghost_01");
  EXPECT_FALSE(log.Contains("Release呼びすぎ"));
  manager.UnloadUnusedAtlases();
  // The first picture that existed is the one remembered for the texture.
  EXPECT_EQ(loader->calls.unloadedTextures, std::vector<ShotSprite>{loader->SpriteOf("SpriteAtlas/samurai0", "samurai_02")});
}

TEST_F(ShotSpriteManagerTest, SummaryListsLoadedAtlasesInFirstAskedOrder) {
  manager.GetSprite("robo1", "robo_05");
  manager.GetSprite("samurai0", "samurai_01");
  manager.GetSprite("samurai0", "samurai_02");
  manager.GetSprite("ghost3", "x");
  manager.ReleaseSprite("robo1", "robo_05");
  // robo1 is listed at 0 because it is still loaded, while ghost3 has a count but no atlas and is
  // left out. The two atlases of 1,000,000 bytes read as 2.00mb, so a megabyte is 1,000,000 bytes
  // here; with 1,048,576 it would be 1.91.
  EXPECT_EQ(manager.ToString(), "アトラス参照数 : robo1:0, samurai0:2, メモリ : 2.00mb");

  // Emptied so that the three lines counted below come from this pass alone.
  log.Clear();
  manager.IsOutputReferenceCountDebugLog = true;
  manager.UnloadUnusedAtlases();
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "アトラス[robo1]を破棄しました。");
  EXPECT_EQ(lines[1].text, "アトラス[samurai0]は参照されているため破棄しません。");
  // The summary follows the unloading, so robo1 is gone from it and the memory is down to one
  // atlas.
  EXPECT_EQ(lines[2].text, "アトラス参照数 : samurai0:2, メモリ : 1.00mb");
}

}  // namespace
