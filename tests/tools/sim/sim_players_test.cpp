// Simulated players against a real backend on loopback: what they write is what the game accepts,
// their verdicts land, and the load mode's report and counter check hold.
#include <cstdio>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "game/catalogue/build_settings.h"
#include "game/catalogue/game_data.h"
#include "game/catalogue/shot_database.h"
#include "game/contest/contest_object_reader.h"
#include "tools/sim/embedded_backend.h"
#include "tools/sim/rating_model.h"
#include "tools/sim/sim_run.h"

namespace tools {
namespace {

using namespace std::chrono_literals;

// Lets ten judges rate each caption of the corpus and compares the shares of the verdicts with
// wide bands, so the model can be tuned without breaking the test as long as its overall shape
// stays.
TEST(RatingModelTest, MostCaptionsGetGoodAndBadAFewShineSomeAreReported) {
  DataError error;
  ASSERT_TRUE(LoadGameData(DefaultGameDataFolder(), error)) << error.message;
  std::vector<SimCaption> corpus;
  std::string why;
  ASSERT_TRUE(LoadSimCorpus(DefaultSimCorpusPath(), corpus, why)) << why;
  // A fixed seed makes the run repeatable, so a share near a limit does not pass one time and fail
  // the next.
  std::mt19937_64 random(7);
  long counts[4] = {}, reports = 0, verdicts = 0;
  int shining = 0, plain = 0, reported = 0;
  for (const SimCaption& c : corpus) {
    // The quality has to depend on the text alone: two calls for one speech must agree, or judges
    // would not be rating the same caption.
    EXPECT_EQ(RatingModel::Quality(c.speech), RatingModel::Quality(c.speech));
    int best = 0, discards = 0;
    for (int judge = 0; judge < 10; ++judge) {
      // The second argument runs from (0 - 5) * 0.02 = -0.10 to (9 - 5) * 0.02 = 0.08, so the ten
      // judges differ slightly around zero.
      Verdict v = RatingModel::Rate(c.speech, (judge - 5) * 0.02, true, random);
      ++verdicts;
      // A report carries no star count here, so it is kept out of counts but still adds to
      // verdicts. The four counts and the reports together make up n.
      if (v.isDiscard) {
        ++reports;
        ++discards;
        continue;
      }
      // starNum is used as an index, so it must lie in 0..3.
      ++counts[v.starNum];
      best += v.starNum >= 2;
    }
    // Of ten judges, four or more high ratings make a caption shining and at most one makes it
    // plain; captions with two or three are in neither group.
    shining += best >= 4;
    plain += best <= 1;
    reported += discards > 0;
  }
  const double n = static_cast<double>(verdicts);
  EXPECT_GT((counts[0] + counts[1]) / n, 0.7) << "good and bad sushi make most verdicts";
  EXPECT_GT(counts[0] / n, 0.15);
  EXPECT_GT(counts[1] / n, 0.3);
  EXPECT_GT(counts[2] / n, 0.03);
  EXPECT_GT(counts[3] / n, 0.003);
  EXPECT_LT((counts[2] + counts[3]) / n, 0.3);
  EXPECT_GT(reports / n, 0.003);
  EXPECT_LT(reports / n, 0.05);
  const double captions = static_cast<double>(corpus.size());
  EXPECT_GT(plain / captions, 0.6) << "most captions gather at most one premium or special sushi of ten";
  EXPECT_GT(shining / captions, 0.02) << "a few gather many";
  EXPECT_LT(shining / captions, 0.25);
  EXPECT_GT(reported, 0);
  // A judge without special pieces never gives one.
  for (int i = 0; i < 200; ++i) EXPECT_NE(RatingModel::Rate("x", 1.0, false, random).starNum, 3);
}

// Starts a backend of its own for each test, on a fresh folder, and loads the world that the
// players share. The seeding test expects exactly 60 objects in the pool, so nothing may carry
// over from one test to another.
class SimPlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataError error;
    ASSERT_TRUE(LoadGameData(DefaultGameDataFolder(), error)) << error.message;
    std::string pattern = (std::filesystem::temp_directory_path() / "sushi-sim-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the writable buffer of
    // pattern; m_dir takes a copy of the result.
    m_dir = mkdtemp(pattern.data());
    EmbeddedBackend::Options options;
    options.dataDir = m_dir;
    options.programDir = SUSHI_PROGRAM_DIR;
    options.players = 0;
    ASSERT_TRUE(m_backend.StartIfNeeded(options));
    ASSERT_TRUE(m_backend.Running());
    m_world.backend = BackendSettings::FromJson(BuildSettings::Instance().Values());
    std::string why;
    ASSERT_TRUE(m_world.Load(DefaultSimCorpusPath(), why)) << why;
  }
  void TearDown() override {
    // The backend keeps its data under m_dir, so it is stopped before the folder is removed.
    m_backend.Stop();
    std::filesystem::remove_all(m_dir);
  }
  // Reads up to 50 contest objects, latest first, through the client the game uses. The status is
  // not looked at, so callers judge by the objects they get.
  std::vector<nlohmann::json> Newest() {
    engine::MemoryKeyValueStore store;
    BackendClient client(m_world.backend, store);
    std::vector<nlohmann::json> out;
    client.Find(m_world.contestClass, BackendQuery().OrderByDescending("createdAt").Limit(50),
                [&](const BackendStatus&, const std::vector<nlohmann::json>& objects) { out = objects; });
    // The callback fills out while replies are being delivered, so this wait has to come before
    // the return; out must also outlive the callback that refers to it.
    client.DeliverUntilIdle(10s);
    return out;
  }

