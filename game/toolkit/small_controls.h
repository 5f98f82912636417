#pragma once
// The toolkit's small controls: a rolling number, a delayed action, a progress bar, an on/off switch.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/sequence.h"
#include "game/toolkit/event.h"

namespace engine {
class Node;
}

namespace Zuno {

class CurveAnimator;

// A number shown in a text that rolls towards a new value, with an optional tick sound.
class SlideNumberEffectController : public engine::Behaviour {
 public:
  float defaultDuration = 0.2f;
  bool isEnableSe = false;
  std::string seName;
  CurveAnimator* startAnimator = nullptr;
  std::function<void()> OnComplete;
  // Where the shown number goes; by default the text on this node.
  std::function<void(const std::string&)> display;

  void SetNumber(float n);
  void SlideToNumber(float to, float duration);
  void SlideToNumber(float to) { SlideToNumber(to, defaultDuration); }
  void SlideToNumber(float from, float to, float duration);

  float Number() const { return m_number; }
  float TargetNumber() const { return m_targetNumber; }
  bool IsSliding() const { return m_roll != 0; }

  // How ticks are played; by default through the sound manager (tests replace it).
  static void SetTickPlayer(std::function<void(const std::string&)> player);
  // Frame time of the last tick of any rolling number.
  static double LastTickTime();
  static void ResetLastTickTime();

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;

 private:
  engine::Sequence Roll();
  void Show();
  void StopRoll();

  float m_number = 0.0f;
  float m_targetNumber = 0.0f;
  float m_speed = 0.0f;
  engine::SequenceId m_roll = 0;
};

namespace DelayExtentions {
// Waits `delay` seconds on the owner and then runs the action once; ends with its owner.
engine::SequenceId DelayMethod(engine::Node* owner, float delay, std::function<void()> action);
}  // namespace DelayExtentions

// A bar whose width follows a rate of 0..1.
class ProgressBar : public engine::Behaviour {
 public:
  engine::Node* barRect = nullptr;
  float barMinSize = 0.0f;
  float defaultBarSize = 0.0f;

  void SetBarSizeByRate(float rate);
  void Start() override;
  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Awake() override;

 private:
  void TakeDefaultSize();
  bool m_hasDefault = false;
  std::string m_barPath;
};

// An on/off switch with a knob that slides and a background that shrinks away when on.
class ToggleSwitchController : public engine::Behaviour {
 public:
  enum class State { Idle = 0, GoingOn = 1, GoingOff = 2 };
  static constexpr engine::Vec2 kOnPosition{150, 0};
  static constexpr engine::Vec2 kOffPosition{-150, 0};

  engine::Node* button = nullptr;
  engine::Node* inactiveBackground = nullptr;
  float duration = 0.1f;
  Event onEvent;
  Event offEvent;

  bool IsOn() const { return m_isOn; }
  bool GoToOnImmediately();
  bool GoToOffImmediately();
  // A tap on the switch: flips it when idle, ignored while it moves.
  void OnClick();
  State CurrentState() const { return m_currState; }

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Awake() override;
  void Update(float deltaTime) override;

 private:
  void Resolve();
  bool m_isOn = false;
  State m_currState = State::Idle;
  State m_nextState = State::Idle;
  std::string m_buttonPath;
  std::string m_backgroundPath;
};

}  // namespace Zuno
