/*
 * Animates a node's position, rotation, scale and colour along curves over a set duration, once or
 * in a loop. Play, after an optional delay, leads to StartPlay, which records the starting pose
 * and launches one of two sequences; these advance m_counter frame by frame and pass it to
 * SetFrame. m_delay and m_play hold the ids of the running sequences, with 0 for none, and must be
 * cleared when a sequence ends by itself. Load keeps the present value of a setting that is
 * absent.
 */
#include "game/toolkit/curve_animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/json_fields.h"
#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "engine/render/canvas.h"
#include "engine/render/graphic.h"

namespace Zuno {
namespace {

// Fixed steps add up to a duration only within float noise; this much short still counts as there.
float Slack(float duration) { return std::max(duration, 1.0f) * 1e-5f; }

engine::Color LerpColor(const engine::Color& a, const engine::Color& b, float c) {
  return {a.r + (b.r - a.r) * c, a.g + (b.g - a.g) * c, a.b + (b.b - a.b) * c, a.a + (b.a - a.a) * c};
}

// Values are gathered first and assigned at the end, so a bad element leaves out as it was. Two
// numbers are enough; z is then 0.
void ReadVec3(const nlohmann::json& data, const char* key, engine::Vec3& out, const engine::LoadContext& context) {
  auto it = data.find(key);
  if (it == data.end()) return;
  if (!it->is_array() || it->size() < 2 || it->size() > 3) {
    context.Warn(std::string("bad vector ") + key);
    return;
  }
  float values[3] = {0, 0, 0};
  for (size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& value = (*it)[i];
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
      context.Warn(std::string("bad vector ") + key);
      return;
    }
    values[i] = value.get<float>();
  }
  out = {values[0], values[1], values[2]};
}

void ReadCurve(const nlohmann::json& data, const char* key, AnimationCurve& out, const engine::LoadContext& context) {
  auto it = data.find(key);
  if (it == data.end()) return;
  if (!AnimationCurve::FromJson(*it, out)) context.Warn(std::string("bad curve ") + key);
}

void ReadColorField(const nlohmann::json& data, const char* key, engine::Color& out, const engine::LoadContext& context) {
  auto it = data.find(key);
  if (it != data.end() && !engine::ReadColor(*it, out)) context.Warn(std::string("bad colour ") + key);
}

}  // namespace

// Accepts the style as a name or as its number, 0 for Once and 1 for Loop. Anything else warns and
// gives the fallback.
int ReadStyle(const nlohmann::json& data, int fallback, const engine::LoadContext& context) {
  auto it = data.find("style");
  if (it == data.end()) return fallback;
  if (it->is_string() && (*it == "Once" || *it == "Loop")) return *it == "Loop" ? 1 : 0;
  if (it->is_number_integer() && (*it == 0 || *it == 1)) return it->get<int>();
  context.Warn("style is neither Once nor Loop (ignored)");
  return fallback;
}

// Every Graphic on the node takes the full colour, while a CanvasGroup has no colour here and
// takes the alpha alone.
void ApplyColor(engine::Node& node, const engine::Color& color) {
  for (engine::Graphic* graphic : node.GetComponents<engine::Graphic>()) graphic->color = color;
  if (auto* group = node.GetComponent<engine::CanvasGroup>()) group->alpha = color.a;
}

void CurveAnimator::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  style = static_cast<EStyle>(ReadStyle(data, static_cast<int>(style), context));
  engine::ReadField(data, "playOnAwake", playOnAwake, context);
  engine::ReadField(data, "duration", duration, context);
  engine::ReadField(data, "delay", delay, context);
  engine::ReadField(data, "isReverse", isReverse, context);
  engine::ReadField(data, "resetStartPos", resetStartPos, context);
  engine::ReadField(data, "enablePosition", enablePosition, context);
  ReadVec3(data, "positionFrom", positionFrom, context);
  ReadVec3(data, "positionTo", positionTo, context);
  ReadCurve(data, "positionAnimationCurve", positionAnimationCurve, context);
  engine::ReadField(data, "enableRotation", enableRotation, context);
  engine::ReadField(data, "isRotationY", isRotationY, context);
  engine::ReadField(data, "rotationFrom", rotationFrom, context);
  engine::ReadField(data, "rotationTo", rotationTo, context);
  ReadCurve(data, "rotationAnimationCurve", rotationAnimationCurve, context);
  engine::ReadField(data, "enableScale", enableScale, context);
  engine::ReadField(data, "scaleSyncXY", scaleSyncXY, context);
  engine::ReadField(data, "scaleFrom", scaleFrom, context);
  engine::ReadField(data, "scaleTo", scaleTo, context);
  ReadCurve(data, "scaleAnimationCurve", scaleAnimationCurve, context);
  engine::ReadField(data, "scaleFromY", scaleFromY, context);
  engine::ReadField(data, "scaleToY", scaleToY, context);
  ReadCurve(data, "scaleAnimationCurveY", scaleAnimationCurveY, context);
  engine::ReadField(data, "enableColor", enableColor, context);
  ReadColorField(data, "colorFrom", colorFrom, context);
  ReadColorField(data, "colorTo", colorTo, context);
  ReadCurve(data, "colorAnimationCurve", colorAnimationCurve, context);
}

void CurveAnimator::OnEnable() {
  if (playOnAwake) Play();
}

