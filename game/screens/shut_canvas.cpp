/*
 * Opens and closes one modal screen by moving its slide panel and fading its group, and turns
 * button clicks into calls on the shut manager. Awake finds or adds the parts, then Start
 * registers the screen with the manager, which drives it through ShutEnable, ShutDisable,
 * ShutPause and ShutResume. Both motions run as a sequence over the shared openRate, 0 closed and
 * 1 open, which ApplyMotion turns into a position and an opacity.
 */
#include "game/screens/shut_canvas.h"

#include "engine/core/clock.h"
#include "engine/core/json_fields.h"
#include "engine/core/node.h"
#include "engine/input/button.h"
#include "engine/render/canvas.h"
#include "game/catalogue/parameters.h"
#include "game/screens/screen_util.h"
#include "game/screens/shut_manager.h"

namespace {

// Goes on below tagged nodes too, so nested tags are all listed; the starting node itself is not
// tested.
void CollectTagged(engine::Node& node, std::vector<engine::Node*>& out) {
  for (auto& child : node.Children()) {
    if (child->HasTag(ShutCanvas::kDisabledOnOutTag)) out.push_back(child.get());
    CollectTagged(*child, out);
  }
}

float FrameDelta() { return engine::CurrentFrameTime().deltaTime; }

}  // namespace

void ShutCanvas::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  std::string type;
  if (engine::ReadField(data, "shutType", type, context) && !ParseShutType(type, shutType)) {
    context.Warn("unknown shutType \"" + type + "\"");
  }
}

void ShutCanvas::PreInit() {
  disableObjs.clear();
  CollectTagged(GetNode(), disableObjs);
}

// The resting position has to be read before any motion shifts the panel, because ApplyMotion adds
// its offset to it. Start needs the canvas and group set, since registering closes the screen at
// once.
void ShutCanvas::Awake() {
  engine::Node& node = GetNode();
  m_canvas = node.GetComponent<engine::Canvas>();
  if (!m_canvas) m_canvas = node.AddComponent<engine::Canvas>();
  m_group = node.GetComponent<engine::CanvasGroup>();
  if (!m_group) m_group = node.AddComponent<engine::CanvasGroup>();
  m_slideRect = node.FindDeep(kSlidePanelName);
  if (m_slideRect) m_initialAnchorPos = m_slideRect->Rect().anchoredPosition;
  PreInit();
}

void ShutCanvas::Start() {
  if (ShutManager* manager = ShutManager::Instance()) manager->AddShutManagement(this);
}

void ShutCanvas::OnDestroy() {
  if (ShutManager::HasInstance()) ShutManager::Instance()->RemoveShutManagement(this);
}

bool ShutCanvas::IsVisible() const { return m_canvas && m_canvas->IsEnabled(); }
bool ShutCanvas::ReceivesInput() const { return IsVisible() && m_group && m_group->blocksRaycasts; }
int ShutCanvas::DrawOrder() const { return m_canvas ? m_canvas->sortingOrder : 0; }

void ShutCanvas::stopProcess() {
  if (m_process) GetNode().StopSequence(m_process);
  m_process = 0;
  m_animating = false;
}

// Stops the running motion first, so two sequences don't change openRate against each other. An
// animated open keeps input off until Animate has finished, but switches the tagged nodes on at
// once so that they show during the motion.
void ShutCanvas::ShutEnable(SHUT_MOVE_TYPE move) {
  stopProcess();
  m_canvas->SetEnabled(true);
  isEnabled = true;
  isDisabled = false;
  for (engine::Node* node : disableObjs) node->SetActive(true);
  if (move == SHUT_MOVE_TYPE::IMMEDIATE) {
    m_group->blocksRaycasts = true;
    return;
  }
  m_group->blocksRaycasts = false;
  m_animating = true;
  m_process = GetNode().StartSequence(Animate(move, false));
}

void ShutCanvas::ShutDisable(SHUT_MOVE_TYPE move) {
  stopProcess();
  m_group->blocksRaycasts = false;
  isEnabled = false;
  isDisabled = true;
  // An immediate close only hides the canvas: onClosedEvent is not raised, and openRate and the
  // tagged nodes stay as they are.
  if (move == SHUT_MOVE_TYPE::IMMEDIATE) {
    m_canvas->SetEnabled(false);
    return;
  }
  m_animating = true;
  m_process = GetNode().StartSequence(Animate(move, true));
}

