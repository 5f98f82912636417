/*
 * Moves numeric properties of nodes and graphics linearly to a target value. The Tw functions wrap
 * a property in a read and a write callback for TweenManager::Start, which works out the speed,
 * takes the first step at once and keeps the unit if it has not ended. Later steps come from
 * StepAll in the app's frame hook, or from a sequence on the manager's node when there is no hook.
 * The last step writes the target and runs the completion callback.
 */
#include "game/toolkit/tween_manager.h"

#include <stdexcept>

#include "engine/app/app.h"
#include "engine/core/clock.h"
#include "engine/render/canvas.h"
#include "engine/render/graphic.h"

namespace Zuno::Tween {
namespace {

// Lets a tween notice that the node it moves has gone: a hidden component whose end clears a flag.
class TweenTargetGuard : public engine::Component {
 public:
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  void OnDestroy() override { *alive = false; }
};

// Tweens of one node share one guard component and its flag. The flag is held by shared_ptr, so a
// tween can still read it after the node is gone; without a node it simply stays true.
std::shared_ptr<bool> AliveFlag(engine::Node* node) {
  if (!node) return std::make_shared<bool>(true);
  auto* guard = node->GetComponent<TweenTargetGuard>();
  if (!guard) guard = node->AddComponent<TweenTargetGuard>();
  return guard->alive;
}

// The sum of fixed frame steps reaches a duration only within float noise.
constexpr float kSlack = 1e-5f;

}  // namespace

TweenUnit* TweenUnit::OnComplete(std::function<void()> action) {
  if (m_done) {
    if (action) action();
    return this;
  }
  // Holds one callback: a second call before the end replaces the first.
  completeCallback = std::move(action);
  return this;
}

void TweenUnit::Finish() {
  // Marked done before the callback runs, so an OnComplete made from inside it calls its action at
  // once. The callback is moved out first and the member cleared, so it cannot run twice.
  m_done = true;
  if (auto callback = std::move(completeCallback)) {
    completeCallback = nullptr;
    callback();
  }
}

bool TweenUnit::Step(float deltaTime) {
  if (m_done) return true;
  // The node went away under the tween: it ends quietly, without touching freed memory.
  if (!*m_targetAlive) {
    m_done = true;
    completeCallback = nullptr;
    return true;
  }
  m_remaining -= deltaTime;
  if (m_remaining > kSlack) {
    if (m_components > 0) {
      std::array<float, 4> value = m_read();
      // Adds to the value as it is now, not to a remembered start, so a change made elsewhere
      // between two steps is carried along until the last step.
      for (int i = 0; i < m_components; ++i) value[i] += m_speed[i] * deltaTime;
      m_write(value);
    }
    return false;
  }
  if (m_components > 0) {
    std::array<float, 4> value = m_read();
    // Writes the exact target, which drops the rounding error the steps have gathered.
    for (int i = 0; i < m_components; ++i) value[i] = m_target[i];
    m_write(value);
  }
  Finish();
  return true;
}

TweenManager& TweenManager::Ensure() {
  if (HasInstance()) return *Instance();
  engine::SceneManager* scenes = engine::SceneManager::Current();
  // Tweens live in a scene; asking for one with no scenes at all is a mistake in the calling code.
  if (!scenes) throw std::logic_error("a tween was started with no scene manager running");
  // A manager already present in a scene is used before a new one is made.
  if (auto* found = scenes->FindSingleton<TweenManager>()) return *found;
  return *scenes->Persistent()->CreateRoot("TweenManager")->AddComponent<TweenManager>();
}

std::shared_ptr<TweenUnit> TweenManager::Start(engine::Node* target, int components, std::array<float, 4> to,
                                               float duration, TweenUnit::Read read, TweenUnit::Write write) {
  auto unit = std::make_shared<TweenUnit>();
  unit->cachedTransform = target;
  unit->m_components = components;
  unit->m_target = to;
  unit->m_remaining = duration;
  unit->m_read = std::move(read);
  unit->m_write = std::move(write);
  unit->m_targetAlive = AliveFlag(target);
  if (components > 0) {
    std::array<float, 4> now = unit->m_read();
    // From 0 to 10 in 0.5 s gives a speed of 20 a second, so a step of 0.1 s adds 2. A duration of
    // 0 avoids the division; the first step then writes the target.
    for (int i = 0; i < components; ++i) unit->m_speed[i] = duration > 0 ? (to[i] - now[i]) / duration : 0.0f;
  }
  // Lets StepAll skip the unit in this frame, as its first step runs on the next line.
  unit->m_createdFrame = engine::CurrentFrameTime().frameCount;
  if (unit->Step(engine::CurrentFrameTime().deltaTime)) return unit;
  if (m_hook) {
    m_units.push_back(unit);
  } else {
    GetNode().StartSequence([unit]() -> engine::Sequence {
      // Waits before stepping, because Start has already taken this frame's step.
      do co_await engine::WaitFrame();
      while (!unit->Step(engine::CurrentFrameTime().deltaTime));
    });
  }
  return unit;
}

void TweenManager::doAwake() {
  if (engine::App* app = engine::App::Current()) {
    m_hook = app->AddFrameHook([this](const engine::FrameTime& time) { StepAll(time); });
  }
}

void TweenManager::doDestroy() {
  // The hook holds a pointer to this manager, so it must go before the manager does; the app may
  // have ended earlier.
  if (m_hook && engine::App::Current()) engine::App::Current()->RemoveFrameHook(m_hook);
  m_hook = 0;
}

void TweenManager::StepAll(const engine::FrameTime& time) {
  // Tweens made this frame had their first step when they were made; callbacks may make more.
  auto units = m_units;
  // Walks the copy, since a callback that starts a tween may make m_units grow and move its
  // storage.
  for (auto& unit : units) {
    if (unit->m_createdFrame != time.frameCount) unit->Step(time.deltaTime);
  }
  std::erase_if(m_units, [](const std::shared_ptr<TweenUnit>& unit) { return unit->IsDone(); });
}

}  // namespace Zuno::Tween

