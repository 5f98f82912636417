#pragma once
// A node of the scene tree: a name, children in order, active flags, tags, a rect transform,
// components and the step sequences it owns. Nodes own their children and components.
#include "engine/core/component.h"
#include "engine/core/rect_transform.h"
#include "engine/core/sequence.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Scene;

class Node {
 public:
  explicit Node(std::string name = "Node");
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // ---- identity ----
  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  // "Root/Child/Leaf" from the scene root.
  std::string Path() const;

  // ---- tags ----
  bool HasTag(std::string_view tag) const;
  void AddTag(std::string tag);
  void RemoveTag(std::string_view tag);
  const std::vector<std::string>& Tags() const { return m_tags; }

  // ---- tree ----
  Node* Parent() const { return m_parent; }
  Scene* GetScene() const { return m_scene; }
  size_t ChildCount() const { return m_children.size(); }
  Node* Child(size_t index) const { return m_children[index].get(); }
  const std::vector<std::unique_ptr<Node>>& Children() const { return m_children; }
  // Creates a child at the end of the children.
  Node* CreateChild(std::string name);
  // Takes ownership of a node (detached or created elsewhere) as the last child.
  Node* AddChild(std::unique_ptr<Node> child);
  // Moves this node under another parent (keeps its rect transform values), at the end.
  void SetParent(Node* parent);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  // Removes a child from this node and hands it back.
  std::unique_ptr<Node> DetachChild(Node* child);

  // A descendant by name path relative to this node: "Panel/Button/Label". Empty path is this node.
  Node* Find(std::string_view path) const;
  // The first direct child with this name.
  Node* FindChild(std::string_view name) const;
  // Depth-first search of the subtree (excluding this node) for a name.
  Node* FindDeep(std::string_view name) const;
  void Visit(const std::function<void(Node&)>& visitor);

  // ---- active state ----
  bool ActiveSelf() const { return m_activeSelf; }
  bool ActiveInHierarchy() const { return m_activeInHierarchy; }
  void SetActive(bool active);

  // ---- transform ----
  RectTransform& Rect() { return m_rect; }
  const RectTransform& Rect() const { return m_rect; }

  // ---- components ----
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }
  template <class T>
  T* GetComponent() const {
    for (auto& component : m_components) {
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (auto& component : m_components) {
      if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    }
    return found;
  }
  // First component of the type on this node or below, in tree order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (auto* own = GetComponent<T>()) return own;
    for (auto& child : m_children) {
      if (!includeInactive && !child->ActiveSelf()) continue;
      if (auto* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->m_parent) {
      if (auto* found = n->GetComponent<T>()) return found;
    }
    return nullptr;
  }
  // The component of a type on the descendant at a name path ("Panel/Button"), or null.
  template <class T>
  T* FindComponent(std::string_view path) const {
    Node* found = Find(path);
    return found ? found->GetComponent<T>() : nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }
  // Removes and destroys a component (OnDisable, OnDestroy) at once.
  void RemoveComponent(Component* component);

  // ---- sequences ----
  // Starts a step sequence owned by this node. It runs at once up to its first wait, then once a
  // frame while the node is active in the hierarchy, and ends when it returns, is stopped or the
  // node is destroyed.
  SequenceId StartSequence(Sequence sequence);
  // Starts a sequence made by a callable (a lambda returning Sequence). The callable is kept
  // alive with the sequence, so its captures stay valid for the whole run.
  template <class F>
    requires std::is_invocable_r_v<Sequence, F&>
  SequenceId StartSequence(F&& factory) {
    auto owned = std::make_shared<std::decay_t<F>>(std::forward<F>(factory));
    return StartOwnedSequence((*owned)(), owned);
  }
  void StopSequence(SequenceId id);
  void StopAllSequences();
  bool IsSequenceRunning(SequenceId id) const;
  size_t RunningSequenceCount() const { return m_sequences.size(); }
  // Advances this node's sequences by one frame (called by the frame loop).
  void StepSequences(float deltaTime);

  // ---- destruction ----
  // Marks the node for destruction at the end of the frame (safe from inside its own update).
  void Destroy();
  bool IsDestroyPending() const { return m_destroyPending; }

  // Internal: used by scenes and the frame loop.
  void SetSceneRecursive(Scene* scene);
  void UpdateActiveInHierarchy();
  void RemoveDestroyedChildren();

 private:
  Component* Attach(std::unique_ptr<Component> component);
  void DisableSubtree();
  void DestroySubtree();
  SequenceId StartOwnedSequence(Sequence sequence, std::shared_ptr<void> keepAlive);
  void NotifyEnabled(bool enabled);

  std::string m_name;
  std::vector<std::string> m_tags;
  Node* m_parent = nullptr;
  Scene* m_scene = nullptr;
  std::vector<std::unique_ptr<Node>> m_children;
  std::vector<std::unique_ptr<Component>> m_components;
  struct RunningSequence {
    SequenceId id = 0;
    std::shared_ptr<void> keepAlive;  // declared first: outlives the coroutine frame
    Sequence sequence;
    bool fresh = true;  // started this frame: first stepped next frame
    bool stopped = false;
  };
  std::vector<RunningSequence> m_sequences;
  RectTransform m_rect{*this};
  bool m_activeSelf = true;
  bool m_activeInHierarchy = true;
  bool m_destroyPending = false;
  bool m_hasDestroyPendingChild = false;
  bool m_steppingSequences = false;
  bool m_tornDown = false;  // OnDisable/OnDestroy already sent (by an ancestor's destruction)
};

}  // namespace engine
