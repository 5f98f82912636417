#pragma once
// One-line code-driven tweens: linear moves, scales, rotations, fades and waits, each a small object
// stepped once a frame by the TweenManager until it reaches its target and calls back.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/clock.h"

#include "engine/core/node.h"
#include "game/toolkit/singletons.h"

namespace engine {
class Graphic;
class CanvasGroup;
}  // namespace engine

namespace Zuno::Tween {

class TweenUnit {
 public:
  engine::Node* cachedTransform = nullptr;
  std::function<void()> completeCallback;

  // Sets the completion callback. A tween that already ended (one no longer than a frame ends in
  // the call that made it) calls it at once, so a chain never stalls on a short step.
  TweenUnit* OnComplete(std::function<void()> action);
  bool IsDone() const { return m_done; }

 private:
  friend class TweenManager;
  using Read = std::function<std::array<float, 4>()>;
  using Write = std::function<void(const std::array<float, 4>&)>;
  // One step of the frame; true once the tween has ended.
  bool Step(float deltaTime);
  void Finish();

  Read m_read;
  Write m_write;
  int m_components = 0;  // 0 for a wait
  std::array<float, 4> m_target{};
  std::array<float, 4> m_speed{};
  float m_remaining = 0.0f;
  bool m_done = false;
  std::shared_ptr<bool> m_targetAlive;
  uint64_t m_createdFrame = 0;
};

class TweenManager : public SceneSingleton<TweenManager> {
 public:
  // The scene's manager; one is made in the persistent scene when there is none.
  static TweenManager& Ensure();

  // Starts a tween of `components` values towards `target` over `duration`; the first step runs now.
  std::shared_ptr<TweenUnit> Start(engine::Node* target, int components, std::array<float, 4> to, float duration,
                                   TweenUnit::Read read, TweenUnit::Write write);
  size_t RunningCount() const { return m_hook ? m_units.size() : GetNode().RunningSequenceCount(); }
  // True when the tweens run in the app's frame hook, after every sequence of the frame.
  bool RunsInFrameHook() const { return m_hook != 0; }

 protected:
  void doAwake() override;
  void doDestroy() override;

 private:
  void StepAll(const engine::FrameTime& time);
  // Without a running app (tools, unit tests) the tweens are sequences of the manager's node.
  int m_hook = 0;
  std::vector<std::shared_ptr<TweenUnit>> m_units;
};

}  // namespace Zuno::Tween

namespace Zuno::Tween::TweenExtentions {

using Unit = std::shared_ptr<TweenUnit>;

Unit TwMove(engine::Node* transform, float x, float y, float z, float duration);
Unit TwMove(engine::Node* transform, float fromX, float fromY, float fromZ, float x, float y, float z, float duration);
Unit TwScale(engine::Node* transform, float x, float y, float z, float duration);
Unit TwScale(engine::Node* transform, float fromX, float fromY, float fromZ, float x, float y, float z, float duration);
Unit TwScale(engine::Node* transform, float to, float duration);
Unit TwScale(engine::Graphic* text, float x, float y, float z, float duration);
Unit TwScale(engine::Graphic* text, float fromX, float fromY, float fromZ, float x, float y, float z, float duration);
Unit TwScale(engine::Graphic* text, float to, float duration);
Unit TwRotate(engine::Node* transform, float x, float y, float z, float duration);
Unit TwRotate(engine::Node* transform, float fromX, float fromY, float fromZ, float x, float y, float z, float duration);
// Red, green and blue stay as they were when the fade began.
Unit TwFade(engine::Graphic* graphic, float alpha, float duration);
Unit TwFade(engine::CanvasGroup* group, float alpha, float duration);
Unit TwWait(engine::Node* transform, float duration);
Unit TwWait(engine::Component* component, float duration);

}  // namespace Zuno::Tween::TweenExtentions
