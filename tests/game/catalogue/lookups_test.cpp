// Look-ups of the catalogues: genre and shot queries, topping draws, forbidden words, the
// full-width conversion and the tolerant value conversions.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "game/catalogue/convert_database.h"
#include "game/catalogue/convert_utils.h"
#include "game/catalogue/ng_word_database.h"
#include "game/catalogue/shot_database.h"
#include "game/catalogue/sushineta_database.h"
#include "tests/game/catalogue/fixture_path.h"

namespace {

ShotInfo Shot(const std::string& name) {
  ShotInfo s;
  s.shotName = name;
  s.fontSize = 20;
  return s;
}

}  // namespace

TEST(ShotDatabase, GenreAndShotQueries) {
  ShotDatabase db;
  db.genreInfos = {GenreInfo{"first", "", "", "", "", {Shot("s1"), Shot("shared")}, false},
                   GenreInfo{"second-A", "", "", "", "", {Shot("shared"), Shot("s2_p")}, false}};
  // Genres are searched in order, so "shared", which is in both, gives the first. An unknown shot
  // gives null, which is why the pointer is tested before it is dereferenced.
  ASSERT_NE(db.GetGenreName("shared"), nullptr);
  EXPECT_EQ(*db.GetGenreName("shared"), "first");
  EXPECT_EQ(*db.GetGenreName("s2_p"), "second-A");
  EXPECT_EQ(db.GetGenreName("nothing"), nullptr);
  EXPECT_FALSE(db.IsGenreExist(""));
  EXPECT_TRUE(db.IsGenreExist("second-A"));
  // The whole key has to match; the part before the hyphen is not enough.
  EXPECT_FALSE(db.IsGenreExist("second"));
  EXPECT_TRUE(db.IsExitShotInfo("second-A", "s2_p"));
  EXPECT_FALSE(db.IsExitShotInfo("second-A", "s1"));
  EXPECT_TRUE(db.genreInfos[1].shotInfos[1].IsPrimeShot());
  // The mark is "_p" at the very end: a lone "p" lacks the underscore, and "a_px" runs on past it.
  EXPECT_FALSE(Shot("p").IsPrimeShot());
  EXPECT_FALSE(Shot("a_px").IsPrimeShot());

  engine::log::LogCapture log;
  // Unlike the queries above, this look-up is expected to log its failures, with separate messages
  // for an unknown genre and an unknown shot.
  EXPECT_EQ(db.LoadShotInfo("missing", "s1"), nullptr);
  EXPECT_TRUE(log.Contains("Error: Shot genre has not registered yet : genreName = missing"));
  EXPECT_EQ(db.LoadShotInfo("first", "nope"), nullptr);
  EXPECT_TRUE(log.Contains("Error: Shot text info has not registered yet : shotName = nope"));
  // The result points into the database's own vector and not at a copy, so it is invalid once
  // genreInfos or its shotInfos are reallocated.
  EXPECT_EQ(db.LoadShotInfo("first", "s1"), &db.genreInfos[0].shotInfos[0]);

  GenreInfo unsorted{"g", "", "", "", "", {Shot("b"), Shot("a10"), Shot("a2")}, false};
  unsorted.Sort();
  // Names are compared as text and not as numbers: '1' comes before '2', so a10 sorts ahead of a2.
  EXPECT_EQ(unsorted.shotInfos[0].shotName, "a10");
  EXPECT_EQ(unsorted.shotInfos[2].shotName, "b");
}

TEST(GenreInfo, BaseGenreName) {
  // The cut is at the first hyphen, so "a-b-c" gives "a" and not "a-b", and a leading hyphen gives
  // an empty name.
  const std::pair<std::string, std::string> cases[] = {
      {"title-A", "title"}, {"title", "title"}, {"a-b-c", "a"}, {"-x", ""}, {"", ""}};
  for (const auto& [key, base] : cases) EXPECT_EQ(GenreInfo::GetBaseGenreName(key), base) << key;
}

