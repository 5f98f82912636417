/*
 * Plays contest players against the backend. SimWorld::Load pairs panels with captions, then each
 * SimPlayer picks its next action in Step, sends it through its own client, and handles the answer
 * in a callback run from Deliver. m_inFlight holds back the next action until that callback clears
 * it, so Step and Deliver must both be called repeatedly. Players share one SimWorld without
 * locks, so all of them belong on one thread. The callbacks capture the player's address, so it
 * must stay alive while they can still run.
 */
#include "tools/sim/sim_player.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"
#include "game/contest/contest_object_reader.h"
#include "game/contest/ncmb_keys.h"
#include "game/contest/quiz_data_manager.h"

namespace tools {

const char* KindName(RequestKind kind) {
  switch (kind) {
    case RequestKind::UPLOAD: return "upload";
    case RequestKind::USING_COUNTER: return "using counter";
    case RequestKind::JUDGE_FETCH: return "judge fetch";
    case RequestKind::VERDICT: return "verdict";
    case RequestKind::RESULT_FETCH: return "result fetch";
    case RequestKind::FINE_FETCH: return "fine works fetch";
    case RequestKind::FINE_SEND: return "fine work send";
    // COUNT only sizes the statistics array. With no default label, compilers can warn when a new
    // kind has no name here.
    case RequestKind::COUNT: break;
  }
  return "?";
}

long KindStats::ErrorCount() const {
  long n = 0;
  for (const auto& [code, count] : errors) n += count;
  return n;
}

// Call it once per world, after backend.isDebugBuild is final: byGenre and openShots are appended
// to, not cleared. byGenre points into corpus, so corpus must not change afterwards and the world
// must not be copied.
bool SimWorld::Load(const std::string& corpus_path, std::string& error) {
  if (!LoadSimCorpus(corpus_path, corpus, error)) return false;
  contestClass = backend.isDebugBuild ? NCMBQueryKeys::ContestDataDev : NCMBQueryKeys::ContestData;
  fineClass = backend.isDebugBuild ? NCMBQueryKeys::VeryFineData_Dev : NCMBQueryKeys::VeryFineData;
  for (const GenreInfo& genre : ShotDatabase::Entity().genreInfos) {
    if (genre.IsSuspended) continue;
    auto& lines = byGenre[genre.genreName];
    for (const SimCaption& c : corpus)
      if (c.genre == genre.genreName || c.genre == "any") lines.push_back(&c);
    // A shot is opened only if its genre has at least one line, so Upload can pick a random line
    // without dividing by zero.
    for (const ShotInfo& shot : genre.shotInfos)
      if (!shot.IsPrimeShot() && !shot.IsSuspended && !lines.empty()) openShots.emplace_back(genre.genreName, shot.shotName);
  }
  if (openShots.empty()) {
    error = "no panel has captions";
    return false;
  }
  return true;
}

namespace {

// The constructor appends index + 1, so names stay distinct after the list wraps: with 15 names,
// index 0 and index 15 share a name but end in 1 and 16.
const char* const kNames[] = {"かっぱ巻き太郎", "ガリ子", "玉子焼き名人", "わさび抜き", "いなり寿司夫",
                              "中トロ次郎",   "シャリ田シャリ男", "穴子の助", "えんがわ姫", "光り物の鉄",
                              "軍艦長",       "鉄火巻きの母", "湯のみ係長", "おあいそ丸", "炙りの源さん"};

bool GenreExists(const std::string& name) { return ShotDatabase::Entity().IsGenreExist(name); }

// Gives 32 random hex digits grouped 8-4-4-4-12, 36 characters with the dashes. It draws from the
// player's generator, so the same seed gives the same id.
std::string RandomGuid(std::mt19937_64& random) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    out += hex[random() % 16];
  }
  return out;
}

