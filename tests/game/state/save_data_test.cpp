// The player state: new save, catalogue reconciliation, load-time repairs, works lists and the
// small operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/state/save_json.h"
#include "tests/game/state/state_fixture.h"

namespace fs = std::filesystem;

namespace {

// Counts the opened shots of one kind over every genre. A shot is prime when its name ends in "_p"
// with at least one character before it.
int OpenedCount(const SaveMainData& d, bool prime) {
  int count = 0;
  for (const auto& g : d.genreStatus) {
    for (const auto& s : g.shotStatuses) {
      bool is_prime = s.shotName.size() > 2 && s.shotName.ends_with("_p");
      count += (s.isOpened && is_prime == prime) ? 1 : 0;
    }
  }
  return count;
}

// Returns a pointer into the record itself, or null when the genre or the shot is absent. The
// pointer holds just as long as the record's vectors stay unchanged.
const ShotStatus* FindShot(const SaveMainData& d, const std::string& genre, const std::string& shot) {
  for (const auto& g : d.genreStatus) {
    if (g.genreName != genre) continue;
    for (const auto& s : g.shotStatuses) {
      if (s.shotName == shot) return &s;
    }
  }
  return nullptr;
}

// Writes a main record of our own making (and the files a load needs) into the folder.
void WriteMainRecord(SaveData& save, const SaveMainData& record) {
  save.Manager().SaveJson(SaveData::MainDataFileName, SaveJson::ToJson(record));
  // The works lists must be present, since a missing one can make Load fail; empty lists are
  // enough. The theme file gets one entry so that a test can see whether the load kept or dropped
  // it.
  for (const char* works : SaveData::WorksDataFileNames) save.Manager().SaveJson(works, R"({"shotDatas":[]})");
  save.Manager().SaveJson(SaveData::ThemeCollectionDataFileName, R"({"themes":["ねこ"]})");
}

}  // namespace

TEST_F(StateTest, NewSaveOpensExactlyTheInitialNonPrimeShots) {
  // Reseeding checks the counts under different random draws. Of the 13 catalogue shots 3 are
  // prime, and initialOpenShotNum is 4, so 4 of the 10 others must be open.
  for (uint32_t seed : {1u, 2u, 3u, 99u}) {
    rng.seed(seed);
    save.InitializeAndSave();
    EXPECT_EQ(OpenedCount(save.data, false), 4) << seed;
    EXPECT_EQ(OpenedCount(save.data, true), 0) << seed;
  }
  const SaveMainData& d = save.data;
  ASSERT_EQ(d.genreStatus.size(), 3u);
  EXPECT_EQ(d.genreStatus[1].genreName, "beta-A");
  EXPECT_EQ(d.genreStatus[1].shotStatuses.size(), 4u);
  ASSERT_EQ(d.waitSlotData.size(), 4u);
  EXPECT_EQ(d.waitSlotData[1].state, static_cast<int>(WAIT_SLOT_STATE::NONE));
  EXPECT_EQ(d.waitSlotData[2].state, static_cast<int>(WAIT_SLOT_STATE::CLOSE));
  // One character per catalogue title, '1' for open: of the four titles the first is open on a new
  // save. zuraOpenInfo below uses bits instead, and its value 1 is bit 0, the number of
  // no_costume.
  EXPECT_EQ(d.honorificTitleOpend, "1000");
  EXPECT_EQ(d.guid.size(), 36u);
  EXPECT_EQ(d.cushionNum, 1);
  EXPECT_EQ(d.zuraOpenInfo, 1);
  EXPECT_EQ(d.dailyQuestLevels.size(), 12u);
  EXPECT_EQ(d.tutorials.size(), 10u);
  EXPECT_TRUE(d.toridaCollectionLevelNeedRefresh);
  EXPECT_EQ(d.toridaCollectionLevelRefreshDate, SaveData::DateIntOf(now));
  EXPECT_FALSE(d.diamond.isFalsified());
  EXPECT_TRUE(d.isInitialized);
  EXPECT_EQ(save.lastQuizFetchTime, now - std::chrono::days{1});
  for (const char* name : {"moimoi", "nienie", "hoahoa", "emoemo", "wakwak", "toktok"}) {
    EXPECT_TRUE(fs::exists(File(std::string("z") + name + "l"))) << name;
  }
  // The file on disk holds isInitialized false; the record in memory true.
  SaveData reread;
  Attach(reread, folder);
  ASSERT_EQ(reread.Load(false), 0);
  EXPECT_FALSE(reread.data.isInitialized);
  EXPECT_EQ(reread.data.guid, d.guid);
  EXPECT_TRUE(errors.empty());
}

