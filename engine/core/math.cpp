#include "engine/core/math.h"

#include <numbers>

namespace engine {

Affine Affine::Rotation(Vec3 euler) {
  constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
  const float cx = std::cos(euler.x * kRad);
  const float cy = std::cos(euler.y * kRad);
  const float cz = std::cos(euler.z * kRad), sz = std::sin(euler.z * kRad);
  // Screen-space z rotation (y down, so this matrix turns counter-clockwise for positive angles).
  const Affine z{cz, -sz, sz, cz, 0, 0};
  // Tilts about x and y are seen straight on: they shorten the plane along the other axis.
  return Affine::Scale({cy, cx}) * z;
}

Affine Affine::Inverse() const {
  const float det = Determinant();
  if (det == 0) return {0, 0, 0, 0, 0, 0};
  const float inv = 1.0f / det;
  Affine r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

}  // namespace engine
