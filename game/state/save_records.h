/*
 * Holds the player's saved state as plain structs and gives every struct a VisitFields overload
 * that hands its members, with their JSON names, to a visitor. SaveMainData is the largest record
 * and nests most of the others; WorksData, ThemeCollectionData and RandomBokenetaData are not part
 * of it. A record that holds other records passes them to the visitor as single values, so the
 * visitor has to call VisitFields again for what is inside. A new saved member therefore needs two
 * edits, the declaration and a line at the same place in the matching VisitFields; with the first
 * alone it is never visited.
 */
#pragma once
// The records of the player's save: plain data whose members are written to the save files as JSON
// members of the same names, in the order declared here (VisitFields lists them in that order).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/contest/quiz_data.h"

// The values are written out, so NUM does not follow by itself: it equals the number of kinds
// before it, 3, and has to be raised by hand when a kind is added.
enum class WORK_DATA_TYPE { FINE_WORK = 0, FAVORITE = 1, PAST_WORK = 2, NUM = 3 };

// Bit numbers of BokenetaData::lockMask and the collection tabs. Favourites and past works are
// ordered differently from WORK_DATA_TYPE.
enum class COLLECTION_CATEGORY { FINE_WORK = 0, PAST_WORK = 1, FAVORITE = 2, TODAYS_FINE_WORKS = 3 };

// The reserve entries hold numbers 5 to 9, so one of them can be put to use without moving its
// neighbours or max. max is one past the last entry, which makes it the size of a list indexed by
// these values.
enum class TUTORIALS {
  toridaCollection = 0,
  appraiser = 1,
  changeName = 2,
  dia100Bonus = 3,
  chiefEditorCup = 4,
  reserve3 = 5,
  reserve4 = 6,
  reserve5 = 7,
  reserve6 = 8,
  reserve7 = 9,
  max = 10,
};

// WaitSlotData keeps this as a plain int and that number goes into the save, so renumbering an
// entry changes what existing saves mean. Add new states at the end.
enum class WAIT_SLOT_STATE { NONE = 0, ANSWER_RIGHT = 1, WAITING = 2, RESULT = 3, CLOSE = 4, MOVIE_CLOSE = 5 };

// A default-built status is closed and unused; GenreStatus holds one of these for each shot of its
// genre.
struct ShotStatus {
  std::string shotName;
  bool isOpened = false;
  int useNum = 0;

  const std::string& ShotName() const { return shotName; }
  static ShotStatus CreateNewShotStatus(const std::string& shotName);
};

// The name is the link to the catalogue, since the record keeps no index or pointer to it. The
// statuses carry their own shot names as well.
struct GenreStatus {
  std::string genreName;
  std::vector<ShotStatus> shotStatuses;
  int vinegarLevel = 0;

  const std::string& GenreName() const { return genreName; }
  int VinegarLevel() const { return vinegarLevel; }
  void VinegarLevel(int level) { vinegarLevel = level; }

  // A record for the catalogue genre of that name: one status per catalogue shot, of which
  // Parameters.newTitleShotOpenNum non-prime shots, drawn with rng, start opened.
  static GenreStatus CreateNewGenreStatus(const std::string& genreName, std::mt19937& rng);
};

// `count` flags of which the first `open` are true, in a uniformly random order.
std::vector<int> ShuffledOpenFlags(size_t count, int open, std::mt19937& rng);

namespace StringExtention {
// str with the character at index replaced (str unchanged when index is outside it).
std::string ChangeCharAt(const std::string& str, int index, char newChar);
}  // namespace StringExtention

// One finished work: the theme, the shot it was given, the caption and its author. IsEqual leaves
// PlayerName, the two counts and lockMask out, so two works that differ only in their locks
// compare as the same work.
struct BokenetaData {
  std::string ThemeWord;
  std::string ShotGenre;
  std::string ShotName;
  std::string Speech;
  int fontSize = 0;
  int specialNum = 0;
  int premiumNetaNum = 0;
  std::string PlayerName;
  int lockMask = 0;

