/*
 * Builds curves from sorted keys and evaluates them with cubic Hermite interpolation. The
 * constructor sorts the keys, and Evaluate relies on that order for its binary search. FromJson
 * produces a curve either from a template name or from a list of keys.
 */
#include "game/toolkit/animation_curve.h"

#include <algorithm>

#include "game/toolkit/animation_curve_template.h"

namespace Zuno {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : m_keys(std::move(keys)) {
  // The sort is stable, so keys sharing a time keep their given order and form a step from the
  // first to the last of them.
  std::stable_sort(m_keys.begin(), m_keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  float slope = timeEnd != timeStart ? (valueEnd - valueStart) / (timeEnd - timeStart) : 0.0f;
  return AnimationCurve({{timeStart, valueStart, 0, slope}, {timeEnd, valueEnd, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  return AnimationCurve({{timeStart, valueStart, 0, 0}, {timeEnd, valueEnd, 0, 0}});
}

float AnimationCurve::Evaluate(float time) const {
  if (m_keys.empty()) return 0.0f;
  if (time <= m_keys.front().time) return m_keys.front().value;
  if (time >= m_keys.back().time) return m_keys.back().value;
  auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                               [](float t, const Keyframe& key) { return t < key.time; });
  // The two end checks above guarantee a key on either side of time.
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  float span = b.time - a.time;
  if (span <= 0.0f) return b.value;
  float s = (time - a.time) / span;
  float s2 = s * s, s3 = s2 * s;
  // Tangents are slopes per unit of time, hence the factor span. Linear(0, 0, 2, 4) at time 1: s =
  // 0.5, giving 0.5 + 2 - 0.5 = 2.
  return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * span * a.outTangent +
         (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * span * b.inTangent;
}

// A template name wins over keys, and out is left untouched on failure.
bool AnimationCurve::FromJson(const nlohmann::json& data, AnimationCurve& out) {
  if (!data.is_object()) return false;
  if (auto name = data.find("template"); name != data.end() && name->is_string()) {
    auto curve = AnimationCurveTemplate::ParseCurveName(name->get<std::string>());
    if (!curve) return false;
    out = AnimationCurveTemplate::GetCurve(*curve);
    return true;
  }
  auto keys = data.find("keys");
  if (keys == data.end() || !keys->is_array() || keys->empty()) return false;
  std::vector<Keyframe> parsed;
  for (const auto& key : *keys) {
    if (!key.is_array() || key.size() < 2) return false;
    for (const auto& number : key) {
      if (!number.is_number()) return false;
    }
    Keyframe k{key[0].get<float>(), key[1].get<float>(), 0, 0};
    if (key.size() >= 4) {
      k.inTangent = key[2].get<float>();
      k.outTangent = key[3].get<float>();
    }
    parsed.push_back(k);
  }
  out = AnimationCurve(std::move(parsed));
  return true;
}

}  // namespace Zuno
