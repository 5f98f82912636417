#pragma once
// The base of the screens and managers that a scene holds once and everyone reaches by type:
// found on first use, a second one removes its own object.
#include <string>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"

template <class T>
class ScreenSingleton : public engine::Behaviour {
 public:
  static T* Instance() {
    if (s_instance) return s_instance;
    if (engine::SceneManager* scenes = engine::SceneManager::Current()) s_instance = scenes->FindSingleton<T>();
    if (!s_instance) engine::log::Error(std::string(T::kTypeName) + " does not exist");
    return s_instance;
  }
  static bool HasInstance() {
    if (!s_instance) {
      if (engine::SceneManager* scenes = engine::SceneManager::Current()) s_instance = scenes->FindSingleton<T>();
    }
    return s_instance != nullptr;
  }

  void Awake() override {
    if (s_instance && s_instance != this) {
      engine::log::Info(std::string(T::kTypeName) + " has already attached to \"" + s_instance->GetNode().Name() + "\"");
      m_duplicate = true;
      GetNode().Destroy();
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