  // Same theme, genre, shot, caption and font size (author, counts and locks are not compared).
  bool IsEqual(const BokenetaData& d) const;
  // The argument is a COLLECTION_CATEGORY and must not be cast from WORK_DATA_TYPE: FAVORITE is 1
  // there and 2 here, so a cast would turn a favourite into a past work. As bit numbers, FINE_WORK
  // and FAVORITE together make a lockMask of 1 + 4 = 5.
  bool IsLocked(COLLECTION_CATEGORY category) const;
  void SetLocked(COLLECTION_CATEGORY category, bool locked);
};

// Can be passed wherever a BokenetaData is expected, for instance to IsEqual, which then looks at
// the inherited part alone. Copying one into a BokenetaData drops the members declared here.
struct TodaysFineData : BokenetaData {
  std::string Guid;
  std::string ObjectId;
  int playerLevel = 0;
  int zuraIndex = 0;
  int score = 0;
  bool isReceivedReward = false;
};

struct JudgeData {
  std::string ObjectId;
  bool isWin = false;
  int starNum = 0;
  int charaIndex = 0;
  int sushinetaIndex = 0;
  int zuraIndex = 0;
};

struct FavoriteObjectId {
  std::string ObjectId;
  int day = 0;
};

// One answer slot with its own cached shots and themes; SaveMainData has a cachedAnswerShots and
// an isAnswerThemeCached too, which are separate values. The theme index is stored one higher than
// it is used, so that a default-built slot, with 0, means that nothing is chosen. Go through the
// accessors below rather than the raw member.
struct WaitSlotData {
  int state = 0;  // a WAIT_SLOT_STATE
  std::string quizDataGUID;
  std::string birthDateTimeString;
  std::vector<BokenetaData> cachedAnswerShots;
  std::vector<std::string> cachedAnswerThemes;
  int cachedAnswerThemeIndex = 0;  // chosen theme index + 1; 0 = none
  bool isAnswerThemeCached = false;
  bool isAnswerShotsCached = false;

  // Gives -1 when no theme is chosen, so check IsCachedAnswerThemeIndexValid before using the
  // result as an index.
  int CachedAnswerThemeIndex() const { return cachedAnswerThemeIndex - 1; }
  // Theme 2 is stored as 3 and read back as 2. Passing -1 stores 0, the same as
  // InvalidateCachedAnswerThemeIndex.
  void CachedAnswerThemeIndex(int index) { cachedAnswerThemeIndex = index + 1; }
  // Tells only whether something was chosen; the index is not compared with the size of
  // cachedAnswerThemes.
  bool IsCachedAnswerThemeIndexValid() const { return cachedAnswerThemeIndex > 0; }
  void InvalidateCachedAnswerThemeIndex() { cachedAnswerThemeIndex = 0; }
};

// The diamond wallet. Every count change through these operations stores the guard of the new total.
struct DiamondData {
  std::string objectId;
  // Game code should change the counts through the setters or Set: a direct write leaves hash at
  // the old total, and isFalsified then reports a mismatch.
  int freeDiamondNum = 0;
  int paidDiamondNum = 0;
  std::string hash;
  bool isDataSended = false;
  bool hasFalsified = false;

  int FreeDiamondNum() const { return freeDiamondNum; }
  void FreeDiamondNum(int value);
  int PaidDiamondNum() const { return paidDiamondNum; }
  void PaidDiamondNum(int value);
  // Replaces both counts in one call, for changes that touch the two together.
  void Set(int free, int paid);
  const std::string& Hash() const { return hash; }
  int TotalDiamondNum() const { return freeDiamondNum + paidDiamondNum; }
  // True when the stored guard does not match the total (the counts were changed outside the game).
  bool isFalsified() const;
  std::string GetHash() const;
};

struct WorksData {
  std::vector<BokenetaData> shotDatas;  // newest first
};

struct ThemeCollectionData {
  std::vector<std::string> themes;
};

// The deck from which shots are dealt to the answer screen.
struct RandomBokenetaData {
  // Names before index have been dealt and those from index on are still to come.
  std::vector<std::string> bokenetas;
  int index = 0;

  // The next name (and moves on); "" when the deck is used up.
  std::string GetAndIncrement();
  // True for an empty deck as well, since 0 >= 0; a deck of three needs rebuilding once index is
  // 3. The cast keeps the comparison between signed numbers.
  bool IsNeedReconstruct() const { return index >= static_cast<int>(bokenetas.size()); }
  std::vector<std::string> GetRestOfArray() const;
};

