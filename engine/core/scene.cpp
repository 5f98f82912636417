/*
 * Turns JSON documents into trees of nodes, owns those trees, and walks them for updates, fixed
 * steps, sequences and clean-up. A load checks the document, builds each root with its children
 * and components, hands it to a scene and then tells the listeners. The walks go over live vectors
 * by index, because the code they call may add nodes or components. Two kinds of work are put off:
 * destroyed nodes stay in place until RemoveDestroyed, and requested loads wait for
 * ApplyRequestedLoads, so neither pulls a tree away beneath a running walk.
 */
#include "engine/core/scene.h"

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

SceneManager* g_current = nullptr;

// The type test comes first because get<double>() throws on a value that is not a number. The size
// limit applies to both signs and excludes 1e9 itself.
bool Sane(const nlohmann::json& v) { return v.is_number() && std::abs(v.get<double>()) < 1e9; }

// Writes to the output only once both numbers have passed, so a bad value leaves the previous one
// in place.
bool ReadVec2(const nlohmann::json& value, Vec2& out) {
  if (!value.is_array() || value.size() != 2 || !Sane(value[0]) || !Sane(value[1])) return false;
  out = {value[0].get<float>(), value[1].get<float>()};
  return true;
}

bool ReadVec3(const nlohmann::json& value, Vec3& out) {
  // A bare number is a turn about z: 45 gives {0, 0, 45}.
  if (Sane(value)) {
    out = {0, 0, value.get<float>()};
    return true;
  }
  if (!value.is_array() || value.size() != 3) return false;
  for (auto& v : value) {
    if (!Sane(v)) return false;
  }
  out = {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
  return true;
}

void ReadRect(const nlohmann::json& rect, RectTransform& transform, const LoadContext& context) {
  if (!rect.is_object()) {
    context.Warn("\"rect\" is not an object");
    return;
  }
  // nlohmann::json keeps object keys sorted, so fields apply in that order whatever the file's
  // own: "anchor" comes before "anchorMax" and "anchorMin", which can override it, and "stretch"
  // comes last, resetting anchors, size and position.
  for (auto& [key, value] : rect.items()) {
    bool ok = true;
    if (key == "anchorMin") ok = ReadVec2(value, transform.anchorMin);
    else if (key == "anchorMax") ok = ReadVec2(value, transform.anchorMax);
    else if (key == "anchor") {
      ok = ReadVec2(value, transform.anchorMin);
      transform.anchorMax = transform.anchorMin;
    } else if (key == "stretch") {
      if (value.is_boolean() && value.get<bool>()) transform.Stretch();
    } else if (key == "pivot") ok = ReadVec2(value, transform.pivot);
    else if (key == "anchoredPosition" || key == "position") ok = ReadVec2(value, transform.anchoredPosition);
    else if (key == "sizeDelta" || key == "size") ok = ReadVec2(value, transform.sizeDelta);
    else if (key == "rotation") ok = ReadVec3(value, transform.rotation);
    else if (key == "scale") {
      // One number scales both axes alike: 2 gives {2, 2}.
      if (Sane(value)) transform.scale = {value.get<float>(), value.get<float>()};
      else ok = ReadVec2(value, transform.scale);
    } else context.Warn("unknown rect field \"" + key + "\"");
    if (!ok) context.Warn("rect field \"" + key + "\" has a bad value");
  }
}

}  // namespace

// ---------------------------------------------------------------- Scene

Scene::Scene(std::string name, std::string file) : m_name(std::move(name)), m_file(std::move(file)) {}

// Nodes go while the scene's name and pending flag are still usable to them.
Scene::~Scene() { m_roots.clear(); }

Node* Scene::CreateRoot(std::string name) { return AddRoot(std::make_unique<Node>(std::move(name))); }

