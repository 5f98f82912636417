/*
 * Loads the game's catalogues from one data folder in a fixed order, with a build setting choosing
 * which parameters file is used. Once all have loaded, the message catalogue is connected to the
 * shared tag processor.
 */
#include "game/catalogue/game_data.h"

#include "game/catalogue/build_settings.h"
#include "game/catalogue/common_assets.h"
#include "game/catalogue/convert_database.h"
#include "game/catalogue/daily_bonus_database.h"
#include "game/catalogue/honorific_title_database.h"
#include "game/catalogue/message_database.h"
#include "game/catalogue/ng_word_database.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/quest_database.h"
#include "game/catalogue/shop_database.h"
#include "game/catalogue/shot_database.h"
#include "game/catalogue/sushineta_database.h"
#include "game/catalogue/theme_database.h"

std::string DefaultGameDataFolder() { return std::string(SUSHI_SOURCE_ASSETS) + "/data"; }

std::string ParametersFileName() {
  // Playtests run on shorter waits and cheaper steps; a release build keeps the setting off.
  return BuildSettings::Instance().GetBool("PlaytestParameters") ? "parameters_dev.json" : "parameters.json";
}

bool LoadGameData(const std::string& data_folder, DataError& error) {
  // The slash is added here, so the folder is passed without one, as DefaultGameDataFolder returns
  // it.
  const std::string d = data_folder + "/";
  // The chain stops at the first loader that returns false, so error describes that file and later
  // ones are not attempted. Nothing here undoes the loads that came before it.
  bool loaded = Parameters::Load(d + ParametersFileName(), error) && CommonAssets::Load(d + "common_assets.json", error) &&
                ShotDatabase::Load(d + "shots.json", error) && ThemeDatabase::Load(d + "themes.tsv", error) &&
                DailyBonusDatabase::Load(d + "daily_bonus.tsv", error) &&
                SushinetaDatabase::Load(d + "sushineta.json", error) && ShariDatabase::Load(d + "shari.json", error) &&
                HonorificTitleDatabase::Load(d + "honorific_titles.json", error) &&
                QuestDatabase::Load(d + "quests.json", error) && ShopDatabase::Load(d + "shop.json", error) &&
                MessageDatabase::Load(d + "messages.tsv", error) && NGWordDatabase::Load(d + "ng_words.json", error) &&
                ConvertDatabase::Load(d + "convert.json", error);
  // Runs only after every load succeeded; it rebuilds the key index and sets the processor that
  // GetText applies.
  if (loaded) MessageDatabase::Entity().Init(&TagProcessor::Instance());
  return loaded;
}