// The members' initial values are what a record holds before anything is filled in: zero counts,
// false flags, empty strings and lists. Lists such as tutorials and the quest levels start with no
// elements, so code that indexes them has to size them first.
struct SaveMainData {
  std::vector<QuizData> cachedQuizData;
  std::vector<TodaysFineData> cachedTodaysFineWorks;
  std::vector<FavoriteObjectId> favoriteObjIdInTwoDays;
  std::vector<JudgeData> judgedData;
  std::vector<GenreStatus> genreStatus;
  std::vector<WaitSlotData> waitSlotData;
  std::vector<BokenetaData> cachedAnswerShots;
  std::vector<std::string> uploadedObjectId;
  std::string guid;
  int playerGrade = 0;
  int playerGradeRecord = 0;
  int playerLevel = 0;
  int playerEXP = 0;
  int unArchivedPlayerEXP = 0;
  int coinNum = 0;
  int paidCoinNum = 0;
  bool sendReqPaidCoin = false;
  DiamondData diamond;
  int cushionNum = 0;
  int specialNum = 0;
  int syariStackNum = 0;
  std::string syariStackIncreasedTimeString;
  bool isAnswerThemeCached = false;
  int currentThemeSeedIndex = 0;
  int shuffleCount = 0;
  std::string lastThemeRefleshTimeString;
  std::string lastQuizFetchTimeString;
  std::string lastOldestQuizCreatedTimeString;
  int lastTodaysFineWorksFetchDateInt = 0;
  int additionalShariStockNum = 0;
  int additionalFineWorkNum = 0;
  int additionalFavariteNum = 0;
  int additionalPastWorkNum = 0;
  int todaysFineWorkSelectedCount = 0;
  int todaysFineWorkHittedCount = 0;
  int zuraIndex = 0;
  // The one 64-bit number of this record. A visitor needs a case for int64_t beside int, and
  // passing the value through an int would lose its upper half.
  int64_t zuraOpenInfo = 0;
  std::string lastDailyBonusDate;
  int dailyBonusIndex = 0;
  bool rankRegistered = false;
  int lastLaunchedVersion = 0;
  std::string playerName;
  int honorificTitleIndex = 0;
  std::string honorificTitleOpend;
  int toridaCollectionLevel = 0;
  int toridaCollectionExp = 0;
  bool toridaCollectionLevelNeedRefresh = false;
  int toridaCollectionLevelRefreshDate = 0;
  std::string saveDateTimeString;
  bool hasTutorialFinished = false;
  // vector<bool> packs its elements and hands out proxy objects, so a visitor cannot bind a bool&
  // to an element as it can with the other lists; it has to go through a bool value.
  std::vector<bool> tutorials;
  bool isInitialized = false;
  bool isAgreePrivacy = false;
  int freeThemeTicket = 0;
  int freeBokenetaTicket = 0;
  int dailyToriColleLevelUp = 0;
  int dailyOgiriCount = 0;
  int dailySendShatihokoCount = 0;
  int dailySNSShareCount = 0;
  int totalOgiriCount = 0;
  int totalJudgeCount = 0;
  int totalSendShatihokoCount = 0;
  int totalGoodCount = 0;
  int totalFineWorkCount = 0;
  int totalLoginCount = 0;
  std::vector<int> dailyQuestLevels;
  std::vector<int> normalQuestLevels;
};

// The member lists, in save order. `v(name, member)` is called once a member.
template <class V> void VisitFields(ShotStatus& r, V& v) {
  // The record comes by non-const reference, so the same list can serve a visitor that writes the
  // members out and one that fills them in. The visitor picks its action by the type of the second
  // argument.
  v("shotName", r.shotName);
  v("isOpened", r.isOpened);
  v("useNum", r.useNum);
}

template <class V> void VisitFields(GenreStatus& r, V& v) {
  v("genreName", r.genreName);
  // A list of records: the visitor walks the elements and calls VisitFields on each, which leads
  // to the ShotStatus list above.
  v("shotStatuses", r.shotStatuses);
  v("vinegarLevel", r.vinegarLevel);
}