// Takes ownership and returns a plain pointer, which stays valid when the vector of roots grows.
// The scene is set before the active state is worked out, so anything that reacts to activation
// can already reach its scene.
Node* Scene::AddRoot(std::unique_ptr<Node> node) {
  Node* raw = node.get();
  m_roots.push_back(std::move(node));
  raw->SetSceneRecursive(this);
  raw->UpdateActiveInHierarchy();
  // A node marked for destruction before it joined this scene has not set this flag, and without
  // it RemoveDestroyed would return early and keep the node.
  if (raw->IsDestroyPending()) m_destroyPending = true;
  return raw;
}

// Hands ownership back to the caller, with the scene link cleared throughout the subtree. Gives
// null, changing nothing, for a node that is not a root here.
std::unique_ptr<Node> Scene::DetachRoot(Node* node) {
  auto it = std::find_if(m_roots.begin(), m_roots.end(), [&](auto& r) { return r.get() == node; });
  if (it == m_roots.end()) return nullptr;
  std::unique_ptr<Node> owned = std::move(*it);
  m_roots.erase(it);
  owned->SetSceneRecursive(nullptr);
  return owned;
}

int Scene::RootIndex(const Node* node) const {
  for (size_t i = 0; i < m_roots.size(); ++i) {
    if (m_roots[i].get() == node) return static_cast<int>(i);
  }
  return -1;
}

void Scene::SetRootIndex(Node* node, int index) {
  int current = RootIndex(node);
  if (current < 0) return;
  // The upper limit is the last slot, since the node is taken out before it is put back. With
  // roots A, B, C, moving A to 5 clamps to 2; removal leaves B, C, and inserting at 2 gives B, C,
  // A.
  index = std::clamp(index, 0, static_cast<int>(m_roots.size()) - 1);
  std::unique_ptr<Node> owned = std::move(m_roots[current]);
  m_roots.erase(m_roots.begin() + current);
  m_roots.insert(m_roots.begin() + index, std::move(owned));
}

