#pragma once
// The comic panels ("shots") grouped by comic title ("genres"), assets/data/shots.json.
// The order of genreInfos is the order of every genre list and of the save's genre records.
#include <string>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"

struct ShotInfo {
  std::string shotName;
  Vector2f positionRate;
  Vector2f sizeRate;
  int fontSize = 0;
  int fontStyle = 0;
  bool IsSuspended = false;
  bool IsEnableSubBlock = false;
  Vector2f subBlockPositionRate;
  Vector2f subBlockSizeRate;
  bool IsEnableSubBlock2 = false;
  Vector2f subBlockPositionRate2;
  Vector2f subBlockSizeRate2;
  int atlasId = 0;

  // A prime shot (name ending in "_p") is never opened at random; the shop sells it.
  bool IsPrimeShot() const;
};

struct GenreInfo {
  std::string genreName;
  std::string usingCounterObjectId;
  std::string usingTitleDiamondCounterObjectId;
  std::string usingTitleDiamondCounterObjectId_Dev;
  std::string comicLink;
  std::vector<ShotInfo> shotInfos;
  bool IsSuspended = false;

  // The text before the first "-": the base title of a variant edition.
  static std::string GetBaseGenreName(const std::string& genre_name);
  std::string BaseGenreName() const { return GetBaseGenreName(genreName); }
  // Message texts "title_<genre>", "title_<base genre>", "license_<base genre>".
  std::string TitleName() const;
  std::string OrgTitleName() const;
  std::string License() const;
  void Sort();
};

class ShotDatabase : public SingletonAsset<ShotDatabase> {
 public:
  static constexpr const char* kTypeName = "ShotDatabase";

  std::vector<GenreInfo> genreInfos;

  static int GenreNum() { return static_cast<int>(Entity().genreInfos.size()); }
  // The first shot of that name in the first genre of that name; nullptr when either is missing.
  const ShotInfo* GetShotInfo(const std::string& genre, const std::string& shot_name) const;
  // As GetShotInfo, logging which of the two is missing.
  const ShotInfo* LoadShotInfo(const std::string& genre, const std::string& shot_name) const;
  bool IsExitShotInfo(const std::string& genre, const std::string& shot_name) const;
  // The first genre, in catalogue order, having a shot of that name; nullptr when none.
  const std::string* GetGenreName(const std::string& shot_name) const;
  bool IsGenreExist(const std::string& genre_name) const;
  const GenreInfo* FindGenre(const std::string& genre_name) const;

  SUSHI_DECLARE_DATA_LOADERS(ShotDatabase)
};
