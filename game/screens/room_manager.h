#pragma once
// The rooms and the bottom bar: exactly one room is current; its bar button is the disabled one,
// and the bar's selection sign stands under it.
#include <array>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "game/screens/screen_types.h"
#include "game/toolkit/singletons.h"

namespace engine {
class Button;
class Node;
class CanvasGroup;
}  // namespace engine

class RoomCanvas;
class RoomChangeButton;

class RoomManager : public Zuno::SceneSingleton<RoomManager> {
 public:
  void ChangeRoom(ROOM_TYPE next);
  void GoToStudio() { ChangeRoom(ROOM_TYPE::STUDIO); }
  ROOM_TYPE CurrentRoomType() const { return currentRoomType; }
  RoomCanvas* CurrentRoomCanvas() const { return currentRoomCanvas; }
  RoomCanvas* Room(ROOM_TYPE type) const;
  engine::Button* RoomButton(ROOM_TYPE type) const;

  void PauseRooms();
  void ResumeRooms();
  void AddRoomManagement(RoomCanvas* room);
  void RemoveRoomManagement(RoomCanvas* room);
  void RegisterButton(RoomChangeButton* button);

  // The header over the rooms (it belongs to the results screens) follows the rooms' input.
  static inline std::function<void()> pauseOverlay;
  static inline std::function<void()> resumeOverlay;
  // Scrolls the shop list to its top when the shop is reached with its bar button.
  static inline std::function<void()> moveShopToZeroPosition;

 private:
  ROOM_TYPE currentRoomType = ROOM_TYPE::STUDIO;
  std::array<RoomCanvas*, kRoomTypeCount> roomCanvasList{};
  std::array<RoomChangeButton*, kRoomTypeCount> roomButtonList{};
  RoomCanvas* currentRoomCanvas = nullptr;
};

// A button of the bottom bar that changes to its room.
class RoomChangeButton : public engine::Behaviour {
 public:
  ROOM_TYPE roomType = ROOM_TYPE::STUDIO;
  engine::Button* GetButton() const { return m_button; }
  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Button* m_button = nullptr;
};

// The bottom bar: its buttons take no input while a modal screen is open, and its selection sign
// moves under the current room's button.
class RoomBar : public Zuno::SceneSingleton<RoomBar> {
 public:
  static constexpr float kSelectSignSeconds = 0.15f;
  void PauseCanvas();
  void ResumeCanvas();
  bool ReceivesInput() const;
  // Sound "swing"; the sign moves to the position (local to the bar) in 0.15 s.
  void MoveSelectSign(float x, float y);
  engine::Node* SelectSign() const { return m_selectSign; }

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;

 protected:
  void doAwake() override;

 private:
  engine::Sequence MoveSign(float x, float y);
  std::string m_signPath = "SelectSign";
  engine::Node* m_selectSign = nullptr;
  engine::CanvasGroup* m_group = nullptr;
  engine::SequenceId m_move = 0;
};