// Root names may repeat: when the rest of the path is not found under one match, the search goes
// on to the next root of that name. Roots waiting for destruction are passed over.
Node* Scene::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& root : m_roots) {
    if (root->Name() != first || root->IsDestroyPending()) continue;
    if (slash == std::string_view::npos) return root.get();
    if (Node* found = root->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void Scene::Visit(const std::function<void(Node&)>& visitor) {
  for (size_t i = 0; i < m_roots.size(); ++i) m_roots[i]->Visit(visitor);
}

void Scene::RemoveDestroyed() {
  if (!m_destroyPending) return;
  // Cleared before the removal, so a destroy noted while nodes are being freed asks for another
  // pass instead of being lost.
  m_destroyPending = false;
  std::erase_if(m_roots, [](const std::unique_ptr<Node>& r) { return r->IsDestroyPending(); });
  for (auto& root : m_roots) root->RemoveDestroyedChildren();
}

// ---------------------------------------------------------------- SceneManager

SceneManager::SceneManager() {
  // The first manager becomes the current one; later ones have to be chosen with SetCurrent.
  if (!g_current) g_current = this;
}

SceneManager::~SceneManager() {
  // Scenes are freed before g_current is reset, so nodes that call Current() as they die still get
  // this manager if it was the current one.
  m_scenes.clear();
  m_persistent.reset();
  if (g_current == this) g_current = nullptr;
}

SceneManager* SceneManager::Current() { return g_current; }
void SceneManager::SetCurrent(SceneManager* manager) { g_current = manager; }

std::unique_ptr<Node> SceneManager::BuildNode(const nlohmann::json& data, const std::string& file,
                                              const std::string& parentPath) {
  // contains() is false for anything but an object, so a malformed entry keeps this name and ends
  // up as an empty node with a warning; its siblings still load.
  std::string name = "Node";
  if (data.contains("name") && data["name"].is_string()) name = data["name"].get<std::string>();
  LoadContext context{file, parentPath.empty() ? name : parentPath + "/" + name};
  auto node = std::make_unique<Node>(name);
  if (!data.is_object()) {
    context.Warn("node is not an object");
    return node;
  }
  if (auto it = data.find("active"); it != data.end() && it->is_boolean()) node->SetActive(it->get<bool>());
  if (auto it = data.find("tags"); it != data.end() && it->is_array()) {
    for (auto& tag : *it) {
      if (tag.is_string()) node->AddTag(tag.get<std::string>());
    }
  }
  if (auto it = data.find("rect"); it != data.end()) ReadRect(*it, node->Rect(), context);
  if (auto it = data.find("children"); it != data.end() && it->is_array()) {
    // Passing this node's path down lets a warning deep in the tree name its whole route, such as
    // "Menu/List/Row".
    for (auto& child : *it) node->AddChild(BuildNode(child, file, context.nodePath));
  }
  // Components come after the children, so one that looks for a child in Awake finds it.
  if (auto it = data.find("components"); it != data.end() && it->is_array()) {
    for (auto& entry : *it) {
      if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
        context.Warn("component without a \"type\"");
        continue;
      }
      std::string type = entry["type"].get<std::string>();
      std::unique_ptr<Component> component = ComponentRegistry::Instance().Create(type);
      if (!component) {
        context.Warn("unknown component type \"" + type + "\" (skipped)");
        continue;
      }
      if (auto enabled = entry.find("enabled"); enabled != entry.end() && enabled->is_boolean()) {
        // The enabled flag and the loaded fields are set before the node receives the component,
        // so whatever AddComponent sets off sees the final values.
        component->SetEnabled(enabled->get<bool>());
      }
      component->Load(entry, context);
      node->AddComponent(std::move(component));
    }
  }
  return node;
}

Scene* SceneManager::LoadJson(const std::string& name, const nlohmann::json& document, const std::string& file,
                              LoadMode mode) {
  if (!document.is_object() || !document.contains("nodes") || !document["nodes"].is_array()) {
    log::Error(file + ": not a scene (expected an object with a \"nodes\" array)");
    return nullptr;
  }
  // Unloading waits until the document has passed its check, so a failed load leaves the present
  // scenes untouched.
  if (mode == LoadMode::Single) UnloadAll();
  auto scene = std::make_unique<Scene>(name, file);
  Scene* raw = scene.get();
  // The scene is listed before its nodes are built, and each root is attached before the next is
  // built, so code run by a later root can find the earlier ones through the manager.
  m_scenes.push_back(std::move(scene));
  for (auto& data : document["nodes"]) raw->AddRoot(BuildNode(data, file, ""));
  // Iterating a copy lets a listener add or remove listeners. A change made here takes effect from
  // the next load.
  std::vector<Loaded> listeners = m_loadedListeners;
  for (auto& listener : listeners) listener.fn(*raw);
  return raw;
}

int SceneManager::AddLoadedListener(std::function<void(Scene&)> listener) {
  m_loadedListeners.push_back({m_nextListener, std::move(listener)});
  return m_nextListener++;
}

void SceneManager::RemoveLoadedListener(int id) {
  std::erase_if(m_loadedListeners, [id](const Loaded& l) { return l.id == id; });
}

// Gives the parsed document, from the cache after the first success. Failures are not cached, so a
// later call tries again. The pointer stays good while other prefabs are added, because std::map
// does not move its entries; building one prefab may therefore instantiate another.
const nlohmann::json* SceneManager::PrefabDocument(const std::string& name, std::string& file) {
  auto path = FindResource("scenes/" + name, ".json");
  // Filled in on a cache hit too, since the caller needs it for warnings.
  file = path ? path->string() : "scenes/" + name + ".json";
  if (auto it = m_prefabs.find(name); it != m_prefabs.end()) return &it->second;
  std::string text;
  if (!path || !ReadFile(*path, text)) {
    log::Error("Prefab '" + name + "' not found (looked for scenes/" + name + ".json)");
    return nullptr;
  }
  // The last argument turns parse exceptions off; broken text comes back as a discarded value.
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("nodes") || !document["nodes"].is_array()) {
    log::Error(file + ": not a scene (expected an object with a \"nodes\" array)");
    return nullptr;
  }
  return &m_prefabs.emplace(name, std::move(document)).first->second;
}

