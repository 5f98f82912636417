#pragma once
// The sound settings' controls: the music and effect volume sliders and the mute button.
#include <string>

#include "engine/core/component.h"

namespace engine {
class Slider;
class Button;
class Node;
}  // namespace engine

namespace Zuno {

// On start shows the music volume; every change sets it and saves.
class BgmVolumeSliderController : public engine::Behaviour {
 public:
  engine::Slider* slider = nullptr;  // the slider on this node unless set
  void Start() override;
};

// On start shows the effect volume; every change sets it and saves; lifting the finger plays a
// preview of the effect.
class SeVolumeSliderController : public engine::Behaviour {
 public:
  engine::Slider* slider = nullptr;
  std::string seName = "click";
  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Start() override;
};

// The mute button with an "on" and an "off" picture: a tap toggles mute, swaps the pictures and saves.
class SoundButtonController : public engine::Behaviour {
 public:
  engine::Node* onImage = nullptr;   // shown while sound is on
  engine::Node* offImage = nullptr;  // shown while muted
  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Awake() override;
  void Start() override;
  void Toggle();

 private:
  void Show(bool muted);
  std::string m_onPath = "On", m_offPath = "Off";
};

// Registers the toolkit's components with the scene files' component registry.
void RegisterToolkitComponents();

}  // namespace Zuno
