#pragma once
// A curve of keys with cubic Hermite segments between them, as the scene files describe easing:
// each key has a time, a value and the slopes going in and out. Outside the keys the end values hold.
#include <nlohmann/json.hpp>
#include <vector>

namespace Zuno {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

  float Evaluate(float time) const;
  const std::vector<Keyframe>& Keys() const { return m_keys; }
  bool Empty() const { return m_keys.empty(); }

  // From a scene file: {"keys": [[time, value, inTangent, outTangent], ...]} or {"template": name}
  // with a name of AnimationCurveTemplate ("easeOutCubic"). False when it is neither.
  static bool FromJson(const nlohmann::json& data, AnimationCurve& out);

 private:
  std::vector<Keyframe> m_keys;  // sorted by time
};

}  // namespace Zuno
