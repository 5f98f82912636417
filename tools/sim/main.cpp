// build/sushi-sim: simulated players of the contest, and the backend's load generator.
//   sushi-sim [--url URL] [--players N] [--seconds S] [--seed N] [--write-every S] [--judge-every S]
//   sushi-sim --load --url URL --players N --seconds S
#include <csignal>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "engine/core/log.h"
#include "game/catalogue/build_settings.h"
#include "game/catalogue/game_data.h"
#include "tools/sim/sim_run.h"

namespace {
// The signal handler only stores to this atomic, since little else is allowed inside a handler.
// Seeding and the paced run receive the flag and do the actual ending.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }
}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Simulated players of the caption contest"};
  std::string url;
  std::string corpus = tools::DefaultSimCorpusPath();
  bool load = false;
  bool release = false;
  tools::RunOptions options;
  cli.add_option("--url", url, "backend base address, e.g. http://127.0.0.1:1337/1 (default: the build settings')");
  cli.add_option("--players", options.players, "simulated players")->capture_default_str();
  cli.add_option("--seconds", options.seconds, "run time (0: until stopped)")->capture_default_str();
  cli.add_option("--seed", options.seed, "first fill the pool up to this many captions")->capture_default_str();
  cli.add_option("--write-every", options.pace.writeEverySeconds, "mean seconds between a player's captions")
      ->capture_default_str();
  cli.add_option("--judge-every", options.pace.judgeEverySeconds, "mean seconds between a player's verdicts")
      ->capture_default_str();
  cli.add_option("--random-seed", options.randomSeed, "seed of the players' choices")->capture_default_str();
  cli.add_option("--corpus", corpus, "caption file")->capture_default_str();
  cli.add_flag("--load", load, "load mode: every player sends its next request as soon as the last one answered, "
                               "then a report and a check of every counter");
  cli.add_flag("--release-classes", release, "use the release contest classes even with development settings");
  // The macro returns from main by itself on --help or a bad argument, so nothing below runs in
  // that case.
  CLI11_PARSE(cli, argc, argv);

  // The game data has to be loaded first, because world.Load reads the shot catalogue.
  DataError dataError;
  if (!LoadGameData(DefaultGameDataFolder(), dataError)) {
    engine::log::Error("Sim: game data: " + dataError.message);
    return 2;
  }
  tools::SimWorld world;
  world.backend = BackendSettings::FromJson(BuildSettings::Instance().Values());
  if (!url.empty()) world.backend.address = url;
  // This has to be settled before world.Load, which picks the development or release class names
  // from isDebugBuild.
  if (release) world.backend.isDebugBuild = false;
  if (world.backend.address.empty()) {
    engine::log::Error("Sim: no backend address (--url)");
    return 2;
  }
  // Set before any player exists, because each player builds its BackendClient from world.backend.
  world.backend.maxConnections = 2;
  std::string error;
  if (!world.Load(corpus, error)) {
    engine::log::Error("Sim: " + error);
    return 2;
  }
  // Until here Ctrl-C still ends the process at once; from now on it only raises g_stop.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  if (load) {
    // Load mode needs an end to report on, so 0, which means "until stopped" for paced players,
    // becomes 30 seconds.
    if (options.seconds <= 0) options.seconds = 30;
    tools::LoadOutcome outcome = tools::RunLoad(world, options, stdout);
    // Exit codes: 0 for a clean load run, 1 for request errors or counters that differ, 2 for a
    // failed set-up above.
    return outcome.errors == 0 && outcome.mismatches == 0 ? 0 : 1;
  }
  // A stop during seeding counts as a normal end. If seeding fails without one, the players still
  // start, on the pool as it is.
  if (options.seed > 0 && !tools::SeedPool(world, options.seed, options.randomSeed, g_stop)) {
    engine::log::Error("Sim: the pool could not be seeded");
    if (g_stop) return 0;
  }
  engine::log::Info("Sim: " + std::to_string(options.players) + " players at " + world.backend.address);
  tools::RunPlayers(world, options, g_stop);
  return 0;
}
