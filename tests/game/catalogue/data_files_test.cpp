// Loading the data files: values land in the right fields, and malformed files are refused with
// the file, line and field of the fault.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/catalogue/build_settings.h"
#include "game/catalogue/daily_bonus_database.h"
#include "game/catalogue/game_data.h"
#include "game/catalogue/honorific_title_database.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/quest_database.h"
#include "game/catalogue/shop_database.h"
#include "game/catalogue/shot_database.h"
#include "game/catalogue/theme_database.h"
#include "tests/game/catalogue/fixture_path.h"

namespace {

// An unreadable path gives an empty string here and not an error, so a missing fixture shows up
// one step later, as a failed expectation in Replace.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Changes only the first occurrence, on its own copy, so one good text can serve many cases. An
// absent fragment records a failure and returns the text unchanged; without that check, a fixture
// edit could leave a case testing the good file.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Counts the newlines before the first occurrence, starting from 1, so a fragment on the first
// line gives 1. An absent fragment makes `at` npos, and the second loop bound then ends the scan
// at the end of the text.
int LineOf(const std::string& text, const std::string& fragment) {
  size_t at = text.find(fragment);
  int line = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

}  // namespace

TEST(Parameters, LoadsEveryTableAndDerivedValue) {
  Parameters p;
  DataError error;
  ASSERT_TRUE(Parameters::Read(FixturePath("parameters.json"), p, error)) << error.Text();
  EXPECT_EQ(p.MaxGradeNum(), 2);
  EXPECT_EQ(p.MaxChefLevel(), 1);
  ASSERT_EQ(p.scoreScaleTable.size(), 3u);
  EXPECT_FLOAT_EQ(p.scoreScaleTable[2].table[2], 1.4f);
  EXPECT_EQ(p.gradeData[1].gradeName, "g1");
  EXPECT_FLOAT_EQ(p.gradeData[2].coinCoefficient, 1.5f);
  EXPECT_EQ(p.returnWords, (std::vector<std::string>{"、", "。", "ー"}));
  EXPECT_EQ(p.defaultThemeColor, Color{});
  // フリー has a colour of its own. The weekday has none, so it gets defaultThemeColor, which the
  // check above found equal to Color{}.
  EXPECT_FLOAT_EQ(p.ThemeTextColor("フリー").g, 0.85f);
  EXPECT_EQ(p.ThemeTextColor("月曜日"), Color{});
  // 5 + 3 bought reaches the top capacity of 8.
  EXPECT_EQ(p.SyariStockNumMax(3), 8);
  // The argument is the number bought: 3 fills the capacity of 8, while 2 gives 5 + 2 = 7 and
  // leaves room for one more.
  EXPECT_TRUE(p.IsSyariStockNumMax(3));
  EXPECT_FALSE(p.IsSyariStockNumMax(2));
  EXPECT_EQ(p.FineWorkNumMax(2), 7);
  EXPECT_TRUE(p.IsFineWorkNumMax(5));
  EXPECT_FALSE(p.IsFavoriteNumMax(3));
  EXPECT_TRUE(p.IsPastWorkNumMax(6));
}

TEST(Parameters, MalformedFilesNameLineAndField) {
  // Each faulty text is this good one with a single edit, so the edit is the only possible cause
  // of a refusal. The edits add and remove no newline, which is why a line looked up in the good
  // text also holds for the faulty one.
  const std::string good = Slurp(FixturePath("parameters.json"));
  struct Case {
    std::string text;
    std::string field;
    int line;
  };
  // The rows cover, in turn, a string in place of a number, a misspelt member, an inner table that
  // is too short, an outScore too high for its clearScore, a colour component above 1 and a
  // needExp of zero. The outScore row is reported under clearScore, the other half of the pair.
  // Indices in a field path start at 0, so the entry with level 2 is chefLevelData[1].
  const Case cases[] = {
      {Replace(good, "\"baseScore\": 100", "\"baseScore\": \"100\""), "baseScore", LineOf(good, "\"baseScore\"")},
      {Replace(good, "\"waitTimeHours\": 8", "\"waitTimeHour\": 8"), "waitTimeHour", LineOf(good, "\"waitTimeHours\"")},
      {Replace(good, "{\"table\": [0.1, 0.7, 1.4]}", "{\"table\": [0.1, 0.7]}"), "scoreScaleTable",
       LineOf(good, "\"scoreScaleTable\"")},
      {Replace(good, "\"outScore\": 150.0", "\"outScore\": 450.0"), "gradeData[1].clearScore",
       LineOf(good, "\"outScore\": 150.0")},
      {Replace(good, "\"freeThemeColor\": [1.0, 0.85, 0.2, 1.0]", "\"freeThemeColor\": [1.0, 2.0, 0.2, 1.0]"),
       "freeThemeColor", LineOf(good, "\"freeThemeColor\"")},
      {Replace(good, "{\"level\": 2, \"needExp\": 100}", "{\"level\": 2, \"needExp\": 0}"),
       "chefLevelData[1].needExp", LineOf(good, "\"needExp\": 100")},
  };
  for (const auto& c : cases) {
    // Both objects are new for each case, so a field or line left by an earlier refusal cannot
    // satisfy the checks.
    Parameters p;
    DataError error;
    EXPECT_FALSE(Parameters::Parse("parameters.json", c.text, p, error)) << c.field;
    EXPECT_EQ(error.file, "parameters.json");
    EXPECT_EQ(error.field, c.field) << error.Text();
    EXPECT_EQ(error.line, c.line) << error.Text();
  }
  // A missing member is reported at the object that lacks it.
  Parameters p;
  DataError error;
  EXPECT_FALSE(Parameters::Parse("p.json", Replace(good, "\"maxSpecialNum\": 99,", ""), p, error));
  EXPECT_NE(error.message.find("maxSpecialNum"), std::string::npos) << error.Text();
  EXPECT_EQ(error.line, 1);
  // Broken syntax names the line of the fault.
  EXPECT_FALSE(Parameters::Parse("p.json", Replace(good, "\"priceTmpSlot\": 10,", "\"priceTmpSlot\": 10,,"), p, error));
  EXPECT_EQ(error.line, LineOf(good, "\"priceTmpSlot\"")) << error.Text();
  // So does a number too large for any type.
  EXPECT_FALSE(Parameters::Parse("p.json", Replace(good, "\"baseScore\": 100", "\"baseScore\": 1e99999"), p, error));
  EXPECT_EQ(error.line, LineOf(good, "\"baseScore\"")) << error.Text();
}

TEST(ShotDatabase, LoadsGenresWithDefaultsAndRefusesRepeatedShotNames) {
  ShotDatabase db;
  DataError error;
  ASSERT_TRUE(ShotDatabase::Read(FixturePath("shots.json"), db, error)) << error.Text();
  ASSERT_EQ(db.genreInfos.size(), 2u);
  const GenreInfo& beta = db.genreInfos[1];
  EXPECT_TRUE(beta.IsSuspended);
  EXPECT_EQ(beta.comicLink, "https://example.invalid/beta");
  EXPECT_EQ(db.genreInfos[0].comicLink, "");
  EXPECT_EQ(beta.usingTitleDiamondCounterObjectId_Dev, "ffffffffffffffff");
  const ShotInfo& a2 = db.genreInfos[0].shotInfos[1];
  EXPECT_TRUE(a2.IsEnableSubBlock);
  EXPECT_EQ(a2.subBlockSizeRate, (Vector2f{0.2f, 0.1f}));
  EXPECT_FALSE(a2.IsEnableSubBlock2);
  EXPECT_EQ(db.genreInfos[0].shotInfos[2].fontStyle, 1);
  EXPECT_EQ(db.genreInfos[0].shotInfos[2].atlasId, 1);

  std::string text = Slurp(FixturePath("shots.json"));
  // b1 is in the second genre and a2 is already taken in the first, so the refusal shows that shot
  // names must be unique over the whole database and not just within a genre. The later of the two
  // entries gets the blame.
  text = Replace(text, "{\"shotName\": \"b1\"", "{\"shotName\": \"a2\"");
  EXPECT_FALSE(ShotDatabase::Parse("shots.json", text, db, error));
  EXPECT_EQ(error.field, "genreInfos[1].shotInfos[0].shotName");
  // Two entries now start with the same name, so the search text runs on into positionRate to find
  // the renamed one and not the original a2.
  EXPECT_EQ(error.line, LineOf(text, "{\"shotName\": \"a2\", \"positionRate\": [0.2"));
}

TEST(TsvCatalogues, ThemesAndDailyBonusesReadRowsAndNameBadLines) {
  ThemeDatabase themes;
  DataError error;
  ASSERT_TRUE(ThemeDatabase::Read(FixturePath("themes.tsv"), themes, error)) << error.Text();
  EXPECT_EQ(themes.themeList, (std::vector<std::string>{"月曜日の朝", "社長の口ぐせ", "ねこ"}));
  // Takes rows already split into cells, keeps the first cell of each and stops at the given
  // count: of three rows, a count of 2 keeps x and z and drops w. The themes read before are
  // replaced, not added to.
  themes.RegisterData({{"x", "y"}, {"z"}, {"w"}}, 2);
  EXPECT_EQ(themes.themeList, (std::vector<std::string>{"x", "z"}));

  DailyBonusDatabase bonus;
  ASSERT_TRUE(DailyBonusDatabase::Read(FixturePath("daily_bonus.tsv"), bonus, error)) << error.Text();
  ASSERT_EQ(bonus.bonusList.size(), 3u);
  EXPECT_EQ(bonus.bonusList[1].kind, DAILY_BONUS_KIND::diamond);
  EXPECT_EQ(bonus.bonusList[2].kind, DAILY_BONUS_KIND::shachihoko);
  EXPECT_EQ(bonus.bonusList[0].amount, 100);

  struct Case {
    std::string text;
    int line;
    std::string field;
  };
  const Case cases[] = {
      {"coin\t100\ngold\t5\n", 2, "kind"},
      {"coin\t100\n\ndiamond\tfive\n", 3, "amount"},
      {"coin\t100\tmore\n", 1, ""},
      {"coin\t-3\n", 1, "amount"},
  };
  // The error object is shared by the cases, so a refusal has to overwrite all of it: the second
  // case leaves "amount" in the field, and the third must find it empty again.
  for (const auto& c : cases) {
    EXPECT_FALSE(DailyBonusDatabase::Parse("daily_bonus.tsv", c.text, bonus, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << error.Text();
    EXPECT_EQ(error.field, c.field) << error.Text();
  }
  // The row has the right shape and is refused for its word: フリー is the one that ThemeTextColor
  // treats apart from ordinary themes, so it cannot also be in the list.
  EXPECT_FALSE(ThemeDatabase::Parse("themes.tsv", "a\nフリー\n", themes, error));
  EXPECT_EQ(error.line, 2);
}

TEST(ShopDatabase, LookupsAndLineUpChecks) {
  ShopDatabase shop;
  DataError error;
  ASSERT_TRUE(ShopDatabase::Read(FixturePath("shop.json"), shop, error)) << error.Text();
  EXPECT_EQ(shop.GetZuraIndex("alpha-hat"), 3);
  // An unknown name gives -1, so a caller has to test the result before using it as an index.
  EXPECT_EQ(shop.GetZuraIndex("missing"), -1);
  // Square cells: 1 costume against STORAGE + COIN = 2; wide cells: 2 vinegar against 1 material.
  EXPECT_EQ(shop.GetMaxNumSquareLineUp(), 2);
  // Each result is the larger of the two counts for its cell shape: max(1, 2) = 2 for square cells
  // and max(2, 1) = 2 for wide ones.
  EXPECT_EQ(shop.GetMaxNumRectangleLineUp(), 2);
  EXPECT_EQ(shop.lineUp[4].shopItem, SHOP_ITEM::COIN);
  EXPECT_EQ(shop.shopCoinNums[0].Total(), 1100);
  EXPECT_EQ(shop.shopItemFrameData[0].textAlign, TextAlign::center);

  std::string text = Slurp(FixturePath("shop.json"));
  struct Case {
    std::string from, to, field;
  };
  // The first two rows raise a subIndex by one beyond a value the good file uses, from 2 to 3 for
  // STORAGE and from 0 to 1 for COIN. The others give an entry a different costume name, an item
  // kind the line-up does not accept and a zuraIndex of 32. The expected field is that of the
  // edited entry, so the position of each entry in the fixture matters.
  const Case cases[] = {
      {"\"shopItem\": \"STORAGE\", \"subIndex\": 2", "\"shopItem\": \"STORAGE\", \"subIndex\": 3", "lineUp[3].subIndex"},
      {"\"shopItem\": \"COIN\", \"subIndex\": 0", "\"shopItem\": \"COIN\", \"subIndex\": 1", "lineUp[4].subIndex"},
      {"\"subString\": \"alpha-hat\"", "\"subString\": \"beta-hat\"", "lineUp[5].subString"},
      {"\"shopItem\": \"BOKENETA\"", "\"shopItem\": \"GACHA\"", "lineUp[2].shopItem"},
      {"{\"name\": \"alpha-hat\", \"zuraIndex\": 3}", "{\"name\": \"alpha-hat\", \"zuraIndex\": 32}",
       "costumeSprites[1].zuraIndex"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ShopDatabase::Parse("shop.json", Replace(text, c.from, c.to), shop, error)) << c.to;
    EXPECT_EQ(error.field, c.field) << error.Text();
  }
}

TEST(SmallCatalogues, TitlesAndQuests) {
  HonorificTitleDatabase titles;
  DataError error;
  ASSERT_TRUE(HonorificTitleDatabase::Read(FixturePath("titles.json"), titles, error)) << error.Text();
  ASSERT_EQ(titles.titles.size(), 4u);
  EXPECT_EQ(titles.titles[0].openType, OpenType::initial);
  EXPECT_EQ(titles.titles[2].openType, OpenType::quest);
  EXPECT_TRUE(titles.titles[3].isSuspend);

  QuestDatabase quests;
  EXPECT_TRUE(QuestDatabase::Parse(
      "quests.json",
      R"({"daily": [{"messageId": "q_d0", "index": 0, "targets": [3], "rewards": [10]}],
          "normal": [{"messageId": "q_n0", "index": 0, "targets": [10, 50], "rewards": [5, 20]}]})",
      quests, error))
      << error.Text();
  EXPECT_EQ(quests.normal[0].targets[1], 50);
  // Targets must rise from step to step: 10, 50 was accepted above, while 10, 10 is refused. The
  // empty daily list is no fault, since the error names the normal quest.
  EXPECT_FALSE(QuestDatabase::Parse(
      "quests.json", R"({"daily": [], "normal": [{"messageId": "q", "index": 0, "targets": [10, 10], "rewards": [1, 2]}]})",
      quests, error));
  EXPECT_EQ(error.field, "normal[0].targets");
  // Targets and rewards are parallel lists, so one target with two rewards leaves a reward that no
  // target can earn. The mismatch is reported on rewards.
  EXPECT_FALSE(QuestDatabase::Parse(
      "quests.json", R"({"daily": [], "normal": [{"messageId": "q", "index": 0, "targets": [10], "rewards": [1, 2]}]})",
      quests, error));
  EXPECT_EQ(error.field, "normal[0].rewards");
}

TEST(BuildSettings, CheckedInSettingsAreValidAndBadCipherSettingsAreRefused) {
  BuildSettings settings;
  DataError error;
  // This reads the settings at the default path and not a fixture, so an edit that breaks them
  // makes this test fail.
  ASSERT_TRUE(BuildSettings::Read(BuildSettings::DefaultPath(), settings, error)) << error.Text();
  EXPECT_EQ(settings.EncryptKey().size(), 32u);
  EXPECT_EQ(settings.PasswordChars().size(), 51u);
  // With a start position of 0, rfind can match only at index 0, so the result is 0 exactly when
  // the link begins with the prefix.
  EXPECT_EQ(settings.StoreDeepLink().rfind(settings.GetString("StoreDeepLinkPrefix"), 0), 0u);

  // These are 51 characters without a repeat, the size checked above, so the short key is the only
  // fault in the first text.
  const std::string alphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPRTUVWXY346789";
  EXPECT_FALSE(BuildSettings::Parse("s.json", R"({"EncryptKey": "short", "PasswordChars": ")" + alphabet + "\"}",
                                    settings, error));
  EXPECT_EQ(error.field, "EncryptKey");
  std::string repeated = alphabet;
  // Writing b over the leading a makes b occur twice and keeps the length at 51. The key in this
  // text has the accepted 32 characters, so the repeat alone can cause the refusal.
  repeated[0] = 'b';
  EXPECT_FALSE(BuildSettings::Parse(
      "s.json", R"({"EncryptKey": "0123456789abcdef0123456789abcdef", "PasswordChars": ")" + repeated + "\"}",
      settings, error));
  EXPECT_EQ(error.field, "PasswordChars");
}

