#pragma once
// Names on the contest backend: the field keys of the contest classes and the class names.
// The backend and other installs rely on these exact spellings.

struct NCMBKeys {
  static constexpr const char* Guid = "Guid";
  static constexpr const char* ThemeWord = "ThemeWord";
  static constexpr const char* Speech = "Speech";
  static constexpr const char* ShotGenre = "ShotGenre";
  static constexpr const char* ShotName = "ShotName";
  static constexpr const char* FontSize = "FontSize";
  static constexpr const char* IsBold = "IsBold";
  static constexpr const char* ZuraIndex = "ZuraIndex";
  static constexpr const char* ZuraArray = "ZuraArray";
  static constexpr const char* Grade = "Grade";
  static constexpr const char* PlayerLevel = "PlayerLevel";
  static constexpr const char* NumWin1 = "NumWin1";
  static constexpr const char* NumWin2 = "NumWin2";
  static constexpr const char* NumWin3 = "NumWin3";
  static constexpr const char* NumWin4 = "NumWin4";
  static constexpr const char* NumLose1 = "NumLose1";
  static constexpr const char* NumDiscard = "NumDiscard";
  static constexpr const char* NumAnswer = "NumAnswer";
  static constexpr const char* BuildVersion = "BuildVersion";
  static constexpr const char* IsPreferedBuild = "IsPreferedBuild";
  static constexpr const char* PlayerName = "PlayerName";
  static constexpr const char* Title = "Title";  // defined, used by no class
  static constexpr const char* Count = "Count";  // defined, used by no class
  static constexpr const char* DateInt = "DateInt";
  static constexpr const char* Score = "Score";
  static constexpr const char* ObjId = "ObjId";
  static constexpr const char* Rank = "Rank";
};

struct NCMBQueryKeys {
  static constexpr const char* ContestData = "ContestData";
  static constexpr const char* ContestDataDev = "ContestData_Dev";
  static constexpr const char* ContestDataDevForTobiu = "ContestData_forTobiu";  // same fields, unused
  static constexpr const char* VeryFineData = "VeryFineData";
  static constexpr const char* VeryFineData_Dev = "VeryFineData_Dev";
  static constexpr const char* UsingCounter = "UsingCounter";
  static constexpr const char* TitleDiamondCounter = "TitleDiamond";
  static constexpr const char* TitleDiamondCounter_Dev = "TitleDiamond_Dev";
  static constexpr const char* RankCounter = "RankCounter";
  static constexpr const char* RankCounter_Dev = "RankCounter_Dev";
};

// The backend's own fields of every object.
struct NCMBObjectKeys {
  static constexpr const char* ObjectId = "objectId";
  static constexpr const char* CreateDate = "createdAt";
};