double Millis(SimClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

SimPlayer::SimPlayer(int index, SimWorld& world, PlayerPace pace, uint64_t seed)
    : m_index(index), m_world(world), m_pace(pace), m_random(seed) {
  // m_store is declared before m_client in the class, so it is destroyed after the client that was
  // given it.
  m_client = std::make_unique<BackendClient>(world.backend, m_store);
  m_guid = RandomGuid(m_random);
  m_name = std::string(kNames[static_cast<size_t>(index) % std::size(kNames)]) + std::to_string(index + 1);
  const auto& grades = Parameters::Entity().gradeData;
  // Grades come from the first 40 at most. The outer max keeps the divisor at 1 when the grade
  // table is empty, which gives grade 0.
  m_grade = static_cast<int>(m_random() % std::max<size_t>(1, std::min<size_t>(grades.size(), 40)));
  m_level = 1 + static_cast<int>(m_random() % 30);
  // One player in four gets an index from 1 to 5; the others keep 0, which Judge treats as nothing
  // to append.
  m_zuraIndex = (m_random() % 4 == 0) ? 1 + static_cast<int>(m_random() % 5) : 0;
  m_taste = std::normal_distribution<double>(0.0, 0.08)(m_random);
  const SimClock::time_point now = SimClock::now();
  // A load player may write at once. Paced players start after a random delay, so they do not all
  // write in the same moment.
  m_nextWrite = pace.closedLoop ? now : now + std::chrono::milliseconds(static_cast<long>(NextDelay(pace.writeEverySeconds) * 1000));
  m_nextJudge = now + std::chrono::milliseconds(static_cast<long>(NextDelay(pace.judgeEverySeconds) * 1000));
}

SimPlayer::~SimPlayer() = default;

// Exponential gaps make the actions irregular, as with independent people: for a mean of 5
// seconds, about 37% of the gaps are longer than 5. The floor of 0.001 keeps a mean of zero from
// dividing by zero.
double SimPlayer::NextDelay(double mean) {
  return std::exponential_distribution<double>(1.0 / std::max(mean, 0.001))(m_random);
}

int SimPlayer::Deliver() { return m_client->DeliverCompletions(); }

// Called from the completion callbacks, so the latency includes the time an answer waited for
// Deliver. Failed requests add a latency too, and a failure without error details is filed under
// E000000.
void SimPlayer::Count(RequestKind kind, SimClock::time_point started, const BackendStatus& status) {
  KindStats& stats = m_world.Stats(kind);
  stats.latencyMs.push_back(Millis(SimClock::now() - started));
  if (status.success) {
    ++stats.ok;
  } else {
    ++stats.errors[status.error ? status.error->code : "E000000"];
  }
}

void SimPlayer::Step(SimClock::time_point now) {
  // m_idleUntil holds back writing as well as judging; it is set when a fetch brought nothing to
  // judge.
  if (m_inFlight || now < m_idleUntil) return;
  if (m_pace.closedLoop) {
    // A player writes at most one caption (or fine-work candidate) a second, well inside the
    // backend's per-session create limit; between them it judges and fetches as fast as answered.
    const double r = std::uniform_real_distribution<double>(0, 1)(m_random);
    if (now >= m_nextWrite) {
      m_nextWrite = now + std::chrono::seconds(1);
      // When a write is due, 97% are captions and 3% fine-work candidates. A player without a
      // caption of its own has no result to send and writes a caption instead.
      if (r < 0.97 || m_ownIds.empty()) Upload("");
      else SendFine();
    } else if (r < 0.07 && !m_ownIds.empty()) {
      // Between writes, about 7% of the draws fetch a result, 3% fetch fine works and 90% judge.
      // Without own captions the first share falls through to the fine works, making that 10%.
      FetchResult();
    } else if (r < 0.10) {
      FetchFine();
    } else {
      Judge();
    }
    return;
  }
  // Writing goes before judging when both are due. The next time is drawn from now rather than
  // from the missed one, so a slow answer does not cause a burst of overdue captions.
  if (now >= m_nextWrite) {
    m_nextWrite = now + std::chrono::milliseconds(static_cast<long>(NextDelay(m_pace.writeEverySeconds) * 1000));
    Upload("");
  } else if (now >= m_nextJudge) {
    m_nextJudge = now + std::chrono::milliseconds(static_cast<long>(NextDelay(m_pace.judgeEverySeconds) * 1000));
    Judge();
  }
}

// Tries up to 16 random pairs of shot and caption and sends the first that is unused and fits. It
// may return without sending anything, so callers cannot take a request for granted.
void SimPlayer::Upload(const std::string& genre) {
  std::vector<size_t> shots;
  for (size_t i = 0; i < m_world.openShots.size(); ++i)
    if (genre.empty() || m_world.openShots[i].first == genre) shots.push_back(i);
  if (shots.empty()) return;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto& [genreName, shotName] = m_world.openShots[shots[m_random() % shots.size()]];
    const auto& lines = m_world.byGenre[genreName];
    const SimCaption& line = *lines[m_random() % lines.size()];
    const ShotInfo* shot = ShotDatabase::Entity().GetShotInfo(genreName, shotName);
    if (!shot) continue;
    // The tab keeps the two parts apart: captions are cells of a tab-separated file and cannot
    // contain one.
    const std::string key = line.speech + "\t" + shotName;
    if (m_world.written.count(key)) continue;  // the game drops a second one from its judge sets
    auto cached = m_world.fontSizeCache.find(key);
    const int fontSize = cached != m_world.fontSizeCache.end()
                             ? cached->second
                             : (m_world.fontSizeCache[key] = m_world.check.FittingFontSize(line.speech, line.theme,
                                                                                           genreName, *shot));
    // A size of 0 means the caption does not fit the panel. The 0 is cached too, so the check runs
    // once per pair for all players.
    if (fontSize == 0) continue;
    // Marked before the answer arrives, so no other player picks the same pair meanwhile. A failed
    // upload leaves the pair used for the rest of the process.
    m_world.written.insert(key);

    const Parameters& p = Parameters::Entity();
    const std::string title = p.gradeData.empty() ? "" : p.gradeData[static_cast<size_t>(m_grade) % p.gradeData.size()].gradeName;
    BackendChange change;
    change.Set(NCMBKeys::Guid, m_guid)
        .Set(NCMBKeys::ThemeWord, line.theme)
        .Set(NCMBKeys::Speech, line.speech)
        .Set(NCMBKeys::ShotGenre, genreName)
        .Set(NCMBKeys::ShotName, shotName)
        .Set(NCMBKeys::Grade, m_grade)
        .Set(NCMBKeys::PlayerLevel, m_level)
        .Set(NCMBKeys::FontSize, fontSize)
        .Set(NCMBKeys::IsBold, shot->fontStyle == 1)
        .Set(NCMBKeys::ZuraIndex, m_zuraIndex)
        .Set(NCMBKeys::PlayerName, title + " " + m_name);
    for (const char* key0 : {NCMBKeys::NumWin1, NCMBKeys::NumWin2, NCMBKeys::NumWin3, NCMBKeys::NumWin4,
                             NCMBKeys::NumLose1, NCMBKeys::NumAnswer})
      change.Set(key0, 0);
    change.Set(NCMBKeys::BuildVersion, p.preferedVersion).Set(NCMBKeys::IsPreferedBuild, p.isPreferedBuild);

    m_inFlight = true;
    const SimClock::time_point started = SimClock::now();
    // A structured binding cannot be captured by a lambda before C++20, hence the copy.
    const std::string genreCopy = genreName;
    m_client->Save(m_world.contestClass, "", change, [this, started, genreCopy](const BackendStatus& status) {
      m_inFlight = false;
      Count(RequestKind::UPLOAD, started, status);
      if (!status.success) return;
      ++m_uploads;
      m_ownIds.push_back(status.objectId);
      // The tally starts at zero as soon as the id is known, and Judge looks up this entry to add
      // acknowledged verdicts.
      if (m_world.trackTallies) {
        m_world.created[status.objectId] = {};
        m_world.createdOrder.push_back(status.objectId);
      }
      // The game counts the genre's use after every upload.
      const GenreInfo* info = ShotDatabase::Entity().FindGenre(genreCopy);
      if (!info || info->usingCounterObjectId.empty()) return;
      const std::string field = QuizDataManager::UsingCounterFieldName();
      const std::string counterId = info->usingCounterObjectId;
      const SimClock::time_point counterStarted = SimClock::now();
      // This second request does not set m_inFlight, so the player may go on while it is open, and
      // Busy() does not show it. The id and field are captured so that the acknowledged sum is
      // filed under exactly what was sent.
      m_client->Save(NCMBQueryKeys::UsingCounter, counterId, BackendChange().Increment(field, 1),
                     [this, counterStarted, counterId, field](const BackendStatus& counted) {
                       Count(RequestKind::USING_COUNTER, counterStarted, counted);
                       if (counted.success && m_world.trackTallies) ++m_world.counterIncrements[{counterId, field}];
                     });
    });
    return;
  }
}

