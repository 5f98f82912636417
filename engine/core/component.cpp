/*
 * Turns changes of the enabled flag into paired OnEnable and OnDisable calls, and gives load
 * warnings their file and node.
 */
#include "engine/core/component.h"

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace engine {

void LoadContext::Warn(const std::string& message) const {
  log::Warning(file + ": node '" + nodePath + "': " + message);
}

bool Component::IsActiveAndEnabled() const { return m_enabled && m_node && m_node->ActiveInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  if (!m_node) return;
  bool want = enabled && m_node->ActiveInHierarchy();
  // On an inactive node only the flag changes. The notified mark keeps either callback from
  // running twice in a row.
  if (want && !m_enableNotified) {
    m_enableNotified = true;
    OnEnable();
  } else if (!want && m_enableNotified) {
    m_enableNotified = false;
    OnDisable();
  }
}

}  // namespace engine
