#pragma once
// Scenes: trees of nodes loaded by name from assets/scenes/<name>.json, one or more at a time.
// The scene manager runs the per-frame walk of the tree (Start, Update, sequences) in tree order:
// scenes in load order, roots in order, parents before children.
#include "engine/core/node.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneManager;

class Scene {
 public:
  Scene(std::string name, std::string file);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return m_name; }
  // The file it came from ("<code>" for scenes made in code), for log lines.
  const std::string& File() const { return m_file; }

  Node* CreateRoot(std::string name);
  Node* AddRoot(std::unique_ptr<Node> node);
  std::unique_ptr<Node> DetachRoot(Node* node);
  const std::vector<std::unique_ptr<Node>>& Roots() const { return m_roots; }
  int RootIndex(const Node* node) const;
  void SetRootIndex(Node* node, int index);

  // "Root/Child/Leaf": the first segment names a root node.
  Node* Find(std::string_view path) const;
  template <class T>
  T* FindComponent(bool includeInactive = false) const {
    for (auto& root : m_roots) {
      if (!includeInactive && !root->ActiveSelf()) continue;
      if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  void Visit(const std::function<void(Node&)>& visitor);

  // Internal: deferred destruction.
  void NoteDestroyPending() { m_destroyPending = true; }
  void RemoveDestroyed();

 private:
  std::string m_name;
  std::string m_file;
  std::vector<std::unique_ptr<Node>> m_roots;
  bool m_destroyPending = false;
};

enum class LoadMode { Single, Additive };

class SceneManager {
 public:
  SceneManager();
  ~SceneManager();

  // Loads assets/scenes/<name>.json now. Single unloads every other scene first (the persistent
  // one stays). Returns null, with one error line, when the file is missing or not a scene.
  Scene* Load(const std::string& name, LoadMode mode = LoadMode::Single);
  Scene* LoadFile(const std::string& path, LoadMode mode = LoadMode::Single);
  Scene* LoadJson(const std::string& name, const nlohmann::json& document, const std::string& file,
                  LoadMode mode = LoadMode::Single);
  // An empty scene made in code.
  Scene* Create(const std::string& name, LoadMode mode = LoadMode::Additive);
  void Unload(Scene* scene);
  void UnloadAll();

  // Asks for a load at the fixed point of the frame after updates and before drawing, so a
  // screen change never shows half of two scenes. The callback gets the scene (null on failure).
  void RequestLoad(const std::string& name, LoadMode mode, std::function<void(Scene*)> done = {});
  void ApplyRequestedLoads();

  // Builds the nodes of assets/scenes/<name>.json under `parent` (a prefab: list rows, dialogs)
  // and returns the first of them; null (one error line) when the file is missing or broken.
  // The file is read once and kept.
  Node* Instantiate(const std::string& name, Node* parent);

  // Runs after every scene load (file or JSON), e.g. to fill in texts from a catalogue.
  int AddLoadedListener(std::function<void(Scene&)> listener);
  void RemoveLoadedListener(int id);

  // A scene that single loads leave alone; DontDestroyOnLoad moves a root node into it.
  Scene* Persistent();
  void DontDestroyOnLoad(Node* node);

  std::vector<Scene*> Scenes() const;
  Scene* Get(std::string_view name) const;

  // "Root/Child": searched in every loaded scene, the persistent one last.
  Node* Find(std::string_view path) const;
  // The first component of the type in any scene (active nodes only unless asked).
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto* scene : Ordered()) {
      if (T* found = scene->FindComponent<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  // A scene singleton: the one component of its type, found by type from anywhere.
  template <class T>
  T* FindSingleton() const {
    return FindObjectOfType<T>(true);
  }

  // The frame walk.
  void Update(float deltaTime);
  void FixedUpdate(float fixedDeltaTime, int steps);
  void StepSequences(float deltaTime);
  void RemoveDestroyed();

  // Builds the node tree described by one scene-file node object (and its children).
  static std::unique_ptr<Node> BuildNode(const nlohmann::json& data, const std::string& file,
                                         const std::string& parentPath);

  // The manager of the running app, for code that has no other way to reach it.
  static SceneManager* Current();
  static void SetCurrent(SceneManager* manager);

 private:
  std::vector<Scene*> Ordered() const;
  std::vector<std::unique_ptr<Scene>> m_scenes;
  std::unique_ptr<Scene> m_persistent;
  struct Request {
    std::string name;
    LoadMode mode;
    std::function<void(Scene*)> done;
  };
  std::vector<Request> m_requests;
  struct Loaded {
    int id;
    std::function<void(Scene&)> fn;
  };
  std::vector<Loaded> m_loadedListeners;
  int m_nextListener = 1;
  std::map<std::string, nlohmann::json, std::less<>> m_prefabs;
  const nlohmann::json* PrefabDocument(const std::string& name, std::string& file);
};

}  // namespace engine