// Fetches up to 50 captions, newest first, and refills m_cached with those this player can still
// judge. If none are left, the next fetch asks for captions created before m_oldest, page by page,
// until an empty answer leads back to the newest.
void SimPlayer::FetchJudgeSet() {
  BackendQuery query;
  query.OrderByDescending(NCMBObjectKeys::CreateDate).Limit(50);
  const bool older = m_requestOlder && m_oldest;
  if (older) query.LessThan(NCMBObjectKeys::CreateDate, *m_oldest);
  m_inFlight = true;
  const SimClock::time_point started = SimClock::now();
  m_client->Find(m_world.contestClass, query,
                 [this, started, older](const BackendStatus& status, const std::vector<nlohmann::json>& objects) {
                   m_inFlight = false;
                   // Set on failure as well, so a failed refresh lets the player go on with its
                   // old cache instead of retrying at once.
                   m_fetchedAt = SimClock::now();
                   Count(RequestKind::JUDGE_FETCH, started, status);
                   if (!status.success) return;
                   if (objects.empty()) {
                     m_requestOlder = false;  // the bottom of the pool: start again from the newest
                     m_idleUntil = SimClock::now() + std::chrono::milliseconds(250);
                     return;
                   }
                   auto set = ContestObjects::ReadJudgeSet(objects, m_guid, QuizDataManager::getBuildVersion(),
                                                           GenreExists);
                   m_oldest = set.oldestCreated;
                   m_cached.clear();
                   for (QuizData& quiz : set.entries) {
                     if (m_judged.count(quiz.ObjectId)) continue;
                     // Expected tallies start from zero, so the load check can only cover captions
                     // created in this run; older ones already carry counts.
                     if (m_world.trackTallies && !m_world.created.count(quiz.ObjectId)) continue;
                     m_cached.push_back(std::move(quiz));
                   }
                   // Everything here judged already: dig into older captions next time.
                   m_requestOlder = m_cached.empty() ? true : older;
                   // Nothing new to judge: a player would look again a little later.
                   if (m_cached.empty() && !older) m_idleUntil = SimClock::now() + std::chrono::milliseconds(250);
                 });
}

