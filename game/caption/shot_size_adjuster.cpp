#include "game/caption/shot_size_adjuster.h"

#include "engine/core/node.h"
#include "engine/render/image.h"

void ShotSizeAdjuster::Awake() {
  Init();
  AdjustShot();
}

void ShotSizeAdjuster::Init() {
  engine::Node& node = GetNode();
  myParentRect = node.Parent() ? &node.Parent()->Rect() : nullptr;
  myRect = &node.Rect();
  myImage = node.GetComponent<engine::Image>();
}

engine::Vec2 ShotSizeAdjuster::FittedSize(engine::Vec2 pictureSize, engine::Vec2 frameSize) {
  if (pictureSize.x <= 0 || pictureSize.y <= 0 || frameSize.y <= 0) return frameSize;
  const float r = pictureSize.x / pictureSize.y;
  // In a square frame this is (W, H / r) for a wide picture and (r × W, H) for a tall one; in any
  // other frame the picture still keeps its shape.
  if (r > frameSize.x / frameSize.y) return {frameSize.x, frameSize.x / r};
  return {frameSize.y * r, frameSize.y};
}

void ShotSizeAdjuster::AdjustShot() {
  if (!myImage || !myRect) return;
  const engine::Sprite* sprite = myImage->GetSprite();
  if (!sprite) return;
  const engine::Vec2 frame = myParentRect ? myParentRect->Size() : engine::RectTransform::ScreenRect().Size();
  myRect->SetSize(FittedSize(sprite->Size(), frame));
}