// openRate is not reset at the start, so a motion that interrupts another goes on from where it
// stands: closing a screen that is 0.4 open at a speed of 2 takes about 0.2 seconds.
engine::Sequence ShutCanvas::Animate(SHUT_MOVE_TYPE move, bool closing) {
  const float speed = Parameters::Entity().shutOpenSpeed;
  if (!closing) {
    while (openRate < 1.0f && !isDisabled) {
      openRate += speed * FrameDelta();
      ApplyMotion(move, false);
      co_await engine::WaitFrame();
    }
    // The last step can pass the end, for example 0.95 + 0.1 = 1.05, so the exact value is set and
    // drawn before input is let in.
    openRate = 1.0f;
    ApplyMotion(move, false);
    m_group->blocksRaycasts = true;
  } else {
    while (openRate > 0.0f && !isEnabled) {
      openRate -= speed * FrameDelta();
      ApplyMotion(move, true);
      co_await engine::WaitFrame();
    }
    openRate = 0.0f;
    onClosedEvent.Invoke();
    ApplyMotion(move, true);
    m_canvas->SetEnabled(false);
    for (engine::Node* node : disableObjs) node->SetActive(false);
  }
  m_animating = false;
}

// The offset shrinks to zero as r reaches 1. With a distance of 100 and r = 0.25, NORMAL puts the
// panel 75 above its resting place and NORMAL_UP 75 below it. SLIDE enters from the right and
// leaves to the left: with a width of 800 the same r gives +600 when opening and -600 when
// closing.
void ShutCanvas::ApplyMotion(SHUT_MOVE_TYPE move, bool closing) {
  const float r = openRate;
  const float distance = Parameters::Entity().shutMoveDistance;
  // Screen space: y grows downwards, so "up" is -y.
  const engine::Vec2 up{0, -1}, right{1, 0};
  engine::Vec2 offset{0, 0};
  float alpha = -1;
  switch (move) {
    case SHUT_MOVE_TYPE::NORMAL:
      offset = up * ((1 - r) * distance);
      alpha = r;
      break;
    case SHUT_MOVE_TYPE::SLIDE: {
      float width = m_slideRect ? m_slideRect->Rect().Size().x : 0.0f;
      offset = right * ((closing ? -1.0f : 1.0f) * (1 - r) * width);
      alpha = 1;
      break;
    }
    case SHUT_MOVE_TYPE::NORMAL_UP:
      offset = up * (-(1 - r) * distance);
      alpha = r;
      break;
    case SHUT_MOVE_TYPE::SLIDE_UP:
      offset = up * (-(1 - r) * distance);
      alpha = 1;
      break;
    case SHUT_MOVE_TYPE::IMMEDIATE:
      return;
  }
  if (m_slideRect) m_slideRect->Rect().anchoredPosition = m_initialAnchorPos + offset;
  if (alpha >= 0) m_group->alpha = alpha;
}

void ShutCanvas::ShutPause() { m_group->blocksRaycasts = false; }
void ShutCanvas::ShutResume() { m_group->blocksRaycasts = true; }
void ShutCanvas::SetShutHeight(int index) { m_canvas->sortingOrder = index + ShutManager::kShutDepthBase; }

// ----- buttons ---------------------------------------------------------------------------------

void ShutEnterButton::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  std::string type;
  if (engine::ReadField(data, "shutType", type, context) && !ParseShutType(type, shutType)) {
    context.Warn("unknown shutType \"" + type + "\"");
  }
}

void ShutEnterButton::Start() {
  auto* button = GetNode().GetComponent<engine::Button>();
  if (!button) button = GetNode().AddComponent<engine::Button>();
  button->AddListener([this] {
    if (ShutManager* manager = ShutManager::Instance()) manager->ShutEnter(shutType, SHUT_MOVE_TYPE::NORMAL);
  });
}

void ShutCloseButton::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  std::string type;
  if (engine::ReadField(data, "targetShutType", type, context) && !ParseShutType(type, targetShutType)) {
    context.Warn("unknown targetShutType \"" + type + "\"");
  }
}

void ShutCloseButton::Start() {
  auto* button = GetNode().GetComponent<engine::Button>();
  if (!button) button = GetNode().AddComponent<engine::Button>();
  // The target type is read at the click, not when the listener is added.
  button->AddListener([this] {
    if (ShutManager* manager = ShutManager::Instance()) manager->ShutOut(targetShutType, SHUT_MOVE_TYPE::NORMAL);
    Screens::PlaySe("slide");
  });
}
