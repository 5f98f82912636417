#pragma once
// Simulated players: each one a real client of the contest backend (the game's BackendClient, an
// anonymous session of its own, its own player id), writing captions on its opened shots and judging
// other players' captions with the game's own reading of the judge set.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/services/key_value_store.h"
#include "game/contest/backend_client.h"
#include "game/contest/quiz_data.h"
#include "tools/sim/caption_check.h"
#include "tools/sim/rating_model.h"
#include "tools/sim/sim_corpus.h"

namespace tools {

using SimClock = std::chrono::steady_clock;

// Request kinds of the game's contest traffic.
enum class RequestKind { UPLOAD, USING_COUNTER, JUDGE_FETCH, VERDICT, RESULT_FETCH, FINE_FETCH, FINE_SEND, COUNT };
const char* KindName(RequestKind kind);

struct KindStats {
  long ok = 0;
  std::map<std::string, long> errors;  // by error code
  std::vector<double> latencyMs;
  long ErrorCount() const;
};

// The counters one caption should hold after the run: only acknowledged verdicts count.
struct ExpectedTally {
  int NumAnswer = 0, NumLose1 = 0, NumWin2 = 0, NumWin3 = 0, NumWin4 = 0, NumDiscard = 0;
  int ZuraItems = 0;  // costumes appended to ZuraArray
};

// What every player shares: the captions and panels, the checker, the statistics, and (for the load
// check) the captions written in this run with the verdicts acknowledged on them.
struct SimWorld {
  BackendSettings backend;
  std::string contestClass;   // ContestData or ContestData_Dev, as the game in use
  std::string fineClass;      // VeryFineData or VeryFineData_Dev
  std::vector<SimCaption> corpus;
  std::map<std::string, std::vector<const SimCaption*>> byGenre;  // genre → its own lines and the "any" ones
  std::vector<std::pair<std::string, std::string>> openShots;     // (genre, shot) of every ordinary panel
  CaptionCheck check;
  std::unordered_map<std::string, int> fontSizeCache;             // caption + shot → font size
  std::unordered_set<std::string> written;                        // caption + shot sent by this process

  KindStats stats[static_cast<int>(RequestKind::COUNT)];
  bool trackTallies = false;  // load mode: judge only this run's captions and count what was acknowledged
  std::unordered_map<std::string, ExpectedTally> created;         // object id → expected counters
  std::vector<std::string> createdOrder;
  std::map<std::pair<std::string, std::string>, long> counterIncrements;  // (counter object id, field) → acked sum

  // Reads the corpus and the shot catalogue (the game data must be loaded). False with the reason.
  bool Load(const std::string& corpus_path, std::string& error);
  KindStats& Stats(RequestKind kind) { return stats[static_cast<int>(kind)]; }
};

struct PlayerPace {
  bool closedLoop = false;        // load: the next request as soon as the last one answered
  double writeEverySeconds = 60;  // paced: mean time between two captions
  double judgeEverySeconds = 5;   // paced: mean time between two verdicts
};

class SimPlayer {
 public:
  SimPlayer(int index, SimWorld& world, PlayerPace pace, uint64_t seed);
  ~SimPlayer();

  // Starts what is due. At most one request of its own is in flight at a time.
  void Step(SimClock::time_point now);
  // Runs the completions that arrived (main thread). Returns how many ran.
  int Deliver();
  bool Busy() const { return m_inFlight; }
  int Pending() const { return m_client->PendingCount(); }
  // Writes one caption at once (seeding); `genre` empty = any genre.
  void Upload(const std::string& genre);

  const std::string& Guid() const { return m_guid; }
  long Uploads() const { return m_uploads; }
  long Verdicts() const { return m_verdicts; }

 private:
  void Judge();
  void FetchJudgeSet();
  void FetchResult();
  void FetchFine();
  void SendFine();
  void Count(RequestKind kind, SimClock::time_point started, const BackendStatus& status);
  double NextDelay(double mean);

  int m_index;
  SimWorld& m_world;
  PlayerPace m_pace;
  std::mt19937_64 m_random;
  engine::MemoryKeyValueStore m_store;
  std::unique_ptr<BackendClient> m_client;
  std::string m_guid;
  std::string m_name;
  int m_grade = 0;
  int m_level = 1;
  int m_zuraIndex = 0;
  double m_taste = 0;
  int m_specialNum = 3;

  bool m_inFlight = false;
  SimClock::time_point m_nextWrite{};
  SimClock::time_point m_nextJudge{};
  SimClock::time_point m_idleUntil{};
  SimClock::time_point m_fetchedAt{};
  std::vector<QuizData> m_cached;
  std::optional<BackendTime> m_oldest;
  bool m_requestOlder = false;
  std::unordered_set<std::string> m_judged;
  std::vector<std::string> m_ownIds;
  long m_uploads = 0;
  long m_verdicts = 0;
};

}  // namespace tools
