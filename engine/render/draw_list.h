#pragma once
// The flat list a frame is drawn from: textured triangles in draw order, batched into commands
// that share a texture and a clip rectangle. Core code builds it; backends only submit it.
#include "engine/core/math.h"
#include "engine/render/texture_store.h"

#include <cstdint>
#include <vector>

namespace engine {

// Laid out like the window library's geometry vertex, so a backend can pass it through as is.
struct Vertex {
  float x, y;
  uint8_t r, g, b, a;
  float u, v;
};

struct ClipRect {
  bool enabled = false;
  Rect rect;
  bool operator==(const ClipRect& o) const { return enabled == o.enabled && (!enabled || rect == o.rect); }
};

struct DrawCommand {
  TextureId texture = 0;
  ClipRect clip;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
  uint32_t firstIndex = 0;  // indices are relative to firstVertex
  uint32_t indexCount = 0;
};

class DrawList {
 public:
  void Clear() {
    m_vertices.clear();
    m_indices.clear();
    m_commands.clear();
  }
  // Corners in order top-left, top-right, bottom-right, bottom-left; uv likewise (0..1).
  // A plain-colour quad (texture 0) joins the previous batch when that texture has a white patch.
  void AddQuad(TextureId texture, const ClipRect& clip, const Vec2 corners[4], const Vec2 uv[4], Color32 color);

  const std::vector<Vertex>& Vertices() const { return m_vertices; }
  const std::vector<int>& Indices() const { return m_indices; }
  const std::vector<DrawCommand>& Commands() const { return m_commands; }
  size_t QuadCount() const { return m_indices.size() / 6; }
  // Where white patches are looked up (the shared store unless told otherwise).
  void SetTextureStore(const TextureStore* textures) { m_textures = textures; }

 private:
  std::vector<Vertex> m_vertices;
  std::vector<int> m_indices;
  std::vector<DrawCommand> m_commands;
  const TextureStore* m_textures = &TextureStore::Shared();
};

}  // namespace engine
