// A reader that knows only the copy layout, the cipher and the key in assets/settings.json reads
// a save written by the game, and finds the members in the order of the model.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/catalogue/build_settings.h"
#include "tests/game/state/state_fixture.h"

namespace {

// Takes a save apart without the game's own reading code and compares its member names with a
// fixed list. ReadAll fetches the bytes, Decipher splits and decrypts them into JSON text, and
// Keys lists the names of an object. The JSON is parsed as ordered_json throughout the comparison,
// because the plain json type sorts its names and would hide their order in the file. The test
// first lets the game write its files with the key from the settings, then reads three of them
// back.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lowest byte first: the bytes 16, 0, 0, 0 give 16. The step through unsigned char matters because
// char may be signed, and a byte of 128 or more would then fill the upper bits with ones. Four
// bytes must be present from at.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Layout → vector and Base64 → bytes → AES-256-CBC with PKCS#7 → text.
std::string Decipher(const std::string& file, const std::string& key) {
  // A copy is a length, the vector, a second length and the Base64 text. With l1 = 16 the second
  // length stands at 4 + 16 = 20 and the text starts at 24.
  uint32_t l1 = Le32(file, 0);
  std::string iv = file.substr(4, l1);
  uint32_t l2 = Le32(file, 4 + l1);
  std::string base64 = file.substr(8 + l1, l2);
  // The two fields and their lengths must account for the whole file, with nothing after the text.
  EXPECT_EQ(8 + l1 + l2, file.size());
  EXPECT_EQ(l1, 16u);

  std::string cipher(base64.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                          reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
  EXPECT_GT(n, 0);
  // EVP_DecodeBlock counts padding as decoded bytes, so its result has to be cut: 24 characters
  // ending in "==" give 18, and 18 - 2 = 16 is one cipher block. Left in, the extra bytes would
  // spoil the block length.
  size_t pad = base64.ends_with("==") ? 2 : base64.ends_with("=") ? 1 : 0;
  cipher.resize(static_cast<size_t>(n) - pad);

  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // One spare block of 16, since EVP_DecryptUpdate may write up to a block more than its input.
  std::string plain(cipher.size() + 16, '\0');
  int a = 0, b = 0;
  EXPECT_EQ(EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                               reinterpret_cast<const unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(iv.data())),
            1);
  EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &a,
                              reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size())),
            1);
  // The last block is held back until here, where its padding is checked and removed. Its text
  // goes behind the a bytes already written, so the full length is a + b.
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + a, &b), 1);
  plain.resize(static_cast<size_t>(a + b));
  return plain;
}

std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace

