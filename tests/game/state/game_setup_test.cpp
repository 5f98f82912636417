// The start of the game: the save-loading sequence and its retries, and the small start-up pieces.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/catalogue/build_settings.h"
#include "game/state/game_setup.h"
#include "tests/game/state/state_fixture.h"

namespace fs = std::filesystem;

namespace {

// Steps a sequence at 30 frames a second until it ends; returns the seconds it took.
double RunToEnd(engine::Sequence& sequence, double limit_seconds = 60) {
  const double dt = 1.0 / 30.0;
  double elapsed = 0;
  // A sequence that ends in its first step, before any time passes, took 0 seconds; the
  // first-start test expects exactly that.
  if (sequence.Step(0)) return 0;
  while (elapsed < limit_seconds) {
    elapsed += dt;
    if (sequence.Step(dt)) return elapsed;
  }
  // Still running at the limit. No real time is negative, so -1 fails the comparisons with 0, 7
  // and 12 seconds.
  return -1;
}

// What RunStart copies out of its GameSetupManager, which is gone once it returns.
struct StartResult {
  int loadResult;
  bool finished;
  double seconds;
};

StartResult RunStart(SaveData& target) {
  GameSetupManager setup;
  setup.prepareWordFilters = [] {};
  engine::Sequence sequence = setup.LoadSaveData(target);
  double seconds = RunToEnd(sequence);
  return {setup.LoadResult, setup.IsFinishedLoadingSaveData, seconds};
}

}  // namespace

TEST_F(StateTest, FirstStartCreatesOneSaveAndPassesTheHomeRoomChecks) {
  GameSetupManager setup;
  int filters = 0;
  setup.prepareWordFilters = [&] { ++filters; };
  engine::Sequence sequence = setup.LoadSaveData(save);
  // With no save on disk the new one is made at once, without going through the waits between
  // retries.
  EXPECT_EQ(RunToEnd(sequence), 0);
  EXPECT_TRUE(setup.IsFinishedLoadingSaveData);
  EXPECT_EQ(setup.LoadResult, 0);
  EXPECT_EQ(filters, 1);
  EXPECT_TRUE(save.data.isInitialized);
  // One new save only: a single copy of the main file.
  EXPECT_TRUE(fs::exists(File("zmoimoil")));
  // Saves alternate between the two names, so a second save during the start would have created
  // this file.
  EXPECT_FALSE(fs::exists(File("zmoimoir")));
  HomeRoomStartCheck check = RunHomeRoomStartChecks(true, save.Manager(), setup.LoadResult);
  EXPECT_EQ(check.messageKey, "");
}

TEST_F(StateTest, AnUnfinishedTutorialStartsOverAtEveryStart) {
  save.InitializeAndSave();
  std::string first_guid = save.data.guid;
  // Each start finds the tutorial unfinished and makes a new save, hence a new guid. After the
  // second one the tutorial is marked as finished, so the third start below must keep that guid
  // and the 40 coins.
  for (int start = 0; start < 2; ++start) {
    SaveData restarted;
    Attach(restarted, folder);
    EXPECT_EQ(RunStart(restarted).loadResult, 0);
    EXPECT_NE(restarted.data.guid, first_guid);
    first_guid = restarted.data.guid;
    if (start == 1) {
      restarted.data.hasTutorialFinished = true;
      restarted.data.coinNum = 40;
      restarted.SaveMain();
    }
  }
  SaveData finished;
  Attach(finished, folder);
  EXPECT_EQ(RunStart(finished).loadResult, 0);
  EXPECT_EQ(finished.data.guid, first_guid);
  EXPECT_EQ(finished.data.coinNum, 40);
}

