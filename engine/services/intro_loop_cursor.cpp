/*
 * Turns loop points in seconds into clamped frame bounds, then walks a position through them,
 * handing out runs that stop at the loop end.
 */
#include "engine/services/intro_loop_cursor.h"

#include <algorithm>
#include <cmath>

namespace engine {

IntroLoopCursor::IntroLoopCursor(int64_t total_frames, LoopPoints loop, int frames_per_second) {
  auto to_frame = [&](double seconds) {
    return std::clamp<int64_t>(std::llround(seconds * frames_per_second), 0, total_frames);
  };
  m_loop_start = to_frame(loop.loopStart);
  m_loop_end = loop.loopEnd > loop.loopStart ? to_frame(loop.loopEnd) : total_frames;
  // A loop section of no length would spin forever: the whole track loops instead.
  if (m_loop_end <= m_loop_start) {
    m_loop_start = 0;
    m_loop_end = total_frames;
  }
}

void IntroLoopCursor::Advance(int64_t frames, const std::function<void(int64_t, int64_t)>& copy) {
  if (m_loop_end <= 0) return;
  while (frames > 0) {
    // With the loop at [100, 300), position 250 and 120 frames wanted, the runs are (250, 50) and
    // (100, 70).
    int64_t run = std::min(frames, m_loop_end - m_frame);
    copy(m_frame, run);
    m_frame += run;
    frames -= run;
    if (m_frame >= m_loop_end) {
      m_frame = m_loop_start;
      ++m_loops;
    }
  }
}

}  // namespace engine
