/*
 * Keeps track of the current room and moves the game from one to another. Rooms and bar buttons
 * register themselves from their Start methods, in any order, and are stored by room type;
 * registration puts each one in the state that fits the current type. ChangeRoom then swaps the
 * rooms, their buttons and the selection sign together. PauseRooms and ResumeRooms switch input
 * for the current room, the bar and the overlay as a group.
 */
#include "game/screens/room_manager.h"

#include "engine/core/clock.h"
#include "engine/core/json_fields.h"
#include "engine/core/node.h"
#include "engine/input/button.h"
#include "engine/render/canvas.h"
#include "game/screens/room_canvas.h"
#include "game/screens/screen_util.h"
#include "game/screens/shut_manager.h"

namespace {
RoomBar* Bar() { return RoomBar::HasInstance() ? RoomBar::Instance() : nullptr; }
bool AnyShutOpen() { return ShutManager::HasInstance() && ShutManager::Instance()->ShutStackSize() > 0; }
}  // namespace

RoomCanvas* RoomManager::Room(ROOM_TYPE type) const {
  int i = static_cast<int>(type);
  // Null both for a type out of range and for a room that has not registered or has been removed,
  // so callers must check.
  return i >= 0 && i < kRoomTypeCount ? roomCanvasList[i] : nullptr;
}

engine::Button* RoomManager::RoomButton(ROOM_TYPE type) const {
  int i = static_cast<int>(type);
  return i >= 0 && i < kRoomTypeCount && roomButtonList[i] ? roomButtonList[i]->GetButton() : nullptr;
}

void RoomManager::AddRoomManagement(RoomCanvas* room) {
  int i = static_cast<int>(room->roomType);
  if (i < 0 || i >= kRoomTypeCount) return;
  roomCanvasList[i] = room;
  if (room->roomType == currentRoomType) {
    room->RoomEnable(true);
    currentRoomCanvas = room;
    // Must follow RoomEnable, which resets the rate to 0.
    room->SetOpenRate(1.0f);
    // A screen opened before the room arrived keeps the room without input.
    if (AnyShutOpen()) room->RoomPause();
  } else {
    room->RoomDisable(true);
  }
}

void RoomManager::RemoveRoomManagement(RoomCanvas* room) {
  for (auto& entry : roomCanvasList) {
    if (entry == room) entry = nullptr;
  }
  // The current type is kept, so a room of that type registering later, after a scene reload for
  // example, becomes current again.
  if (currentRoomCanvas == room) currentRoomCanvas = nullptr;
}

void RoomManager::RegisterButton(RoomChangeButton* button) {
  int i = static_cast<int>(button->roomType);
  if (i < 0 || i >= kRoomTypeCount) return;
  roomButtonList[i] = button;
  // The current room's button starts disabled, the same state ChangeRoom leaves it in.
  if (button->GetButton()) button->GetButton()->interactable = button->roomType != currentRoomType;
}

void RoomManager::ChangeRoom(ROOM_TYPE next) {
  RoomCanvas* room = Room(next);
  if (!room) {
    engine::log::Error(std::string("ChangeRoom: room ") + RoomTypeName(next) + " has not registered");
    return;
  }
  // A different room leaves with its animation while the new one enters. Asking for the current
  // room again, as GoToStudio can from the studio, hides it at once and RoomEnable below slides it
  // in afresh.
  if (currentRoomCanvas) currentRoomCanvas->RoomDisable(next == currentRoomType);
  // The old button is enabled before the next one is disabled. When both are the same button, this
  // order leaves it disabled.
  if (engine::Button* b = RoomButton(currentRoomType)) b->interactable = true;
  room->RoomEnable(false);
  engine::Button* nextButton = RoomButton(next);
  if (nextButton) nextButton->interactable = false;
  if (RoomBar* bar = Bar(); bar && nextButton) {
    // The sign is given the button's local position unchanged, so the two need matching local
    // coordinates.
    engine::Vec2 at = nextButton->GetNode().Rect().LocalPosition();
    bar->MoveSelectSign(at.x, at.y);
  }
  // Updated last because the steps above still read the old room and type.
  currentRoomCanvas = room;
  currentRoomType = next;
}

