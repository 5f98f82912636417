#pragma once
// The runs of build/sushi-sim: background players for a local contest (with seeding of an empty
// pool), and the load mode with its report and the final check of every counter.
#include <atomic>
#include <cstdio>
#include <string>

#include "tools/sim/sim_player.h"

namespace tools {

struct RunOptions {
  int players = 3;
  double seconds = 0;  // 0: until stopped
  int seed = 0;        // fill the pool up to this many captions first (0: no seeding)
  PlayerPace pace;
  uint64_t randomSeed = 1;
};

// Counts the pool's captions, up to `limit`, in pages of the newest first. -1 when the backend fails.
int CountPool(SimWorld& world, int limit);
// Writes captions over every genre, round robin, until the pool holds `target`. False on failure.
bool SeedPool(SimWorld& world, int target, uint64_t random_seed, const std::atomic<bool>& stop);
// Runs paced players until `stop` is set or the time is up.
void RunPlayers(SimWorld& world, const RunOptions& options, const std::atomic<bool>& stop);

struct LoadOutcome {
  long requests = 0;
  long errors = 0;
  long mismatches = 0;
  long captionsChecked = 0;
  long verdictsChecked = 0;
};
// Closed-loop players for options.seconds, then the report and the counter check, written to out.
LoadOutcome RunLoad(SimWorld& world, const RunOptions& options, std::FILE* out);

}  // namespace tools
