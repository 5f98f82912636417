/*
 * Drives simulated players against a contest backend: it counts and fills the caption pool, runs
 * paced background players, and runs a timed load with a report. All player work goes through one
 * polling loop on the calling thread, which optionally steps each player, delivers its answers,
 * and ends on a caller's condition. The runs share the SimWorld, whose request statistics and
 * expected tallies are read back here. Seeding counts the pool first and uploads only the
 * shortfall. The load run reads the usage counters before its players start, because the closing
 * check compares stored values with that baseline plus what was sent.
 */
#include "tools/sim/sim_run.h"

#include <algorithm>
#include <thread>

#include "engine/core/log.h"
#include "game/catalogue/shot_database.h"
#include "game/contest/contest_object_reader.h"
#include "game/contest/ncmb_keys.h"
#include "game/contest/quiz_data_manager.h"

namespace tools {

namespace {

using namespace std::chrono_literals;

// Steps and delivers every player until `done` says so; idles briefly when nothing arrived.
template <class Done>
void Loop(std::vector<std::unique_ptr<SimPlayer>>& players, bool step, Done done, std::chrono::milliseconds idle) {
  // The condition is tested only between full rounds, so it can hold state that changes as answers
  // are delivered. With `step` false the players start nothing through Step, which lets callers
  // drain outstanding requests.
  while (!done()) {
    const SimClock::time_point now = SimClock::now();
    int delivered = 0;
    for (auto& p : players) {
      if (step) p->Step(now);
      delivered += p->Deliver();
    }
    // Sleeping only after an empty round keeps a backlog of answers moving without pauses.
    if (delivered == 0) std::this_thread::sleep_for(idle);
  }
}

bool AllIdle(const std::vector<std::unique_ptr<SimPlayer>>& players) {
  return std::all_of(players.begin(), players.end(), [](const auto& p) { return !p->Busy() && p->Pending() == 0; });
}

// Nearest-rank lookup, so the samples must already be in ascending order. For ten samples and q
// 0.9, 0.9 * 9 + 0.5 is 8.6, which truncates to index 8, the ninth smallest. An empty list gives
// 0.
double Percentile(std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5));
  return sorted[i];
}

}  // namespace

int CountPool(SimWorld& world, int limit) {
  engine::MemoryKeyValueStore store;
  BackendClient client(world.backend, store);
  // Pages overlap by a millisecond and are merged by id, so captions sharing their creation time
  // with a page's last one are not lost.
  std::unordered_set<std::string> seen;
  std::optional<BackendTime> oldest;
  // Whole pages are added, so the result can pass `limit`: with a limit of 60, a full first page
  // and a full second page that repeats one caption give 99.
  while (static_cast<int>(seen.size()) < limit) {
    BackendQuery query;
    query.OrderByDescending(NCMBObjectKeys::CreateDate).Limit(50);
    if (oldest) query.LessThan(NCMBObjectKeys::CreateDate, *oldest + std::chrono::milliseconds(1));
    bool ok = false;
    size_t got = 0, fresh = 0;
    client.Find(world.contestClass, query, [&](const BackendStatus& status, const std::vector<nlohmann::json>& objects) {
      ok = status.success;
      got = objects.size();
      // insert().second is true only for an id not met before, so captions repeated by the page
      // overlap don't add to `fresh`.
      for (const auto& object : objects) fresh += seen.insert(ContestObjects::Text(object, NCMBObjectKeys::ObjectId)).second;
      if (!objects.empty()) oldest = ReadBackendDate(objects.back(), NCMBObjectKeys::CreateDate);
    });
    // `ok` starts false, so a callback that never ran counts as a failure just like an
    // unsuccessful status.
    if (!client.DeliverUntilIdle(20s) || !ok) return -1;
    // A short page is the last one. A full page with nothing new must also stop the loop, since
    // the next query would ask for the same range again, and without a readable date there is no
    // point to continue from.
    if (got < 50 || fresh == 0 || !oldest) break;
  }
  return static_cast<int>(seen.size());
}

