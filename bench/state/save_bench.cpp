// A full save (every works list at its top capacity, a full judge cache, the shipped catalogue):
// SaveMain against writing and syncing the same bytes with plain file calls, and a load of every file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/catalogue/build_settings.h"
#include "game/catalogue/honorific_title_database.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"
#include "game/contest/diamond_guard.h"
#include "game/state/save_data.h"

namespace fs = std::filesystem;
using BenchClock = std::chrono::steady_clock;

namespace {

// Takes its own copy, so sorting leaves the caller's list in order. An even count gives the upper
// of the two middle values: 60 entries read index 30, the 31st smallest. The list must not be
// empty, which the minimum of five rounds in main ensures.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Builds one work from its index. Starting the id at 100000 keeps the number at six digits, so
// entries have ids of equal length: 7 gives obj100007abcdefgh. Shot names repeat after twelve.
QuizData Caption(int i) {
  QuizData q;
  q.ObjectId = "obj" + std::to_string(100000 + i) + "abcdefgh";
  q.ThemeWord = "月曜日の朝にありがちなこと";
  q.ShotGenre = "genre";
  q.ShotName = "shot" + std::to_string(i % 12);
  q.Speech = "社長、その書類はもう三回目のシュレッダー行きです！";
  q.fontSize = 28;
  q.PlayerName = "駆け出し すし職人" + std::to_string(i);
  q.NumAnswer = 20;
  q.NumWin2 = 7;
  q.NumWin3 = 4;
  q.NumWin4 = 2;
  return q;
}

// Needs Parameters loaded first, as every list length comes from there. The additional counts are
// the gap between the initial and the highest capacity, so the two add up to the number of works
// added at the end.
void Fill(SaveData& save) {
  const Parameters& p = Parameters::Entity();
  SaveMainData& d = save.data;
  d.lastLaunchedVersion = 10520;
  d.additionalFineWorkNum = p.fineWorkMaxMax - p.fineWorkMaxInitNum;
  d.additionalPastWorkNum = p.pastWorkMaxMax - p.pastWorkMaxInitNum;
  d.additionalFavariteNum = p.favoriteMaxMax - p.favoriteMaxInitNum;
  for (int i = 0; i < 10 * p.waitSlotNum; ++i) d.cachedQuizData.push_back(Caption(i));
  for (int i = 0; i < p.numReceiveTodaysFine; ++i) {
    TodaysFineData t;
    // Assigning through the base reference fills only the BokenetaData part; Guid and ObjectId are
    // set afterwards, so they hold the values given here.
    static_cast<BokenetaData&>(t) = QuizData::CreateBokenetaData(Caption(i));
    t.Guid = "2b5f7c1e-8a4d-4c3b-9e6f-0123456789ab";
    t.ObjectId = "fine" + std::to_string(i);
    d.cachedTodaysFineWorks.push_back(t);
  }
  for (int i = 0; i < p.MaxShariNumInOke; ++i) d.judgedData.push_back({"judged" + std::to_string(i), true, 2, 0, 1, 0});
  // Fills the slots the save already has and adds none.
  for (auto& slot : d.waitSlotData) {
    for (int i = 0; i < 4; ++i) slot.cachedAnswerShots.push_back(QuizData::CreateBokenetaData(Caption(i)));
    slot.cachedAnswerThemes = {"お題その一", "お題その二", "お題その三"};
  }
  for (int i = 0; i < p.fineWorkMaxMax; ++i) save.AddFineWork(Caption(i));
  for (int i = 0; i < p.pastWorkMaxMax; ++i) save.AddPastWork(Caption(i));
  for (int i = 0; i < p.favoriteMaxMax; ++i) save.AddFavorite(Caption(i));
}

// The baseline for SaveMain: the time covers open, write, fsync and close, so the cost of reaching
// the disk is included. A short write is reported like an error.
double PlainWriteMs(const std::string& path, const std::string& bytes) {
  auto start = BenchClock::now();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
    std::perror("plain write");
  }
  ::close(fd);
  return Ms(BenchClock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  engine::log::SetLevel(engine::log::Level::Warning);
  const std::string data = std::string(SUSHI_SOURCE_ASSETS) + "/data/";
  // The loads stop at the first failure, so the printed text belongs to the file that failed.
  DataError error;
  if (!Parameters::Load(data + "parameters.json", error) || !ShotDatabase::Load(data + "shots.json", error) ||
      !HonorificTitleDatabase::Load(data + "honorific_titles.json", error)) {
    std::fprintf(stderr, "%s\n", error.Text().c_str());
    return 1;
  }
  DiamondGuard::SetKey(BuildSettings::Instance().GetString("DiamondGuardKey", "bench"));
  // No argument means 60 rounds. A number below five, or text that atoi reads as 0, becomes 5.
  const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  fs::path folder = fs::current_path() / "state-bench-folder";
  // Files left from an earlier run would otherwise count in the byte total.
  fs::remove_all(folder);
  fs::create_directories(folder);

  engine::MemoryKeyValueStore store;
  SaveData save;
  save.Setup(folder.string(), store, BuildSettings::Instance().EncryptKey(), BuildSettings::Instance().PasswordChars());
  save.InitializeAndSave();
  Fill(save);
  // The works lists are written once, outside the timed rounds, which time SaveMain alone.
  for (WORK_DATA_TYPE t : {WORK_DATA_TYPE::FINE_WORK, WORK_DATA_TYPE::FAVORITE, WORK_DATA_TYPE::PAST_WORK}) {
    save.SaveWorks(t);
  }
  save.SaveMain();

  std::vector<double> save_ms, plain_ms, json_ms, load_ms;
  size_t copy_bytes = 0;
  for (int i = 0; i < rounds; ++i) {
    // A different value each round lets the load check recognise the last save: after 60 rounds it
    // expects 59.
    save.data.coinNum = i;
    // The letter is asked for before saving, because it names the copy that the coming SaveMain
    // writes and whose size is read below.
    std::string next = folder.string() + "/zmoimoi" + save.Manager().NextCopyLetter("moimoi");
    auto start = BenchClock::now();
    save.SaveMain();
    save_ms.push_back(Ms(BenchClock::now() - start));
    copy_bytes = fs::file_size(next);

    start = BenchClock::now();
    // The text is generated a second time here, so its figure is a separate measurement and not a
    // slice of the save just timed.
    std::string json = save.GenerateJson();
    json_ms.push_back(Ms(BenchClock::now() - start));

    // The filler string is built before the timer inside PlainWriteMs starts, and has the size of
    // this round's copy.
    plain_ms.push_back(PlainWriteMs((folder / "plain").string(), std::string(copy_bytes, 'x')));
  }
  for (int i = 0; i < rounds; ++i) {
    // A fresh object each round keeps data from an earlier load out of the check; its setup stays
    // outside the timing.
    SaveData loaded;
    loaded.Setup(folder.string(), store, BuildSettings::Instance().EncryptKey(),
                 BuildSettings::Instance().PasswordChars());
    auto start = BenchClock::now();
    int result = loaded.Load(false);
    load_ms.push_back(Ms(BenchClock::now() - start));
    if (result != 0 || loaded.data.coinNum != rounds - 1) {
      std::fprintf(stderr, "load failed: %d\n", result);
      return 1;
    }
  }
  size_t all_bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // The baseline's own file is not part of the save.
    if (entry.path().filename() != "plain") all_bytes += entry.file_size();
  }
  std::printf("main copy: %zu bytes; all save files: %zu bytes; %d rounds (medians)\n", copy_bytes, all_bytes, rounds);
  std::printf("SaveMain                 %8.3f ms\n", Median(save_ms));
  std::printf("  of which JSON text     %8.3f ms\n", Median(json_ms));
  std::printf("plain write+fsync        %8.3f ms\n", Median(plain_ms));
  // The bars are only printed; missing one does not change the exit code.
  std::printf("ratio SaveMain / plain   %8.2f   (bar: below 3)\n", Median(save_ms) / Median(plain_ms));
  std::printf("Load of all files        %8.3f ms  (bar: below 5 ms)\n", Median(load_ms));
  fs::remove_all(folder);
  return 0;
}
