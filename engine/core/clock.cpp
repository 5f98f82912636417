#include "engine/core/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine {
namespace {
FrameTime g_current;
}

double SystemClock::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepUntil(double time) {
  double wait = time - Now();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

FrameTimer::FrameTimer(Clock& clock, int targetFrameRate) : m_clock(clock), m_targetFrameRate(std::max(1, targetFrameRate)) {
  m_time.fixedDeltaTime = 1.0f / static_cast<float>(m_targetFrameRate);
}

void FrameTimer::SetTargetFrameRate(int fps) {
  m_targetFrameRate = std::max(1, fps);
  m_time.fixedDeltaTime = 1.0f / static_cast<float>(m_targetFrameRate);
}

const FrameTime& FrameTimer::BeginFrame() {
  double now = m_clock.Now();
  if (!m_begun) {
    m_begun = true;
    m_start = now;
    m_previous = now;
    m_nextDue = now;
    // The first frame runs one fixed step, as if the previous frame was on time.
    m_time.deltaTime = m_time.fixedDeltaTime;
  } else {
    m_time.deltaTime = static_cast<float>(std::min<double>(now - m_previous, m_maxDelta));
  }
  m_previous = now;
  m_time.time = now - m_start;
  m_time.frameCount++;
  m_fixedAccumulator += m_time.deltaTime;
  m_time.fixedSteps = 0;
  // A small tolerance keeps float rounding from dropping a step at exactly the fixed rate.
  const double step = m_time.fixedDeltaTime;
  while (m_fixedAccumulator + 1e-6 >= step) {
    m_fixedAccumulator -= step;
    m_time.fixedSteps++;
  }
  if (m_fixedAccumulator < 0) m_fixedAccumulator = 0;
  SetCurrentFrameTime(m_time);
  return m_time;
}

void FrameTimer::WaitForNextFrame() {
  m_nextDue += FrameInterval();
  double now = m_clock.Now();
  // Behind by more than a frame: start afresh instead of rushing to catch up.
  if (m_nextDue < now - FrameInterval()) m_nextDue = now;
  m_clock.SleepUntil(m_nextDue);
}

const FrameTime& CurrentFrameTime() { return g_current; }
void SetCurrentFrameTime(const FrameTime& time) { g_current = time; }

}  // namespace engine