bool SeedPool(SimWorld& world, int target, uint64_t random_seed, const std::atomic<bool>& stop) {
  const int have = CountPool(world, target);
  if (have < 0) return false;
  if (have >= target) return true;
  int missing = target - have;
  // Several seeding players, so that no single session meets the backend's create limit.
  std::vector<std::unique_ptr<SimPlayer>> seeders;
  // One seeder per 15 missing captions, rounded up and kept between 1 and 20: 31 missing gives 45
  // / 15 = 3 seeders.
  const int count = std::max(1, std::min(20, (missing + 14) / 15));
  for (int i = 0; i < count; ++i)
    seeders.push_back(std::make_unique<SimPlayer>(100 + i, world, PlayerPace{}, random_seed * 7919 + static_cast<uint64_t>(i)));
  std::vector<std::string> genres;
  for (const auto& [genre, lines] : world.byGenre) genres.push_back(genre);
  // The upload statistics belong to the world and may already hold earlier requests, so progress
  // is measured as the difference from these two values.
  const long before = world.Stats(RequestKind::UPLOAD).ok;
  const long failedBefore = world.Stats(RequestKind::UPLOAD).ErrorCount();
  int next = 0;
  const SimClock::time_point deadline = SimClock::now() + 120s;
  Loop(seeders, false, [&] {
    const long written = world.Stats(RequestKind::UPLOAD).ok - before;
    // Once the goal, a stop or the deadline is reached, no further uploads start, but the loop
    // goes on until the requests in flight are answered.
    if (written >= missing || stop.load() || SimClock::now() > deadline) return AllIdle(seeders);
    if (world.Stats(RequestKind::UPLOAD).ErrorCount() - failedBefore > 20) return AllIdle(seeders);
    // Uploads in flight count towards the goal, so the pool isn't overfilled: with 30 missing, 28
    // written and one seeder busy, only one more starts. Attempts are capped at `missing` + 20,
    // which leaves room to replace failed ones.
    for (auto& s : seeders)
      if (!s->Busy() && next < missing + 20 && written + std::count_if(seeders.begin(), seeders.end(), [](const auto& p) { return p->Busy(); }) < missing) {
        s->Upload(genres[static_cast<size_t>(next) % genres.size()]);
        ++next;
      }
    return false;
  }, 2ms);
  const long written = world.Stats(RequestKind::UPLOAD).ok - before;
  engine::log::Info("Sim: seeded " + std::to_string(written) + " captions (pool had " + std::to_string(have) + ")");
  // Also false when a stop, the deadline or too many errors ended the seeding early.
  return written >= missing;
}

void RunPlayers(SimWorld& world, const RunOptions& options, const std::atomic<bool>& stop) {
  std::vector<std::unique_ptr<SimPlayer>> players;
  // Each player gets its own random seed, derived from the run's seed and its index, so the same
  // options give the same seeds again.
  for (int i = 0; i < options.players; ++i)
    players.push_back(std::make_unique<SimPlayer>(i, world, options.pace, options.randomSeed * 104729 + static_cast<uint64_t>(i)));
  const SimClock::time_point end = SimClock::now() + std::chrono::milliseconds(static_cast<long>(options.seconds * 1000));
  Loop(players, true, [&] { return stop.load() || (options.seconds > 0 && SimClock::now() >= end); }, 20ms);
  Loop(players, false, [&] { return AllIdle(players) || SimClock::now() >= end + 10s; }, 5ms);
}

