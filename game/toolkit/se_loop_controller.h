#pragma once
// Plays an effect over and over with a fixed period (a drum roll), until stopped.
#include <string>

#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "game/toolkit/sound_manager.h"

namespace Zuno {

class SELoopController : public engine::Behaviour {
 public:
  std::string seName;
  float duration = 1.0f;
  float delay = 0.0f;
  bool playOnAwake = false;

  void Play();
  // The loop ends after its current wait, without cutting the effect.
  void StopOnLoopEnd() { m_isStopOnLoopEnd = true; }
  void Stop();
  bool IsLooping() const { return m_loop != 0; }

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Sequence Loop();
  bool m_isStopOnLoopEnd = false;
  bool m_started = false;
  engine::SequenceId m_loop = 0;
  SoundManager::Handle* m_handle = nullptr;
};

}  // namespace Zuno
