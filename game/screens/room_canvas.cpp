/*
 * Shows and hides one room through its canvas, and gates its input through its canvas group. Start
 * hands the room to RoomManager, which from then on calls RoomEnable, RoomDisable, RoomPause and
 * RoomResume. The enter and leave animations share openRate, 0 for closed and 1 for open, and
 * m_process holds the one that is running.
 */
#include "game/screens/room_canvas.h"

#include "engine/core/clock.h"
#include "engine/core/json_fields.h"
#include "engine/core/node.h"
#include "engine/render/canvas.h"
#include "game/catalogue/parameters.h"
#include "game/screens/room_manager.h"

void RoomCanvas::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  std::string type;
  if (engine::ReadField(data, "roomType", type, context) && !ParseRoomType(type, roomType)) {
    context.Warn("unknown roomType \"" + type + "\"");
  }
}

void RoomCanvas::Awake() {
  engine::Node& node = GetNode();
  m_canvas = node.GetComponent<engine::Canvas>();
  // Created when the scene lacks them, because the other methods use the canvas and group without
  // a null check.
  if (!m_canvas) m_canvas = node.AddComponent<engine::Canvas>();
  m_group = node.GetComponent<engine::CanvasGroup>();
  if (!m_group) m_group = node.AddComponent<engine::CanvasGroup>();
  m_canvas->sortingOrder = kRoomDepth;
  slideRect = node.FindDeep("SlidePanel");
  if (slideRect) initialAnchorPos = slideRect->Rect().anchoredPosition;
}

void RoomCanvas::Start() {
  // Left until Start because the manager enables or disables the room at once, which needs the
  // canvas and group set in Awake.
  if (RoomManager* manager = RoomManager::Instance()) manager->AddRoomManagement(this);
}

void RoomCanvas::OnDestroy() {
  if (RoomManager::HasInstance()) RoomManager::Instance()->RemoveRoomManagement(this);
}

bool RoomCanvas::IsVisible() const { return m_canvas->IsEnabled(); }
bool RoomCanvas::ReceivesInput() const { return IsVisible() && m_group->blocksRaycasts; }

void RoomCanvas::stopProcess() {
  // Stopping the old animation first keeps an enter and a leave from both changing openRate.
  if (m_process) GetNode().StopSequence(m_process);
  m_process = 0;
}

void RoomCanvas::RoomEnable(bool immediate) {
  stopProcess();
  m_canvas->SetEnabled(true);
  openRate = 0.0f;
  enterCallback.Invoke();
  // This path leaves openRate at 0. The manager sets it to 1 afterwards; otherwise a later leave
  // animation would find nothing to count down.
  if (immediate) {
    m_group->blocksRaycasts = true;
    return;
  }
  m_group->blocksRaycasts = false;
  m_process = GetNode().StartSequence(EnterAnimation());
}

void RoomCanvas::RoomDisable(bool immediate) {
  stopProcess();
  m_group->blocksRaycasts = false;
  if (immediate) {
    m_canvas->SetEnabled(false);
    return;
  }
  m_process = GetNode().StartSequence(LeaveAnimation());
}

engine::Sequence RoomCanvas::EnterAnimation() {
  while (openRate < 1.0f) {
    openRate += Parameters::Entity().roomChangeSpeed * engine::CurrentFrameTime().deltaTime;
    PlaceRoom();
    co_await engine::WaitFrame();
  }
  openRate = 1.0f;
  PlaceRoom();
  m_group->blocksRaycasts = true;
  m_process = 0;
}

engine::Sequence RoomCanvas::LeaveAnimation() {
  // Only counts time: PlaceRoom is not called, so the room keeps its place and alpha until its
  // canvas is switched off.
  while (openRate > 0.0f) {
    openRate -= Parameters::Entity().roomChangeSpeed * engine::CurrentFrameTime().deltaTime;
    if (openRate <= 0.0f) break;
    co_await engine::WaitFrame();
  }
  m_canvas->SetEnabled(false);
  m_process = 0;
}

void RoomCanvas::PlaceRoom() {
  if (slideRect) {
    // With a move distance of 400, an openRate of 0.25 puts the room 300 to the right of its
    // resting place, and 1 puts it exactly there. A frame step can carry openRate past 1, hence
    // the cap on alpha below.
    slideRect->Rect().anchoredPosition =
        initialAnchorPos + engine::Vec2{1, 0} * ((1 - openRate) * Parameters::Entity().shutMoveDistance);
  }
  m_group->alpha = std::min(1.0f, openRate);
}

void RoomCanvas::RoomPause() { m_group->blocksRaycasts = false; }
void RoomCanvas::RoomResume() { m_group->blocksRaycasts = true; }
