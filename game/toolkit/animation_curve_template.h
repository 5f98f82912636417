#pragma once
// The named easing curves of the toolkit, all from (0, 0) to (1, 1) over time 0..1.
#include <optional>
#include <string>

#include "game/toolkit/animation_curve.h"

namespace Zuno {

class AnimationCurveTemplate {
 public:
  enum class ECurve {
    linear = 0,
    easeInOut = 1,
    easeOutSine = 2,
    easeOutCubic = 3,
    easeOutElastic = 4,
    easeInSine = 5,
    easeInCubic = 6,
    elasticOut = 7,
    Bounce = 8,
  };

  // Any other value logs "illegal ECurve" and gives the linear curve.
  static const AnimationCurve& GetCurve(ECurve curve);

  static const AnimationCurve& Linear();
  static const AnimationCurve& EaseInOut();
  static const AnimationCurve& EaseOutSine();
  static const AnimationCurve& EaseOutCubic();
  static const AnimationCurve& EaseOutElastic();
  static const AnimationCurve& EaseInSine();
  static const AnimationCurve& EaseInCubic();
  static const AnimationCurve& ElasticOut();
  static const AnimationCurve& Bounce();

  // "easeOutCubic" → ECurve::easeOutCubic; the names of the enumeration.
  static std::optional<ECurve> ParseCurveName(const std::string& name);
};

}  // namespace Zuno
