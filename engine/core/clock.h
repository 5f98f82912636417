#pragma once
// The one source of time of the frame loop. The window runs on SystemClock; tests and the
// headless runner use ManualClock and advance it by the fixed step.
#include <cstdint>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since some fixed origin.
  virtual double Now() const = 0;
  // Blocks until Now() >= time (a manual clock simply jumps there).
  virtual void SleepUntil(double time) = 0;
};

class SystemClock : public Clock {
 public:
  double Now() const override;
  void SleepUntil(double time) override;
};

class ManualClock : public Clock {
 public:
  explicit ManualClock(double start = 0) : m_now(start) {}
  double Now() const override { return m_now; }
  void SleepUntil(double time) override {
    if (time > m_now) m_now = time;
  }
  void Advance(double seconds) { m_now += seconds; }
  void Set(double time) { m_now = time; }

 private:
  double m_now;
};

// What one frame knows of time.
struct FrameTime {
  double time = 0;             // seconds since the loop began, at the start of this frame
  float deltaTime = 0;         // frame time: seconds since the previous frame (clamped)
  float fixedDeltaTime = 1.0f / 30.0f;
  int fixedSteps = 0;          // fixed steps that fall into this frame
  uint64_t frameCount = 0;     // frames begun so far, this one included
};

// Paces frames at a target rate and measures them, all from one clock.
class FrameTimer {
 public:
  explicit FrameTimer(Clock& clock, int targetFrameRate = 30);

  // Starts a frame: measures the time since the previous one and counts the fixed steps.
  const FrameTime& BeginFrame();
  // Sleeps until the next frame is due.
  void WaitForNextFrame();

  const FrameTime& Time() const { return m_time; }
  int TargetFrameRate() const { return m_targetFrameRate; }
  void SetTargetFrameRate(int fps);
  double FrameInterval() const { return 1.0 / m_targetFrameRate; }
  // Longest frame time handed to the game (a stall does not teleport animations).
  void SetMaxDeltaTime(float seconds) { m_maxDelta = seconds; }
  Clock& GetClock() { return m_clock; }

 private:
  Clock& m_clock;
  int m_targetFrameRate;
  double m_start = 0;
  double m_previous = 0;
  double m_nextDue = 0;
  double m_fixedAccumulator = 0;
  float m_maxDelta = 0.25f;
  bool m_begun = false;
  FrameTime m_time;
};

// The time of the frame being run, for code that has no FrameTimer at hand.
const FrameTime& CurrentFrameTime();
void SetCurrentFrameTime(const FrameTime& time);

}  // namespace engine
