#pragma once
// Components hang on nodes and give them behaviour. The node owns them; lifecycle calls come from
// the frame loop: Awake when added, OnEnable/OnDisable as the node's active state or the
// component's enabled flag change, Start once before the first Update, OnDestroy at the end.
#include <nlohmann/json.hpp>

#include <string>

namespace engine {

class Node;
class Scene;

// What a component reading its fields from a scene file may use: where it is, for log lines.
struct LoadContext {
  std::string file;      // scene file path (or "<code>")
  std::string nodePath;  // "Root/Child/Leaf"
  // Writes one warning naming the file and the node.
  void Warn(const std::string& message) const;
};

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Node& GetNode() const { return *m_node; }
  Node* node() const { return m_node; }

  bool IsEnabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  // Enabled and on a node that is active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Reads the component's fields from its scene-file object. Unknown or bad fields are warned
  // about through the context and otherwise ignored.
  virtual void Load(const nlohmann::json& data, const LoadContext& context) {
    (void)data;
    (void)context;
  }

  // Lifecycle, all on the main thread.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update(float deltaTime) { (void)deltaTime; }
  virtual void FixedUpdate(float fixedDeltaTime) { (void)fixedDeltaTime; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // For the frame loop.
  bool HasStarted() const { return m_started; }
  void MarkStarted() { m_started = true; }

 private:
  friend class Node;
  Node* m_node = nullptr;
  bool m_enabled = true;
  bool m_started = false;
  bool m_enableNotified = false;  // OnEnable was called and OnDisable not yet
};

// A component written by game code to script a node. Same lifecycle; the name says intent.
class Behaviour : public Component {};

}  // namespace engine