namespace Zuno::Tween::TweenExtentions {
namespace {

using Values = std::array<float, 4>;

Unit Position(engine::Node* node, Values to, float duration) {
  return TweenManager::Ensure().Start(
      node, 2, to, duration,
      [node] {
        engine::Vec2 p = node->Rect().LocalPosition();
        return Values{p.x, p.y, 0, 0};
      },
      [node](const Values& v) { node->Rect().SetLocalPosition({v[0], v[1]}); });
}

Unit Scale(engine::Node* node, Values to, float duration) {
  return TweenManager::Ensure().Start(
      node, 2, to, duration,
      [node] { return Values{node->Rect().scale.x, node->Rect().scale.y, 0, 0}; },
      [node](const Values& v) { node->Rect().scale = {v[0], v[1]}; });
}

Unit Rotation(engine::Node* node, Values to, float duration) {
  return TweenManager::Ensure().Start(
      node, 3, to, duration,
      [node] {
        engine::Vec3 r = node->Rect().rotation;
        return Values{r.x, r.y, r.z, 0};
      },
      [node](const Values& v) { node->Rect().rotation = {v[0], v[1], v[2]}; });
}

}  // namespace

// The unnamed z is accepted and ignored; positions and scales have two components here.
Unit TwMove(engine::Node* transform, float x, float y, float, float duration) {
  return Position(transform, {x, y, 0, 0}, duration);
}

Unit TwMove(engine::Node* transform, float fromX, float fromY, float, float x, float y, float z, float duration) {
  // The start has to be written first: Start reads the current value to work out the speed.
  transform->Rect().SetLocalPosition({fromX, fromY});
  return TwMove(transform, x, y, z, duration);
}

Unit TwScale(engine::Node* transform, float x, float y, float, float duration) {
  return Scale(transform, {x, y, 0, 0}, duration);
}

Unit TwScale(engine::Node* transform, float fromX, float fromY, float, float x, float y, float z, float duration) {
  transform->Rect().scale = {fromX, fromY};
  return TwScale(transform, x, y, z, duration);
}

Unit TwScale(engine::Node* transform, float to, float duration) { return TwScale(transform, to, to, to, duration); }

Unit TwScale(engine::Graphic* text, float x, float y, float z, float duration) {
  return TwScale(text->node(), x, y, z, duration);
}

Unit TwScale(engine::Graphic* text, float fromX, float fromY, float fromZ, float x, float y, float z, float duration) {
  return TwScale(text->node(), fromX, fromY, fromZ, x, y, z, duration);
}

Unit TwScale(engine::Graphic* text, float to, float duration) { return TwScale(text->node(), to, duration); }

Unit TwRotate(engine::Node* transform, float x, float y, float z, float duration) {
  return Rotation(transform, {x, y, z, 0}, duration);
}

Unit TwRotate(engine::Node* transform, float fromX, float fromY, float fromZ, float x, float y, float z,
              float duration) {
  transform->Rect().rotation = {fromX, fromY, fromZ};
  return TwRotate(transform, x, y, z, duration);
}

Unit TwFade(engine::Graphic* graphic, float alpha, float duration) {
  // Reads and writes alpha alone.
  return TweenManager::Ensure().Start(
      graphic->node(), 1, {alpha, 0, 0, 0}, duration, [graphic] { return Values{graphic->color.a, 0, 0, 0}; },
      [graphic](const Values& v) { graphic->color.a = v[0]; });
}

Unit TwFade(engine::CanvasGroup* group, float alpha, float duration) {
  return TweenManager::Ensure().Start(
      group->node(), 1, {alpha, 0, 0, 0}, duration, [group] { return Values{group->alpha, 0, 0, 0}; },
      [group](const Values& v) { group->alpha = v[0]; });
}

Unit TwWait(engine::Node* transform, float duration) {
  // With 0 components the empty callbacks are not called; only the time runs down.
  return TweenManager::Ensure().Start(transform, 0, {}, duration, {}, {});
}

Unit TwWait(engine::Component* component, float duration) { return TwWait(component->node(), duration); }

}  // namespace Zuno::Tween::TweenExtentions
