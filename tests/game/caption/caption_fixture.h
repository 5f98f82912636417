#pragma once
// The caption tests' own small world: three panels in two atlases of genre "fixture", a frame
// picture, and a headless stage to put shot views on.
#include "engine/core/resources.h"
#include "game/caption/engine_shot_atlas_loader.h"
#include "game/caption/shot_sprite_manager.h"
#include "game/catalogue/common_assets.h"
#include "game/catalogue/message_database.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"
#include "tools/render/shot_render.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace caption_test {

inline ShotInfo Shot(const char* name, Vector2f position, Vector2f size, int fontSize, int atlasId) {
  ShotInfo info;
  info.shotName = name;
  info.positionRate = position;
  info.sizeRate = size;
  info.fontSize = fontSize;
  info.atlasId = atlasId;
  return info;
}

// Rates against the 720 × 720 view; the main boxes' own width (column length) runs down the screen.
inline void InstallCatalogue() {
  ShotDatabase shots;
  GenreInfo genre;
  genre.genreName = "fixture";
  // The tall panel's balloon: 200 wide and 320 tall on screen, centred at (490, 210).
  ShotInfo tall = Shot("fixture_01", {490.0f / 720, 210.0f / 720}, {320.0f / 720, 200.0f / 720}, 30, 0);
  tall.IsEnableSubBlock = true;  // over the chef's smile
  tall.subBlockPositionRate = {260.0f / 720, 480.0f / 720};
  tall.subBlockSizeRate = {120.0f / 720, 50.0f / 720};
  // The wide panel: a starting size above the player's range, bold.
  ShotInfo wide = Shot("fixture_02", {140.0f / 720, 240.0f / 720}, {200.0f / 720, 180.0f / 720}, 50, 0);
  wide.fontStyle = 1;
  genre.shotInfos = {tall, wide, Shot("fixture_03", {250.0f / 720, 190.0f / 720}, {280.0f / 720, 180.0f / 720}, 26, 1)};
  shots.genreInfos = {genre};
  ShotDatabase::Install(shots);

  Parameters parameters;
  parameters.returnWords = {"、", "。", "ー", "」"};
  Parameters::Install(parameters);

  MessageDatabase messages;
  messages.translateTexts = {{"license_fixture", "©ふぃくすちゃ製作委員会", ""}, {"netamoto_use_num", "#{param1}回使用", ""}};
  messages.Init(&TagProcessor::Instance());
  MessageDatabase::Install(std::move(messages));

  CommonAssets assets;
  assets.textFrameSprite = "caption_ui/text_frame";
  CommonAssets::Install(assets);
}

// The fixtures' atlases first, then the game's assets (the view's asset and its settings).
inline void UseFixtureResources() {
  engine::SetResourceRoots({CAPTION_FIXTURE_ASSETS, SUSHI_BUILD_ASSETS, SUSHI_SOURCE_ASSETS});
}

// One headless app for the whole test program, shared by every test that draws.
inline tools::ShotStage& Stage() {
  static tools::ShotStage stage;
  return stage;
}

// A fresh picture manager on the engine's shared atlases.
inline void ResetSpriteManager() { ShotSpriteManager::ResetInstance(std::make_shared<EngineShotAtlasLoader>()); }

// Everything a drawing test starts from.
inline void Prepare() {
  UseFixtureResources();
  InstallCatalogue();
  ResetSpriteManager();
}

}  // namespace caption_test
