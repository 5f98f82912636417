/*
 * Copies the target's rectangle onto the blocker's own, once in SetTarget and then on every
 * Update, while the image's raycastTarget flag decides whether it catches input.
 */
#include "game/screens/ui_blocker.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/image.h"

void UIBlocker::Awake() {
  m_image = GetNode().GetComponent<engine::Image>();
  if (!m_image) {
    engine::log::Error("UIBlocker: no Image on " + GetNode().Name() + "; a clear one is added");
    m_image = GetNode().AddComponent<engine::Image>();
    m_image->color = engine::Color{0, 0, 0, 0};
  }
}

// Anchors and anchoredPosition are relative to the parent, so the copied values only match the
// target's place when both share one. With null the blocker stays where it last was.
void UIBlocker::SetTarget(engine::Node* target) {
  m_target = target;
  if (target && target->Parent() && GetNode().Parent() != target->Parent()) GetNode().SetParent(target->Parent());
  if (target) Follow();
}

bool UIBlocker::EnableBlock() const { return m_image->raycastTarget; }
void UIBlocker::EnableBlock(bool block) { m_image->raycastTarget = block; }

void UIBlocker::Update(float) {
  if (m_target) Follow();
}

void UIBlocker::OnDestroy() { m_target = nullptr; }

void UIBlocker::Follow() {
  const engine::RectTransform& from = m_target->Rect();
  engine::RectTransform& to = GetNode().Rect();
  to.anchorMin = from.anchorMin;
  to.anchorMax = from.anchorMax;
  to.pivot = from.pivot;
  to.sizeDelta = from.sizeDelta;
  to.scale = from.scale;
  to.rotation = from.rotation;
  to.anchoredPosition = from.anchoredPosition;
}
