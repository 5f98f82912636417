#pragma once
// The screens behind two start-up notices: the loading cover (shut LOADING) that the counted
// LoadingPanel opens and closes, and the forced-update notice (shut MUST_UPDATE).
#include "engine/core/component.h"

namespace engine {
class Node;
}

// Placed on the LOADING shut: connects the loading counter to the screen stack once "base" is
// loaded, and turns its spinner.
class LoadingCover : public engine::Behaviour {
 public:
  static constexpr const char* kBaseScene = "base";
  void Start() override;
  void Update(float deltaTime) override;
  void OnDestroy() override;

  // Hooks the counter to the screen stack (idempotent).
  static void Connect();

 private:
  static constexpr float kSpinDegreesPerSecond = 240.0f;
  engine::Node* m_spinner = nullptr;
};

// Placed on the MUST_UPDATE shut: its button opens the store page.
class MustUpdateScreen : public engine::Behaviour {
 public:
  void Start() override;
  void UpdateConfirm();
};
