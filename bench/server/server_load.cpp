// Load benchmark of the contest backend, for each store, against a minimal reference server on the
// same number of threads: throughput, p50 and p99 of a no-op request, creates, judge fetches (30
// newest entries), verdicts (two increments on random entries, each install once per entry) and
// hot verdicts (all on one entry); then checks that every acknowledged increment was counted, and
// reports resident memory under load and when idle with the entries stored.
#include <fcntl.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "server/app/server_process.h"
#include "server/http/http_client.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// ServerArguments passes these keys to the server and the request headers repeat them, so both
// sides have to use the same constants.
const char* kApp = "bench-app";
const char* kRest = "bench-rest";
const char* kMaster = "bench-master";

// The scale multiplies the request counts of the phases; idleEntries is taken as given.
struct Options {
  int connections = 64;
  int threads = 4;
  double scale = 1.0;
  int idleEntries = 100000;
  std::vector<std::string> stores{"sqlite", "postgres"};
};

// The expected status decides whether an answer counts as ok, so requests that create something
// set it to 201.
struct Request {
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;
  int expect = 200;
};

// The percentiles are in milliseconds. The rate is taken over all requests sent, failed ones
// included.
struct PhaseResult {
  std::string name;
  double perSecond = 0, p50 = 0, p99 = 0;
  long ok = 0, failed = 0;
};

std::vector<std::pair<std::string, std::string>> ClientHeaders(const std::string& token) {
  std::vector<std::pair<std::string, std::string>> h{{"X-Parse-Application-Id", kApp}, {"X-Parse-REST-API-Key", kRest}};
  // A sign-up has no session yet and passes an empty token, which leaves the session header out.
  if (!token.empty()) h.emplace_back("X-Parse-Session-Token", token);
  return h;
}

