#pragma once
// The desktop's persistent key-value store: the values live in memory and Save() writes them to one
// file in the data folder. A write goes to a temporary file that is flushed and renamed over the old
// one, so a crash at any moment leaves either the previous or the new store, never half of one.
#include <filesystem>

#include "engine/services/key_value_store.h"

namespace engine {

class FileKeyValueStore : public MemoryKeyValueStore {
 public:
  // Reads the file when it exists. A file that cannot be read or parsed is logged once, set aside
  // next to it (".unreadable") and the store starts empty, so every caller gets its defaults.
  explicit FileKeyValueStore(std::filesystem::path file);
  // Writes pending changes, as a platform store does when the application ends.
  ~FileKeyValueStore() override;

  void SetInt(const std::string& key, int value) override;
  void SetFloat(const std::string& key, float value) override;
  void SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override;
  bool Save() override;

  const std::filesystem::path& File() const { return m_file; }
  bool HasUnsavedChanges() const { return m_dirty; }

 private:
  void Load();

  std::filesystem::path m_file;
  bool m_dirty = false;
};

// Writes bytes to a file atomically: temporary file in the same folder, flush to disk, rename.
// Returns false (and logs) when any step fails; the previous file is then untouched.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace engine