// Judges one cached caption, or fetches a new set instead when the cache is empty or stale. A
// verdict then waits for a later Step.
void SimPlayer::Judge() {
  while (!m_cached.empty() && m_judged.count(m_cached.front().ObjectId)) m_cached.erase(m_cached.begin());
  // A paced player looks at the newest captions again every half minute, as a returning player
  // would, so that a caption just written is judged soon.
  const bool stale = !m_pace.closedLoop && SimClock::now() - m_fetchedAt > std::chrono::seconds(30);
  if (stale) m_requestOlder = false;
  if (m_cached.empty() || stale) {
    FetchJudgeSet();
    return;
  }
  const QuizData quiz = m_cached.front();
  m_cached.erase(m_cached.begin());
  // Recorded before the answer, so a verdict that fails is not tried again by this player.
  m_judged.insert(quiz.ObjectId);
  const Verdict verdict = RatingModel::Rate(quiz.Speech, m_taste, m_specialNum > 0, m_random);
  // Rate gives 3 stars only while a special piece is held, so m_specialNum never drops below zero.
  if (!verdict.isDiscard && verdict.starNum == 3) --m_specialNum;
  if (m_verdicts % 20 == 19) ++m_specialNum;  // a level-up now and then brings a special piece

  BackendChange change;
  // Increments rather than set values, because several players may judge the same caption at once
  // and must not overwrite each other's counts. delta mirrors each change for the tally.
  change.Increment(NCMBKeys::NumAnswer, 1);
  ExpectedTally delta;
  delta.NumAnswer = 1;
  if (verdict.isDiscard) {
    change.Increment(NCMBKeys::NumDiscard, 1);
    delta.NumDiscard = 1;
  } else {
    switch (verdict.starNum) {
      case 0: change.Increment(NCMBKeys::NumLose1, 1); delta.NumLose1 = 1; break;
      case 1: change.Increment(NCMBKeys::NumWin2, 1); delta.NumWin2 = 1; break;
      case 2: change.Increment(NCMBKeys::NumWin3, 1); delta.NumWin3 = 1; break;
      default: change.Increment(NCMBKeys::NumWin4, 1); delta.NumWin4 = 1; break;
    }
    // Only 1 and 2 stars leave a costume. For example, 2 stars from a player with index 3 add 1 to
    // NumAnswer and to NumWin3, append 3 to ZuraArray and expect one more item.
    if ((verdict.starNum == 1 || verdict.starNum == 2) && m_zuraIndex != 0) {
      change.Append(NCMBKeys::ZuraArray, m_zuraIndex);
      delta.ZuraItems = 1;
    }
  }
  m_inFlight = true;
  const SimClock::time_point started = SimClock::now();
  const std::string id = quiz.ObjectId;
  m_client->Save(m_world.contestClass, id, change, [this, started, id, delta](const BackendStatus& status) {
    m_inFlight = false;
    Count(RequestKind::VERDICT, started, status);
    if (!status.success) return;
    ++m_verdicts;
    // Only acknowledged verdicts reach this point. Outside load mode created stays empty, so the
    // tally is skipped.
    auto it = m_world.created.find(id);
    if (it == m_world.created.end()) return;
    ExpectedTally& t = it->second;
    t.NumAnswer += delta.NumAnswer;
    t.NumLose1 += delta.NumLose1;
    t.NumWin2 += delta.NumWin2;
    t.NumWin3 += delta.NumWin3;
    t.NumWin4 += delta.NumWin4;
    t.NumDiscard += delta.NumDiscard;
    t.ZuraItems += delta.ZuraItems;
  });
}

