/*
 * Rolls numbers, delays actions, sizes bars and flips switches for scene nodes. A rolling number
 * keeps its value as a float and advances it in a sequence, one step a frame, while all rolling
 * numbers share one clock for their tick sound. A switch records a tap as a wanted state, starts
 * its tweens in Update and raises its event when the knob arrives. A bar measures its full width
 * once, before it first resizes itself, and works from that.
 */
#include "game/toolkit/small_controls.h"

#include <cmath>
#include <limits>

#include "engine/core/json_fields.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/input/button.h"
#include "engine/text/text.h"
#include "game/toolkit/curve_animator.h"
#include "game/toolkit/sound_manager.h"
#include "game/toolkit/tween_manager.h"

namespace Zuno {
namespace {

// Ticks of all rolling numbers together stay more than this many seconds apart, so at most about
// 25 a second.
constexpr double kTickInterval = 0.04;
double g_lastTickTime = -std::numeric_limits<double>::infinity();

std::function<void(const std::string&)>& TickPlayer() {
  static std::function<void(const std::string&)> player = [](const std::string& name) {
    if (SoundManager::HasInstance()) SoundManager::Instance()->PlaySe(name);
  };
  return player;
}

std::string FormatNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// ---- SlideNumberEffectController ----

void SlideNumberEffectController::SetTickPlayer(std::function<void(const std::string&)> player) {
  TickPlayer() = std::move(player);
}
double SlideNumberEffectController::LastTickTime() { return g_lastTickTime; }
void SlideNumberEffectController::ResetLastTickTime() { g_lastTickTime = -std::numeric_limits<double>::infinity(); }

void SlideNumberEffectController::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  engine::ReadField(data, "defaultDuration", defaultDuration, context);
  engine::ReadField(data, "isEnableSe", isEnableSe, context);
  engine::ReadField(data, "seName", seName, context);
}

void SlideNumberEffectController::Show() {
  // The cast cuts towards zero, so 99.9 still shows as 99 on the way to 100.
  std::string text = std::to_string(static_cast<long long>(m_number));
  if (display) display(text);
  else if (auto* label = GetNode().GetComponent<engine::Text>()) label->SetText(text);
}

void SlideNumberEffectController::StopRoll() {
  if (m_roll) GetNode().StopSequence(m_roll);
  m_roll = 0;
}

void SlideNumberEffectController::SetNumber(float n) {
  StopRoll();
  m_number = n;
  m_targetNumber = n;
  Show();
}

void SlideNumberEffectController::SlideToNumber(float from, float to, float duration) {
  SetNumber(from);
  SlideToNumber(to, duration);
}

void SlideNumberEffectController::SlideToNumber(float to, float duration) {
  // Already there: no animator, no roll, and OnComplete is not called.
  if (m_number == to) return;
  if (startAnimator) startAnimator->Play();
  m_targetNumber = to;
  StopRoll();
  if (duration <= 0.0f) {
    // No time to roll: the number arrives at once.
    m_number = to;
    Show();
    // The callback is taken out before it runs, so it fires once and may set a new OnComplete for
    // a further slide.
    if (auto callback = std::move(OnComplete)) {
      OnComplete = nullptr;
      callback();
    }
    return;
  }
  // From 100 to 200 in 0.2 seconds gives 500 a second, or 8 for a frame of 0.016 seconds; a
  // negative speed rolls down.
  m_speed = (to - m_number) / duration;
  m_roll = GetNode().StartSequence(Roll());
}

engine::Sequence SlideNumberEffectController::Roll() {
  bool tickDue = false;
  for (;;) {
    Show();
    long long before = static_cast<long long>(m_number);
    m_number += m_speed * engine::CurrentFrameTime().deltaTime;
    if (isEnableSe) {
      // A change too soon after the last tick stays due and sounds on a later frame; several
      // changes within the gap merge into one tick.
      if (static_cast<long long>(m_number) != before) tickDue = true;
      double now = engine::CurrentFrameTime().time;
      if (tickDue && now - g_lastTickTime > kTickInterval) {
        g_lastTickTime = now;
        tickDue = false;
        if (TickPlayer()) TickPlayer()(seName);
      }
    }
    // The test follows the direction of the roll. The last step may overshoot, so the number is
    // then set to the target exactly.
    bool reached = m_speed >= 0 ? m_number >= m_targetNumber : m_number <= m_targetNumber;
    if (reached) {
      m_number = m_targetNumber;
      Show();
      // Cleared before the callback, so a slide started there does not stop the sequence it is
      // called from.
      m_roll = 0;
      if (auto callback = std::move(OnComplete)) {
        OnComplete = nullptr;
        callback();
      }
      co_return;
    }
    co_await engine::WaitFrame();
  }
}

// ---- DelayMethod ----

engine::SequenceId DelayExtentions::DelayMethod(engine::Node* owner, float delay, std::function<void()> action) {
  return owner->StartSequence([delay, action = std::move(action)]() -> engine::Sequence {
    co_await engine::WaitSeconds(delay);
    if (action) action();
  });
}

// ---- ProgressBar ----

void ProgressBar::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  engine::ReadField(data, "barMinSize", barMinSize, context);
  engine::ReadField(data, "barRect", m_barPath, context);
}