  std::string m_dir;
  EmbeddedBackend m_backend;
  SimWorld m_world;
};

TEST_F(SimPlayersTest, PlayersWriteWhatTheGameReadsAndJudgeEachOther) {
  RunOptions options;
  options.players = 4;
  options.seconds = 5;
  // Short pauses, so that five seconds yield the 8 uploads and 8 verdicts required below.
  options.pace.writeEverySeconds = 0.8;
  options.pace.judgeEverySeconds = 0.05;
  // Stays false during the test, so the length of the run comes from options.seconds.
  std::atomic<bool> stop{false};
  RunPlayers(m_world, options, stop);

  for (int k = 0; k < static_cast<int>(RequestKind::COUNT); ++k)
    EXPECT_EQ(m_world.stats[k].ErrorCount(), 0) << KindName(static_cast<RequestKind>(k));
  EXPECT_GE(m_world.Stats(RequestKind::UPLOAD).ok, 8);
  EXPECT_GE(m_world.Stats(RequestKind::VERDICT).ok, 8);
  // A successful upload goes with one successful counter request; a difference would mean a
  // caption that was not counted or was counted twice.
  EXPECT_EQ(m_world.Stats(RequestKind::USING_COUNTER).ok, m_world.Stats(RequestKind::UPLOAD).ok);

  const std::vector<nlohmann::json> objects = Newest();
  ASSERT_FALSE(objects.empty());
  // The game's own reading keeps every caption the players wrote (none is malformed or doubled).
  auto set = ContestObjects::ReadJudgeSet(objects, "a player of the game", 10520,
                                          [](const std::string& g) { return ShotDatabase::Entity().IsGenreExist(g); });
  // Equal sizes show that the game's reader dropped none of the objects.
  EXPECT_EQ(set.entries.size(), objects.size());
  long answers = 0;
  std::set<std::string> authors;
  for (const nlohmann::json& o : objects) {
    const std::string speech = o.value("Speech", "");
    EXPECT_NE(speech.find(o.value("ThemeWord", "?")), std::string::npos) << speech;
    const ShotInfo* shot = ShotDatabase::Entity().GetShotInfo(o.value("ShotGenre", ""), o.value("ShotName", ""));
    ASSERT_NE(shot, nullptr);
    EXPECT_FALSE(shot->IsPrimeShot());
    // Checked at the stored font size, so a caption saved with a size at which it does not fit is
    // caught.
    EXPECT_EQ(m_world.check.Check(speech, o.value("ThemeWord", ""), o.value("ShotGenre", ""), *shot,
                                  o.value("FontSize", 0)),
              CaptionFault::NONE)
        << speech;
    const int n = o.value("NumAnswer", 0);
    // With four players a caption can have at most three judges, because its author is not one of
    // them.
    EXPECT_LE(n, options.players - 1) << "an author judged its own caption or a judge voted twice";
    // The total must equal the sum of the outcomes, reports included; an update that raised one
    // without the other would show here.
    EXPECT_EQ(n, o.value("NumLose1", 0) + o.value("NumWin2", 0) + o.value("NumWin3", 0) + o.value("NumWin4", 0) +
                     o.value("NumDiscard", 0));
    answers += n;
    authors.insert(o.value("Guid", ""));
  }
  EXPECT_GT(answers, 0);
  EXPECT_EQ(authors.size(), 4u) << "each player has its own identity";
}

// Seeds an empty pool to 60 captions, then asks for 60 again with a different third argument. The
// second call must succeed without uploading anything.
TEST_F(SimPlayersTest, SeedingFillsTheEmptyPoolOverEveryGenreOnce) {
  std::atomic<bool> stop{false};
  ASSERT_TRUE(SeedPool(m_world, 60, 3, stop));
  EXPECT_EQ(CountPool(m_world, 1000), 60);
  std::map<std::string, int> perGenre;
  // Taken between the two calls, as the statistics keep counting over the life of m_world.
  const long written = m_world.Stats(RequestKind::UPLOAD).ok;
  ASSERT_TRUE(SeedPool(m_world, 60, 4, stop));  // already full: nothing more
  EXPECT_EQ(m_world.Stats(RequestKind::UPLOAD).ok, written);
  // Newest returns at most 50 of the 60 captions, so each genre has to appear among the latest 50.
  for (const nlohmann::json& o : Newest()) ++perGenre[o.value("ShotGenre", "")];
  for (const auto& [genre, lines] : m_world.byGenre) EXPECT_GE(perGenre[genre], 1) << genre;
}

// Captures the printed report in memory and compares it with the returned outcome and with the
// statistics in m_world.
TEST_F(SimPlayersTest, LoadModeReportsEveryKindAndItsCountersMatch) {
  RunOptions options;
  options.players = 8;
  options.seconds = 3;
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  LoadOutcome outcome = RunLoad(m_world, options, out);
  // open_memstream guarantees text and size only after a flush or close, so the stream is closed
  // before the report is copied. The buffer belongs to the caller and is released with free.
  std::fclose(out);
  const std::string report(text, size);
  free(text);
  EXPECT_EQ(outcome.errors, 0) << report;
  EXPECT_EQ(outcome.mismatches, 0) << report;
  EXPECT_GT(outcome.captionsChecked, 0);
  EXPECT_GT(outcome.verdictsChecked, 0);
  for (int k = 0; k < static_cast<int>(RequestKind::COUNT); ++k) {
    EXPECT_NE(report.find(KindName(static_cast<RequestKind>(k))), std::string::npos) << report;
    // FINE_SEND must be named in the report but may have a count of 0 in so short a run.
    if (static_cast<RequestKind>(k) != RequestKind::FINE_SEND) {
      EXPECT_GT(m_world.stats[k].ok, 0) << KindName(static_cast<RequestKind>(k));
    }
  }
  EXPECT_NE(report.find("p99 ms"), std::string::npos);
  EXPECT_NE(report.find("0 mismatches"), std::string::npos) << report;
}

}  // namespace
}  // namespace tools
