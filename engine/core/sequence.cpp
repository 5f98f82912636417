#include "engine/core/sequence.h"

#include "engine/core/log.h"

#include <exception>

namespace engine {

void Sequence::promise_type::unhandled_exception() {
  log::Error("Sequence: an exception escaped a step sequence");
  std::terminate();
}

Sequence::promise_type::UntilAwaiter Sequence::promise_type::await_transform(Sequence&& nested) {
  auto child_sequence = std::make_unique<Sequence>(std::move(nested));
  // The nested sequence starts at once, as it would when started on a node.
  if (child_sequence->Step(0)) return {true};
  child = std::move(child_sequence);
  wait = WaitKind::Child;
  return {false};
}

bool Sequence::Step(double deltaTime) {
  if (Done()) return true;
  promise_type& p = m_handle.promise();
  if (p.wait == WaitKind::Start) {
    m_handle.resume();
    return m_handle.done();
  }
  double budget = deltaTime;
  // Only a finished WaitSeconds hands its leftover time to the next wait within the same frame;
  // every other wait resumes at most once per step.
  bool first = true;
  while (!m_handle.done()) {
    switch (p.wait) {
      case WaitKind::Start:
      case WaitKind::Frame:
        if (!first) return false;
        break;
      case WaitKind::Seconds:
        if (budget <= 0) return false;
        p.remaining -= budget;
        if (p.remaining > 0) return false;
        budget = -p.remaining;
        break;
      case WaitKind::Until:
        if (!first || !p.predicate()) return false;
        p.predicate = nullptr;
        break;
      case WaitKind::Child:
        if (!first || !p.child->Step(budget)) return false;
        p.child.reset();
        break;
    }
    first = false;
    m_handle.resume();
  }
  return true;
}

}  // namespace engine