// Needs at least one own caption, since the modulo would otherwise divide by zero; Step checks
// this first.
void SimPlayer::FetchResult() {
  const std::string id = m_ownIds[m_random() % m_ownIds.size()];
  m_inFlight = true;
  const SimClock::time_point started = SimClock::now();
  m_client->Fetch(m_world.contestClass, id, [this, started, id](const BackendStatus& status, const nlohmann::json& object) {
    m_inFlight = false;
    BackendStatus checked = status;
    // An answer that succeeds but holds no caption is counted as an error, under its own code
    // E000998.
    if (status.success && ContestObjects::ReadResult(object, id).quiz.Speech.empty()) {
      checked.success = false;
      checked.error = BackendError{"result without a caption", "E000998"};
    }
    Count(RequestKind::RESULT_FETCH, started, checked);
  });
}

void SimPlayer::FetchFine() {
  BackendQuery query;
  query.EqualTo(NCMBKeys::DateInt, QuizDataManager::GetTodayDateInt() - 1).OrderByDescending(NCMBKeys::Score).Limit(30);
  m_inFlight = true;
  const SimClock::time_point started = SimClock::now();
  m_client->Find(m_world.fineClass, query,
                 [this, started](const BackendStatus& status, const std::vector<nlohmann::json>& objects) {
                   m_inFlight = false;
                   Count(RequestKind::FINE_FETCH, started, status);
                   // The list is read with the game's own parser and then dropped. Count ran
                   // before it, so the reading time is not in the latency.
                   if (status.success)
                     ContestObjects::ReadTodaysFineList(objects, QuizDataManager::getBuildVersion(), GenreExists,
                                                        [](int a, int w2, int w3, int w4) {
                                                          return QuizData::CalcScore(a, 0, w2, w3, w4);
                                                        });
                 });
}

