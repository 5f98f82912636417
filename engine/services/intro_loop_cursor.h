#pragma once
// The play position of an intro-loop track counted in sample frames: the intro runs once, then the
// section [loopStart, loopEnd) repeats. Shared by the mixer callback and its tests.
#include <cstdint>
#include <functional>

#include "engine/services/audio.h"

namespace engine {

class IntroLoopCursor {
 public:
  IntroLoopCursor() = default;
  IntroLoopCursor(int64_t total_frames, LoopPoints loop, int frames_per_second);

  // Hands out the next `frames` frames as runs of consecutive source frames: copy(first, count).
  void Advance(int64_t frames, const std::function<void(int64_t first, int64_t count)>& copy);

  int64_t Frame() const { return m_frame; }
  int LoopCount() const { return m_loops; }
  int64_t LoopStartFrame() const { return m_loop_start; }
  int64_t LoopEndFrame() const { return m_loop_end; }

 private:
  int64_t m_frame = 0;
  int64_t m_loop_start = 0;
  int64_t m_loop_end = 0;
  int m_loops = 0;
};

}  // namespace engine