TEST_F(StateTest, FewerShotsThanTheInitialCountOpensThemAll) {
  // The request for 50 stops at the 10 non-prime shots; the 3 prime ones are not used to fill the
  // gap.
  Parameters::Entity().initialOpenShotNum = 50;
  save.InitializeAndSave();
  EXPECT_EQ(OpenedCount(save.data, false), 10);
  EXPECT_EQ(OpenedCount(save.data, true), 0);
}

TEST_F(StateTest, LoadReconcilesWithAChangedCatalogue) {
  save.InitializeAndSave();
  // SaveMain puts both counts on disk. The count of a2 must survive the load, while that of a3
  // must vanish with the old name.
  ASSERT_TRUE(save.IncrementShotUseNum("alpha", "a2"));
  ASSERT_TRUE(save.IncrementShotUseNum("alpha", "a3"));
  save.data.genreStatus[2].vinegarLevel = 3;
  save.SaveMain();

  // The catalogue gains genre "delta", loses "beta-A" and renames alpha's a3 to a3x.
  auto& genres = ShotDatabase::Entity().genreInfos;
  // The reference leads into the shared catalogue, so the change is in force for the next Load;
  // SetUp installs a fresh one for each test. After the erase gamma sits at index 1 instead of 2,
  // so finding vinegarLevel 3 there shows that records are matched by name, not by position.
  genres.erase(genres.begin() + 1);
  genres[0].shotInfos[2].shotName = "a3x";
  genres.push_back(TestGenre("delta", {"d1", "d2", "d3", "d4_p"}));

  SaveData loaded;
  Attach(loaded, folder);
  ASSERT_EQ(loaded.Load(false), 0);
  const SaveMainData& d = loaded.data;
  ASSERT_EQ(d.genreStatus.size(), 3u);
  EXPECT_EQ(d.genreStatus[0].genreName, "alpha");
  EXPECT_EQ(d.genreStatus[1].genreName, "gamma");
  EXPECT_EQ(d.genreStatus[1].vinegarLevel, 3);
  EXPECT_EQ(d.genreStatus[2].genreName, "delta");
  EXPECT_EQ(FindShot(d, "alpha", "a2")->useNum, 1);
  EXPECT_EQ(FindShot(d, "alpha", "a3"), nullptr);
  ASSERT_NE(FindShot(d, "alpha", "a3x"), nullptr);
  EXPECT_FALSE(FindShot(d, "alpha", "a3x")->isOpened);
  EXPECT_EQ(FindShot(d, "alpha", "a3x")->useNum, 0);
  EXPECT_EQ(d.genreStatus[0].shotStatuses.size(), 5u);
  int delta_open = 0;
  for (const auto& s : d.genreStatus[2].shotStatuses) delta_open += s.isOpened;
  // A genre new to the save opens newTitleShotOpenNum shots, here 2 of its 3 non-prime ones.
  EXPECT_EQ(delta_open, 2);
  EXPECT_FALSE(FindShot(d, "delta", "d4_p")->isOpened);
}

