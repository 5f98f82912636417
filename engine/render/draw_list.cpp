/*
 * Collects quads into one vertex and one index array, and extends the last command while texture
 * and clip stay the same, to keep draw calls few.
 */
#include "engine/render/draw_list.h"

namespace engine {

void DrawList::AddQuad(TextureId texture, const ClipRect& clip, const Vec2 corners[4], const Vec2 uv[4], Color32 color) {
  Vec2 white;
  // An untextured quad can join the textured command before it by sampling that page's white texel
  // at all four corners. The nested call has a nonzero texture, so it does not come back here.
  if (texture == 0 && !m_commands.empty() && m_commands.back().texture != 0 && m_commands.back().clip == clip && m_textures &&
      m_textures->WhiteTexel(m_commands.back().texture, white)) {
    const Vec2 patch[4] = {white, white, white, white};
    texture = m_commands.back().texture;
    uv = patch;
    AddQuad(texture, clip, corners, uv, color);
    return;
  }
  if (m_commands.empty() || m_commands.back().texture != texture || !(m_commands.back().clip == clip)) {
    DrawCommand command;
    command.texture = texture;
    command.clip = clip;
    command.firstVertex = static_cast<uint32_t>(m_vertices.size());
    command.firstIndex = static_cast<uint32_t>(m_indices.size());
    m_commands.push_back(command);
  }
  DrawCommand& command = m_commands.back();
  // Indices count from the command's own first vertex: its second quad gets 4, 5, 6, 4, 6, 7.
  const int base = static_cast<int>(command.vertexCount);
  for (int i = 0; i < 4; ++i) {
    m_vertices.push_back({corners[i].x, corners[i].y, color.r, color.g, color.b, color.a, uv[i].x, uv[i].y});
  }
  const int quad[6] = {0, 1, 2, 0, 2, 3};
  for (int i : quad) m_indices.push_back(base + i);
  command.vertexCount += 4;
  command.indexCount += 6;
}

}  // namespace engine
