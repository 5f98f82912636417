/*
 * Keeps one process-wide table from a type name to a factory, which Create looks up and calls on
 * each request.
 */
#include "engine/core/component_registry.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
  // Built on the first call, so registrations made during static initialisation already find a
  // live table.
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Register(std::string name, Factory factory) {
  m_factories[std::move(name)] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) const {
  auto it = m_factories.find(name);
  if (it == m_factories.end()) return nullptr;
  return it->second();
}

bool ComponentRegistry::Has(std::string_view name) const { return m_factories.find(name) != m_factories.end(); }

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (auto& [name, factory] : m_factories) names.push_back(name);
  return names;
}

}  // namespace engine
