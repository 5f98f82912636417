#pragma once
// An event with listeners that screens add and clear at run time (and scenes wire up).
#include <functional>
#include <vector>

namespace Zuno {

class Event {
 public:
  void AddListener(std::function<void()> listener) { m_listeners.push_back(std::move(listener)); }
  void RemoveAllListeners() { m_listeners.clear(); }
  size_t ListenerCount() const { return m_listeners.size(); }
  // Listeners added or cleared by a listener take effect from the next raise.
  void Invoke() const {
    auto listeners = m_listeners;
    for (auto& listener : listeners) {
      if (listener) listener();
    }
  }

 private:
  std::vector<std::function<void()>> m_listeners;
};

}  // namespace Zuno
