/*
 * Keeps one generator, seeded from the clock on first use, and draws integers from half-open
 * ranges.
 */
#include "game/catalogue/game_random.h"

#include <chrono>

std::mt19937& GameRandom() {
  static std::mt19937 rng(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return rng;
}

void SeedGameRandom(uint32_t seed) { GameRandom().seed(seed); }

int RandomRange(std::mt19937& rng, int min, int max_exclusive) {
  if (max_exclusive <= min) return min;
  // The distribution includes both ends: 0 and 3 give 0, 1 or 2.
  return std::uniform_int_distribution<int>(min, max_exclusive - 1)(rng);
}
