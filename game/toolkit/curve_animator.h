#pragma once
// Animates its node's position, rotation, scale and colour along curves over a duration, once or in
// a loop, after an optional delay, and raises OnComplete at the end. Configured in the scene.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/sequence.h"
#include "game/toolkit/animation_curve_template.h"
#include "game/toolkit/event.h"

namespace Zuno {

class CurveAnimator : public engine::Behaviour {
 public:
  enum class EStyle { Once = 0, Loop = 1 };

  EStyle style = EStyle::Once;
  bool playOnAwake = false;
  float duration = 1.0f;
  float delay = 0.0f;
  bool isReverse = false;
  bool resetStartPos = false;

  bool enablePosition = false;
  engine::Vec3 positionFrom{0, 0, 0};
  engine::Vec3 positionTo{0, 0, 0};
  AnimationCurve positionAnimationCurve = AnimationCurveTemplate::Linear();

  bool enableRotation = false;
  bool isRotationY = false;
  float rotationFrom = 0.0f;
  float rotationTo = 0.0f;
  AnimationCurve rotationAnimationCurve = AnimationCurveTemplate::Linear();

  bool enableScale = false;
  bool scaleSyncXY = true;
  float scaleFrom = 0.0f;
  float scaleTo = 1.0f;
  AnimationCurve scaleAnimationCurve = AnimationCurveTemplate::Linear();
  float scaleFromY = 0.0f;
  float scaleToY = 1.0f;
  AnimationCurve scaleAnimationCurveY = AnimationCurveTemplate::Linear();

  bool enableColor = false;
  engine::Color colorFrom = engine::Color::White();
  engine::Color colorTo = engine::Color::White();
  AnimationCurve colorAnimationCurve = AnimationCurveTemplate::Linear();

  Event OnComplete;

  void Play();
  void Stop();
  void StopOnLoopEnd() { m_isStopOnLoopEnd = true; }
  void Pause() { m_isPaused = true; }
  void Resume() { m_isPaused = false; }
  // Shows the animation at `frame` seconds without playing.
  void SetFrame(float frame);

  bool IsPlaying() const { return m_isPlaying; }
  bool IsPaused() const { return m_isPaused; }
  float Counter() const { return m_counter; }

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void StartPlay();
  engine::Sequence OnceSequence();
  engine::Sequence LoopSequence();
  void StopRunning();

  float m_counter = 0.0f;
  bool m_isPaused = false;
  bool m_isStopOnLoopEnd = false;
  bool m_isPlaying = false;
  bool m_isPositionRemember = false;
  engine::Vec2 m_startPosition{0, 0};
  float m_startRotation = 0.0f;
  engine::SequenceId m_play = 0;
  engine::SequenceId m_delay = 0;
};

// Reads "style": "Once"/"Loop" or 0/1; anything else is warned about and leaves the fallback.
int ReadStyle(const nlohmann::json& data, int fallback, const engine::LoadContext& context);

// Gives a colour to the node's graphics (images, texts), and its alpha to a canvas group.
void ApplyColor(engine::Node& node, const engine::Color& color);

}  // namespace Zuno
