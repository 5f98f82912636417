#pragma once
// One modal screen of the screen stack: a full-screen layer with its own drawing order, an input
// and opacity group, a moving part "SlidePanel", and the open and close motions.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/sequence.h"
#include "game/screens/screen_types.h"
#include "game/toolkit/event.h"

namespace engine {
class Canvas;
class CanvasGroup;
class Node;
}  // namespace engine

class ShutCanvas : public engine::Behaviour {
 public:
  static constexpr const char* kDisabledOnOutTag = "DisabledOnOut";
  static constexpr const char* kSlidePanelName = "SlidePanel";

  SHUT_TYPE shutType = SHUT_TYPE::DIALOG;
  // Called once each time an animated close has finished.
  Zuno::Event onClosedEvent;
  // The screen's own answer to the back key, for the types whose back key is the screen's.
  std::function<void()> onBackKey;
  std::vector<engine::Node*> disableObjs;

  // Collects every descendant tagged "DisabledOnOut".
  void PreInit();

  void ShutEnable(SHUT_MOVE_TYPE move);
  void ShutDisable(SHUT_MOVE_TYPE move);
  void ShutPause();
  void ShutResume();
  void SetShutHeight(int index);
  void stopProcess();

  SHUT_TYPE ShutType() const { return shutType; }
  bool IsVisible() const;
  bool IsAnimating() const { return m_animating; }
  bool ReceivesInput() const;
  float OpenRate() const { return openRate; }
  int DrawOrder() const;
  engine::CanvasGroup* MyCanvasGroup() { return m_group; }
  engine::Canvas* MyCanvas() { return m_canvas; }
  engine::Node* SlideRect() { return m_slideRect; }
  engine::Vec2 InitialAnchorPos() const { return m_initialAnchorPos; }

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Sequence Animate(SHUT_MOVE_TYPE move, bool closing);
  void ApplyMotion(SHUT_MOVE_TYPE move, bool closing);

  float openRate = 0.0f;
  bool isEnabled = false;
  bool isDisabled = true;
  engine::Canvas* m_canvas = nullptr;
  engine::CanvasGroup* m_group = nullptr;
  engine::Node* m_slideRect = nullptr;
  engine::Vec2 m_initialAnchorPos{0, 0};
  engine::SequenceId m_process = 0;
  bool m_animating = false;
};

// A button that opens a shut with NORMAL.
class ShutEnterButton : public engine::Behaviour {
 public:
  SHUT_TYPE shutType = SHUT_TYPE::HELP;
  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Start() override;
};

// A button that closes a shut with NORMAL and plays "slide".
class ShutCloseButton : public engine::Behaviour {
 public:
  SHUT_TYPE targetShutType = SHUT_TYPE::HELP;
  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Start() override;
};
