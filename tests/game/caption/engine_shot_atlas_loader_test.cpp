/*
 * Runs ShotSpriteManager on the real engine loader with packed fixture atlases and checks that
 * memory and textures follow the reference counts. Sprites are taken from two atlases and released
 * in two rounds, with an unload pass after each round. The resource roots are global, so the
 * fixture swaps in its own and puts the saved ones back.
 */
#include "game/caption/engine_shot_atlas_loader.h"

#include "engine/core/resources.h"
#include "engine/render/atlas.h"
#include "engine/render/texture_store.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Packed atlases of the fixtures, on stores of the test's own.
class EngineShotAtlasLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    m_roots = engine::ResourceRoots();
    engine::SetResourceRoots({CAPTION_FIXTURE_ASSETS});
  }
  void TearDown() override { engine::SetResourceRoots(m_roots); }
  std::vector<std::filesystem::path> m_roots;
  // Declared before atlases, which holds on to it from construction and so has to be destroyed
  // first.
  engine::TextureStore textures;
  engine::AtlasStore atlases{textures};
};

TEST_F(EngineShotAtlasLoaderTest, UnloadingTheLastAtlasGivesItsMemoryBack) {
  ShotSpriteManager manager(std::make_shared<EngineShotAtlasLoader>(atlases, textures));
  const size_t before = manager.MemoryInUse();

  ShotSprite tall = manager.GetSprite("fixture0", "fixture_01");
  ShotSprite wide = manager.GetSprite("fixture0", "fixture_02");
  ShotSprite other = manager.GetSprite("fixture1", "fixture_03");
  ASSERT_NE(tall, nullptr);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(tall->Size().x, 540);
  EXPECT_EQ(tall->Size().y, 720);
  EXPECT_EQ(wide->Size().x, 720);
  EXPECT_GT(manager.MemoryInUse(), before);

  manager.ReleaseSprite("fixture0", "fixture_01");
  manager.ReleaseSprite("fixture0", "fixture_02");
  manager.UnloadUnusedAtlases();
  EXPECT_FALSE(atlases.IsLoaded("SpriteAtlas/fixture0"));
  EXPECT_TRUE(atlases.IsLoaded("SpriteAtlas/fixture1"));
  // The picture called other is still referenced, so its texture must survive the pass that drops
  // fixture0.
  EXPECT_NE(textures.Get(other->texture), nullptr);

  manager.ReleaseSprite("fixture1", "fixture_03");
  manager.UnloadUnusedAtlases();
  EXPECT_EQ(manager.MemoryInUse(), before);
  EXPECT_EQ(manager.GetSprite("fixture0", "fixture_01")->Size().y, 720) << "loads again after an unload";
}

}  // namespace