void CurveAnimator::OnDisable() { Stop(); }

// Calling it again during the delay starts the wait anew. An animation already running goes on
// through the delay, until StartPlay stops it.
void CurveAnimator::Play() {
  if (delay <= 0.0f) {
    StartPlay();
    return;
  }
  if (m_delay) GetNode().StopSequence(m_delay);
  m_delay = GetNode().StartSequence([this]() -> engine::Sequence {
    co_await engine::WaitSeconds(delay);
    // Cleared before StartPlay because this sequence is about to end; a later Stop must not use
    // its id.
    m_delay = 0;
    StartPlay();
  });
}

void CurveAnimator::StopRunning() {
  if (m_play) GetNode().StopSequence(m_play);
  m_play = 0;
}

void CurveAnimator::Stop() {
  StopRunning();
  if (m_delay) GetNode().StopSequence(m_delay);
  m_delay = 0;
  m_isPaused = false;
  m_isPlaying = false;
}

void CurveAnimator::StartPlay() {
  if (!GetNode().ActiveInHierarchy()) return;
  StopRunning();
  m_counter = 0.0f;
  m_isStopOnLoopEnd = false;
  m_isPaused = false;
  // With resetStartPos the position of the first play is kept and reused. Without it each play
  // starts from where the node is now, so moving from 0 to an offset of 10 twice ends at 20.
  if (!resetStartPos || !m_isPositionRemember) {
    m_startPosition = GetNode().Rect().LocalPosition();
    m_isPositionRemember = resetStartPos;
  }
  m_startRotation = GetNode().Rect().rotation.z;
  if (style != EStyle::Once && style != EStyle::Loop) return;
  m_isPlaying = true;
  m_play = GetNode().StartSequence(style == EStyle::Once ? OnceSequence() : LoopSequence());
}

engine::Sequence CurveAnimator::OnceSequence() {
  for (;;) {
    if (!m_isPaused) {
      m_counter += engine::CurrentFrameTime().deltaTime;
      SetFrame(isReverse ? duration - m_counter : m_counter);
      // For a duration of 1 the slack is 0.00001, which spares an extra frame when the steps add
      // up to slightly less than 1.
      if (m_counter >= duration - Slack(duration)) {
        // The final pose stays for one frame before completion is reported.
        co_await engine::WaitFrame();
        m_isPlaying = false;
        // Cleared before the event, so a handler that calls Play does not make StopRunning stop
        // the sequence it is being called from.
        m_play = 0;
        OnComplete.Invoke();
        co_return;
      }
    }
    co_await engine::WaitFrame();
  }
}

engine::Sequence CurveAnimator::LoopSequence() {
  for (;;) {
    if (!m_isPaused) {
      m_counter += engine::CurrentFrameTime().deltaTime;
      bool finishing = false;
      // Carries the surplus into the next round: with a duration of 1, a counter of 2.3 becomes
      // 0.3. A duration of 0 would never leave the loop, hence the first test.
      while (duration > 0.0f && m_counter > duration + Slack(duration)) {
        m_counter -= duration;
        if (m_isStopOnLoopEnd) {
          m_isStopOnLoopEnd = false;
          // A requested stop ends on the exact last pose instead of the surplus; setting the
          // counter to duration also ends the while loop.
          m_counter = duration;
          finishing = true;
        }
      }
      SetFrame(isReverse ? duration - m_counter : m_counter);
      if (finishing) {
        m_isPlaying = false;
        m_play = 0;
        OnComplete.Invoke();
        co_return;
      }
    }
    co_await engine::WaitFrame();
  }
}

void CurveAnimator::SetFrame(float frame) {
  // A duration of 0 goes straight to the end of the curves. Only the time is clamped: an elastic
  // curve can still return more than 1 and carry the values past their targets.
  float t = duration > 0.0f ? std::clamp(frame / duration, 0.0f, 1.0f) : 1.0f;
  engine::RectTransform& rect = GetNode().Rect();
  if (enablePosition) {
    float c = positionAnimationCurve.Evaluate(t);
    // From and to are offsets from the recorded start position, not absolute positions. Scale and
    // colour below are absolute.
    rect.SetLocalPosition({m_startPosition.x + positionFrom.x * (1 - c) + positionTo.x * c,
                           m_startPosition.y + positionFrom.y * (1 - c) + positionTo.y * c});
  }
  if (enableRotation) {
    float c = rotationAnimationCurve.Evaluate(t);
    float angle = rotationFrom * (1 - c) + rotationTo * c + m_startRotation;
    rect.rotation = isRotationY ? engine::Vec3{0, angle, 0} : engine::Vec3{0, 0, angle};
  }
  if (enableScale) {
    if (scaleSyncXY) {
      float c = scaleAnimationCurve.Evaluate(t);
      float s = scaleFrom * (1 - c) + scaleTo * c;
      rect.scale = {s, s};
    } else {
      float cx = scaleAnimationCurve.Evaluate(t);
      float cy = scaleAnimationCurveY.Evaluate(t);
      rect.scale = {scaleFrom * (1 - cx) + scaleTo * cx, scaleFromY * (1 - cy) + scaleToY * cy};
    }
  }
  if (enableColor) ApplyColor(GetNode(), LerpColor(colorFrom, colorTo, colorAnimationCurve.Evaluate(t)));
}

}  // namespace Zuno
