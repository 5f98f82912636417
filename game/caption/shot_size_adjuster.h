#pragma once
// Fits a shot's picture into its frame (the parent's rectangle), keeping the picture's shape:
// a picture wider than the frame spans its width, any other spans its height.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

class ShotSizeAdjuster : public engine::Behaviour {
 public:
  void Awake() override;
  void Init();
  void AdjustShot();

  // The size a picture of `pictureSize` takes in a frame of `frameSize`.
  static engine::Vec2 FittedSize(engine::Vec2 pictureSize, engine::Vec2 frameSize);

 private:
  engine::RectTransform* myParentRect = nullptr;
  engine::RectTransform* myRect = nullptr;
  engine::Image* myImage = nullptr;
};