TEST(SushinetaDatabase, HigherChefLevelsUnlockMoreToppings) {
  SushinetaDatabase db;
  db.sushineta = {"n/0", "n/1", "n/2", "n/3", "n/4"};
  // The fixed seed makes the draws repeat from run to run, so the exact sets below do not fail by
  // chance. The three levels share the generator, and an added draw would shift those after it.
  std::mt19937 rng(7);
  std::set<int> seen_level0, seen_level10, seen_level2;
  for (int i = 0; i < 400; ++i) {
    seen_level0.insert(db.GetRandomSushinetaIndex(0, rng));
    seen_level2.insert(db.GetRandomSushinetaIndex(2, rng));
    seen_level10.insert(db.GetRandomSushinetaIndex(10, rng));
  }
  EXPECT_EQ(seen_level0, (std::set<int>{0}));
  // The level is the highest index that can be drawn: level 2 opens 0 to 2, and level 10 stops at
  // 4, the end of the list.
  EXPECT_EQ(seen_level2, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(seen_level10, (std::set<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(db.GetRandomSushineta(0, rng), "n/0");
}

TEST(NGWordDatabase, CommonListThenTitleList) {
  NGWordDatabase db;
  DataError error;
  ASSERT_TRUE(NGWordDatabase::Read(FixturePath("ng_words.json"), db, error)) << error.Text();
  struct Case {
    std::string text, title;
    bool expected;
  };
  // The common list applies whatever the title, and a title's list only to that title: the same
  // text is caught for alpha and passes for beta. Words match anywhere in the text, and letter
  // case counts, so "xNGx" is caught and "ng" is not.
  const Case cases[] = {
      {"あのばかな話", "any", true},  {"xNGx", "alpha", true},  {"ng", "alpha", false},
      {"ネタバレ注意", "alpha", true}, {"ネタバレ注意", "beta", false}, {"平和な文", "alpha", false},
  };
  for (const auto& c : cases) EXPECT_EQ(db.Contains(c.text, c.title), c.expected) << c.text << " / " << c.title;

  NGWordDatabase single;
  single.ngWords = {{"Common", {"a"}}};
  // Lists assigned by hand need Init before Contains; the database filled by Read above needed no
  // such call.
  single.Init();
  EXPECT_TRUE(single.Contains("banana", "whatever"));
  NGWordDatabase empty;
  empty.ngWords = {{"Common", {}}};
  empty.Init();
  // Neither an empty common list nor a title without a list of its own may count as a match.
  EXPECT_FALSE(empty.Contains("banana", "nolist"));

  EXPECT_FALSE(NGWordDatabase::Parse("ng.json", R"({"ngWords": [{"title": "alpha", "words": []}]})", db, error));
  EXPECT_NE(error.message.find("Common"), std::string::npos);
}

TEST(ConvertDatabase, HalfWidthBecomesFullWidth) {
  ConvertDatabase db;
  DataError error;
  ASSERT_TRUE(ConvertDatabase::Read(FixturePath("convert.json"), db, error)) << error.Text();
  EXPECT_EQ(db.AutoGenerateHalfChars.size(), 97u);
  // Letters and digits get their full-width forms, while some marks turn into Japanese
  // punctuation, such as the comma into 、 and the hyphen into ー. The underscore, the newline and
  // characters that are already wide come back unchanged.
  const std::pair<char32_t, char32_t> cases[] = {
      {U'a', U'ａ'},  {U'Z', U'Ｚ'},  {U'7', U'７'},  {U'"', U'゛'},  {U'\'', U'’'}, {U'-', U'ー'},
      {U'\\', U'￥'}, {U',', U'、'},  {U'.', U'。'},  {U'~', U'〜'},  {U'_', U'_'},  {U' ', U'\u3000'},
      {U'｢', U'「'},  {U'｣', U'」'},  {U'あ', U'あ'},  {U'\n', U'\n'}, {U'漢', U'漢'},
  };
  for (const auto& [from, to] : cases) EXPECT_EQ(db.ConvertWord(from), to) << static_cast<uint32_t>(from);
  EXPECT_EQ(db.ConvertText("ab, c"), "ａｂ、\u3000ｃ");
}

TEST(ConvertUtils, TolerantConversions) {
  engine::log::LogCapture log;
  nlohmann::json obj = {{"n", 12}, {"s", "34"}, {"bad", "x1"}, {"f", 2.0}, {"nul", nullptr}};
  EXPECT_EQ(ConvertUtils::ToInt32(obj, "n", -1), 12);
  EXPECT_EQ(ConvertUtils::ToInt32(obj, "s", -1), 34);
  EXPECT_EQ(ConvertUtils::ToInt32(obj, "f", -1), 2);
  // A missing or null member gives 0 and not the fallback, and logs nothing. The fallback is for
  // values that are present but unusable.
  EXPECT_EQ(ConvertUtils::ToInt32(obj, "missing", -1), 0);
  EXPECT_EQ(ConvertUtils::ToInt32(obj, "nul", -1), 0);
  EXPECT_EQ(log.Count("Illegal Data !!!!"), 0u);
  EXPECT_EQ(ConvertUtils::ToInt32(obj, "bad", -1), -1);
  // 99999999999 is above the 32-bit maximum of 2147483647, so the fallback is returned and a
  // second message is logged.
  EXPECT_EQ(ConvertUtils::ToInt32(nlohmann::json("99999999999"), 5), 5);
  EXPECT_EQ(log.Count("Illegal Data !!!!"), 2u);

  EXPECT_TRUE(ConvertUtils::ToBool(nlohmann::json("True"), false));
  EXPECT_FALSE(ConvertUtils::ToBool(nlohmann::json("fAlSe"), true));
  EXPECT_TRUE(ConvertUtils::ToBool(nlohmann::json(true), false));
  EXPECT_TRUE(ConvertUtils::ToBool(nlohmann::json("yes"), true));
  // Two messages came from the integers above, so only "yes" adds one here; the words for true and
  // false are accepted in any letter case.
  EXPECT_EQ(log.Count("Illegal Data !!!!"), 3u);
}