TEST(GameData, AMissingFileStopsTheLoadWithItsName) {
  DataError error;
  // No data file exists under this folder, so an error naming parameters.json shows that the load
  // stops there and does not go on to report a later file. The name also depends on
  // PlaytestParameters being off in BuildSettings::Instance().
  EXPECT_FALSE(LoadGameData("/nonexistent-data-folder", error));
  EXPECT_EQ(error.file, "/nonexistent-data-folder/parameters.json");
}

TEST(GameData, ThePlaytestSettingLoadsTheShortWaits) {
  const std::string alphabet = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPRTUVWXY346789";
  DataError error;
  Parameters playtest;
  ASSERT_TRUE(Parameters::Read(DefaultGameDataFolder() + "/parameters_dev.json", playtest, error)) << error.Text();
  Parameters release;
  ASSERT_TRUE(Parameters::Read(DefaultGameDataFolder() + "/parameters.json", release, error)) << error.Text();
  // The waits must differ, or the loop below would pass whichever of the two files had been
  // loaded.
  ASSERT_LT(playtest.syariWaitTimeMinites, release.syariWaitTimeMinites);

  // The release case comes last, so the shared Parameters::Entity() holds the release waits when
  // the test ends.
  for (bool on : {true, false}) {
    BuildSettings settings;
    ASSERT_TRUE(BuildSettings::Parse("s.json",
                                     std::string(R"({"EncryptKey": "0123456789abcdef0123456789abcdef", )") +
                                         R"("PlaytestParameters": )" + (on ? "true" : "false") +
                                         R"(, "PasswordChars": ")" + alphabet + "\"}",
                                     settings, error))
        << error.Text();
    // The settings have to be in place before the load: LoadGameData is given only the folder and
    // takes the choice of parameter file from this shared instance.
    BuildSettings::Instance() = std::move(settings);
    ASSERT_TRUE(LoadGameData(DefaultGameDataFolder(), error)) << error.Text();
    EXPECT_FLOAT_EQ(Parameters::Entity().syariWaitTimeMinites,
                    on ? playtest.syariWaitTimeMinites : release.syariWaitTimeMinites);
  }
}
