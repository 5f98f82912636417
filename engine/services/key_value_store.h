#pragma once
// The persistent key-value store of player settings and flags (ints, floats, strings).
// Game code holds a KeyValueStore&; the desktop implementation keeps a file in the data folder.
#include <map>
#include <string>
#include <variant>

namespace engine {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
  virtual float GetFloat(const std::string& key, float fallback = 0.0f) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& fallback = "") const = 0;
  virtual bool HasKey(const std::string& key) const = 0;

  virtual void SetInt(const std::string& key, int value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;

  // Makes every change so far durable. Returns false when the write failed.
  virtual bool Save() = 0;
};

// A store held in memory only: for tests, and the fallback when no data folder can be written.
class MemoryKeyValueStore : public KeyValueStore {
 public:
  using Value = std::variant<int, float, std::string>;

  int GetInt(const std::string& key, int fallback = 0) const override;
  float GetFloat(const std::string& key, float fallback = 0.0f) const override;
  std::string GetString(const std::string& key, const std::string& fallback = "") const override;
  bool HasKey(const std::string& key) const override;

  void SetInt(const std::string& key, int value) override { m_values[key] = value; }
  void SetFloat(const std::string& key, float value) override { m_values[key] = value; }
  void SetString(const std::string& key, const std::string& value) override { m_values[key] = value; }
  void DeleteKey(const std::string& key) override { m_values.erase(key); }
  bool Save() override { return true; }

  const std::map<std::string, Value>& Values() const { return m_values; }

 protected:
  std::map<std::string, Value> m_values;
};

}  // namespace engine