TEST_F(StateTest, AnIndependentReaderFindsTheModelsFieldOrder) {
  std::ifstream settings_file(std::string(SUSHI_SOURCE_ASSETS) + "/settings.json");
  const std::string key = nlohmann::json::parse(settings_file).at("EncryptKey").get<std::string>();
  // The cipher reads 32 bytes from the key pointer without being told a length, so a shorter key
  // must stop the test here.
  ASSERT_EQ(key.size(), 32u);

  SaveData game;
  game.Setup(folder.string(), store, key, BuildSettings::Instance().PasswordChars());
  game.random = &rng;
  game.InitializeAndSave();
  // These two lists get an entry so that the names inside element 0 can be read below.
  // waitSlotData and genreStatus are read the same way without a push, so a new save must already
  // fill them.
  game.data.cachedQuizData.push_back(QuizData{});
  game.data.judgedData.push_back(JudgeData{});
  // Characters outside ASCII and inner quotes show that the text is escaped and encoded so that
  // another JSON reader gets it back unchanged.
  game.data.playerName = "寿司\"職人\"";
  game.SaveMain();

  // InitializeAndSave wrote the copy ending in l, so the SaveMain after it went to this one, which
  // holds the entries and the name set above.
  const std::filesystem::path newest = folder / "zmoimoir";
  nlohmann::ordered_json main = nlohmann::ordered_json::parse(Decipher(ReadAll(newest), key));
  const std::vector<std::string> expected = {
      "cachedQuizData", "cachedTodaysFineWorks", "favoriteObjIdInTwoDays", "judgedData", "genreStatus",
      "waitSlotData", "cachedAnswerShots", "uploadedObjectId", "guid", "playerGrade", "playerGradeRecord",
      "playerLevel", "playerEXP", "unArchivedPlayerEXP", "coinNum", "paidCoinNum", "sendReqPaidCoin", "diamond",
      "cushionNum", "specialNum", "syariStackNum", "syariStackIncreasedTimeString", "isAnswerThemeCached",
      "currentThemeSeedIndex", "shuffleCount", "lastThemeRefleshTimeString", "lastQuizFetchTimeString",
      "lastOldestQuizCreatedTimeString", "lastTodaysFineWorksFetchDateInt", "additionalShariStockNum",
      "additionalFineWorkNum", "additionalFavariteNum", "additionalPastWorkNum", "todaysFineWorkSelectedCount",
      "todaysFineWorkHittedCount", "zuraIndex", "zuraOpenInfo", "lastDailyBonusDate", "dailyBonusIndex",
      "rankRegistered", "lastLaunchedVersion", "playerName", "honorificTitleIndex", "honorificTitleOpend",
      "toridaCollectionLevel", "toridaCollectionExp", "toridaCollectionLevelNeedRefresh",
      "toridaCollectionLevelRefreshDate", "saveDateTimeString", "hasTutorialFinished", "tutorials",
      "isInitialized", "isAgreePrivacy", "freeThemeTicket", "freeBokenetaTicket", "dailyToriColleLevelUp",
      "dailyOgiriCount", "dailySendShatihokoCount", "dailySNSShareCount", "totalOgiriCount", "totalJudgeCount",
      "totalSendShatihokoCount", "totalGoodCount", "totalFineWorkCount", "totalLoginCount", "dailyQuestLevels",
      "normalQuestLevels"};
  EXPECT_EQ(Keys(main), expected);
  EXPECT_EQ(Keys(main["diamond"]),
            (std::vector<std::string>{"objectId", "freeDiamondNum", "paidDiamondNum", "hash", "isDataSended",
                                      "hasFalsified"}));
  EXPECT_EQ(Keys(main["waitSlotData"][0]),
            (std::vector<std::string>{"state", "quizDataGUID", "birthDateTimeString", "cachedAnswerShots",
                                      "cachedAnswerThemes", "cachedAnswerThemeIndex", "isAnswerThemeCached",
                                      "isAnswerShotsCached"}));
  EXPECT_EQ(Keys(main["genreStatus"][0]), (std::vector<std::string>{"genreName", "shotStatuses", "vinegarLevel"}));
  EXPECT_EQ(Keys(main["judgedData"][0]), (std::vector<std::string>{"ObjectId", "isWin", "starNum", "charaIndex",
                                                                   "sushinetaIndex", "zuraIndex"}));
  // Only the first and the last name are pinned for this type, not the ones in between.
  EXPECT_EQ(Keys(main["cachedQuizData"][0]).front(), "ObjectId");
  EXPECT_EQ(Keys(main["cachedQuizData"][0]).back(), "Score");
  EXPECT_EQ(main["playerName"], "寿司\"職人\"");
  EXPECT_EQ(main["isInitialized"], false);
  EXPECT_EQ(main["guid"], game.data.guid);

  // The other two files share the layout and the key of the main one, so the same Decipher opens
  // them.
  nlohmann::ordered_json works = nlohmann::ordered_json::parse(Decipher(ReadAll(folder / "znieniel"), key));
  EXPECT_EQ(Keys(works), std::vector<std::string>{"shotDatas"});
  nlohmann::ordered_json deck = nlohmann::ordered_json::parse(Decipher(ReadAll(folder / "zwakwakl"), key));
  EXPECT_EQ(Keys(deck), (std::vector<std::string>{"bokenetas", "index"}));
}
