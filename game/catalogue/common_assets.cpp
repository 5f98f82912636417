/*
 * Reads the names of the pictures shared across the game, and the tutorial captions, from JSON
 * into CommonAssets. ReadCommonAssets goes through the keys in turn and reports wrong counts
 * through the reader's Fail. Frames does this for picture lists, while lists of objects are
 * collected first and counted after their loop.
 */
#include "game/catalogue/common_assets.h"

namespace {

// An exact_count of 0 means no exact number is asked for and only min_count applies. Callers that
// want an exact number pass 0 as min_count, so Frames(r, "currencySprites", 0, 2) accepts two
// pictures and rejects one or three.
std::vector<std::string> Frames(JsonObjectReader& r, const std::string& name, size_t min_count,
                                size_t exact_count = 0) {
  std::vector<std::string> frames = r.StringArray(name);
  if (exact_count && frames.size() != exact_count) {
    r.Fail(name, "needs exactly " + std::to_string(exact_count) + " pictures");
  } else if (frames.size() < min_count) {
    r.Fail(name, "needs at least " + std::to_string(min_count) + " pictures");
  }
  return frames;
}

// Every field has a default, so a tutorial caption may leave out whatever it does not use.
QuizData ReadQuiz(JsonObjectReader& q) {
  QuizData d;
  d.ObjectId = q.String("ObjectId", "");
  d.ThemeWord = q.String("ThemeWord", "");
  d.ShotGenre = q.String("ShotGenre", "");
  d.ShotName = q.String("ShotName", "");
  d.Speech = q.String("Speech", "");
  d.fontSize = q.Int("fontSize", 0);
  d.isBold = q.Bool("isBold", false);
  d.zuraIndex = q.Int("zuraIndex", 0);
  d.grade = q.Int("grade", 0);
  d.playerLevel = q.Int("playerLevel", 0);
  d.NumAnswer = q.Int("NumAnswer", 0);
  d.NumWin1 = q.Int("NumWin1", 0);
  d.NumWin2 = q.Int("NumWin2", 0);
  d.NumWin3 = q.Int("NumWin3", 0);
  d.NumWin4 = q.Int("NumWin4", 0);
  d.NumLose1 = q.Int("NumLose1", 0);
  d.PlayerName = q.String("PlayerName", "");
  d.Score = q.Int("Score", 0);
  return d;
}

void ReadCommonAssets(JsonObjectReader& r, CommonAssets& c) {
  c.ogiriCushionOn = r.String("ogiriCushionOn");
  c.ogiriCushionOff = r.String("ogiriCushionOff");
  c.currencySprites = Frames(r, "currencySprites", 0, 2);
  c.shachihoko = r.String("shachihoko");
  c.textFrameSprite = r.String("textFrameSprite");
  c.waitGauge = Frames(r, "waitGauge", 2);
  c.sushiReady = r.String("sushiReady");
  c.watchMovie = r.String("watchMovie");
  c.resultBack = r.String("resultBack");
  c.waitBack = r.String("waitBack");
  c.disableBack = r.String("disableBack");
  c.answerBack = r.String("answerBack");
  // Three levels deep: each character holds animations, and each animation holds at least 3
  // pictures. Order in the file is kept, as entries are appended.
  r.Objects("charaAnims", [&](JsonObjectReader& chara, size_t) {
    ShariSpriteAnimData data;
    chara.Objects("anims", [&](JsonObjectReader& anim, size_t) {
      data.anims.push_back({Frames(anim, "sprites", 3)});
    });
    if (data.anims.size() != 4) chara.Fail("anims", "needs 4 animations (smile levels 0 to 3)");
    // The move empties data, so the count has to be checked before it.
    c.charaAnims.push_back(std::move(data));
  });
  if (c.charaAnims.empty()) r.Fail("charaAnims", "needs at least one character");
  c.plateSprites = Frames(r, "plateSprites", 1);
  c.hetanaSushinetaSub = r.String("hetanaSushinetaSub", "");
  c.furoshikiSprites = Frames(r, "furoshikiSprites", 0, 8);
  // With an empty list as the default and no count check, this key may be left out, unlike the
  // lists read through Frames.
  c.winLoseSprites = r.StringArray("winLoseSprites", std::vector<std::string>{});
  r.Objects("treasureBoxAnims", [&](JsonObjectReader& anim, size_t) {
    c.treasureBoxAnims.push_back({Frames(anim, "sprites", 5)});
  });
  // Checked after the loop, so an empty list is reported as well.
  if (c.treasureBoxAnims.size() != 4) r.Fail("treasureBoxAnims", "needs 4 animations (out, safe, clear, promotion)");
  c.zabutonAnim = Frames(r, "zabutonAnim", 0, 6);
  r.Objects("tutorialQuizData", [&](JsonObjectReader& q, size_t) { c.tutorialQuizData.push_back(ReadQuiz(q)); });
  if (c.tutorialQuizData.size() < 3) r.Fail("tutorialQuizData", "needs at least 3 captions");
}

}  // namespace

SUSHI_DEFINE_JSON_LOADERS(CommonAssets, ReadCommonAssets)
