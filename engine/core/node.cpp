/*
 * Runs the scene tree while user callbacks fire in the middle of its operations. Adding, moving or
 * switching a node pushes scene and active state down its subtree, and m_enableNotified keeps each
 * component's OnEnable and OnDisable paired. Destruction takes two steps: Destroy marks the node
 * and flags its ancestors, and RemoveDestroyedChildren later follows those flags and frees the
 * marked nodes. Sequences are likewise only marked as stopped while StepSequences runs, and erased
 * when its pass ends.
 */
#include "engine/core/node.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"

#include <algorithm>
#include <atomic>

namespace engine {
namespace {
// One counter serves all nodes, so an id passed to the wrong node matches no sequence there.
std::atomic<SequenceId> g_nextSequenceId{1};
}

Node::Node(std::string name) : m_name(std::move(name)) {}

Node::~Node() {
  // The whole subtree hears OnDisable, then OnDestroy, before any of it is freed, so a
  // component may still reach its children (and they their parents) in either call.
  if (!m_tornDown) {
    DisableSubtree();
    DestroySubtree();
  }
  m_sequences.clear();
  m_children.clear();
  m_components.clear();
}

void Node::DisableSubtree() {
  // Set on each node of the subtree, so the children's destructors, run later by
  // m_children.clear(), do not send the callbacks again.
  m_tornDown = true;
  // By index, because a callback may add components and reallocate the vector; the size is read
  // again on each turn.
  for (size_t i = 0; i < m_components.size(); ++i) {
    Component* component = m_components[i].get();
    if (component->m_enableNotified) {
      component->m_enableNotified = false;
      component->OnDisable();
    }
  }
  for (auto& child : m_children) child->DisableSubtree();
}

void Node::DestroySubtree() {
  for (auto& child : m_children) child->DestroySubtree();
  for (size_t i = 0; i < m_components.size(); ++i) m_components[i]->OnDestroy();
}

std::string Node::Path() const {
  if (!m_parent) return m_name;
  return m_parent->Path() + "/" + m_name;
}

bool Node::HasTag(std::string_view tag) const {
  return std::find(m_tags.begin(), m_tags.end(), tag) != m_tags.end();
}
void Node::AddTag(std::string tag) {
  if (!HasTag(tag)) m_tags.push_back(std::move(tag));
}
void Node::RemoveTag(std::string_view tag) {
  m_tags.erase(std::remove(m_tags.begin(), m_tags.end(), tag), m_tags.end());
}

Node* Node::CreateChild(std::string name) { return AddChild(std::make_unique<Node>(std::move(name))); }

Node* Node::AddChild(std::unique_ptr<Node> child) {
  Node* raw = child.get();
  raw->m_parent = this;
  m_children.push_back(std::move(child));
  // Parent and scene are set before the active state is refreshed: UpdateActiveInHierarchy reads
  // m_parent, and the OnEnable calls it makes may ask for the scene.
  raw->SetSceneRecursive(m_scene);
  raw->UpdateActiveInHierarchy();
  if (raw->m_destroyPending) m_hasDestroyPendingChild = true;
  return raw;
}

std::unique_ptr<Node> Node::DetachChild(Node* child) {
  auto it = std::find_if(m_children.begin(), m_children.end(), [&](auto& c) { return c.get() == child; });
  if (it == m_children.end()) return nullptr;
  std::unique_ptr<Node> owned = std::move(*it);
  m_children.erase(it);
  // The scene pointer and active flags keep their old values until the node is added again, so a
  // move between two active parents sends neither OnDisable nor OnEnable.
  owned->m_parent = nullptr;
  return owned;
}

void Node::SetParent(Node* parent) {
  if (parent == m_parent || parent == this) return;
  // Climbs from the new parent to its root; meeting this node on the way would mean a cycle, with
  // the subtree owning itself. A null parent skips the loop.
  for (Node* n = parent; n; n = n->m_parent) {
    if (n == this) {
      log::Error("Node: cannot move '" + Path() + "' under its own descendant");
      return;
    }
  }
  std::unique_ptr<Node> self;
  if (m_parent) {
    self = m_parent->DetachChild(this);
  } else if (m_scene) {
    self = m_scene->DetachRoot(this);
  }
  if (!self) {
    log::Error("Node: '" + m_name + "' has no owner to move from");
    return;
  }
  if (parent) {
    parent->AddChild(std::move(self));
  } else if (m_scene) {
    m_scene->AddRoot(std::move(self));
  }
}

int Node::SiblingIndex() const {
  if (!m_parent) return m_scene ? m_scene->RootIndex(this) : 0;
  for (size_t i = 0; i < m_parent->m_children.size(); ++i) {
    if (m_parent->m_children[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void Node::SetSiblingIndex(int index) {
  if (!m_parent) {
    if (m_scene) m_scene->SetRootIndex(this, index);
    return;
  }
  auto& siblings = m_parent->m_children;
  int current = SiblingIndex();
  if (current < 0) return;
  // The limit is the last index before the removal, which is the end of the list once this node is
  // out. With A, B, C, moving A to 2 leaves B, C and inserts at 2, giving B, C, A.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
  std::unique_ptr<Node> self = std::move(siblings[current]);
  siblings.erase(siblings.begin() + current);
  siblings.insert(siblings.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

Node* Node::FindChild(std::string_view name) const {
  for (auto& child : m_children) {
    // Passing over nodes marked for destruction lets a replacement with the same name be found in
    // the same frame.
    if (child->m_name == name && !child->m_destroyPending) return child.get();
  }
  return nullptr;
}

Node* Node::Find(std::string_view path) const {
  const Node* current = this;
  while (!path.empty() && current) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    // Empty parts are skipped, so "/Panel//Button" resolves as "Panel/Button". A part with no
    // match makes current null, and so the result.
    if (!part.empty()) current = current->FindChild(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Node*>(current);
}

Node* Node::FindDeep(std::string_view name) const {
  for (auto& child : m_children) {
    if (child->m_name == name && !child->m_destroyPending) return child.get();
    if (Node* found = child->FindDeep(name)) return found;
  }
  return nullptr;
}

void Node::Visit(const std::function<void(Node&)>& visitor) {
  visitor(*this);
  for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->Visit(visitor);
}

void Node::SetActive(bool active) {
  if (m_activeSelf == active) return;
  m_activeSelf = active;
  UpdateActiveInHierarchy();
}

void Node::UpdateActiveInHierarchy() {
  bool parentActive = m_parent ? m_parent->m_activeInHierarchy : true;
  bool now = parentActive && m_activeSelf;
  bool changed = now != m_activeInHierarchy;
  // Stored before the callbacks and the walk down, since each child reads its parent's flag: under
  // an inactive parent, a child with m_activeSelf true still becomes inactive.
  m_activeInHierarchy = now;
  // Enabling runs parents first; disabling runs children first. A fresh node attached under an
  // active parent gets its first OnEnable here too (NotifyEnabled skips what is already enabled).
  if (now) NotifyEnabled(true);
  for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->UpdateActiveInHierarchy();
  if (changed && !now) NotifyEnabled(false);
}

void Node::NotifyEnabled(bool enabled) {
  for (size_t i = 0; i < m_components.size(); ++i) {
    Component* component = m_components[i].get();
    // m_enableNotified holds what the component last heard, so repeated calls send nothing new. A
    // component with m_enabled false hears no OnEnable when its node becomes active.
    bool want = enabled && component->m_enabled;
    if (want && !component->m_enableNotified) {
      component->m_enableNotified = true;
      component->OnEnable();
    } else if (!want && component->m_enableNotified) {
      component->m_enableNotified = false;
      component->OnDisable();
    }
  }
}

Component* Node::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->m_node = this;
  m_components.push_back(std::move(component));
  raw->Awake();
  // Awake runs even on an inactive node, and may itself switch the node off and on; the
  // m_enableNotified test then prevents a second OnEnable.
  if (m_activeInHierarchy && raw->m_enabled && !raw->m_enableNotified) {
    raw->m_enableNotified = true;
    raw->OnEnable();
  }
  return raw;
}

void Node::RemoveComponent(Component* component) {
  auto it = std::find_if(m_components.begin(), m_components.end(),
                         [&](auto& c) { return c.get() == component; });
  if (it == m_components.end()) return;
  // Taken out of the list first, so GetComponent no longer finds it during OnDisable and
  // OnDestroy; the local owner frees it on return.
  std::unique_ptr<Component> owned = std::move(*it);
  m_components.erase(it);
  if (owned->m_enableNotified) owned->OnDisable();
  owned->OnDestroy();
}

SequenceId Node::StartSequence(Sequence sequence) { return StartOwnedSequence(std::move(sequence), nullptr); }

SequenceId Node::StartOwnedSequence(Sequence sequence, std::shared_ptr<void> keepAlive) {
  SequenceId id = g_nextSequenceId++;
  if (!sequence.Valid()) return id;
  // Run to the first wait at once; a sequence that never waits is already over.
  if (sequence.Step(0)) return id;
  RunningSequence running;
  running.id = id;
  running.keepAlive = std::move(keepAlive);
  running.sequence = std::move(sequence);
  m_sequences.push_back(std::move(running));
  return id;
}

void Node::StopSequence(SequenceId id) {
  for (auto& running : m_sequences) {
    if (running.id == id) running.stopped = true;
  }
  // During a pass the entry stays, because StepSequences works by index and must write the
  // moved-out coroutine back to its slot. IsSequenceRunning already reports false, but
  // RunningSequenceCount includes the entry until the pass ends.
  if (!m_steppingSequences) {
    std::erase_if(m_sequences, [](const RunningSequence& r) { return r.stopped; });
  }
}

void Node::StopAllSequences() {
  for (auto& running : m_sequences) running.stopped = true;
  if (!m_steppingSequences) m_sequences.clear();
}

bool Node::IsSequenceRunning(SequenceId id) const {
  return std::any_of(m_sequences.begin(), m_sequences.end(),
                     [&](const RunningSequence& r) { return r.id == id && !r.stopped; });
}

void Node::StepSequences(float deltaTime) {
  if (m_sequences.empty()) return;
  m_steppingSequences = true;
  // Sequences started during this pass are appended; they wait for the next frame.
  size_t count = m_sequences.size();
  for (size_t i = 0; i < count; ++i) {
    if (m_sequences[i].stopped) continue;
    if (m_sequences[i].fresh) {
      m_sequences[i].fresh = false;
      continue;
    }
    // Move the coroutine out while it runs: it may start more sequences on this node.
    Sequence running = std::move(m_sequences[i].sequence);
    bool finished = running.Step(deltaTime);
    m_sequences[i].sequence = std::move(running);
    if (finished) m_sequences[i].stopped = true;
  }
  m_steppingSequences = false;
  std::erase_if(m_sequences, [](const RunningSequence& r) { return r.stopped; });
}

void Node::Destroy() {
  if (m_destroyPending) return;
  m_destroyPending = true;
  // Every ancestor is flagged because RemoveDestroyedChildren turns back at an unflagged node and
  // would not get down to this one.
  for (Node* n = m_parent; n; n = n->m_parent) n->m_hasDestroyPendingChild = true;
  if (m_scene) m_scene->NoteDestroyPending();
}

void Node::RemoveDestroyedChildren() {
  if (!m_hasDestroyPendingChild) return;
  m_hasDestroyPendingChild = false;
  std::erase_if(m_children, [](const std::unique_ptr<Node>& c) { return c->m_destroyPending; });
  for (auto& child : m_children) child->RemoveDestroyedChildren();
}

void Node::SetSceneRecursive(Scene* scene) {
  m_scene = scene;
  for (auto& child : m_children) child->SetSceneRecursive(scene);
}

}  // namespace engine
