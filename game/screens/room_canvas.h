#pragma once
// One main page of the game (studio, shop, settings, ...): drawn below every modal screen, slides
// in from the right while it fades in, and takes input only while it is the current room.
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

class RoomCanvas : public engine::Behaviour {
 public:
  static constexpr int kRoomDepth = -10;

  ROOM_TYPE roomType = ROOM_TYPE::STUDIO;
  // Called every time the room is entered.
  Zuno::Event enterCallback;

  void RoomEnable(bool immediate);
  void RoomDisable(bool immediate);
  void RoomPause();
  void RoomResume();
  void stopProcess();

  bool IsVisible() const;
  bool ReceivesInput() const;
  float OpenRate() const { return openRate; }
  void SetOpenRate(float rate) { openRate = rate; }
  engine::CanvasGroup* MyCanvasGroup() { return m_group; }
  engine::Canvas* MyCanvas() { return m_canvas; }
  engine::Node* SlideRect() { return slideRect; }

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Sequence EnterAnimation();
  engine::Sequence LeaveAnimation();
  void PlaceRoom();

  float openRate = 0.0f;
  engine::Node* slideRect = nullptr;
  engine::Vec2 initialAnchorPos{0, 0};
  engine::Canvas* m_canvas = nullptr;
  engine::CanvasGroup* m_group = nullptr;
  engine::SequenceId m_process = 0;
};
