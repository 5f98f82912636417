#include "tools/sim/rating_model.h"

#include <cmath>

namespace tools {

double RatingModel::Quality(const std::string& speech) {
  // FNV-1a of the text, so the quality stays the same across runs and processes.
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : speech) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  const double u = static_cast<double>(hash >> 11) / static_cast<double>(1ull << 53);
  return u * u;  // most captions are ordinary, a few shine
}

Verdict RatingModel::Rate(const std::string& speech, double judge_taste, bool has_special, std::mt19937_64& random) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 0.18);
  const double quality = Quality(speech);
  Verdict verdict;
  const double report_chance = quality < 0.02 ? 0.15 : 0.01;
  if (uniform(random) < report_chance) {
    verdict.isDiscard = true;
    return verdict;
  }
  const double seen = quality + judge_taste + noise(random);
  if (seen < 0.25) verdict.starNum = 0;
  else if (seen < 0.72) verdict.starNum = 1;
  else if (seen < 0.95) verdict.starNum = 2;
  else verdict.starNum = 3;
  if (verdict.starNum == 3 && !has_special) verdict.starNum = 2;
  return verdict;
}

}  // namespace tools