TEST_F(StateTest, ANewestCopyThatNeverDeciphersFallsBackToTheOlderAfterSixSeconds) {
  save.InitializeAndSave();
  save.data.hasTutorialFinished = true;
  save.data.coinNum = 10;
  save.SaveMain();  // copy r
  save.data.coinNum = 20;
  save.SaveMain();  // copy l, the newest
  {
    std::ifstream in(File("zmoimoil"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    // Swaps one Base64 character for a different one, whatever it was. The fourth from the end
    // opens the last group of four, so it is never padding. The lengths still fit, so the copy can
    // be read but not deciphered.
    bytes[bytes.size() - 4] = bytes[bytes.size() - 4] == 'A' ? 'g' : 'A';
    auto when = fs::last_write_time(File("zmoimoil"));
    in.close();
    std::ofstream(File("zmoimoil"), std::ios::binary | std::ios::trunc) << bytes;
    // Puts the write time back, so the file differs from the saved copy in its content but not in
    // its age.
    fs::last_write_time(File("zmoimoil"), when);
  }
  SaveData restarted;
  Attach(restarted, folder);
  GameSetupManager setup;
  setup.prepareWordFilters = [] {};
  engine::Sequence sequence = setup.LoadSaveData(restarted);
  ASSERT_FALSE(sequence.Step(0));
  // The first load is tried before any wait, so its result is already there after a step of no
  // time.
  EXPECT_EQ(setup.LoadResult, SaveManager::FAILED_TO_DECRYPT);
  EXPECT_FALSE(setup.IsFinishedLoadingSaveData);
  double elapsed = RunToEnd(sequence);
  // Waits of 1 + 2 + 3 seconds for the newer copy, then 1 second before the older copy reads.
  EXPECT_NEAR(elapsed, 7.0, 0.05);
  EXPECT_EQ(setup.LoadResult, 0);
  // Falling back costs the last save: the 20 coins were in the damaged copy, the older one holds
  // 10.
  EXPECT_EQ(restarted.data.coinNum, 10);
  EXPECT_TRUE(setup.IsFinishedLoadingSaveData);
}

TEST_F(StateTest, ALoadThatNeverSucceedsEndsWithItsResultAfterTwelveSeconds) {
  save.InitializeAndSave();
  save.data.hasTutorialFinished = true;
  save.SaveMain();
  // Two bytes are too few even for the first length field of a copy, so the result is
  // FAILED_TO_READ and not FAILED_TO_DECRYPT.
  std::ofstream(File("zmoimoil"), std::ios::binary | std::ios::trunc) << "xx";
  std::ofstream(File("zmoimoir"), std::ios::binary | std::ios::trunc) << "yy";
  SaveData restarted;
  Attach(restarted, folder);
  StartResult start = RunStart(restarted);
  // Both copies use up their waits: 1 + 2 + 3 seconds for the newer and the same for the older
  // make 12.
  EXPECT_NEAR(start.seconds, 12.0, 0.05);
  // Finished means that the sequence has ended, not that it succeeded; LoadResult tells the two
  // apart.
  EXPECT_TRUE(start.finished);
  EXPECT_EQ(start.loadResult, SaveManager::FAILED_TO_READ);
  EXPECT_EQ(RunHomeRoomStartChecks(true, restarted.Manager(), start.loadResult).messageKey,
            "error_failed_to_load_save_data");
  // The unreadable copies are the player's only record: a failed start must not replace them.
  auto read = [&](const char* name) {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  EXPECT_EQ(read("zmoimoil"), "xx");
  EXPECT_EQ(read("zmoimoir"), "yy");
}

TEST_F(StateTest, HomeRoomChecksInTheirOrder) {
  using Action = HomeRoomStartCheck::CloseAction;
  // The load result is a failure, 3, in all the calls, yet it is reported only in the last one,
  // once the network is there and the stored path matches the folder again.
  HomeRoomStartCheck check = RunHomeRoomStartChecks(false, save.Manager(), 3);
  EXPECT_EQ(check.messageKey, "error_no_network");
  EXPECT_EQ(check.onClose, Action::QUIT);
  store.SetString(SaveManager::PERSISTENT_DATA_PATH, "/somewhere/else");
  check = RunHomeRoomStartChecks(true, save.Manager(), 3);
  EXPECT_EQ(check.messageKey, "error_persistent_path");
  EXPECT_EQ(check.onClose, Action::COPY_SAVE);
  store.SetString(SaveManager::PERSISTENT_DATA_PATH, folder.string());
  check = RunHomeRoomStartChecks(true, save.Manager(), 3);
  EXPECT_EQ(check.messageKey, "error_failed_to_load_save_data");
  EXPECT_EQ(check.onClose, Action::QUIT);
}

TEST(LoadingPanel, NestedRequestsShowOneCover) {
  int opened = 0, closed = 0;
  bool base_loaded = false;
  // The hooks and the count are static, so they are shared by the whole process, and the sums
  // below need a count of 0 at the start.
  LoadingPanel::isBaseSceneLoaded = [&] { return base_loaded; };
  LoadingPanel::openCover = [&] { ++opened; };
  LoadingPanel::closeCover = [&] { ++closed; };
  // Before "base" exists requests are counted but show nothing.
  LoadingPanel::LoadIn();
  LoadingPanel::LoadOut();
  EXPECT_EQ(opened + closed, 0);
  base_loaded = true;
  // The count goes 1, 2, 1, 0: the cover opens on the step from 0 to 1 and closes only on the step
  // back to 0.
  LoadingPanel::LoadIn();
  LoadingPanel::LoadIn();
  LoadingPanel::LoadOut();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 0);
  LoadingPanel::LoadOut();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(LoadingPanel::LoadCount(), 0);
}

TEST(StartUpPieces, LanguageVersionAndStoreLink) {
  Config::ChangeLanguage(SystemLanguage::English);
  EXPECT_FALSE(Config::IsJP());
  Config::ChangeLanguage(SystemLanguage::Japanese);
  EXPECT_TRUE(Config::IsJP());
  EXPECT_TRUE(Config::IsUseCircleCorrect());

  // Major * 10000 + minor * 100 + patch: 1.5.20 gives 10000 + 500 + 20 = 10520, and 1.4.9 gives
  // 10409.
  EXPECT_EQ(CurrentBundleVersion::BuildNumber("1.5.20"), 10520);
  EXPECT_EQ(CurrentBundleVersion::BuildNumber("1.4.9"), 10409);
  EXPECT_EQ(CurrentBundleVersion::version(), "1.5.20");
  EXPECT_EQ(CurrentBundleVersion::platform(), "A");

  std::string opened;
  MustUpdatePanel::UpdateConfirm([&](const std::string& address) { opened = address; });
  EXPECT_EQ(opened, BuildSettings::Instance().GetString("StoreDeepLinkPrefix") +
                        BuildSettings::Instance().GetString("androidAppId"));
  // Two empty settings would also pass the comparison above.
  EXPECT_FALSE(opened.empty());
}

TEST_F(StateTest, TheSequenceRunsOnItsNodeWhileTheNodeLives) {
  save.InitializeAndSave();
  save.data.hasTutorialFinished = true;
  save.SaveMain();
  std::ofstream(File("zmoimoil"), std::ios::binary | std::ios::trunc) << "broken";
  SaveData restarted;
  Attach(restarted, folder);
  GameSetupManager setup;
  setup.prepareWordFilters = [] {};
  engine::Node node("GameSetupManager");
  engine::SequenceId id = setup.StartOn(node, restarted);
  // StartOn makes the first attempt itself: the failure is recorded before the node has stepped
  // once.
  EXPECT_EQ(setup.LoadResult, SaveManager::FAILED_TO_READ);
  // The game keeps drawing frames while the retries wait; the older copy loads after 7 seconds.
  int frames = 0;
  // The limit of 1000 frames ends the loop if the sequence never does.
  while (node.IsSequenceRunning(id) && frames < 1000) {
    node.StepSequences(1.0f / 30.0f);
    ++frames;
  }
  // 7 seconds at 30 frames make 210; the 2 allow for rounding in the added thirtieths.
  EXPECT_NEAR(frames, 7 * 30, 2);
  EXPECT_TRUE(setup.IsFinishedLoadingSaveData);
  EXPECT_EQ(setup.LoadResult, 0);
}