template <class V> void VisitFields(BokenetaData& r, V& v) {
  v("ThemeWord", r.ThemeWord);
  v("ShotGenre", r.ShotGenre);
  v("ShotName", r.ShotName);
  v("Speech", r.Speech);
  v("fontSize", r.fontSize);
  v("specialNum", r.specialNum);
  v("premiumNetaNum", r.premiumNetaNum);
  v("PlayerName", r.PlayerName);
  v("lockMask", r.lockMask);
}

template <class V> void VisitFields(TodaysFineData& r, V& v) {
  // The cast selects the BokenetaData overload; without it the call would pick this same function
  // and recurse without end. The nine inherited members come first, and no nested object is opened
  // for them.
  VisitFields(static_cast<BokenetaData&>(r), v);
  v("Guid", r.Guid);
  v("ObjectId", r.ObjectId);
  v("playerLevel", r.playerLevel);
  v("zuraIndex", r.zuraIndex);
  v("score", r.score);
  v("isReceivedReward", r.isReceivedReward);
}

template <class V> void VisitFields(JudgeData& r, V& v) {
  v("ObjectId", r.ObjectId);
  v("isWin", r.isWin);
  v("starNum", r.starNum);
  v("charaIndex", r.charaIndex);
  v("sushinetaIndex", r.sushinetaIndex);
  v("zuraIndex", r.zuraIndex);
}

template <class V> void VisitFields(FavoriteObjectId& r, V& v) {
  v("ObjectId", r.ObjectId);
  v("day", r.day);
}

template <class V> void VisitFields(WaitSlotData& r, V& v) {
  v("state", r.state);
  v("quizDataGUID", r.quizDataGUID);
  v("birthDateTimeString", r.birthDateTimeString);
  v("cachedAnswerShots", r.cachedAnswerShots);
  v("cachedAnswerThemes", r.cachedAnswerThemes);
  // Passes the raw member, so the saved number is the chosen index plus 1, and 0 for none.
  v("cachedAnswerThemeIndex", r.cachedAnswerThemeIndex);
  v("isAnswerThemeCached", r.isAnswerThemeCached);
  v("isAnswerShotsCached", r.isAnswerShotsCached);
}

template <class V> void VisitFields(DiamondData& r, V& v) {
  v("objectId", r.objectId);
  v("freeDiamondNum", r.freeDiamondNum);
  v("paidDiamondNum", r.paidDiamondNum);
  // The visitor receives the members themselves and not the setters, so a visitor that fills them
  // in brings back the saved hash beside the saved counts. Going through the setters would compute
  // a new hash, and isFalsified could no longer find a difference.
  v("hash", r.hash);
  v("isDataSended", r.isDataSended);
  v("hasFalsified", r.hasFalsified);
}

// QuizData is declared in quiz_data.h while its list stands here, so a member added there must be
// added here too if it is to be saved.
template <class V> void VisitFields(QuizData& r, V& v) {
  v("ObjectId", r.ObjectId);
  v("ThemeWord", r.ThemeWord);
  v("ShotGenre", r.ShotGenre);
  v("ShotName", r.ShotName);
  v("Speech", r.Speech);
  v("fontSize", r.fontSize);
  v("isBold", r.isBold);
  v("zuraIndex", r.zuraIndex);
  v("grade", r.grade);
  v("playerLevel", r.playerLevel);
  v("NumAnswer", r.NumAnswer);
  v("NumWin1", r.NumWin1);
  v("NumWin2", r.NumWin2);
  v("NumWin3", r.NumWin3);
  v("NumWin4", r.NumWin4);
  v("NumLose1", r.NumLose1);
  v("PlayerName", r.PlayerName);
  v("Score", r.Score);
}

template <class V> void VisitFields(WorksData& r, V& v) { v("shotDatas", r.shotDatas); }

template <class V> void VisitFields(ThemeCollectionData& r, V& v) { v("themes", r.themes); }

template <class V> void VisitFields(RandomBokenetaData& r, V& v) {
  v("bokenetas", r.bokenetas);
  // The position is saved with the deck, so dealing resumes at the same name instead of starting
  // again.
  v("index", r.index);
}