TEST_F(StateTest, WorksListKeepsLockedEntriesAtItsLimit) {
  auto work = [](const std::string& speech, bool locked) {
    BokenetaData d;
    d.Speech = speech;
    d.SetLocked(COLLECTION_CATEGORY::FINE_WORK, locked);
    return d;
  };
  auto speeches = [](const std::vector<BokenetaData>& list) {
    std::string s;
    for (const auto& d : list) s += d.Speech;
    return s;
  };
  struct Case {
    std::vector<BokenetaData> before;
    std::string after;
  };
  const Case cases[] = {
      // Newest first; the two oldest (d, e) are locked: the third from the end (c) goes.
      {{work("a", false), work("b", false), work("c", false), work("d", true), work("e", true)}, "Nabde"},
      {{work("a", false), work("b", false), work("c", false), work("d", false), work("e", false)}, "Nabcd"},
      // Every older entry locked: the new work itself is dropped.
      {{work("a", true), work("b", true), work("c", true), work("d", true), work("e", true)}, "abcde"},
      {{work("a", false), work("b", false)}, "Nab"},
  };
  for (const auto& c : cases) {
    std::vector<BokenetaData> list = c.before;
    // AddWork puts the new entry in front and, when that exceeds the limit, removes the entry
    // nearest the end that is not locked for the given category. That can be the new entry itself.
    // Two entries plus N stay below 5, so nothing goes in the last case.
    SaveData::AddWork(list, work("N", false), 5, COLLECTION_CATEGORY::FINE_WORK);
    EXPECT_EQ(speeches(list), c.after);
  }
  // A lock of another category does not protect an entry.
  std::vector<BokenetaData> list;
  for (const char* s : {"a", "b", "c", "d", "e"}) {
    BokenetaData d = work(s, false);
    d.SetLocked(COLLECTION_CATEGORY::FAVORITE, true);
    list.push_back(d);
  }
  SaveData::AddWork(list, work("N", false), 5, COLLECTION_CATEGORY::FINE_WORK);
  EXPECT_EQ(speeches(list), "Nabcd");

  // Through the state, with the list's own limit and the purchased capacity.
  QuizData quiz;
  quiz.Speech = "x";
  quiz.NumWin3 = 2;
  quiz.NumWin4 = 5;
  // The limit is pastWorkMaxInitNum plus the purchased places, 6 + 1 = 7, so nine additions leave
  // seven entries. The different values 5 and 2 would expose a swap of NumWin4 and NumWin3.
  save.data.additionalPastWorkNum = 1;
  for (int i = 0; i < 9; ++i) save.AddPastWork(quiz);
  EXPECT_EQ(save.pastWorkData.shotDatas.size(), 7u);
  EXPECT_EQ(save.pastWorkData.shotDatas[0].specialNum, 5);
  EXPECT_EQ(save.pastWorkData.shotDatas[0].premiumNetaNum, 2);
}

TEST_F(StateTest, LoadTimeRepairsOfOlderRecords) {
  struct Case {
    std::string titles;
    size_t title_count;
    std::string expected;
  };
  // The load fills a short string with '0' up to the title count, forces the first title open and
  // keeps the other marks. "10" with 4 titles becomes "1000". "0110" with 2 titles becomes "1110",
  // so a string longer than the catalogue is not cut.
  const Case cases[] = {{"10", 4, "1000"}, {"0", 1, "1"}, {"", 2, "10"}, {"0110", 2, "1110"}};
  for (const auto& c : cases) {
    HonorificTitleDatabase::Entity().titles.resize(c.title_count);
    SaveMainData record;
    record.honorificTitleOpend = c.titles;
    // gradeData has three entries, so grade 1 is below the top grade 2. There the load holds the
    // cushions one below gradeUpCushionNum: 5 becomes 4.
    record.playerGrade = 1;
    record.cushionNum = 5;
    // Ten levels are two short of the twelve a load must yield; the old values stay in front and
    // the added ones are 0.
    record.dailyQuestLevels = std::vector<int>(10, 7);
    record.lastLaunchedVersion = 10520;
    WriteMainRecord(save, record);
    ASSERT_EQ(save.Load(false), 0);
    EXPECT_EQ(save.data.honorificTitleOpend, c.expected) << c.titles;
  }
  EXPECT_EQ(save.data.cushionNum, 4);
  ASSERT_EQ(save.data.dailyQuestLevels.size(), 12u);
  EXPECT_EQ(save.data.dailyQuestLevels[9], 7);
  EXPECT_EQ(save.data.dailyQuestLevels[11], 0);
  EXPECT_EQ(save.data.normalQuestLevels.size(), 12u);
  EXPECT_EQ(save.data.tutorials.size(), 10u);
  EXPECT_EQ(save.data.zuraOpenInfo & 1, 1);
  EXPECT_EQ(save.data.waitSlotData.size(), 4u);
  EXPECT_TRUE(save.ContainsInThemeCollection("ねこ"));

  // At the top grade the cushions stay.
  SaveMainData top;
  top.playerGrade = 2;
  top.cushionNum = 5;
  top.lastLaunchedVersion = 10520;
  WriteMainRecord(save, top);
  ASSERT_EQ(save.Load(false), 0);
  EXPECT_EQ(save.data.cushionNum, 5);
}