// Also returns null for a null parent or an empty "nodes" array.
Node* SceneManager::Instantiate(const std::string& name, Node* parent) {
  std::string file;
  const nlohmann::json* document = PrefabDocument(name, file);
  if (!document || !parent) return nullptr;
  Node* first = nullptr;
  for (auto& data : (*document)["nodes"]) {
    Node* made = parent->AddChild(BuildNode(data, file, parent->Path()));
    if (!first) first = made;
  }
  return first;
}

Scene* SceneManager::LoadFile(const std::string& path, LoadMode mode) {
  std::string text;
  if (!ReadFile(path, text)) {
    log::Error(path + ": cannot read scene file");
    return nullptr;
  }
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    log::Error(path + ": scene file is not valid JSON");
    return nullptr;
  }
  // The scene name drops folders and extension: loading "ui/menu" gives a scene that Get finds as
  // "menu".
  std::string name = std::filesystem::path(path).stem().string();
  return LoadJson(name, document, path, mode);
}

Scene* SceneManager::Load(const std::string& name, LoadMode mode) {
  auto path = FindResource("scenes/" + name, ".json");
  if (!path) {
    log::Error("Scene '" + name + "' not found (looked for scenes/" + name + ".json)");
    return nullptr;
  }
  Scene* scene = LoadFile(path->string(), mode);
  if (scene) log::Debug("Scene '" + name + "' loaded from " + path->string());
  return scene;
}

// Loaded listeners do not run for a scene made this way.
Scene* SceneManager::Create(const std::string& name, LoadMode mode) {
  if (mode == LoadMode::Single) UnloadAll();
  m_scenes.push_back(std::make_unique<Scene>(name, "<code>"));
  return m_scenes.back().get();
}

// Looks only among the ordinary scenes, so the persistent one cannot be unloaded here.
void SceneManager::Unload(Scene* scene) {
  std::erase_if(m_scenes, [&](const std::unique_ptr<Scene>& s) { return s.get() == scene; });
}

void SceneManager::UnloadAll() { m_scenes.clear(); }

void SceneManager::RequestLoad(const std::string& name, LoadMode mode, std::function<void(Scene*)> done) {
  m_requests.push_back({name, mode, std::move(done)});
}

void SceneManager::ApplyRequestedLoads() {
  // Requests made by a callback or during a load go into the emptied member list and wait for the
  // next call, so this loop neither grows nor repeats.
  std::vector<Request> requests = std::move(m_requests);
  m_requests.clear();
  for (auto& request : requests) {
    Scene* scene = Load(request.name, request.mode);
    // The pointer is good for the callback; a Single request later in the same batch frees that
    // scene.
    if (request.done) request.done(scene);
  }
}

Scene* SceneManager::Persistent() {
  if (!m_persistent) m_persistent = std::make_unique<Scene>("Persistent", "<persistent>");
  return m_persistent.get();
}

void SceneManager::DontDestroyOnLoad(Node* node) {
  while (node->Parent()) node = node->Parent();
  Scene* from = node->GetScene();
  Scene* to = Persistent();
  if (from == to) return;
  // The node has been replaced by its topmost ancestor, so the whole tree moves. One that belongs
  // to no scene has no owner here to take it from, and nothing happens.
  std::unique_ptr<Node> owned = from ? from->DetachRoot(node) : nullptr;
  if (owned) to->AddRoot(std::move(owned));
}

// The list is a snapshot, so scenes added during a walk do not disturb it. Its pointers last only
// as long as their scenes, which is why code inside a walk should use RequestLoad rather than a
// Single load.
std::vector<Scene*> SceneManager::Ordered() const {
  std::vector<Scene*> scenes;
  for (auto& scene : m_scenes) scenes.push_back(scene.get());
  if (m_persistent) scenes.push_back(m_persistent.get());
  return scenes;
}

std::vector<Scene*> SceneManager::Scenes() const { return Ordered(); }