void ProgressBar::Awake() {
  if (!barRect) barRect = m_barPath.empty() ? &GetNode() : GetNode().Find(m_barPath);
}

void ProgressBar::Start() {
  // A rate set before Start has already measured and resized the bar; measuring again would take
  // the reduced width for the full one.
  if (!m_hasDefault) TakeDefaultSize();
}

void ProgressBar::TakeDefaultSize() {
  if (!barRect) return;
  defaultBarSize = barRect->Rect().Size().x;
  m_hasDefault = true;
}

void ProgressBar::SetBarSizeByRate(float rate) {
  if (!barRect) return;
  if (!m_hasDefault) TakeDefaultSize();
  // Zero empties the bar, while other rates build on the minimum: with a minimum of 20 and a full
  // width of 200, 0.5 gives 110 and 0.01 gives 21.8. The rate is not clamped.
  float width = rate == 0.0f ? 0.0f : barMinSize + (defaultBarSize - barMinSize) * rate;
  engine::Vec2 size = barRect->Rect().Size();
  barRect->Rect().SetSize({width, size.y});
  engine::log::Info("sizeDelta : " + FormatNumber(defaultBarSize) + " (" + FormatNumber(width) + ", " +
                    FormatNumber(size.y) + ")");
}

// ---- ToggleSwitchController ----

void ToggleSwitchController::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  engine::ReadField(data, "duration", duration, context);
  engine::ReadField(data, "isOn", m_isOn, context);
  engine::ReadField(data, "button", m_buttonPath, context);
  engine::ReadField(data, "inactiveBackground", m_backgroundPath, context);
}

void ToggleSwitchController::Awake() {
  Resolve();
  if (auto* tap = GetNode().GetComponent<engine::Button>()) tap->AddListener([this] { OnClick(); });
}

void ToggleSwitchController::Resolve() {
  if (!button && !m_buttonPath.empty()) button = GetNode().Find(m_buttonPath);
  if (!inactiveBackground && !m_backgroundPath.empty()) inactiveBackground = GetNode().Find(m_backgroundPath);
}

bool ToggleSwitchController::GoToOnImmediately() {
  // Refused while a change is waiting or moving, since the running tweens would pull the knob away
  // again. No event is raised here.
  if (m_currState != State::Idle || m_nextState != State::Idle) return false;
  if (button) button->Rect().SetLocalPosition(kOnPosition);
  if (inactiveBackground) inactiveBackground->Rect().scale = {0, 0};
  m_isOn = true;
  return true;
}

bool ToggleSwitchController::GoToOffImmediately() {
  if (m_currState != State::Idle || m_nextState != State::Idle) return false;
  if (button) button->Rect().SetLocalPosition(kOffPosition);
  if (inactiveBackground) inactiveBackground->Rect().scale = {1, 1};
  m_isOn = false;
  return true;
}

void ToggleSwitchController::OnClick() {
  if (m_currState != State::Idle || m_nextState != State::Idle) return;
  m_isOn = !m_isOn;
  m_nextState = m_isOn ? State::GoingOn : State::GoingOff;
}

void ToggleSwitchController::Update(float) {
  // Equal states mean idle or already moving, so the tweens are started once per change.
  if (m_nextState == m_currState) return;
  m_currState = m_nextState;
  if (m_currState == State::Idle) return;
  bool on = m_currState == State::GoingOn;
  using namespace Tween::TweenExtentions;
  if (inactiveBackground) TwScale(inactiveBackground, on ? 0.0f : 1.0f, duration);
  auto arrived = [this, on] {
    // Both go idle before the event, so a listener can flip the switch again at once.
    m_currState = m_nextState = State::Idle;
    (on ? onEvent : offEvent).Invoke();
  };
  if (!button) {
    arrived();
    return;
  }
  engine::Vec2 target = on ? kOnPosition : kOffPosition;
  TwMove(button, target.x, target.y, 0, duration)->OnComplete(arrived);
}

}  // namespace Zuno
