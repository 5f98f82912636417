#pragma once
// Component types by name, so scene files can create them. The engine registers its own
// ("Image", "Text", "Button", ...); game code registers its behaviours the same way at start-up:
//   engine::RegisterComponent<TitleScreen>("TitleScreen");
#include "engine/core/component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  static ComponentRegistry& Instance();

  // Registering a name again replaces its factory.
  void Register(std::string name, Factory factory);
  template <class T>
  void Register(std::string name) {
    Register(std::move(name), [] { return std::make_unique<T>(); });
  }
  // Null when no type has this name.
  std::unique_ptr<Component> Create(std::string_view name) const;
  bool Has(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Factory, std::less<>> m_factories;
};

template <class T>
void RegisterComponent(std::string name) {
  ComponentRegistry::Instance().Register<T>(std::move(name));
}

}  // namespace engine
