// Prints what the contest client costs: request throughput and latency through one client against
// a live sushi-server on loopback, and the reading of a judge set on the main thread.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/services/key_value_store.h"
#include "game/contest/backend_client.h"
#include "game/contest/contest_object_reader.h"
#include "tests/game/contest/backend_server.h"

using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Keeps up to in_flight fetches open and times each from its Fetch call to its callback, so a
// latency includes the wait until DeliverCompletions hands the answer over. The callbacks change
// latencies and failed without a lock, which relies on them running on this thread.
void Throughput(BackendClient& client, const std::string& id, int requests, int in_flight) {
  std::vector<double> latencies;
  latencies.reserve(static_cast<size_t>(requests));
  int sent = 0, failed = 0;
  auto start = Clock::now();
  // The loop counts answers, not sends. The callbacks refer to locals of this function, so it must
  // not return while one is outstanding; a failed fetch adds its latency too and so cannot stall
  // the loop.
  while (static_cast<int>(latencies.size()) < requests) {
    while (sent < requests && client.PendingCount() < in_flight) {
      auto issued = Clock::now();
      // The start time is captured by value because each request has its own and the variable is
      // gone before the answer arrives.
      client.Fetch("ContestData_Dev", id, [&, issued](const BackendStatus& status, const json&) {
        failed += !status.success;
        latencies.push_back(Ms(Clock::now() - issued));
      });
      ++sent;
    }
    if (client.DeliverCompletions() == 0) std::this_thread::yield();
  }
  double seconds = Ms(Clock::now() - start) / 1000.0;
  std::sort(latencies.begin(), latencies.end());
  // With 5,000 sorted latencies the percentiles are elements 2500 and 4950. Failed requests count
  // in the rate and in both percentiles.
  std::printf("fetch by id, %d requests, %d in flight: %.0f req/s, p50 %.2f ms, p99 %.2f ms, %d failed\n", requests,
              in_flight, requests / seconds, latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100],
              failed);
}

void ReadJudgeSetCost() {
  std::vector<json> objects;
  for (int i = 0; i < 50; ++i) {
    objects.push_back({{"objectId", "id" + std::to_string(i)}, {"createdAt", "2026-12-22T10:00:00.000Z"},
                       {"Guid", "g" + std::to_string(i)}, {"ThemeWord", "theme"}, {"Speech", "caption " + std::to_string(i)},
                       {"ShotGenre", "samurai"}, {"ShotName", "samurai_01"}, {"FontSize", 24}, {"IsBold", false},
                       {"Grade", 3}, {"NumAnswer", i % 7}, {"BuildVersion", 10520}, {"IsPreferedBuild", false}});
  }
  auto genre = [](const std::string& name) { return name == "samurai"; };
  const int rounds = 2000;
  size_t kept = 0;
  auto start = Clock::now();
  // Summing the entry counts keeps each result in use, and the printed average shows how many of
  // the 50 objects were kept.
  for (int i = 0; i < rounds; ++i) kept += ContestObjects::ReadJudgeSet(objects, "me", 10520, genre).entries.size();
  std::printf("reading a judge set of 50 objects: %.1f us each (%zu kept)\n", Ms(Clock::now() - start) * 1000.0 / rounds,
              kept / rounds);
}

}  // namespace

int main() {
  engine::log::SetLevel(engine::log::Level::Error);
  // This part needs no server, so its figure is printed even when the backend cannot start.
  ReadJudgeSetCost();
  BackendServer server;
  if (!server.Started()) {
    std::printf("no backend: %s\n", server.Failure().c_str());
    return 1;
  }
  engine::MemoryKeyValueStore store;
  BackendClient client(server.ClientSettings(), store);
  std::string id;
  // The callback writes the new object's id into the local string, and an id still empty after the
  // wait of up to 20 seconds is taken as failure.
  client.Save("ContestData_Dev", "", BackendChange().Set("Speech", "bench"), [&](const BackendStatus& s) { id = s.objectId; });
  client.DeliverUntilIdle(std::chrono::seconds(20));
  if (id.empty()) {
    std::printf("could not create the bench entry\n");
    return 1;
  }
  // All three runs fetch the same entry; only the number of open requests changes, and with 1 each
  // fetch waits for the one before.
  Throughput(client, id, 5000, 1);
  Throughput(client, id, 5000, 4);
  Throughput(client, id, 5000, 64);
  return 0;
}
