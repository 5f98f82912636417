#pragma once
// Flips its node's image through a list of pictures at a fixed rate, once or in a loop.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/sequence.h"

namespace engine {
class Image;
}

namespace Zuno {

class SpriteAnimator : public engine::Behaviour {
 public:
  enum class EStyle { Once = 0, Loop = 1 };
  struct Picture {
    std::string atlas;
    std::string sprite;
  };

  EStyle style = EStyle::Once;
  bool playOnAwake = false;
  float oneFrameSec = 1.0f;
  std::vector<Picture> sprites;

  void Play();
  void Stop();
  bool IsPlaying() const { return m_isPlaying; }
  int FrameCounter() const { return m_frameCounter; }

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Sequence Run();
  void Show(int index);

  int m_frameCounter = 0;
  bool m_isPlaying = false;
  engine::SequenceId m_play = 0;
};

}  // namespace Zuno