// Runs `count` requests over the connections; make(worker, index) builds a request, done() sees answers.
PhaseResult RunPhase(const std::string& name, uint16_t port, int connections, long count,
                     const std::function<Request(int, long)>& make,
                     const std::function<void(int, long, const server::HttpResponse&)>& done = {}) {
  // Each worker fills its own vector, so no lock is needed; the vectors are merged after the join.
  std::vector<std::vector<float>> latencies(static_cast<std::size_t>(connections));
  std::atomic<long> ok{0}, failed{0};
  std::vector<std::thread> threads;
  auto start = Clock::now();
  for (int w = 0; w < connections; ++w) {
    threads.emplace_back([&, w] {
      server::HttpClient client("127.0.0.1", port);
      auto& mine = latencies[static_cast<std::size_t>(w)];
      mine.reserve(static_cast<std::size_t>(count / connections + 1));
      // Workers take every connections-th index: with 4 connections, worker 1 sends 1, 5, 9 and so
      // on. Each index belongs to exactly one worker, so make and done may write to a slot of
      // their own index without a lock.
      for (long i = w; i < count; i += connections) {
        Request r = make(w, i);
        // Building the request and handling the answer stay outside the latency, but they are
        // inside the phase's wall time and so lower the rate a little.
        auto t0 = Clock::now();
        server::HttpResponse response = client.Send(r.method, r.target, r.body, r.headers);
        mine.push_back(std::chrono::duration<float, std::micro>(Clock::now() - t0).count());
        if (response.status == r.expect) {
          ++ok;
          if (done) done(w, i, response);
        } else {
          // Just the first three failures of a phase are printed, so a broken server does not
          // flood the output. The done callback is not called for them.
          if (failed++ < 3) std::fprintf(stderr, "  %s: %d %s\n", name.c_str(), response.status, response.body.c_str());
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<float> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  PhaseResult result{name, static_cast<double>(count) / seconds, 0, 0, ok, failed};
  if (!all.empty()) {
    result.p50 = all[all.size() / 2] / 1000.0;
    // Samples are microseconds, hence the division. Of 200 sorted samples, p50 is element 100 and
    // p99 is element 198.
    result.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)] / 1000.0;
  }
  return result;
}

// Samples a process's resident memory while a phase runs.
class MemorySampler {
 public:
  // The sampler keeps a reference, so the process object has to outlive it. The thread starts in
  // the constructor's body, when the flag and the peak already have their values.
  explicit MemorySampler(const server::ServerProcess& process) : process_(process) {
    thread_ = std::thread([this] {
      while (!stop_) {
        // Reading and then storing the peak is enough because only this thread writes it. A peak
        // shorter than the 20 ms pause can go unseen.
        peak_ = std::max(peak_.load(), process_.ResidentKilobytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  // The flag is set before the join, which then waits for at most the current pause; without it
  // the thread would never end.
  ~MemorySampler() {
    stop_ = true;
    thread_.join();
  }
  long PeakKilobytes() const { return peak_; }

 private:
  const server::ServerProcess& process_;
  std::atomic<bool> stop_{false};
  std::atomic<long> peak_{0};
  std::thread thread_;
};

// The entries differ only in the number in their speech, and the counters start at 0, so NumAnswer
// later equals the increments applied.
json Caption(long i) {
  return {{"Guid", "bench"}, {"ThemeWord", "月曜日の朝"}, {"Speech", "寿司のボケ " + std::to_string(i)},
          {"ShotGenre", "samurai"}, {"ShotName", "samurai_01"}, {"Grade", 3}, {"PlayerLevel", 2}, {"FontSize", 28},
          {"IsBold", false}, {"ZuraIndex", 0}, {"PlayerName", "見習い 名無し"}, {"NumWin1", 0}, {"NumWin2", 0},
          {"NumWin3", 0}, {"NumWin4", 0}, {"NumLose1", 0}, {"NumAnswer", 0}, {"BuildVersion", 10520},
          {"IsPreferedBuild", false}};
}

std::vector<std::string> SignUps(uint16_t port, int connections, long count, PhaseResult* result) {
  std::vector<std::string> tokens(static_cast<std::size_t>(count));
  // RunStore signs up twice, and the random prefix gives each call its own set of anonymous ids.
  std::string prefix = "bench-" + std::to_string(std::random_device{}());
  *result = RunPhase(
      "sign-ups", port, connections, count,
      [&](int, long i) {
        return Request{"POST", "/1/users",
                       json{{"authData", {{"anonymous", {{"id", prefix + "-" + std::to_string(i)}}}}}}.dump(),
                       ClientHeaders(""), 201};
      },
      [&](int, long i, const server::HttpResponse& r) {
        // Tokens are stored by request index, so workers write to different elements and the order
        // does not depend on who answers first.
        tokens[static_cast<std::size_t>(i)] = json::parse(r.body)["sessionToken"];
      });
  return tokens;
}

// A target is met only when both hold: the share of the reference rate reaches it and p99 is under
// 20 ms. With a reference of 100,000 req/s, 35,000 meets a target of 0.30. A target of 0 prints
// blanks. The result is for reading only; it does not change the exit code.
void Print(const std::string& store, const PhaseResult& r, double reference, double target) {
  double fraction = reference > 0 ? r.perSecond / reference : 0;
  std::printf("%-9s %-14s %9.0f req/s  %5.1f%% of reference%s  p50 %6.2f ms  p99 %6.2f ms  ok %ld failed %ld\n",
              store.c_str(), r.name.c_str(), r.perSecond, fraction * 100,
              target > 0 ? (fraction >= target && r.p99 < 20 ? " (target met) " : " (TARGET MISSED)") : "              ",
              r.p50, r.p99, r.ok, r.failed);
  std::fflush(stdout);
}

// Opens a connection for a single statement that returns no rows, since only PGRES_COMMAND_OK
// counts as success. The connection object is finished on the failure path too, because libpq
// hands one out even when connecting fails.
bool AdminExec(const std::string& link, const std::string& sql) {
  PGconn* conn = PQconnectdb(link.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(conn, sql.c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) std::fprintf(stderr, "%s: %s", sql.c_str(), PQerrorMessage(conn));
    PQclear(r);
  } else {
    std::fprintf(stderr, "PostgreSQL: %s", PQerrorMessage(conn));
  }
  PQfinish(conn);
  return ok;
}

std::vector<std::string> ServerArguments(const std::string& link, int threads) {
  // Port 0 lets the server take a free port; callers read it from the process after the start.
  std::vector<std::string> arguments{"--listen", "127.0.0.1:0", "--store", link, "--schema", std::string(SUSHI_SOURCE_ASSETS) + "/../server/schema/game.json",
          "--app-id", kApp, "--rest-key", kRest, "--master-key", kMaster, "--threads", std::to_string(threads),
          "--log-level", "warning", "--create-rate", "0", "--address-create-rate", "0", "--signup-rate", "0",
          "--readers", "8", "--writers", "4"};
  // Extra options for experiments, e.g. SUSHI_BENCH_SERVER_ARGS="--batch 128".
  if (const char* extra = std::getenv("SUSHI_BENCH_SERVER_ARGS")) {
    std::string text = extra, word;
    // The added blank ends the last word, so "--batch 128" yields two arguments. Runs of blanks
    // yield no empty ones, and quotes have no special meaning.
    for (char ch : text + " ") {
      if (ch == ' ') {
        if (!word.empty()) arguments.push_back(word);
        word.clear();
      } else {
        word += ch;
      }
    }
  }
  return arguments;
}

// Sum of NumAnswer over every contest entry, and the entries' count, through the operators' key.
std::pair<long, long> CountVerdicts(uint16_t port, std::vector<long>* perEntry, const std::vector<std::string>& ids) {
  server::HttpClient client("127.0.0.1", port);
  std::vector<std::pair<std::string, std::string>> h{{"X-Parse-Application-Id", kApp}, {"X-Parse-Master-Key", kMaster}};
  std::unordered_map<std::string, long> answers;
  long total = 0, entries = 0;
  // Pages in objectId order, each after the last id seen (the API caps `skip`).
  std::string after;
  for (;;) {
    std::string target = "/1/classes/ContestData?order=objectId&limit=1000";
    // Asking for ids greater than the last one seen means no entry is counted twice. With 2,500
    // entries the pages hold 1000, 1000 and 500, and an empty fourth ends the loop.
    if (!after.empty()) target += "&where=" + server::UrlEncode(json{{"objectId", {{"$gt", after}}}}.dump());
    auto r = client.Send("GET", target, "", h);
    json page = json::parse(r.body, nullptr, false);
    // An unreadable answer or one without results also ends the walk, so the totals then cover
    // only the pages read so far.
    if (page.is_discarded() || !page.contains("results") || page["results"].empty()) break;
    after = page["results"].back()["objectId"].get<std::string>();
    for (const auto& o : page["results"]) {
      long n = o.value("NumAnswer", 0L);
      answers[o["objectId"].get<std::string>()] = n;
      total += n;
      ++entries;
    }
  }
  perEntry->clear();
  // The counts follow the order of ids. An id not found gets -1, which no acknowledged count can
  // equal, so a missing entry shows up as a difference.
  for (const auto& id : ids) perEntry->push_back(answers.count(id) ? answers[id] : -1);
  return {total, entries};
}

// What one durable write costs on this disk now: the floor under every acknowledged write.
void PrintDiskFlush(const std::string& folder) {
  // The probe file lies in the store's own folder, so it measures the disk the database will use.
  std::string path = folder + "/flush-probe";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::vector<double> micros;
  std::string page(4096, 'x');
  for (int i = 0; i < 100; ++i) {
    auto t0 = Clock::now();
    // Write and flush are timed together, because an acknowledged write needs both. An error ends
    // the probe but keeps the samples taken so far.
    if (::write(fd, page.data(), page.size()) < 0 || ::fdatasync(fd) != 0) break;
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  ::close(fd);
  ::unlink(path.c_str());
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  // With all 100 samples, p99 is element 99, the slowest one.
  std::printf("disk      append + fdatasync of 4 KB: p50 %.2f ms, p99 %.2f ms\n", micros[micros.size() / 2] / 1000.0,
              micros[micros.size() * 99 / 100] / 1000.0);
}

// Runs one store from setup to cleanup: create it, load the server, compare its counters with what
// was acknowledged, fill it up, restart and read the idle memory. Returns the number of failed
// checks, or 1 when the store or its server cannot be started.
int RunStore(const Options& options, const std::string& store, double reference) {
  std::string link;
  std::string folder, database, adminLink, stateFile;
  if (store == "sqlite") {
    folder = (std::filesystem::temp_directory_path() / ("sushi-bench-" + std::to_string(std::random_device{}()))).string();
    std::filesystem::create_directories(folder);
    link = "sqlite:" + folder + "/store.db";
    PrintDiskFlush(folder);
  } else {
    const char* env = std::getenv("SUSHI_TEST_POSTGRES");
    // A link in the environment is used as it is. Without one, a temporary cluster is started, and
    // stateFile remembers that it has to be stopped again.
    if (env && *env) {
      adminLink = env;
    } else {
      stateFile = folder = (std::filesystem::temp_directory_path() / ("sushi-bench-pg-" + std::to_string(std::random_device{}()))).string();
      std::string command = std::string(SUSHI_SOURCE_ASSETS) + "/../scripts/test-services start " + stateFile + " > /dev/null";
      if (std::system(command.c_str()) != 0) {
        std::printf("%-9s cannot start a PostgreSQL cluster\n", store.c_str());
        return 1;
      }
      std::ifstream in(stateFile);
      std::string line;
      while (std::getline(in, line)) {
        // The prefix "export SUSHI_TEST_POSTGRES=" is 27 characters long, so the rest of the line
        // is the link.
        if (line.rfind("export SUSHI_TEST_POSTGRES=", 0) == 0) adminLink = line.substr(27);
      }
      // Here folder only helped to name the state file. It is emptied so that cleanup leaves that
      // path to the stop command, which still needs the file.
      folder.clear();
    }
    database = "bench_" + std::to_string(std::random_device{}() % 1000000);
    if (!AdminExec(adminLink, "CREATE DATABASE " + database)) return 1;
    // What follows the last slash of the link is replaced by the new database's name, so the rest
    // of the link stays the same for administration and server.
    link = adminLink.substr(0, adminLink.rfind('/') + 1) + database;
  }
  // The strings say what was set up: an empty one means nothing to undo. The database is dropped
  // before the cluster stops, as the drop needs it running.
  auto cleanup = [&] {
    if (!folder.empty()) std::filesystem::remove_all(folder);
    if (!database.empty()) AdminExec(adminLink, "DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
    if (!stateFile.empty()) {
      std::string command = std::string(SUSHI_SOURCE_ASSETS) + "/../scripts/test-services stop " + stateFile;
      std::system(command.c_str());
    }
  };

  int failures = 0;
  {
    server::ServerProcess process;
    std::string error;
    if (!process.Start(SUSHI_SERVER_PROGRAM, ServerArguments(link, options.threads), &error)) {
      std::printf("%-9s %s\n", store.c_str(), error.c_str());
      cleanup();
      return 1;
    }
    uint16_t port = process.Port();
    int c = options.connections;
    // Each phase sends at least one request per connection: at scale 0.001, 40,000 becomes 40 and
    // is raised to 64 for 64 connections.
    auto scaled = [&](long n) { return std::max<long>(c, static_cast<long>(n * options.scale)); };
    long creates = scaled(40000), judges = scaled(60000), verdicts = scaled(100000), hot = scaled(30000);
    long peak = 0;

    PhaseResult signUps;
    std::vector<std::string> voters = SignUps(port, c, scaled(4096), &signUps);
    // The hot phase puts all its verdicts on one entry, and an install counts once per entry, so
    // it needs one install per request. This call overwrites signUps, so the printed row describes
    // this larger group.
    std::vector<std::string> hotVoters = SignUps(port, c, hot, &signUps);
    Print(store, signUps, reference, 0);

    {
      // The sampler lives until the end of this block, but its peak is read right after the last
      // load phase, before the counters are checked.
      MemorySampler memory(process);
      PhaseResult noop = RunPhase("no-op", port, c, scaled(300000), [](int, long) { return Request{"GET", "/ping", "", {}, 200}; });
      Print(store, noop, reference, 0.60);
      // Adds 1 for a phase with failed requests, however many there were.
      failures += noop.failed > 0;

      // One list per connection, because the answers are handled on the worker threads.
      std::vector<std::vector<std::string>> made(static_cast<std::size_t>(c));
      PhaseResult create = RunPhase(
          "creates", port, c, creates,
          [&](int w, long i) {
            const std::string& token = voters[static_cast<std::size_t>(w) % voters.size()];
            return Request{"POST", "/1/classes/ContestData", Caption(i).dump(), ClientHeaders(token), 201};
          },
          [&](int w, long, const server::HttpResponse& r) {
            made[static_cast<std::size_t>(w)].push_back(json::parse(r.body)["objectId"]);
          });
      Print(store, create, reference, 0.30);
      failures += create.failed > 0;
      std::vector<std::string> entries;
      std::vector<std::string> entryOwner;
      // The lists are joined together with each entry's owner: worker w created its entries with
      // voter w's token. The verdict phase needs the owner to keep installs off their own entries.
      for (std::size_t w = 0; w < made.size(); ++w) {
        for (auto& id : made[w]) {
          entries.push_back(id);
          entryOwner.push_back(voters[w % voters.size()]);
        }
      }

      PhaseResult judge = RunPhase("judge fetches", port, c, judges, [&](int w, long) {
        return Request{"GET", "/1/classes/ContestData?order=-createdAt&limit=30", "",
                       ClientHeaders(voters[static_cast<std::size_t>(w) % voters.size()]), 200};
      });
      Print(store, judge, reference, 0.20);
      failures += judge.failed > 0;

      // Verdicts: each connection owns a share of the installs and never sends one install's verdict
      // on one entry twice, nor on its own entries.
      std::vector<std::atomic<long>> acked(entries.size());
      std::vector<std::unordered_set<uint64_t>> used(static_cast<std::size_t>(c));
      std::vector<std::mt19937_64> random;
      // Each worker has its own generator with a fixed seed, so the threads share no state and the
      // draws do not depend on timing.
      for (int w = 0; w < c; ++w) random.emplace_back(static_cast<uint64_t>(w) * 7919 + 1);
      // Carries the drawn entry from building request i to handling its answer, where the
      // acknowledged count is raised.
      std::vector<std::size_t> chosen(static_cast<std::size_t>(verdicts));
      const char* ratings[] = {"NumLose1", "NumWin2", "NumWin3", "NumWin4"};
      PhaseResult verdict = RunPhase(
          "verdicts", port, c, verdicts,
          [&](int w, long i) {
            auto& rng = random[static_cast<std::size_t>(w)];
            std::size_t voter, entry;
            for (;;) {
              // Worker w draws only voters w, w + c, w + 2c and so on: with 64 connections and
              // 4,096 voters, worker 3 has 3, 67, 131 up to 4035. No two workers share a voter, so
              // checking its own used set is enough to rule out repeats.
              voter = static_cast<std::size_t>(w) + c * (rng() % std::max<std::size_t>(1, voters.size() / c));
              entry = rng() % entries.size();
              if (entryOwner[entry] == voters[voter]) continue;
              // Voter and entry are packed into one number that is unique because entry is below
              // entries.size(): voter 2 on entry 5 of 100 is 205. A pair already used is not
              // inserted again, and the loop draws anew.
              if (used[static_cast<std::size_t>(w)].insert(voter * entries.size() + entry).second) break;
            }
            chosen[static_cast<std::size_t>(i)] = entry;
            // NumAnswer rises with each verdict and one of the four ratings rises with it, so
            // NumAnswer alone is enough to check for lost increments.
            json body{{"NumAnswer", {{"__op", "Increment"}, {"amount", 1}}},
                      {ratings[rng() % 4], {{"__op", "Increment"}, {"amount", 1}}}};
            return Request{"PUT", "/1/classes/ContestData/" + entries[entry], body.dump(), ClientHeaders(voters[voter]), 200};
          },
          [&](int, long i, const server::HttpResponse&) { ++acked[chosen[static_cast<std::size_t>(i)]]; });
      Print(store, verdict, reference, 0.30);
      failures += verdict.failed > 0;

      // The hot entry is also among those drawn in the verdict phase, so its final count is made
      // up of both phases.
      const std::string& hotEntry = entries.front();
      std::atomic<long> hotAcked{0};
      PhaseResult hotVerdict = RunPhase(
          "hot verdicts", port, c, hot,
          [&](int, long i) {
            json body{{"NumAnswer", {{"__op", "Increment"}, {"amount", 1}}}, {"NumWin4", {{"__op", "Increment"}, {"amount", 1}}}};
            return Request{"PUT", "/1/classes/ContestData/" + hotEntry, body.dump(),
                           ClientHeaders(hotVoters[static_cast<std::size_t>(i)]), 200};
          },
          [&](int, long, const server::HttpResponse&) { ++hotAcked; });
      Print(store, hotVerdict, reference, 0.10);
      failures += hotVerdict.failed > 0;
      peak = memory.PeakKilobytes();

      // No lost increment: every entry's NumAnswer is its acknowledged verdicts.
      std::vector<long> counted;
      auto [total, stored] = CountVerdicts(port, &counted, entries);
      long expected = hotAcked;
      long mismatched = 0;
      for (std::size_t e = 0; e < entries.size(); ++e) {
        // Entry 0 is the hot one: 25 ordinary verdicts and 30,000 hot ones make 30,025 expected.
        long want = acked[e] + (e == 0 ? hotAcked.load() : 0);
        expected += acked[e];
        if (counted[e] != want) ++mismatched;
      }
      std::printf("%-9s counters: %ld increments of NumAnswer acknowledged, %ld counted over %ld entries, %ld entries differ%s\n",
                  store.c_str(), expected, total, stored, mismatched, mismatched == 0 && total == expected ? " (no lost increment)" : " (MISMATCH)");
      // Both tests are needed. The per-entry one finds an increment that landed on the wrong entry
      // while the sum still fits; the total also covers entries outside the list.
      failures += mismatched != 0 || total != expected;
    }
    std::printf("%-9s resident memory under %d-connection load: peak %.1f MB\n", store.c_str(), c, peak / 1024.0);

    // Fill up to the idle figure's number of entries, then a fresh process on the same store.
    server::HttpClient counter("127.0.0.1", port);
    std::string token = voters.front();
    long have = 0;
    {
      std::vector<long> ignored;
      have = CountVerdicts(port, &ignored, {}).second;
    }
    // At the default scale 40,000 entries exist by now, so 60,000 more are created. The fill's own
    // result is not checked; the figure printed later counts what is really stored.
    if (have < options.idleEntries) {
      RunPhase("fill", port, c, options.idleEntries - have, [&](int w, long i) {
        return Request{"POST", "/1/classes/ContestData", Caption(i).dump(),
                       ClientHeaders(voters[static_cast<std::size_t>(w) % voters.size()]), 201};
      });
    }
    // The restart on the same link gives a process whose memory has not grown under load, while
    // the entries stay in the store.
    process.Stop();
    if (!process.Start(SUSHI_SERVER_PROGRAM, ServerArguments(link, options.threads), &error)) {
      std::printf("%-9s restart: %s\n", store.c_str(), error.c_str());
      cleanup();
      return 1;
    }
    // The restarted server may have another port, so it is asked for again.
    server::HttpClient idle("127.0.0.1", process.Port());
    // One judge fetch and a full count go first, so the idle figure is that of a server that has
    // already served requests; the half second lets it settle.
    idle.Send("GET", "/1/classes/ContestData?order=-createdAt&limit=30", "", ClientHeaders(token));
    std::vector<long> ignored;
    long entriesNow = CountVerdicts(process.Port(), &ignored, {}).second;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("%-9s resident memory idle with %ld contest entries stored: %.1f MB\n", store.c_str(), entriesNow,
                process.ResidentKilobytes() / 1024.0);
    process.Stop();
  }
  cleanup();
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the following argument and moves i past it. At the end of the line it returns an empty
    // string, which atoi and atof turn into 0.
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--connections") options.connections = std::atoi(next().c_str());
    else if (a == "--threads") options.threads = std::atoi(next().c_str());
    else if (a == "--scale") options.scale = std::atof(next().c_str());
    else if (a == "--idle-entries") options.idleEntries = std::atoi(next().c_str());
    else if (a == "--store") options.stores = {next()};
    else {
      std::printf("usage: %s [--connections 64] [--threads 4] [--scale 1.0] [--idle-entries 100000] [--store sqlite|postgres]\n", argv[0]);
      return 2;
    }
  }
  std::printf("server load: %d keep-alive connections, %d server threads, %u cores\n", options.connections,
              options.threads, std::thread::hardware_concurrency());
  int failures = 0;
  for (const auto& store : options.stores) {
    // The machine is shared: the reference runs right before each store, on the same connections.
    server::ServerProcess reference;
    std::string error;
    if (!reference.Start(SUSHI_REFERENCE_PROGRAM, {std::to_string(options.threads)}, &error)) {
      std::printf("reference: %s\n", error.c_str());
      return 1;
    }
    // The reference gets the same connections and thread count as the store's server, and its rate
    // is what the percentages in RunStore are taken from.
    PhaseResult ref = RunPhase("2-byte body", reference.Port(), options.connections,
                               std::max<long>(options.connections, static_cast<long>(300000 * options.scale)),
                               [](int, long) { return Request{"GET", "/", "", {}, 200}; });
    // Stopped before the store runs, so the two servers never compete for the cores.
    reference.Stop();
    Print("reference", ref, ref.perSecond, 0);
    failures += RunStore(options, store, ref.perSecond);
  }
  return failures == 0 ? 0 : 1;
}