void RoomManager::PauseRooms() {
  // Each part is checked on its own, as the room, the bar or the overlay may be absent.
  if (currentRoomCanvas) currentRoomCanvas->RoomPause();
  if (RoomBar* bar = Bar()) bar->PauseCanvas();
  if (pauseOverlay) pauseOverlay();
}

void RoomManager::ResumeRooms() {
  if (currentRoomCanvas) currentRoomCanvas->RoomResume();
  if (RoomBar* bar = Bar()) bar->ResumeCanvas();
  if (resumeOverlay) resumeOverlay();
}

// ----- bar buttons -----------------------------------------------------------------------------

void RoomChangeButton::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  std::string type;
  if (engine::ReadField(data, "roomType", type, context) && !ParseRoomType(type, roomType)) {
    context.Warn("unknown roomType \"" + type + "\"");
  }
}

void RoomChangeButton::Awake() {
  m_button = GetNode().GetComponent<engine::Button>();
  if (!m_button) m_button = GetNode().AddComponent<engine::Button>();
}

void RoomChangeButton::Start() {
  m_button->AddListener([this] {
    if (!RoomManager::HasInstance()) return;
    RoomManager::Instance()->ChangeRoom(roomType);
    // Only the bar button scrolls the shop; a direct call to ChangeRoom leaves the list where it
    // was.
    if (roomType == ROOM_TYPE::SHOP && RoomManager::moveShopToZeroPosition) RoomManager::moveShopToZeroPosition();
  });
  if (RoomManager* manager = RoomManager::Instance()) manager->RegisterButton(this);
}

void RoomChangeButton::OnDestroy() {}

// ----- the bar ---------------------------------------------------------------------------------

void RoomBar::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  engine::ReadField(data, "selectSign", m_signPath, context);
}

void RoomBar::doAwake() {
  m_group = GetNode().GetComponent<engine::CanvasGroup>();
  if (!m_group) m_group = GetNode().AddComponent<engine::CanvasGroup>();
  m_selectSign = GetNode().Find(m_signPath);
  // Falls back to a search of the whole subtree when the configured path finds nothing.
  if (!m_selectSign) m_selectSign = GetNode().FindDeep("SelectSign");
}

void RoomBar::PauseCanvas() { m_group->blocksRaycasts = false; }
void RoomBar::ResumeCanvas() { m_group->blocksRaycasts = true; }
bool RoomBar::ReceivesInput() const { return m_group->blocksRaycasts; }

void RoomBar::MoveSelectSign(float x, float y) {
  Screens::PlaySe("swing");
  if (!m_selectSign) return;
  // A move still running is stopped so that two sequences do not write the same position. The new
  // one starts from wherever the sign has got to.
  if (m_move) GetNode().StopSequence(m_move);
  m_move = GetNode().StartSequence(MoveSign(x, y));
}

engine::Sequence RoomBar::MoveSign(float x, float y) {
  engine::RectTransform& rect = m_selectSign->Rect();
  engine::Vec2 from = rect.LocalPosition();
  engine::Vec2 to{x, y};
  float t = 0;
  while (t < kSelectSignSeconds) {
    co_await engine::WaitFrame();
    t += engine::CurrentFrameTime().deltaTime;
    // The cap makes the last step land exactly on the target even when the frame runs past 0.15 s.
    float k = std::min(1.0f, t / kSelectSignSeconds);
    // Halfway through the time, k = 0.5 becomes 0.75, so the sign has already covered three
    // quarters of the way and slows towards the end.
    k = 1 - (1 - k) * (1 - k);  // ease out
    rect.SetLocalPosition(from + (to - from) * k);
  }
  m_move = 0;
}
