#pragma once
// Canvases are drawing surfaces with an order; groups fade subtrees and let input through or not;
// rect masks clip their subtree to their rectangle.
#include "engine/core/component.h"

namespace engine {

class Canvas : public Component {
 public:
  // Higher orders draw later (on top) and are hit first. Equal orders keep tree order.
  int sortingOrder = 0;
  // A canvas inside another one is a layer of its own with its own sortingOrder; with
  // overrideSorting false it draws as part of its parent canvas instead, in tree order.
  bool overrideSorting = true;
  void Load(const nlohmann::json& data, const LoadContext& context) override;
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool blocksRaycasts = true;  // false: taps pass through everything below this node
  bool interactable = true;    // false: buttons below do not react
  bool ignoreParentGroups = false;
  void Load(const nlohmann::json& data, const LoadContext& context) override;
};

class RectMask : public Component {
 public:
  void Load(const nlohmann::json& data, const LoadContext& context) override { (void)data, (void)context; }
};

}  // namespace engine
