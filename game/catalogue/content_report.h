#pragma once
// A summary of the shipped content for people and scripts (`sushi --content-report`): counts of the
// catalogues, the catalogue of shots by genre, and every message key, picture and sound the game asks
// for that the assets lack.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "game/catalogue/common_assets.h"
#include "game/catalogue/data_reader.h"
#include "game/catalogue/quest_database.h"
#include "game/catalogue/shop_database.h"
#include "game/catalogue/shot_database.h"
#include "game/catalogue/sushineta_database.h"

struct ContentReportSources {
  std::string assetsFolder;    // holds data/, art/ and Audio/
  std::string requiredKeys;    // one message key a line ("#" comments, empty lines skipped)
  std::string requiredSounds;  // "<SE|BGM> <name>" a line
};

// Members in this order: genres, shots, prime_shots, themes, message_keys, sounds, catalogue,
// missing_message_keys, missing_sprites, missing_sounds. False (with the error filled) when a data
// file or a list file cannot be read.
bool BuildContentReport(const ContentReportSources& sources, nlohmann::ordered_json& report, DataError& error);

// Message keys made of catalogue names: genre titles and licences, costume titles, shop goods,
// quests; each once, in first-seen order.
std::vector<std::string> CatalogueMessageKeys(const ShotDatabase& shots, const ShopDatabase& shop,
                                              const QuestDatabase& quests);
// Every picture the catalogues name ("atlas/sprite"), shot panels included; "" (no picture) left out.
std::vector<std::string> CataloguePictures(const CommonAssets& common, const SushinetaDatabase& sushineta,
                                           const ShariDatabase& shari, const ShopDatabase& shop,
                                           const ShotDatabase& shots);
// Whether sprite "atlas/sprite" has its source file (.svg or .png) under the art folder.
bool SpriteFileExists(const std::string& art_folder, const std::string& name);