Scene* SceneManager::Get(std::string_view name) const {
  for (auto* scene : Ordered()) {
    if (scene->Name() == name) return scene;
  }
  return nullptr;
}

Node* SceneManager::Find(std::string_view path) const {
  for (auto* scene : Ordered()) {
    if (Node* found = scene->Find(path)) return found;
  }
  return nullptr;
}

namespace {

// An inactive node or one awaiting destruction cuts off its whole subtree.
void UpdateNode(Node& node, float deltaTime) {
  if (!node.ActiveInHierarchy() || node.IsDestroyPending()) return;
  // Index loops: updates may add components and children as they run.
  for (size_t i = 0; i < node.Components().size(); ++i) {
    // Held by plain pointer because the vector may reallocate when a component is added, while the
    // component itself stays where it is.
    Component* component = node.Components()[i].get();
    // The node is tested again for each component, as an earlier one may have switched it off.
    if (!component->IsEnabled() || !node.ActiveInHierarchy()) continue;
    if (!component->HasStarted()) {
      // Marked before the call, so a walk entered from within Start cannot start it twice.
      component->MarkStarted();
      component->Start();
      // Start may disable its own component or node, in which case the first Update is held back.
      if (!component->IsEnabled() || !node.ActiveInHierarchy()) continue;
    }
    component->Update(deltaTime);
  }
  // Children added by the components above are counted too and get their first update in this same
  // walk.
  for (size_t i = 0; i < node.ChildCount(); ++i) UpdateNode(*node.Child(i), deltaTime);
}

void FixedUpdateNode(Node& node, float step) {
  if (!node.ActiveInHierarchy() || node.IsDestroyPending()) return;
  for (size_t i = 0; i < node.Components().size(); ++i) {
    Component* component = node.Components()[i].get();
    if (!component->IsEnabled()) continue;
    // Start comes before the first step of any kind, as it does before the first Update.
    if (!component->HasStarted()) {
      // The mark is shared with UpdateNode, so Start runs in whichever walk reaches the component
      // first and not again in the other.
      component->MarkStarted();
      component->Start();
      if (!component->IsEnabled() || !node.ActiveInHierarchy()) continue;
    }
    component->FixedUpdate(step);
  }
  for (size_t i = 0; i < node.ChildCount(); ++i) FixedUpdateNode(*node.Child(i), step);
}

// Sequences on an inactive node stand still: the time that passes is not handed to them later.
void StepNodeSequences(Node& node, float deltaTime) {
  if (!node.ActiveInHierarchy() || node.IsDestroyPending()) return;
  node.StepSequences(deltaTime);
  for (size_t i = 0; i < node.ChildCount(); ++i) StepNodeSequences(*node.Child(i), deltaTime);
}

template <class F>
void ForEachRoot(const std::vector<Scene*>& scenes, F&& f) {
  for (Scene* scene : scenes) {
    // The size is read again on each turn, so a root added during the walk is visited in it.
    for (size_t i = 0; i < scene->Roots().size(); ++i) f(*scene->Roots()[i]);
  }
}

}  // namespace

void SceneManager::Update(float deltaTime) {
  ForEachRoot(Ordered(), [&](Node& root) { UpdateNode(root, deltaTime); });
}

void SceneManager::FixedUpdate(float fixedDeltaTime, int steps) {
  // Each step is a full walk with the same step length: 3 steps of 0.02 make three walks of 0.02,
  // not one of 0.06. Scenes are listed anew for each, so one created in the first step joins in
  // the second.
  for (int s = 0; s < steps; ++s) ForEachRoot(Ordered(), [&](Node& root) { FixedUpdateNode(root, fixedDeltaTime); });
}

void SceneManager::StepSequences(float deltaTime) {
  ForEachRoot(Ordered(), [&](Node& root) { StepNodeSequences(root, deltaTime); });
}

void SceneManager::RemoveDestroyed() {
  // Frees marked nodes, so it belongs after the walks, when no loop still holds them.
  for (Scene* scene : Ordered()) scene->RemoveDestroyed();
}

}  // namespace engine
