/*
 * Links the settings' sliders and mute button to the sound manager's volume settings. Each control
 * reads the current setting on Start, then writes changes straight into Volume() and saves them;
 * the manager's Update carries the new values to the channels and the music. Handlers look the
 * manager up on each use rather than keep a pointer to it. The toolkit's scene components are also
 * registered here by name.
 */
#include "game/toolkit/sound_controls.h"

#include "engine/core/json_fields.h"
#include "engine/core/component_registry.h"
#include "engine/core/node.h"
#include "engine/input/button.h"
#include "engine/render/image.h"
#include "engine/widgets/toggle_slider.h"
#include "game/toolkit/curve_animator.h"
#include "game/toolkit/se_loop_controller.h"
#include "game/toolkit/small_controls.h"
#include "game/toolkit/sound_manager.h"
#include "game/toolkit/sprite_animator.h"
#include "game/toolkit/tween_manager.h"

namespace Zuno {

void BgmVolumeSliderController::Start() {
  if (!slider) slider = GetNode().GetComponent<engine::Slider>();
  SoundManager* sound = SoundManager::Instance();
  if (!slider || !sound) return;
  // Set without notifying, so showing the stored value does not write it back and save.
  slider->SetValueWithoutNotify(sound->Volume().bgm);
  slider->onValueChanged = [](float value) {
    if (SoundManager* manager = SoundManager::Instance()) {
      manager->Volume().bgm = value;
      manager->Save();
    }
  };
}

void SeVolumeSliderController::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  engine::ReadField(data, "seName", seName, context);
}

void SeVolumeSliderController::Start() {
  if (!slider) slider = GetNode().GetComponent<engine::Slider>();
  SoundManager* sound = SoundManager::Instance();
  if (!slider || !sound) return;
  // Shown before the handler below is attached, so that handler does not see the opening value.
  slider->SetNormalizedValue(sound->Volume().se);
  slider->onValueChanged = [](float value) {
    if (SoundManager* manager = SoundManager::Instance()) {
      manager->Volume().se = value;
      manager->Save();
    }
  };
  // The preview sounds at the level just set, because PlaySe reads the volume setting as it starts
  // the channel.
  slider->onPointerUp = [this] {
    if (SoundManager* manager = SoundManager::Instance()) manager->PlaySe(seName);
  };
}

void SoundButtonController::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  engine::ReadField(data, "onImage", m_onPath, context);
  engine::ReadField(data, "offImage", m_offPath, context);
}

void SoundButtonController::Awake() {
  // Nodes set in code are kept; the paths, "On" and "Off" unless the scene gives others, fill in
  // the rest.
  if (!onImage) onImage = GetNode().Find(m_onPath);
  if (!offImage) offImage = GetNode().Find(m_offPath);
  if (auto* button = GetNode().GetComponent<engine::Button>()) button->AddListener([this] { Toggle(); });
}

void SoundButtonController::Start() {
  if (SoundManager* sound = SoundManager::Instance()) Show(sound->Volume().mute);
}

void SoundButtonController::Toggle() {
  SoundManager* sound = SoundManager::Instance();
  if (!sound) return;
  sound->Volume().mute = !sound->Volume().mute;
  Show(sound->Volume().mute);
  sound->Save();
}

void SoundButtonController::Show(bool muted) {
  if (onImage) onImage->SetActive(!muted);
  if (offImage) offImage->SetActive(muted);
}

void RegisterToolkitComponents() {
  // These strings are the names scene files use, so they must stay as they are when a class is
  // renamed, and this call must come before such scenes load.
  engine::RegisterComponent<SoundManager>("SoundManager");
  engine::RegisterComponent<SELoopController>("SELoopController");
  engine::RegisterComponent<BgmVolumeSliderController>("BgmVolumeSliderController");
  engine::RegisterComponent<SeVolumeSliderController>("SeVolumeSliderController");
  engine::RegisterComponent<SoundButtonController>("SoundButtonController");
  engine::RegisterComponent<CurveAnimator>("CurveAnimator");
  engine::RegisterComponent<SpriteAnimator>("SpriteAnimator");
  engine::RegisterComponent<Tween::TweenManager>("TweenManager");
  engine::RegisterComponent<SlideNumberEffectController>("SlideNumberEffectController");
  engine::RegisterComponent<ProgressBar>("ProgressBar");
  engine::RegisterComponent<ToggleSwitchController>("ToggleSwitchController");
}

}  // namespace Zuno
