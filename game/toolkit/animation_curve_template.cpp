/*
 * Builds the named easing curves by sampling formulas into Hermite keys, except for the linear and
 * ease-in-out curves, which need just two keys. Each accessor makes its curve on the first call
 * and returns the same object afterwards. GetCurve maps an enumeration value to its accessor, and
 * ParseCurveName maps the text of a scene file to that value.
 */
#include "game/toolkit/animation_curve_template.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "engine/core/log.h"

namespace Zuno {
namespace {

using Easing = std::function<double(double)>;

constexpr double kPi = std::numbers::pi;

double EaseOutElasticFunction(double x) {
  if (x <= 0) return 0;
  // At 0 the sine is -1, which cancels the + 1, so the curve starts at 0 without a jump. At 1 the
  // sine is 0.5 and the result 1 + 0.5 / 1024, the small miss that Sampled corrects.
  return std::pow(2.0, -10 * x) * std::sin((x * 10 - 0.75) * (2 * kPi / 3)) + 1;
}

// A softer elastic ending: a longer period, so it overshoots once and settles with a small wobble.
double ElasticOutFunction(double x) {
  if (x <= 0) return 0;
  // The period is 0.4 against 0.3 above; at 1 the result is 1 + 1 / 1024.
  return std::pow(2.0, -10 * x) * std::sin((x - 0.1) * (2 * kPi / 0.4)) + 1;
}

// Four parabolas that meet at height 1, since 7.5625 equals 2.75 squared. Each later branch first
// moves x to the middle of its arc, so the added constant is the lowest value there: 0.75 at x =
// 1.5 / 2.75.
double BounceFunction(double x) {
  constexpr double n = 7.5625, d = 2.75;
  if (x < 1 / d) return n * x * x;
  if (x < 2 / d) return x -= 1.5 / d, n * x * x + 0.75;
  if (x < 2.5 / d) return x -= 2.25 / d, n * x * x + 0.9375;
  return x -= 2.625 / d, n * x * x + 0.984375;
}

// Keys at the given times with the function's value and its one-sided slopes, so the Hermite
// segments follow the easing closely and the kinks of a bounce stay sharp. The elastic functions
// miss 1 at the end by a hair; the last key is set to exactly 1, its slope taken from the function.
AnimationCurve Sampled(const Easing& f, std::vector<double> times) {
  constexpr double h = 1e-5;
  std::vector<Keyframe> keys;
  for (double t : times) {
    // The slopes before and after a key are measured apart. At the first bounce contact the
    // incoming one is about 5.5 and the outgoing one about -2.75; a single averaged slope would
    // round off the kink. The outer slopes of the end keys stay 0, as Evaluate does not use them.
    float in = t > 0 ? static_cast<float>((f(t) - f(t - h)) / h) : 0.0f;
    float out = t < 1 ? static_cast<float>((f(t + h) - f(t)) / h) : 0.0f;
    keys.push_back({static_cast<float>(t), static_cast<float>(f(t)), in, out});
  }
  keys.front().value = 0;
  keys.back().value = 1;
  return AnimationCurve(std::move(keys));
}

// Both ends are included, so 8 segments give 9 times.
std::vector<double> Even(int segments) {
  std::vector<double> times;
  for (int i = 0; i <= segments; ++i) times.push_back(static_cast<double>(i) / segments);
  return times;
}

std::vector<double> BounceTimes() {
  // The bounce's contact points, plus the tops of its arcs, with a few keys in each arc.
  std::vector<double> times = Even(24);
  for (double contact : {1 / 2.75, 2 / 2.75, 2.5 / 2.75}) times.push_back(contact);
  // Sampled forces the last key to 1, so t = 1 has to be last again after the contacts were
  // appended.
  std::sort(times.begin(), times.end());
  return times;
}

// Matching is case-sensitive: "Bounce" has a capital, unlike the others.
constexpr std::array<std::pair<const char*, AnimationCurveTemplate::ECurve>, 9> kNames{{
    {"linear", AnimationCurveTemplate::ECurve::linear},
    {"easeInOut", AnimationCurveTemplate::ECurve::easeInOut},
    {"easeOutSine", AnimationCurveTemplate::ECurve::easeOutSine},
    {"easeOutCubic", AnimationCurveTemplate::ECurve::easeOutCubic},
    {"easeOutElastic", AnimationCurveTemplate::ECurve::easeOutElastic},
    {"easeInSine", AnimationCurveTemplate::ECurve::easeInSine},
    {"easeInCubic", AnimationCurveTemplate::ECurve::easeInCubic},
    {"elasticOut", AnimationCurveTemplate::ECurve::elasticOut},
    {"Bounce", AnimationCurveTemplate::ECurve::Bounce},
}};

}  // namespace

// The static local is built once, also with several threads calling, and the reference stays valid
// until the program ends.
const AnimationCurve& AnimationCurveTemplate::Linear() {
  static const AnimationCurve curve = AnimationCurve::Linear(0, 0, 1, 1);
  return curve;
}
const AnimationCurve& AnimationCurveTemplate::EaseInOut() {
  static const AnimationCurve curve = AnimationCurve::EaseInOut(0, 0, 1, 1);
  return curve;
}
const AnimationCurve& AnimationCurveTemplate::EaseOutSine() {
  static const AnimationCurve curve = Sampled([](double x) { return std::sin(x * kPi / 2); }, Even(8));
  return curve;
}
const AnimationCurve& AnimationCurveTemplate::EaseOutCubic() {
  static const AnimationCurve curve = Sampled([](double x) { return 1 - std::pow(1 - x, 3); }, Even(8));
  return curve;
}
const AnimationCurve& AnimationCurveTemplate::EaseOutElastic() {
  static const AnimationCurve curve = Sampled(EaseOutElasticFunction, Even(40));
  return curve;
}
const AnimationCurve& AnimationCurveTemplate::EaseInSine() {
  static const AnimationCurve curve = Sampled([](double x) { return 1 - std::cos(x * kPi / 2); }, Even(8));
  return curve;
}
const AnimationCurve& AnimationCurveTemplate::EaseInCubic() {
  static const AnimationCurve curve = Sampled([](double x) { return x * x * x; }, Even(8));
  return curve;
}
const AnimationCurve& AnimationCurveTemplate::ElasticOut() {
  static const AnimationCurve curve = Sampled(ElasticOutFunction, Even(40));
  return curve;
}
const AnimationCurve& AnimationCurveTemplate::Bounce() {
  static const AnimationCurve curve = Sampled(BounceFunction, BounceTimes());
  return curve;
}

const AnimationCurve& AnimationCurveTemplate::GetCurve(ECurve curve) {
  switch (curve) {
    case ECurve::linear: return Linear();
    case ECurve::easeInOut: return EaseInOut();
    case ECurve::easeOutSine: return EaseOutSine();
    case ECurve::easeOutCubic: return EaseOutCubic();
    case ECurve::easeOutElastic: return EaseOutElastic();
    case ECurve::easeInSine: return EaseInSine();
    case ECurve::easeInCubic: return EaseInCubic();
    case ECurve::elasticOut: return ElasticOut();
    case ECurve::Bounce: return Bounce();
  }
  // Reached only by a value outside the enumeration, such as one cast from an integer.
  engine::log::Error("illegal ECurve");
  return Linear();
}

std::optional<AnimationCurveTemplate::ECurve> AnimationCurveTemplate::ParseCurveName(const std::string& name) {
  for (const auto& [text, curve] : kNames) {
    if (name == text) return curve;
  }
  return std::nullopt;
}

}  // namespace Zuno