// options.seconds must be above zero here, because the request rates are divided by it; 0 doesn't
// mean "until stopped" as it does in RunPlayers.
LoadOutcome RunLoad(SimWorld& world, const RunOptions& options, std::FILE* out) {
  LoadOutcome outcome;
  world.trackTallies = true;
  PlayerPace pace = options.pace;
  pace.closedLoop = true;

  // The genres' usage counters before the run.
  const std::string field = QuizDataManager::UsingCounterFieldName();
  std::map<std::string, long> counterBefore;
  {
    engine::MemoryKeyValueStore store;
    BackendClient client(world.backend, store);
    for (const auto& [genre, lines] : world.byGenre) {
      const GenreInfo* info = ShotDatabase::Entity().FindGenre(genre);
      // Genres without a counter object have nothing to compare and stay out of the check.
      if (!info || info->usingCounterObjectId.empty()) continue;
      const std::string id = info->usingCounterObjectId;
      // The id is captured by copy because the answer is delivered after this loop iteration has
      // ended.
      client.Fetch(NCMBQueryKeys::UsingCounter, id, [&, id](const BackendStatus& status, const nlohmann::json& object) {
        if (status.success) counterBefore[id] = ContestObjects::ToInt32(object, field, 0);
      });
    }
    client.DeliverUntilIdle(30s);
  }

  std::vector<std::unique_ptr<SimPlayer>> players;
  for (int i = 0; i < options.players; ++i)
    players.push_back(std::make_unique<SimPlayer>(i, world, pace, options.randomSeed * 104729 + static_cast<uint64_t>(i)));
  const SimClock::time_point start = SimClock::now();
  const SimClock::time_point end = start + std::chrono::milliseconds(static_cast<long>(options.seconds * 1000));
  Loop(players, true, [&] { return SimClock::now() >= end; }, 1ms);
  // New steps have ended; outstanding answers get up to 60 s more, so that late acknowledgements
  // still reach the expected tallies before the check.
  Loop(players, false, [&] { return AllIdle(players) || SimClock::now() >= end + 60s; }, 1ms);
  const double elapsed = std::chrono::duration<double>(SimClock::now() - start).count();

  std::fprintf(out, "load: %d players, %.1f s (%.1f s with the last answers)\n", options.players, options.seconds, elapsed);
  std::fprintf(out, "%-17s %9s %7s %9s %8s %8s %8s %8s\n", "request", "ok", "errors", "req/s", "p50 ms", "p90 ms",
               "p99 ms", "max ms");
  for (int k = 0; k < static_cast<int>(RequestKind::COUNT); ++k) {
    KindStats& s = world.stats[k];
    // Sorted in place, as Percentile and the maximum taken from back() both rely on ascending
    // order.
    std::sort(s.latencyMs.begin(), s.latencyMs.end());
    const long n = s.ok + s.ErrorCount();
    outcome.requests += n;
    outcome.errors += s.ErrorCount();
    std::fprintf(out, "%-17s %9ld %7ld %9.1f %8.1f %8.1f %8.1f %8.1f\n", KindName(static_cast<RequestKind>(k)), s.ok,
                 s.ErrorCount(), static_cast<double>(n) / options.seconds, Percentile(s.latencyMs, 0.5),
                 Percentile(s.latencyMs, 0.9), Percentile(s.latencyMs, 0.99),
                 s.latencyMs.empty() ? 0.0 : s.latencyMs.back());
    for (const auto& [code, count] : s.errors) std::fprintf(out, "    error %s: %ld\n", code.c_str(), count);
  }
  std::fprintf(out, "total %ld requests, %.1f req/s, %ld errors\n", outcome.requests,
               static_cast<double>(outcome.requests) / options.seconds, outcome.errors);

  // Every caption of this run holds exactly the verdicts acknowledged on it.
  std::vector<std::unique_ptr<BackendClient>> checkers;
  std::vector<engine::MemoryKeyValueStore> stores(8);
  for (auto& store : stores) checkers.push_back(std::make_unique<BackendClient>(world.backend, store));
  long fetchFailures = 0;
  long zuraSent = 0;
  size_t i = 0;
  for (const std::string& id : world.createdOrder) {
    const ExpectedTally expected = world.created[id];
    outcome.verdictsChecked += expected.NumAnswer;
    zuraSent += expected.ZuraItems;
    // Fetches are dealt out in turn over the eight clients, so the ninth caption goes to the first
    // again. The id and expected tally are copied into the callback, which runs after this
    // iteration.
    checkers[i++ % checkers.size()]->Fetch(
        world.contestClass, id, [&, id, expected](const BackendStatus& status, const nlohmann::json& object) {
          if (!status.success) {
            ++fetchFailures;
            return;
          }
          ++outcome.captionsChecked;
          const std::pair<const char*, int> fields[] = {
              {NCMBKeys::NumAnswer, expected.NumAnswer}, {NCMBKeys::NumLose1, expected.NumLose1},
              {NCMBKeys::NumWin2, expected.NumWin2},     {NCMBKeys::NumWin3, expected.NumWin3},
              {NCMBKeys::NumWin4, expected.NumWin4},     {NCMBKeys::NumDiscard, expected.NumDiscard},
              {NCMBKeys::NumWin1, 0}};
          const auto zura = object.find(NCMBKeys::ZuraArray);
          // A missing array counts as 0 items, while a value of another type becomes -1 and so
          // can't match an expected count.
          const int zuraItems = zura == object.end() ? 0 : zura->is_array() ? static_cast<int>(zura->size()) : -1;
          // The counter rises only on a difference, and every difference is counted, but only the
          // first ten are printed. The field comparison below shares that allowance.
          if (zuraItems != expected.ZuraItems && ++outcome.mismatches <= 10)
            std::fprintf(out, "mismatch %s ZuraArray: sent %d, stored %d\n", id.c_str(), expected.ZuraItems, zuraItems);
          for (const auto& [key, want] : fields) {
            // The fallback of -1 makes an absent field differ from every expected count, even an
            // expected 0.
            const int have = ContestObjects::ToInt32(object, key, -1);
            if (have != want) {
              if (++outcome.mismatches <= 10)
                std::fprintf(out, "mismatch %s %s: sent %d, stored %d\n", id.c_str(), key, want, have);
            }
          }
        });
  }
  std::map<std::string, long> counterAfter;
  for (const auto& [id, before] : counterBefore) {
    const std::string counterId = id;
    checkers[0]->Fetch(NCMBQueryKeys::UsingCounter, counterId,
                       [&, counterId](const BackendStatus& status, const nlohmann::json& object) {
                         if (status.success) counterAfter[counterId] = ContestObjects::ToInt32(object, field, 0);
                         else ++fetchFailures;
                       });
  }
  // The callbacks fill `counterAfter`, the failure count and the outcome, so their answers have to
  // be delivered before the totals below are read.
  for (auto& c : checkers) c->DeliverUntilIdle(120s);
  long counterSum = 0;
  for (const auto& [id, before] : counterBefore) {
    const long sent = world.counterIncrements[{id, field}];
    counterSum += sent;
    // Increments are judged against the value from before the run: 40 before and 5 sent must give
    // 45 stored.
    if (counterAfter[id] != before + sent) {
      ++outcome.mismatches;
      std::fprintf(out, "mismatch UsingCounter %s %s: %ld before, %ld sent, %ld stored\n", id.c_str(), field.c_str(),
                   before, sent, counterAfter[id]);
    }
  }
  // An object that couldn't be read proves nothing about its counters, so it counts as a mismatch.
  outcome.mismatches += fetchFailures;
  std::fprintf(out,
               "counter check: %ld captions, %ld verdicts, %ld costumes, %ld usage increments, %ld unreadable, "
               "%ld mismatches\n",
               outcome.captionsChecked, outcome.verdictsChecked, zuraSent, counterSum, fetchFailures, outcome.mismatches);
  std::fflush(out);
  return outcome;
}

}  // namespace tools
