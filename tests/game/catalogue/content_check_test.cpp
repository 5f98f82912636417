// The shipped game data checked as a whole: every data file loads, every text, picture and sound
// the game asks for exists, the tables have the shapes the game logic relies on, and no theme or
// tutorial caption trips the word filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/catalogue/common_assets.h"
#include "game/catalogue/content_report.h"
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

namespace fs = std::filesystem;

namespace {

const std::string kAssets = SUSHI_SOURCE_ASSETS;
const std::string kCheckDir = CONTENT_CHECK_DIR;

std::string DataFile(const std::string& name) { return kAssets + "/data/" + name; }

// Returns the lines of a list file without the empty ones and those starting with '#'. An
// unreadable file records a failure but still returns an empty list, so callers assert a minimum
// size before they loop over it.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// Joins a list of problems into one failure message, one a line.
std::string Lines(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += "\n  " + item;
  return out;
}

// Reads one catalogue with its own loader; a failure names file, line and field.
template <class T>
T Load(const std::string& file) {
  // A failed read is recorded without stopping, and the value is returned as the loader left it.
  // One run therefore reports every broken data file, not just the first.
  T value;
  DataError error;
  EXPECT_TRUE(T::Read(DataFile(file), value, error)) << error.Text();
  return value;
}

// Every data file of the game, read once for all checks.
struct Content {
  // The members load in the order they are declared, and all of them are in place before the
  // constructor body runs.
  Parameters parameters = Load<Parameters>("parameters.json");
  Parameters devParameters = Load<Parameters>("parameters_dev.json");
  CommonAssets common = Load<CommonAssets>("common_assets.json");
  ShotDatabase shots = Load<ShotDatabase>("shots.json");
  ThemeDatabase themes = Load<ThemeDatabase>("themes.tsv");
  DailyBonusDatabase dailyBonus = Load<DailyBonusDatabase>("daily_bonus.tsv");
  SushinetaDatabase sushineta = Load<SushinetaDatabase>("sushineta.json");
  ShariDatabase shari = Load<ShariDatabase>("shari.json");
  HonorificTitleDatabase titles = Load<HonorificTitleDatabase>("honorific_titles.json");
  QuestDatabase quests = Load<QuestDatabase>("quests.json");
  ShopDatabase shop = Load<ShopDatabase>("shop.json");
  MessageDatabase messages = Load<MessageDatabase>("messages.tsv");
  NGWordDatabase ngWords = Load<NGWordDatabase>("ng_words.json");
  ConvertDatabase convert = Load<ConvertDatabase>("convert.json");

  // Both tables are initialised here because Data() hands the content out as const, so no test
  // could do it later.
  Content() {
    messages.Init(nullptr);
    ngWords.Init();
  }