TEST_F(StateTest, OldBuildsLoseTheirThemeCollection) {
  SaveMainData record;
  // The theme file written with this record holds an entry, so the empty collection comes from the
  // version check; 10520 in the test above keeps it.
  record.lastLaunchedVersion = 10409;
  WriteMainRecord(save, record);
  ASSERT_EQ(save.Load(false), 0);
  EXPECT_TRUE(save.themeCollection.empty());
  EXPECT_FALSE(save.ContainsInThemeCollection("ねこ"));
}

TEST_F(StateTest, DateTimesSurviveASaveAndABadTextKeepsTheBufferValue) {
  save.InitializeAndSave();
  DateTime birth = FromLocalCivil(CivilDateTime{2024, 4, 30, 8, 15, 30, 0});
  // The DateTime values live beside the record, and SaveMain turns them into its text fields. That
  // text stops at whole seconds, so a sample with a fraction would not come back equal.
  save.waitSlotBirthDateTime[2] = birth;
  save.syariStackIncreasedTime = birth + std::chrono::hours{1};
  save.SaveMain();
  EXPECT_EQ(save.data.waitSlotData[2].birthDateTimeString, "2024/04/30 08:15:30");

  SaveData loaded;
  Attach(loaded, folder);
  ASSERT_EQ(loaded.Load(false), 0);
  EXPECT_EQ(loaded.waitSlotBirthDateTime[2], birth);
  EXPECT_EQ(loaded.syariStackIncreasedTime, birth + std::chrono::hours{1});

  loaded.data.waitSlotData[1].birthDateTimeString = "not a date";
  // The clock moves on before BufferSetup, which fills the times from it. DataFormatChangeToLoad
  // then leaves a time alone where its text cannot be parsed, so the new clock value shows up and
  // not one from the earlier Load.
  now += std::chrono::minutes{5};
  loaded.BufferSetup();
  loaded.DataFormatChangeToLoad();
  EXPECT_EQ(loaded.waitSlotBirthDateTime[1], now);

  DateTime parsed;
  // A second layout, with a double colon before the seconds. The leading 07 is taken as the day,
  // and the month comes out as January, not as the 05 in second place.
  EXPECT_TRUE(SaveData::TryParseDateTime("07/05/2019 13:05::09", parsed));
  EXPECT_EQ(parsed, FromLocalCivil(CivilDateTime{2019, 1, 7, 13, 5, 9, 0}));
  // A failed parse still writes its output, setting it to MinDateTime, so a caller that wants to
  // keep an old value must parse into a separate variable.
  EXPECT_FALSE(SaveData::TryParseDateTime("garbage", parsed));
  EXPECT_EQ(parsed, MinDateTime());
}

TEST_F(StateTest, MissingWorksFileFailsTheLoadAndDealDeckDoesNot) {
  save.InitializeAndSave();
  // One save has written just the left copies of these two files, so removing a copy removes the
  // whole record. An absent deck loads as an empty one.
  fs::remove(File("zwakwakl"));
  SaveData loaded;
  Attach(loaded, folder);
  EXPECT_EQ(loaded.Load(false), 0);
  EXPECT_TRUE(loaded.randomBokenetaData.bokenetas.empty());
  fs::remove(File("zhoahoal"));
  EXPECT_EQ(loaded.Load(false), SaveManager::FAILED_TO_FIND);
}

