/*
 * Shows a list of pictures one after another on the image of its node. Play ends any earlier run,
 * puts up the first picture and starts the Run sequence, which counts m_frameCounter up after each
 * wait of oneFrameSec; Stop and OnDisable end it through the id kept in m_play.
 */
#include "game/toolkit/sprite_animator.h"

#include "engine/core/json_fields.h"
#include "engine/core/node.h"
#include "engine/render/image.h"
#include "game/toolkit/curve_animator.h"

namespace Zuno {

void SpriteAnimator::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  style = static_cast<EStyle>(ReadStyle(data, static_cast<int>(style), context));
  engine::ReadField(data, "playOnAwake", playOnAwake, context);
  engine::ReadField(data, "oneFrameSec", oneFrameSec, context);
  // "sprites": [["atlas", "name"], ...] or, with "atlas" given once, ["name", ...].
  std::string atlas;
  engine::ReadField(data, "atlas", atlas, context);
  if (auto it = data.find("sprites"); it != data.end() && it->is_array()) {
    // A sprites array replaces the whole list; without one the list stays as it was.
    sprites.clear();
    for (const auto& entry : *it) {
      if (entry.is_string()) sprites.push_back({atlas, entry.get<std::string>()});
      else if (entry.is_array() && entry.size() == 2 && entry[0].is_string() && entry[1].is_string())
        sprites.push_back({entry[0].get<std::string>(), entry[1].get<std::string>()});
      else context.Warn("bad sprite entry");
    }
  }
}

void SpriteAnimator::OnEnable() {
  if (playOnAwake) Play();
}

void SpriteAnimator::OnDisable() { Stop(); }

void SpriteAnimator::Play() {
  if (!GetNode().ActiveInHierarchy()) return;
  Stop();
  m_frameCounter = 0;
  Show(0);
  m_isPlaying = true;
  m_play = GetNode().StartSequence(Run());
}

void SpriteAnimator::Stop() {
  if (m_play) GetNode().StopSequence(m_play);
  m_play = 0;
  m_isPlaying = false;
}

void SpriteAnimator::Show(int index) {
  if (sprites.empty()) return;
  if (auto* image = GetNode().GetComponent<engine::Image>()) {
    // The modulo is only reached with a list that is not empty.
    const Picture& picture = sprites[static_cast<size_t>(index) % sprites.size()];
    image->SetSprite(picture.atlas, picture.sprite);
  }
}

engine::Sequence SpriteAnimator::Run() {
  const int count = static_cast<int>(sprites.size());
  for (;;) {
    // With three pictures this ends at counter 3, once the third has had its full time; the third
    // then stays on the image.
    if (style == EStyle::Once && m_frameCounter >= count) break;
    Show(style == EStyle::Loop && count > 0 ? m_frameCounter % count : m_frameCounter);
    co_await engine::WaitSeconds(oneFrameSec);
    ++m_frameCounter;
  }
  m_isPlaying = false;
  m_play = 0;
}

}  // namespace Zuno
