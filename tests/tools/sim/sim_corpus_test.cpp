// Every caption of the simulated players passes the editor's checks on some panel of its genre,
// and the checks themselves catch what they are for.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "game/catalogue/game_data.h"
#include "game/catalogue/shot_database.h"
#include "game/catalogue/theme_database.h"
#include "tools/sim/caption_check.h"
#include "tools/sim/sim_corpus.h"

namespace tools {
namespace {

// The catalogues are process-wide objects, so they are loaded once for the suite and the tests
// only read them.
class SimCorpusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DataError error;
    ASSERT_TRUE(LoadGameData(DefaultGameDataFolder(), error)) << error.message;
  }
  // The reference points into the shot database. The genre must exist and have at least one shot,
  // as neither is checked here.
  static const ShotInfo& FirstShot(const std::string& genre) {
    return ShotDatabase::Entity().FindGenre(genre)->shotInfos.front();
  }
};

// Each caption is tried on the panels of its genre, or of all genres when its genre is "any".
// Prime and suspended shots are left out.
TEST_F(SimCorpusTest, EveryCaptionPassesTheEditorsChecksOnEveryOrdinaryPanelOfItsGenres) {
  std::vector<SimCaption> corpus;
  std::string error;
  ASSERT_TRUE(LoadSimCorpus(DefaultSimCorpusPath(), corpus, error)) << error;
  EXPECT_GE(corpus.size(), 500u);

  const auto& themes = ThemeDatabase::Entity().themeList;
  const std::set<std::string> themeSet(themes.begin(), themes.end());
  std::set<std::string> speeches;
  std::map<std::string, int> perGenre;
  CaptionCheck check;
  for (const SimCaption& c : corpus) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.speech);
    EXPECT_TRUE(speeches.insert(c.speech).second) << "repeated caption";
    EXPECT_TRUE(themeSet.count(c.theme)) << "not a theme word of the catalogue: " << c.theme;
    // A caption has to be stored in the form the conversion produces; otherwise the text in the
    // corpus would differ from the text a player ends up with.
    EXPECT_EQ(CaptionCheck::Converted(c.speech), c.speech) << "the editor would change this text";
    std::vector<const GenreInfo*> genres;
    for (const GenreInfo& g : ShotDatabase::Entity().genreInfos)
      if (c.genre == "any" || g.genreName == c.genre) genres.push_back(&g);
    // Ends the whole test, while the EXPECT checks above let the loop go on and report further
    // captions.
    ASSERT_FALSE(genres.empty()) << "unknown genre " << c.genre;
    // Counted under the word in the corpus, so an "any" caption adds to "any" and does not help a
    // genre reach its 30.
    ++perGenre[c.genre];
    for (const GenreInfo* g : genres)
      for (const ShotInfo& shot : g->shotInfos) {
        if (shot.IsPrimeShot() || shot.IsSuspended) continue;
        // A size above 0 means that some font size passes. On failure the message names the fault
        // found at size 18, as the size alone would not tell why.
        EXPECT_GT(check.FittingFontSize(c.speech, c.theme, g->genreName, shot), 0)
            << g->genreName << "/" << shot.shotName << ": "
            << FaultName(check.Check(c.speech, c.theme, g->genreName, shot, 18));
      }
  }
  // operator[] yields 0 for a genre without captions, so a genre missing from the corpus fails
  // here too.
  for (const GenreInfo& g : ShotDatabase::Entity().genreInfos) EXPECT_GE(perGenre[g.genreName], 30) << g.genreName;
}

TEST_F(SimCorpusTest, ChecksRejectWhatTheEditorRejects) {
  CaptionCheck check;
  const ShotInfo& shot = FirstShot("obake");
  std::string longText;
  // Far too many characters for the panel at size 18. The case below appends the theme word, so
  // that height is the fault left to find.
  for (int i = 0; i < 200; ++i) longText += "寿";
  // A case differs from a passing one in a single respect, so the expected fault does not depend
  // on the order in which Check tests its rules. The theme "フリー" passes although the speech does
  // not contain it.
  struct Case {
    std::string speech;
    std::string theme;
    CaptionFault fault;
  } cases[] = {
      {"寿司がうまい", "寿司", CaptionFault::NONE},
      {"寿司がうまいabc", "寿司", CaptionFault::UNUSABLE_CHARACTER},  // half-width letters left unconverted
      {CaptionCheck::Converted("寿司がうまいabc"), "寿司", CaptionFault::NONE},
      {"寿司がé", "寿司", CaptionFault::UNUSABLE_CHARACTER},
      {longText + "寿司", "寿司", CaptionFault::TOO_TALL},
      {"ラーメンがうまい", "寿司", CaptionFault::NO_THEME_WORD},
      {"寿\n司がうまい", "寿司", CaptionFault::NONE},  // breaks do not hide the theme word
      {"ラーメンがうまい", "フリー", CaptionFault::NONE},
      {"寿司は事故物件", "寿司", CaptionFault::FORBIDDEN_WORD},  // the title's own list
      {"寿司は事故\n物件", "寿司", CaptionFault::FORBIDDEN_WORD},
      {"寿司に＠", "寿司", CaptionFault::FORBIDDEN_WORD},          // the common list
  };
  for (const Case& c : cases)
    EXPECT_EQ(check.Check(c.speech, c.theme, "obake", shot, 18), c.fault) << c.speech << " / " << c.theme;
  // Another title's own words are allowed.
  EXPECT_EQ(check.Check("寿司は事故物件", "寿司", "robo", FirstShot("robo"), 18), CaptionFault::NONE);
}

TEST_F(SimCorpusTest, FontSizeShrinksUntilTheCaptionFits) {
  CaptionCheck check;
  const ShotInfo& shot = FirstShot("samurai");
  const std::string shortText = "寿司";
  EXPECT_EQ(check.FittingFontSize(shortText, "寿司", "samurai", shot), shot.fontSize);
  // Grows the text one character at a time until it no longer passes at the shot's own size. The
  // result is just one character too long, so a somewhat smaller font should be enough.
  std::string medium = "寿司";
  while (check.Check(medium, "寿司", "samurai", shot, shot.fontSize) == CaptionFault::NONE) medium += "だ";
  int size = check.FittingFontSize(medium, "寿司", "samurai", shot);
  // 0 would mean that no size fits, so the answer must lie strictly between 0 and the shot's size,
  // and Check must agree with it.
  EXPECT_GT(size, 0);
  EXPECT_LT(size, shot.fontSize);
  EXPECT_EQ(check.Check(medium, "寿司", "samurai", shot, size), CaptionFault::NONE);
}

}  // namespace
}  // namespace tools