  // Genres that share a base name fall together into one entry, so the set holds titles rather
  // than single genres. Vinegar, costumes and word lists are checked against it.
  std::set<std::string> BaseGenres() const {
    std::set<std::string> out;
    for (const auto& g : shots.genreInfos) out.insert(GenreInfo::GetBaseGenreName(g.genreName));
    return out;
  }
  // Looks up the full genre name, not the base name. The pointer leads into the shared content,
  // which lives until the program ends; an unknown name gives null, which callers must test.
  const GenreInfo* Genre(const std::string& name) const {
    for (const auto& g : shots.genreInfos)
      if (g.genreName == name) return &g;
    return nullptr;
  }
};

// Loads everything on the first call and shares it afterwards. A loader failure is therefore
// reported inside whichever test calls this first, and later tests in the same process work on the
// same, possibly incomplete, content.
const Content& Data() {
  static const Content content;
  return content;
}

TEST(ContentCheck, EveryDataFileLoadsWithItsLoader) {
  // Loading reports each failure with its file and line (see Load); here only that all went.
  const Content& c = Data();
  EXPECT_FALSE(c.parameters.gradeData.empty());
  EXPECT_FALSE(c.devParameters.gradeData.empty());
  EXPECT_FALSE(c.shots.genreInfos.empty());
  EXPECT_FALSE(c.messages.translateTexts.empty());
  EXPECT_FALSE(c.themes.themeList.empty());
}

TEST(ContentCheck, EveryMessageKeyTheCodeAsksForByNameExists) {
  std::vector<std::string> missing;
  const auto keys = ReadLines(kCheckDir + "/required_keys.txt");
  // Without this floor a missing or cut-off list would pass, since the loop below would have
  // little or nothing to look up.
  ASSERT_GT(keys.size(), 400u);
  for (const auto& key : keys)
    if (!Data().messages.HasKey(key)) missing.push_back(key);
  EXPECT_TRUE(missing.empty()) << "missing message keys:" << Lines(missing);
}

TEST(ContentCheck, EveryMessageKeyBuiltFromACatalogueExists) {
  const Content& c = Data();
  const auto needed = CatalogueMessageKeys(c.shots, c.shop, c.quests);
  // An empty list would make the loop below pass without looking up a single key.
  ASSERT_FALSE(needed.empty());
  std::vector<std::string> missing;
  for (const auto& key : needed)
    if (!c.messages.HasKey(key)) missing.push_back(key);
  EXPECT_TRUE(missing.empty()) << "missing message keys:" << Lines(missing);
}

TEST(ContentCheck, EveryScreenTextKeyOfTheScenesExists) {
  // Matches "$$" and the run of letters, digits, '_', '.' and '-' after it: "$$shop_title (new)"
  // gives the key shop_title. A full stop directly after a marker counts as part of the key.
  const std::regex marker(R"(\$\$([A-Za-z0-9_.\-]+))");
  std::vector<std::string> missing;
  std::vector<fs::directory_entry> files;
  // Each folder is tested first because the directory iterator throws on a path that does not
  // exist. If neither yields an entry the test is skipped, not failed.
  for (const char* folder : {"/scenes", "/prefabs"})
    if (fs::exists(kAssets + folder))
      for (const auto& entry : fs::recursive_directory_iterator(kAssets + folder)) files.push_back(entry);
  if (files.empty()) GTEST_SKIP() << "no scenes yet";
  for (const auto& entry : files) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Searches the raw file text instead of parsed JSON, so a marker is found in whatever field it
    // stands. The iterator points into s, which is why the text is kept in a named string.
    for (std::sregex_iterator it(s.begin(), s.end(), marker), end; it != end; ++it) {
      const std::string key = (*it)[1];
      if (!Data().messages.HasKey(key)) missing.push_back(entry.path().filename().string() + ": " + key);
    }
  }
  EXPECT_TRUE(missing.empty()) << "scene texts with no message:" << Lines(missing);
}

TEST(ContentCheck, PlaceholdersAreWellFormedAndAgreeBetweenLanguages) {
  // Accepts any name between the braces, even an empty one, so that a misspelt placeholder is
  // caught and reported rather than overlooked.
  const std::regex any_tag(R"(#\{([^}]*)\})");
  // Returns the set of placeholder names in one text and appends each name other than param1 to
  // param3 to bad. Being a set, it ignores order and repetition, which may differ between the
  // languages.
  auto tags = [&](const std::string& text, std::vector<std::string>& bad) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), any_tag), end; it != end; ++it) {
      const std::string name = (*it)[1];
      if (name != "param1" && name != "param2" && name != "param3") bad.push_back("#{" + name + "}");
      found.insert(name);
    }
    return found;
  };
  std::vector<std::string> problems;
  for (const auto& t : Data().messages.translateTexts) {
    std::vector<std::string> bad;
    const auto jp = tags(t.jp, bad);
    const auto eng = tags(t.eng, bad);
    for (const auto& b : bad) problems.push_back(t.key + ": unknown placeholder " + b);
    // A Japanese text with param1 and param2 beside an English one with only param1 gives two
    // unequal sets and is reported; the same two in reverse order are not.
    if (jp != eng) problems.push_back(t.key + ": Japanese and English fill different placeholders");
    if (t.jp.empty() || t.eng.empty()) problems.push_back(t.key + ": empty text");
  }
  EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST(ContentCheck, EveryPictureACatalogueNamesHasItsSpriteFile) {
  const Content& c = Data();
  // The names are collected from five catalogues at once; the failure message sets the number of
  // missing pictures against the number asked for.
  const auto names = CataloguePictures(c.common, c.sushineta, c.shari, c.shop, c.shots);
  std::vector<std::string> missing;
  for (const auto& n : names)
    if (!SpriteFileExists(kAssets + "/art", n)) missing.push_back(n);
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << names.size()
                               << " pictures have no file under assets/art:" << Lines(missing);
}

