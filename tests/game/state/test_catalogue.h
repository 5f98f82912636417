/*
 * Supplies the fixed data on which the expected numbers of the state tests rest.
 * InstallTestCatalogue overwrites the shared catalogue objects, so running it before each test
 * undoes what an earlier one changed there. Shots and genres are built by two small helpers that
 * tests also use to extend the catalogue.
 */
#pragma once
// A small catalogue installed in code: 3 genres, 13 shots of which 3 are prime; 4 titles;
// 4 wait slots of which 2 open.
#include <string>
#include <vector>

#include "game/catalogue/honorific_title_database.h"
#include "game/catalogue/message_database.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shop_database.h"
#include "game/catalogue/shot_database.h"
#include "game/contest/diamond_guard.h"

inline constexpr const char* kTestKey = "0123456789abcdefghijABCDEFGHIJ!#";
inline constexpr const char* kTestAlphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPRTUVWXY346789";

inline ShotInfo TestShot(const std::string& name) {
  ShotInfo s;
  s.shotName = name;
  s.fontSize = 24;
  return s;
}

inline GenreInfo TestGenre(const std::string& name, std::vector<std::string> shots) {
  GenreInfo g;
  g.genreName = name;
  for (auto& s : shots) g.shotInfos.push_back(TestShot(s));
  return g;
}

inline void InstallTestCatalogue() {
  Parameters p;
  p.waitSlotNum = 4;
  p.initialOpenSlotNum = 2;
  p.initialOpenShotNum = 4;
  p.newTitleShotOpenNum = 2;
  // Three grades, 0 to 2, which makes 2 the top grade for the cushion rule.
  p.gradeData.resize(3);
  p.chefLevelData.resize(2);
  p.gradeUpCushionNum = 5;
  p.fineWorkMaxInitNum = 5;
  p.pastWorkMaxInitNum = 6;
  p.favoriteMaxInitNum = 4;
  Parameters::Entity() = p;

  ShotDatabase shots;
  // Prime shots carry the suffix "_p". In beta-A the prime one stands third rather than last, so
  // code that relied on position would be noticed.
  shots.genreInfos = {TestGenre("alpha", {"a1", "a2", "a3", "a4", "a5_p"}),
                      TestGenre("beta-A", {"b1", "b2", "b3_p", "b4"}),
                      TestGenre("gamma", {"c1", "c2", "c3", "c4_p"})};
  ShotDatabase::Entity() = shots;

  HonorificTitleDatabase titles;
  // The first title has no text, so a player who shows it gets the name of the grade instead.
  titles.titles = {{"", false, OpenType::initial}, {"駆け出し", false, OpenType::level},
                   {"達人", false, OpenType::level}, {"名人", false, OpenType::quest}};
  HonorificTitleDatabase::Entity() = titles;

  ShopDatabase shop;
  // The numbers are bit positions in zuraOpenInfo; 33 is there to test a number beyond 31.
  shop.costumeSprites = {{"no_costume", 0}, {"alpha-hat", 3}, {"gamma-wig", 33}};
  ShopDatabase::Entity() = shop;

  MessageDatabase messages;
  messages.RegisterData({{"grade_name_0", "見習い", "apprentice"}, {"grade_name_3", "三段", "third"}}, 2, 2);
  messages.Init(&TagProcessor::Instance());
  MessageDatabase::Entity() = messages;

  DiamondGuard::SetKey("state-test-guard-key");
}

