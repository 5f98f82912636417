/*
 * Typed reads over one map of variants: each getter looks the key up without inserting it and
 * answers the stored value when the type matches exactly.
 */
#include "engine/services/key_value_store.h"

namespace engine {

// A key read as the wrong kind answers the fallback, as a platform store does.
int MemoryKeyValueStore::GetInt(const std::string& key, int fallback) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return fallback;
  if (const int* value = std::get_if<int>(&it->second)) return *value;
  return fallback;
}

float MemoryKeyValueStore::GetFloat(const std::string& key, float fallback) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return fallback;
  // Nothing is converted: a value stored with SetInt answers the fallback here.
  if (const float* value = std::get_if<float>(&it->second)) return *value;
  return fallback;
}

std::string MemoryKeyValueStore::GetString(const std::string& key, const std::string& fallback) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return fallback;
  if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
  return fallback;
}

// True for a value of any kind, even when a getter answers its fallback.
bool MemoryKeyValueStore::HasKey(const std::string& key) const { return m_values.count(key) > 0; }

}  // namespace engine