// Two requests in a row under one m_inFlight: it stays set from the fetch until the save is
// answered, and is cleared early only if the fetch fails. Each request is timed and counted under
// its own kind.
void SimPlayer::SendFine() {
  if (m_ownIds.empty()) return;
  const std::string id = m_ownIds[m_random() % m_ownIds.size()];
  m_inFlight = true;
  const SimClock::time_point started = SimClock::now();
  // The game sends a finished result: fetch its tally, then send the candidate.
  m_client->Fetch(m_world.contestClass, id, [this, started, id](const BackendStatus& status, const nlohmann::json& object) {
    Count(RequestKind::RESULT_FETCH, started, status);
    if (!status.success) {
      m_inFlight = false;
      return;
    }
    QuizData quiz = ContestObjects::ReadResult(object, id).quiz;
    const Parameters& p = Parameters::Entity();
    const std::string title = p.gradeData.empty() ? "" : p.gradeData[static_cast<size_t>(m_grade) % p.gradeData.size()].gradeName;
    BackendChange change;
    // The candidate is a new object that copies the caption and its counters as just fetched,
    // while grade, level and name are the player's current ones. ObjId keeps the link to the
    // original caption.
    change.Set(NCMBKeys::Guid, m_guid)
        .Set(NCMBKeys::ThemeWord, quiz.ThemeWord)
        .Set(NCMBKeys::Speech, quiz.Speech)
        .Set(NCMBKeys::ShotGenre, quiz.ShotGenre)
        .Set(NCMBKeys::ShotName, quiz.ShotName)
        .Set(NCMBKeys::Grade, m_grade)
        .Set(NCMBKeys::PlayerLevel, m_level)
        .Set(NCMBKeys::FontSize, quiz.fontSize)
        .Set(NCMBKeys::IsBold, quiz.isBold)
        .Set(NCMBKeys::ZuraIndex, quiz.zuraIndex)
        .Set(NCMBKeys::NumWin1, quiz.NumWin1)
        .Set(NCMBKeys::NumWin2, quiz.NumWin2)
        .Set(NCMBKeys::NumWin3, quiz.NumWin3)
        .Set(NCMBKeys::NumWin4, quiz.NumWin4)
        .Set(NCMBKeys::NumLose1, quiz.NumLose1)
        .Set(NCMBKeys::NumAnswer, quiz.NumAnswer)
        .Set(NCMBKeys::BuildVersion, p.preferedVersion)
        .Set(NCMBKeys::IsPreferedBuild, p.isPreferedBuild)
        .Set(NCMBKeys::DateInt, QuizDataManager::GetTodayDateInt())
        .Set(NCMBKeys::Score, QuizData::CalcScoreForTodaysFine(quiz.NumAnswer, 0, quiz.NumWin2, quiz.NumWin3, quiz.NumWin4))
        .Set(NCMBKeys::ObjId, id)
        .Set(NCMBKeys::PlayerName, title + " " + m_name);
    const SimClock::time_point sent = SimClock::now();
    m_client->Save(m_world.fineClass, "", change, [this, sent](const BackendStatus& saved) {
      m_inFlight = false;
      Count(RequestKind::FINE_SEND, sent, saved);
    });
  });
}

}  // namespace tools