TEST_F(StateTest, DamagedMainCopiesAreRefusedNotReadAsGarbage) {
  save.InitializeAndSave();
  std::ifstream in(File("zmoimoil"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  in.close();
  const std::string good = bytes.str();
  struct Case {
    size_t offset;
    const char* what;
  };
  // The vector's first character flips bits of the opening brace; a changed Base64 character of the
  // last groups garbles the last block (its high bits always count, the low ones may be padding).
  size_t last = good.find_last_not_of('=');
  // Offset 4 is the first byte of the vector, right after its four-byte length. In CBC mode a
  // flipped vector bit flips the same bit of the first plain byte, so '{' (0x7B) becomes 'z'
  // (0x7A) while the padding stays valid. The text itself must therefore be checked to refuse this
  // copy.
  const Case cases[] = {{4, "vector"}, {last - 1, "last block"}, {last - 2, "last block"}, {last - 5, "last block"}};
  for (const auto& c : cases) {
    std::string altered = good;
    if (c.offset == 4) {
      altered[4] = static_cast<char>(altered[4] ^ 0x01);
    } else {
      // 'A' and 'g' are both Base64 characters, so the text still decodes and the damage reaches
      // the cipher; choosing between them makes sure the character really changes.
      altered[c.offset] = altered[c.offset] == 'A' ? 'g' : 'A';
    }
    std::ofstream(File("zmoimoil"), std::ios::binary | std::ios::trunc) << altered;
    EXPECT_EQ(save.Load(false), SaveManager::FAILED_TO_DECRYPT) << c.what;
  }
}

TEST_F(StateTest, AWriteThatFailsTwiceIsReportedOnce) {
  save.InitializeAndSave();
  // A folder where the next copy should go makes both attempts fail.
  fs::create_directory(File("zhoahoar"));
  save.SaveWorks(WORK_DATA_TYPE::FAVORITE);
  EXPECT_EQ(errors, std::vector<std::string>{"error_failed_to_save"});
  fs::remove(File("zhoahoar"));
  // The same letter is tried again: a failed write does not move on to the other copy, which still
  // holds the last good state.
  save.SaveWorks(WORK_DATA_TYPE::FAVORITE);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(File("zhoahoar")));
  save.SaveWorks(WORK_DATA_TYPE::NUM);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(StateTest, NamesTitlesCostumesAndCounters) {
  save.InitializeAndSave();
  EXPECT_EQ(save.GetPlayerNameWithNanashi(), "名無し");
  save.data.playerName = "すし太郎";
  EXPECT_EQ(save.GetPlayerNameWithNanashi(), "すし太郎");
  save.data.playerGrade = 3;
  // Title 0 has an empty text, so the grade's name is shown, here from grade_name_3. Title 2 has a
  // text of its own, which takes precedence.
  EXPECT_EQ(save.GetHonorificTitle(), "三段");
  save.data.honorificTitleIndex = 2;
  EXPECT_EQ(save.GetHonorificTitle(), "達人");

  EXPECT_FALSE(save.IsHonorificTitleOpened(2));
  save.SetHonorificTitleOpened(2, true);
  EXPECT_EQ(save.data.honorificTitleOpend, "1010");
  save.SetHonorificTitleOpened(0, false);
  EXPECT_FALSE(save.IsHonorificTitleOpened(0));

  save.OpenZura("alpha-hat");
  // Three bits are set after this: 0 from the new save, 3 from alpha-hat and 1 from the number 33,
  // as 33 mod 32 is 1. Together they make 0b1011.
  save.openZura(33);
  EXPECT_EQ(save.data.zuraOpenInfo, 0b1011);
  EXPECT_TRUE(save.IsZuraOpened(3));
  save.OpenZura("unknown");
  EXPECT_EQ(save.data.zuraOpenInfo, 0b1011);
  EXPECT_FALSE(save.IsUseCharazushi());

  save.data.coinNum = 3;
  save.data.paidCoinNum = 4;
  EXPECT_EQ(save.TotalCoin(), 7);
  save.data.dailyOgiriCount = 5;
  save.data.totalOgiriCount = 9;
  save.data.dailyQuestLevels[3] = 2;
  save.ClearDailyCount();
  EXPECT_EQ(save.data.dailyOgiriCount, 0);
  EXPECT_EQ(save.data.totalOgiriCount, 9);
  EXPECT_EQ(save.data.dailyQuestLevels, std::vector<int>(12, 0));

  EXPECT_TRUE(save.AddThemeCollection("ねこ"));
  EXPECT_FALSE(save.AddThemeCollection("ねこ"));
  EXPECT_FALSE(save.IncrementShotUseNum("alpha", "zz"));

  // The deck starts at index 1, so "a" counts as dealt. Each deal returns the entry at the index
  // and then advances it; after "c" the index equals the size 3 and the deck asks to be rebuilt.
  RandomBokenetaData deck{{"a", "b", "c"}, 1};
  EXPECT_EQ(deck.GetRestOfArray(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(deck.GetAndIncrement(), "b");
  EXPECT_EQ(deck.GetAndIncrement(), "c");
  EXPECT_TRUE(deck.IsNeedReconstruct());
}

TEST_F(StateTest, RecordsReadLeniently) {
  SaveMainData d;
  // A field of the wrong type does not spoil the record: the number for playerName, the null list
  // and the fraction for cushionNum come out empty or 0, the unknown field is skipped and the rest
  // is read.
  ASSERT_TRUE(SaveJson::FromJson(
      R"({"coinNum": 12, "unknownField": [1,2], "playerName": 5, "tutorials": [true, false],
          "diamond": {"freeDiamondNum": 3, "hash": "x"}, "genreStatus": [{"genreName": "g", "shotStatuses": null}],
          "zuraOpenInfo": 4294967297, "cushionNum": 1.5})",
      d));
  EXPECT_EQ(d.coinNum, 12);
  EXPECT_EQ(d.playerName, "");
  EXPECT_EQ(d.tutorials, (std::vector<bool>{true, false}));
  EXPECT_EQ(d.diamond.freeDiamondNum, 3);
  EXPECT_TRUE(d.diamond.isFalsified());
  ASSERT_EQ(d.genreStatus.size(), 1u);
  EXPECT_TRUE(d.genreStatus[0].shotStatuses.empty());
  // This is 2^32 + 1, so the field needs 64 bits; cut to 32 it would read back as 1.
  EXPECT_EQ(d.zuraOpenInfo, 4294967297);
  EXPECT_EQ(d.cushionNum, 0);
  EXPECT_FALSE(SaveJson::FromJson("[1]", d));
  EXPECT_FALSE(SaveJson::FromJson("{", d));

  // Bytes that are not UTF-8 are written as U+FFFD so the record still reads back.
  SaveMainData bad;
  // 0xFF cannot occur in UTF-8, and 0xC3 opens a two-byte sequence whose second byte is absent, so
  // each gets its own U+FFFD (EF BF BD). The quote and the line break exercise the JSON escaping.
  bad.playerName = std::string("a\xff\xc3", 3) + "\"\n";
  SaveMainData back;
  ASSERT_TRUE(SaveJson::FromJson(SaveJson::ToJson(bad), back));
  EXPECT_EQ(back.playerName, "a\xEF\xBF\xBD\xEF\xBF\xBD\"\n");
}

TEST_F(StateTest, CopyToNewSavePathMovesEverySave) {
  save.InitializeAndSave();
  save.data.coinNum = 77;
  save.SaveMain();
  // The first check stores the current folder as the save location, which is what the changed
  // folder is compared with below.
  ASSERT_TRUE(save.Manager().CheckSavePath());
  fs::path moved = folder / "moved";
  fs::create_directories(moved);
  save.Manager().SetDataFolder(moved.string());
  ASSERT_FALSE(save.Manager().CheckSavePath());
  // Zeroed in memory, so that 77 can come back from the old files alone.
  save.data.coinNum = 0;
  save.CopyToNewSavePath();
  EXPECT_EQ(save.data.coinNum, 77);
  for (const char* name : {"moimoi", "nienie", "hoahoa", "emoemo", "wakwak", "toktok"}) {
    for (const char* letter : {"l", "r"}) {
      EXPECT_TRUE(fs::exists(moved / (std::string("z") + name + letter))) << name << letter;
    }
  }
  EXPECT_TRUE(save.Manager().CheckSavePath());
  SaveData fresh;
  Attach(fresh, moved);
  ASSERT_EQ(fresh.Load(false), 0);
  EXPECT_EQ(fresh.data.coinNum, 77);
}
