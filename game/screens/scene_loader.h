#pragma once
// Start-up behind the launch logo: the set-up object (frame rate, the save with its retries), the
// scene loader (Japanese, the message catalogue, the game's scenes one after another, their texts,
// the logo's fade, the music), the logo, and the home room's first checks.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "game/toolkit/singletons.h"

namespace Zuno {
class CurveAnimator;
}
namespace engine {
class Node;
}

// Placed in the first scene: fixes the frame rate and loads the save.
class GameSetupBehaviour : public engine::Behaviour {
 public:
  static constexpr int kTargetFrameRate = 30;
  void Awake() override;
  void Start() override;
};

class SceneLoader : public Zuno::SceneSingleton<SceneLoader> {
 public:
  static constexpr int kBgmBpm = 144;
  // The game's scenes in build order (the first scene is one of them).
  std::vector<std::string> scenes;
  std::string bgmName = "Davadiv_01_ingame";

  bool IsLoadingFinished() const { return isLoadingFinished; }
  engine::Node* LogoCanvas() const { return logoCanvas; }

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Start() override;

 protected:
  void doAwake() override;

 private:
  engine::Sequence LoadScenes();
  engine::Node* logoCanvas = nullptr;
  Zuno::CurveAnimator* fadeAnimator = nullptr;
  std::string m_logoPath = "LogoCanvas", m_fadePath = "LogoCanvas/Fade";
  bool isLoadingFinished = false;
};

// The logo picture: a square of 0.8 × the screen width.
class LaunchLogoController : public engine::Behaviour {
 public:
  static constexpr float kScreenShare = 0.8f;
  void Awake() override;
};

// Placed on the home room: once start-up has finished, checks the network, the save location and
// the load result (the first failure opens the error box), then asks for the terms when they have
// not been accepted yet, and from then on opens the forced-update notice when a fetch asks for it.
class HomeRoomStart : public engine::Behaviour {
 public:
  bool IsChecked() const { return m_checked; }
  const std::string& FailedCheck() const { return m_failed; }
  void Start() override;

 private:
  engine::Sequence Run();
  bool m_checked = false;
  std::string m_failed;
};