TEST(ContentCheck, EverySoundExistsAndEveryTrackHasLoopPoints) {
  const auto sounds = ReadLines(kCheckDir + "/required_sounds.txt");
  ASSERT_GT(sounds.size(), 30u);
  std::vector<std::string> problems;
  for (const auto& line : sounds) {
    // Each line is a folder, a space and a name. The split is at the first space, so "SE door
    // open" means folder SE and name "door open". A line without a space ends the test, because it
    // cannot be split.
    const auto space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    const std::string folder = line.substr(0, space), name = line.substr(space + 1);
    const std::string base = kAssets + "/Audio/" + folder + "/" + name;
    if (!fs::exists(base + ".ogg")) {
      problems.push_back("Audio/" + folder + "/" + name + ": no .ogg file");
      // The remaining checks need the file: asking for the size of a missing one would throw and
      // end the test before the other sounds were looked at.
      continue;
    }
    if (fs::file_size(base + ".ogg") < 200) problems.push_back(name + ": sound file too small to hold audio");
    // Only tracks in the BGM folder need loop points; other sounds are done here.
    if (folder != "BGM") continue;
    std::ifstream in(base + ".loop.json");
    // With exceptions turned off, a missing or malformed file gives a discarded value, so it is
    // reported with the other problems instead of ending the test.
    const auto loop = nlohmann::json::parse(in, nullptr, false);
    if (loop.is_discarded() || !loop.contains("loopStart") || !loop.contains("loopEnd")) {
      problems.push_back(name + ": no readable loop.json with loopStart and loopEnd");
      continue;
    }
    const double start = loop["loopStart"].get<double>(), end = loop["loopEnd"].get<double>();
    // A start of 0 is allowed, but the end must lie strictly after it: 0 to 0 is reported, and so
    // is any negative start.
    if (!(start >= 0 && end > start)) problems.push_back(name + ": loop section is empty");
  }
  EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST(ContentCheck, ParameterTablesHaveTheShapesTheGameLogicExpects) {
  // The development parameters must meet the same rules as the shipped ones; the trace says which
  // of the two files a failure belongs to.
  for (const Parameters* p : {&Data().parameters, &Data().devParameters}) {
    SCOPED_TRACE(p == &Data().parameters ? "parameters.json" : "parameters_dev.json");
    // The bird's promotion lines and the rank counter have one entry per grade: 110.
    EXPECT_EQ(p->gradeData.size(), 110u);
    // One row for each count from 0 up to and including the maximum, so a maximum of 10 needs 11
    // rows.
    ASSERT_EQ(p->scoreScaleTable.size(), static_cast<size_t>(p->resultSushiNumMax) + 1);
    for (size_t row = 0; row < p->scoreScaleTable.size(); ++row) {
      const auto& t = p->scoreScaleTable[row].table;
      // One column for each good count, both ends included: a range of 2 to 6 needs 6 - 2 + 1 = 5
      // columns. Column 0 therefore stands for minGoodCount, not for zero.
      ASSERT_EQ(t.size(), static_cast<size_t>(p->maxGoodCount - p->minGoodCount + 1)) << "row " << row;
      // Starts at 1 because each column is compared with the one before it. Equal neighbours pass;
      // only a drop fails.
      for (size_t g = 1; g < t.size(); ++g) EXPECT_GE(t[g], t[g - 1]) << "more good judgements score less, row " << row;
    }
    EXPECT_LE(p->resultSushiNumMax, 20);
    for (size_t g = 0; g < p->gradeData.size(); ++g) {
      const auto& grade = p->gradeData[g];
      EXPECT_GT(grade.outScore, 0.0f) << "grade " << g;
      // Within a grade the clear score must be strictly above the out score, whereas between
      // neighbouring grades the clear score may stay level but not fall.
      EXPECT_GT(grade.clearScore, grade.outScore) << "grade " << g;
      if (g > 0) {
        EXPECT_GE(grade.clearScore, p->gradeData[g - 1].clearScore) << "grade " << g << " is easier";
      }
      // Grade names are held twice, in the parameters and in the message table under a key counted
      // from 0, so renaming a grade means changing both.
      EXPECT_EQ(grade.gradeName, Data().messages.GetText("grade_name_" + std::to_string(g)));
    }
    EXPECT_GE(p->chefLevelData.size(), 30u);
    for (size_t k = 0; k < p->chefLevelData.size(); ++k) {
      // Levels count from 1 without gaps: entry 0 is level 1, entry 1 is level 2. The first
      // entry's needExp is left unchecked, while each later one must be positive.
      EXPECT_EQ(p->chefLevelData[k].level, static_cast<int>(k) + 1);
      if (k > 0) {
        EXPECT_GT(p->chefLevelData[k].needExp, 0);
      }
    }
    EXPECT_GE(p->waitSlotNum, p->initialOpenSlotNum);
    // Together with the next line this puts the movie slot after the slots open from the start and
    // still inside the row. With 4 slots and 2 open, only index 2 or 3 passes.
    EXPECT_GE(p->movieSlotIndex, p->initialOpenSlotNum);
    EXPECT_LT(p->movieSlotIndex, p->waitSlotNum);
    EXPECT_GT(p->waitTimeHours, 0);
    EXPECT_LE(p->honorificTitleOpenGrade, p->MaxGradeNum());
    EXPECT_NE(p->allWinEffect, 0.0f);
    EXPECT_NE(p->fineWorkEffect, 0.0f);
    // The bar rate for a cleared result must be strictly higher than the one for a failed result.
    EXPECT_GT(p->resultClearBarRate, p->resultFailBarRate);
    EXPECT_LE(p->gradeUpCushionNum, 10) << "more cushions than the header can show";

    // Counted from the shot catalogue, so adding or removing shots there can break the limits in
    // the parameter files.
    size_t largest_genre = 0, ordinary_shots = 0;
    for (const auto& g : Data().shots.genreInfos) {
      largest_genre = std::max(largest_genre, g.shotInfos.size());
      for (const auto& s : g.shotInfos) ordinary_shots += s.IsPrimeShot() ? 0 : 1;
    }
    EXPECT_GE(static_cast<size_t>(p->MaxShotNumInGenre), largest_genre);
    EXPECT_GT(p->initialOpenShotNum, 0);
    // Prime shots are left out of the count, so the shots open from the start must be covered by
    // ordinary ones alone.
    EXPECT_LE(static_cast<size_t>(p->initialOpenShotNum), ordinary_shots);
  }
}

// Gathers every broken reference in one list and fails once at the end, so a single run shows all
// that has to be mended in the data.
TEST(ContentCheck, CataloguesReferToEachOther) {
  const Content& c = Data();
  std::vector<std::string> problems;
  const auto bases = c.BaseGenres();
  // Finds a costume row by its exact name, or gives null. It serves both the shop line-up and the
  // no_costume check further down.
  auto costume = [&](const std::string& name) -> const CostumeSpriteInfo* {
    for (const auto& info : c.shop.costumeSprites)
      if (info.name == name) return &info;
    return nullptr;
  };

  for (const auto& item : c.shop.lineUp) {
    const std::string what = item.productNameId + " (" + item.subString + ")";
    // What subString and subIndex mean depends on the kind of product, so each kind has its own
    // check. Kinds that are not listed pass unchecked.
    switch (item.shopItem) {
      // Vinegar names a title, so it is compared with the base genres; premium material below
      // names one full genre.
      case SHOP_ITEM::VINEGAR:
        if (!bases.count(item.subString)) problems.push_back(what + ": vinegar for a title that does not exist");
        break;
      // The braces are needed because this case declares initialised variables, which a jump to a
      // later case may not cross.
      case SHOP_ITEM::BOKENETA: {
        const GenreInfo* g = c.Genre(item.subString);
        bool has_prime = false;
        if (g)
          for (const auto& s : g->shotInfos) has_prime |= s.IsPrimeShot();
        // An unknown genre leaves has_prime false, so this one message covers both a wrong name
        // and a genre without a prime shot.
        if (!has_prime) problems.push_back(what + ": premium material needs a genre with a prime shot");
        break;
      }
      case SHOP_ITEM::COIN:
        // The same index picks from both lists, so it has to fit the shorter one: with 6 packs and
        // 5 pictures, index 5 is reported. The negative test comes first, before any comparison
        // with a size.
        if (item.subIndex < 0 || item.subIndex >= static_cast<int>(c.shop.shopCoinNums.size()) ||
            item.subIndex >= static_cast<int>(c.shop.coinSprites.size()))
          problems.push_back(what + ": coin pack index without a pack or a picture");
        break;
      case SHOP_ITEM::COSTUME:
        if (!costume(item.subString)) problems.push_back(what + ": costume not in the costume table");
        break;
      default:
        break;
    }
  }
  for (const auto& info : c.shop.costumeSprites) {
    if (info.zuraIndex >= static_cast<int>(c.shari.zuraSprites.size()))
      problems.push_back(info.name + ": costume index has no picture in shari.json");
    // The costume's name is reduced to its base in the same way as a genre name and must then be a
    // known title. Only no_costume is exempt, as it belongs to none.
    if (info.name != "no_costume" && !bases.count(GenreInfo::GetBaseGenreName(info.name)))
      problems.push_back(info.name + ": a costume belongs to a title (its name starts with a genre key)");
  }
  // "title_" + a genre or costume key must not land on a settings page's title.
  const std::set<std::string> pages = {"help", "tos", "ct_law", "fs_law", "privacy_policy",
                                       "license", "credits", "support", "gift_code"};
  for (const auto& g : c.shots.genreInfos)
    if (pages.count(g.genreName)) problems.push_back(g.genreName + ": genre key collides with a settings page");
  for (const auto& info : c.shop.costumeSprites)
    if (pages.count(info.name)) problems.push_back(info.name + ": costume name collides with a settings page");
  std::set<std::string> grade_names;
  for (const auto& grade : c.parameters.gradeData)
    if (!grade_names.insert(grade.gradeName).second) problems.push_back("grade name used twice: " + grade.gradeName);
  const CostumeSpriteInfo* none = costume("no_costume");
  // The null test must come first, since the row may be absent altogether.
  if (!none || none->zuraIndex != 0) problems.push_back("no_costume must exist with costume index 0");

  if (c.quests.daily.size() > 5) problems.push_back("more daily quests than the quest screen counts");
  if (c.quests.normal.size() > 9) problems.push_back("more normal quests than the quest screen counts");
  if (c.titles.titles.size() < 2) problems.push_back("no honorific title to grant at the opening grade");

  if (c.common.tutorialQuizData.size() < 3) problems.push_back("fewer than 3 tutorial captions");
  for (const auto& quiz : c.common.tutorialQuizData) {
    const GenreInfo* g = c.Genre(quiz.ShotGenre);
    bool found = false;
    // An unknown genre skips the search and leaves found false, so it is reported in the same way
    // as an unknown shot.
    if (g)
      for (const auto& s : g->shotInfos) found |= s.shotName == quiz.ShotName;
    if (!found) problems.push_back("tutorial caption on an unknown shot " + quiz.ShotGenre + "/" + quiz.ShotName);
  }
  // content_config.json: single names that configure a screen or a one-time repair of saves.
  std::ifstream config_file(DataFile("content_config.json"));
  // This file is not part of Content, so it is parsed here directly, again without exceptions. The
  // checks below run only if that worked, because value() throws on anything that is not an
  // object.
  const auto config = nlohmann::json::parse(config_file, nullptr, false);
  if (config.is_discarded()) {
    problems.push_back("content_config.json does not parse");
  } else {
    // Takes the raw JSON value, because a member may be absent. The callers pass null as the
    // default, which is not a string and so is reported as no genre. The result is null in that
    // case.
    auto genre = [&](const nlohmann::json& v, const std::string& what) -> const GenreInfo* {
      const GenreInfo* g = v.is_string() ? c.Genre(v.get<std::string>()) : nullptr;
      if (!g) problems.push_back("content_config.json: " + what + " is not a genre");
      return g;
    };
    // A null genre makes every shot fail, so one wrong genre name is followed by a message for
    // each shot listed under it.
    auto shot = [&](const GenreInfo* g, const nlohmann::json& v, const std::string& what) {
      bool found = false;
      if (g && v.is_string())
        for (const auto& s : g->shotInfos) found |= s.shotName == v.get<std::string>();
      if (!found) problems.push_back("content_config.json: " + what + " is not a shot of its genre");
    };
    genre(config.value("nameCheckGenre", nlohmann::json()), "nameCheckGenre");
    genre(config.value("readComicGenre", nlohmann::json()), "readComicGenre");
    // An absent section becomes an empty object, so the lookups below still run and report each
    // genre that is missing.
    const auto repairs = config.value("shotRepairs", nlohmann::json::object());
    // These two repairs share one shape: a genre, a fallback genre and a list of shots. The shots
    // must belong to the genre, not to the fallback; an absent or empty list passes.
    for (const char* name : {"repairA", "repairB"}) {
      const auto r = repairs.value(name, nlohmann::json::object());
      const GenreInfo* g = genre(r.value("genre", nlohmann::json()), std::string(name) + ".genre");
      genre(r.value("fallbackGenre", nlohmann::json()), std::string(name) + ".fallbackGenre");
      for (const auto& s : r.value("shots", nlohmann::json::array())) shot(g, s, std::string(name) + ".shots");
    }
    // This repair names two single shots instead of a list, and both must be in the one genre it
    // gives.
    const auto rc = repairs.value("repairC", nlohmann::json::object());
    const GenreInfo* g = genre(rc.value("genre", nlohmann::json()), "repairC.genre");
    shot(g, rc.value("shot", nlohmann::json()), "repairC.shot");
    shot(g, rc.value("alsoOpen", nlohmann::json()), "repairC.alsoOpen");
  }

  // Each word list other than the common one is filed under a base genre name, so a list whose
  // title matches none is reported.
  for (const auto& list : c.ngWords.ngWords)
    if (list.title != NGWordDatabase::COMMON_NG && !bases.count(list.title))
      problems.push_back("word list for an unknown title " + list.title);
  EXPECT_TRUE(problems.empty()) << Lines(problems);
}

TEST(ContentCheck, NoThemeTitleOrTutorialCaptionTripsTheWordFilter) {
  const Content& c = Data();
  std::vector<std::string> problems;
  std::set<std::string> seen;
  for (const auto& theme : c.themes.themeList) {
    // insert() reports false in second when the theme is already in the set, so the second and
    // each further copy are reported.
    if (!seen.insert(theme).second) problems.push_back("theme listed twice: " + theme);
    if (theme == Parameters::FREE_THEME) problems.push_back("the free theme is added by the game, not listed");
    // A caption must contain its theme, and a caption may only hold full-width characters.
    for (unsigned char ch : theme)
      if (ch < 0x80) {
        // In UTF-8 each byte of a character outside ASCII is 0x80 or above, so a lower byte is a
        // half-width letter, digit, sign or space. One report per theme is enough, hence the
        // break.
        problems.push_back("theme with a half-width character cannot be typed into a caption: " + theme);
        break;
      }
    // The filter depends on the title, so a theme is tried against every one and may be reported
    // several times.
    for (const auto& base : c.BaseGenres())
      if (c.ngWords.Contains(theme, base)) problems.push_back("theme " + theme + " is forbidden for " + base);
  }
  // Titles and grade names head every author line the contest shows.
  for (const auto& title : c.titles.titles)
    if (c.ngWords.Contains(title.name, "")) problems.push_back("honorific title trips the filter: " + title.name);
  for (const auto& grade : c.parameters.gradeData)
    if (c.ngWords.Contains(grade.gradeName, "")) problems.push_back("grade name trips the filter: " + grade.gradeName);
  // The speech, theme word and player name are filtered for the title of the shot they appear on,
  // so moving a caption to another genre can change the outcome.
  for (const auto& quiz : c.common.tutorialQuizData) {
    const std::string base = GenreInfo::GetBaseGenreName(quiz.ShotGenre);
    for (const auto* text : {&quiz.Speech, &quiz.ThemeWord, &quiz.PlayerName})
      if (c.ngWords.Contains(*text, base)) problems.push_back("tutorial text trips the filter: " + *text);
    // A caption must contain its theme word (the editor's own rule), the free theme aside.
    if (quiz.ThemeWord != Parameters::FREE_THEME && quiz.Speech.find(quiz.ThemeWord) == std::string::npos)
      problems.push_back("tutorial caption lacks its theme word " + quiz.ThemeWord);
  }
  EXPECT_TRUE(problems.empty()) << Lines(problems);
}

}  // namespace
