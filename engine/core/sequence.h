#pragma once
// Step sequences: timed behaviour written as straight-line coroutines.
//
//   Sequence Blink(Node* node) {
//     co_await WaitSeconds(0.3);
//     node->SetActive(false);
//     co_await WaitFrame();
//     co_await WaitUntil([node] { return node->ActiveSelf(); });
//     co_await Flash(node);              // another sequence, run to its end
//   }
//   node->StartSequence(Blink(node));
//   node->StartSequence([node]() -> Sequence { co_await WaitSeconds(1); node->Destroy(); });
//
// A sequence is stepped once a frame with the frame time. Time left over when a WaitSeconds ends
// passes on to the next wait, so chains of waits lose no time at their joints and a fixed step
// gives the same frames on every run.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

using SequenceId = uint64_t;

struct WaitFrame {};
struct WaitSeconds {
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds;
};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};

class Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind { Start, Frame, Seconds, Until, Child };

  struct promise_type {
    WaitKind wait = WaitKind::Start;
    double remaining = 0;
    std::function<bool()> predicate;
    std::unique_ptr<Sequence> child;

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitFrame) {
      wait = WaitKind::Frame;
      return {};
    }
    std::suspend_always await_transform(WaitSeconds w) {
      // A wait of no time still waits for the next frame, so loops of such waits cannot spin.
      wait = w.seconds > 0 ? WaitKind::Seconds : WaitKind::Frame;
      remaining = w.seconds;
      return {};
    }
    struct UntilAwaiter {
      bool ready;
      bool await_ready() const noexcept { return ready; }
      void await_suspend(std::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    UntilAwaiter await_transform(WaitUntil w) {
      if (w.predicate()) return {true};
      wait = WaitKind::Until;
      predicate = std::move(w.predicate);
      return {false};
    }
    UntilAwaiter await_transform(Sequence&& nested);
  };

  Sequence() = default;
  Sequence(Sequence&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      Reset();
      m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
  }
  ~Sequence() { Reset(); }

  bool Valid() const { return static_cast<bool>(m_handle); }
  bool Done() const { return !m_handle || m_handle.done(); }
  // Runs up to the first wait if it has not begun; otherwise advances by one frame of deltaTime.
  // Returns true once the sequence has ended.
  bool Step(double deltaTime);

 private:
  explicit Sequence(Handle handle) : m_handle(handle) {}
  void Reset() {
    if (m_handle) m_handle.destroy();
    m_handle = {};
  }
  Handle m_handle;
};

}  // namespace engine
