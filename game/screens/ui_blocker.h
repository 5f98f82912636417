#pragma once
// An input-swallowing picture that lies over another rectangle and follows it: it copies the
// target's size, scale, rotation and position every frame.
#include "engine/core/component.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

class UIBlocker : public engine::Behaviour {
 public:
  // Stores the target and, when there is one, moves the blocker under the target's parent. The
  // target must stay alive while it is set (SetTarget(nullptr) before it goes).
  void SetTarget(engine::Node* target);
  engine::Node* Target() const { return m_target; }
  bool EnableBlock() const;
  void EnableBlock(bool block);

  void Awake() override;
  void Update(float deltaTime) override;
  void OnDestroy() override;

 private:
  void Follow();
  engine::Node* m_target = nullptr;
  engine::Image* m_image = nullptr;
};
