#pragma once
// The game's shared random generator. Seeded from the clock at start; tests reseed it (or pass
// their own generator to the operations that take one) so draws are exact.
#include <cstdint>
#include <random>

std::mt19937& GameRandom();
void SeedGameRandom(uint32_t seed);
// Uniform in [min, max_exclusive); min when the range is empty.
int RandomRange(std::mt19937& rng, int min, int max_exclusive);