// The strings are the saved format, exactly as spelled. Renaming a member in code is harmless as
// long as its string stays; a changed string names a different JSON member, and the value stored
// under the old name is no longer matched.
template <class V> void VisitFields(SaveMainData& r, V& v) {
  v("cachedQuizData", r.cachedQuizData);
  v("cachedTodaysFineWorks", r.cachedTodaysFineWorks);
  v("favoriteObjIdInTwoDays", r.favoriteObjIdInTwoDays);
  v("judgedData", r.judgedData);
  v("genreStatus", r.genreStatus);
  v("waitSlotData", r.waitSlotData);
  v("cachedAnswerShots", r.cachedAnswerShots);
  v("uploadedObjectId", r.uploadedObjectId);
  v("guid", r.guid);
  v("playerGrade", r.playerGrade);
  v("playerGradeRecord", r.playerGradeRecord);
  v("playerLevel", r.playerLevel);
  v("playerEXP", r.playerEXP);
  v("unArchivedPlayerEXP", r.unArchivedPlayerEXP);
  v("coinNum", r.coinNum);
  v("paidCoinNum", r.paidCoinNum);
  v("sendReqPaidCoin", r.sendReqPaidCoin);
  // The wallet is visited as one nested record, through the DiamondData list.
  v("diamond", r.diamond);
  v("cushionNum", r.cushionNum);
  v("specialNum", r.specialNum);
  v("syariStackNum", r.syariStackNum);
  v("syariStackIncreasedTimeString", r.syariStackIncreasedTimeString);
  v("isAnswerThemeCached", r.isAnswerThemeCached);
  v("currentThemeSeedIndex", r.currentThemeSeedIndex);
  v("shuffleCount", r.shuffleCount);
  v("lastThemeRefleshTimeString", r.lastThemeRefleshTimeString);
  v("lastQuizFetchTimeString", r.lastQuizFetchTimeString);
  v("lastOldestQuizCreatedTimeString", r.lastOldestQuizCreatedTimeString);
  v("lastTodaysFineWorksFetchDateInt", r.lastTodaysFineWorksFetchDateInt);
  v("additionalShariStockNum", r.additionalShariStockNum);
  v("additionalFineWorkNum", r.additionalFineWorkNum);
  v("additionalFavariteNum", r.additionalFavariteNum);
  v("additionalPastWorkNum", r.additionalPastWorkNum);
  v("todaysFineWorkSelectedCount", r.todaysFineWorkSelectedCount);
  v("todaysFineWorkHittedCount", r.todaysFineWorkHittedCount);
  v("zuraIndex", r.zuraIndex);
  v("zuraOpenInfo", r.zuraOpenInfo);
  v("lastDailyBonusDate", r.lastDailyBonusDate);
  v("dailyBonusIndex", r.dailyBonusIndex);
  v("rankRegistered", r.rankRegistered);
  v("lastLaunchedVersion", r.lastLaunchedVersion);
  v("playerName", r.playerName);
  v("honorificTitleIndex", r.honorificTitleIndex);
  v("honorificTitleOpend", r.honorificTitleOpend);
  v("toridaCollectionLevel", r.toridaCollectionLevel);
  v("toridaCollectionExp", r.toridaCollectionExp);
  v("toridaCollectionLevelNeedRefresh", r.toridaCollectionLevelNeedRefresh);
  v("toridaCollectionLevelRefreshDate", r.toridaCollectionLevelRefreshDate);
  v("saveDateTimeString", r.saveDateTimeString);
  v("hasTutorialFinished", r.hasTutorialFinished);
  v("tutorials", r.tutorials);
  v("isInitialized", r.isInitialized);
  v("isAgreePrivacy", r.isAgreePrivacy);
  v("freeThemeTicket", r.freeThemeTicket);
  v("freeBokenetaTicket", r.freeBokenetaTicket);
  v("dailyToriColleLevelUp", r.dailyToriColleLevelUp);
  v("dailyOgiriCount", r.dailyOgiriCount);
  v("dailySendShatihokoCount", r.dailySendShatihokoCount);
  v("dailySNSShareCount", r.dailySNSShareCount);
  v("totalOgiriCount", r.totalOgiriCount);
  v("totalJudgeCount", r.totalJudgeCount);
  v("totalSendShatihokoCount", r.totalSendShatihokoCount);
  v("totalGoodCount", r.totalGoodCount);
  v("totalFineWorkCount", r.totalFineWorkCount);
  v("totalLoginCount", r.totalLoginCount);
  v("dailyQuestLevels", r.dailyQuestLevels);
  v("normalQuestLevels", r.normalQuestLevels);
}
