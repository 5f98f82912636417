#pragma once
// How a simulated judge rates a caption. Every caption has a hidden quality drawn from its text, so
// judges broadly agree; each judge adds its own taste. Most captions end with mostly good and bad
// sushi, a few gather premium and special ones, and a small share is reported.
#include <cstdint>
#include <random>
#include <string>

namespace tools {

struct Verdict {
  int starNum = 0;      // 0 bad, 1 good, 2 premium, 3 special
  bool isDiscard = false;  // reported
};

class RatingModel {
 public:
  // The caption's quality in [0, 1): skewed low, the same for every judge.
  static double Quality(const std::string& speech);
  // One judge's verdict; has_special: the judge still holds a special piece.
  static Verdict Rate(const std::string& speech, double judge_taste, bool has_special, std::mt19937_64& random);
};

}  // namespace tools
