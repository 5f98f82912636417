#pragma once
// The singleton bases of the toolkit. Screens, rooms and managers are scene objects found by type
// from anywhere; data assets announce themselves when loaded; plain helpers are made on first use.
#include <mutex>
#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "game/toolkit/type_name.h"

namespace Util {

// Set once the application has begun to quit; from then on no singleton is handed out or created.
void SetApplicationQuitting(bool quitting);
bool IsApplicationQuitting();

// A scene object found by type on first use. When there is none, one is created on a node named
// after the type with " (singleton)", kept across scene loads, and the absence is logged.
template <class T>
class SceneSingleton : public engine::Behaviour {
 public:
  static T* Instance() {
    if (IsApplicationQuitting()) return nullptr;
    std::lock_guard lock(Mutex());
    if (s_instance) return s_instance;
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (!scenes) return nullptr;
    if (T* found = scenes->FindSingleton<T>()) return s_instance = found;
    engine::log::Error("Singleton Object(" + Zuno::TypeName<T>() + ") is Missing in this scene");
    engine::Node* node = scenes->Persistent()->CreateRoot(Zuno::TypeName<T>() + " (singleton)");
    s_instance = node->AddComponent<T>();
    return s_instance;
  }
  void OnDestroy() override {
    if (s_instance == this) s_instance = nullptr;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static inline T* s_instance = nullptr;
};

}  // namespace Util

namespace Zuno {

namespace detail {
void DontDestroyOnLoad(engine::Node& node);
}

// A scene object found by type on first use. A second one destroys its own object; the first one
// runs doAwake.
template <class T>
class SceneSingleton : public engine::Behaviour {
 public:
  static T* Instance() {
    if (s_instance) return s_instance;
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (scenes) s_instance = scenes->FindSingleton<T>();
    if (!s_instance) engine::log::Error(TypeName<T>() + " does not exist");
    return s_instance;
  }
  // Whether one exists, looked up like Instance() but without its error when there is none.
  static bool HasInstance() {
    if (!s_instance) {
      if (engine::SceneManager* scenes = engine::SceneManager::Current()) s_instance = scenes->FindSingleton<T>();
    }
    return s_instance != nullptr;
  }

  void Awake() override {
    if (s_instance && s_instance != this) {
      engine::log::Info(TypeName<T>() + " has already attached to \"" + s_instance->GetNode().Name() + "\"");
      GetNode().Destroy();
      m_duplicate = true;
      return;
    }
    s_instance = static_cast<T*>(this);
    doAwake();
  }
  void OnDestroy() override {
    if (s_instance == this) s_instance = nullptr;
    if (!m_duplicate) doDestroy();
  }

 protected:
  virtual void doAwake() {}
  virtual void doDestroy() {}
  bool IsDuplicate() const { return m_duplicate; }

 private:
  static inline T* s_instance = nullptr;
  bool m_duplicate = false;
};

// The same, and its object survives scene loads. A node built from a scene file is not in its scene
// yet when it wakes, so it moves on its Start (a subclass overriding Start calls this one first).
template <class T>
class PersistentSceneSingleton : public SceneSingleton<T> {
 public:
  void Awake() override {
    SceneSingleton<T>::Awake();
    if (!this->IsDuplicate()) detail::DontDestroyOnLoad(this->GetNode());
  }
  void Start() override {
    if (!this->IsDuplicate()) detail::DontDestroyOnLoad(this->GetNode());
  }
};

// A plain object created on first use.
template <class T>
class Singleton {
 public:
  static T& Instance() {
    static T instance;
    return instance;
  }

 protected:
  Singleton() = default;
};

}  // namespace Zuno

// The data-asset singleton (SingletonAsset) is game/catalogue/singleton_asset.h, beside the data sets.
