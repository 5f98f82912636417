#pragma once
// The player's private data folder: saves, the key-value store, logs of notifications and shares.
// On Linux it is $XDG_DATA_HOME/<application> (or ~/.local/share/<application>); `--data-dir DIR`
// on the command line replaces it, which is how tests and several local players keep apart.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class DataFolder {
 public:
  // Resolves and creates the folder. An override, when given, is used as it is.
  DataFolder(const std::string& application, const std::optional<std::filesystem::path>& override_dir);

  const std::filesystem::path& Path() const { return m_path; }
  // A path inside the folder; subfolders are created on demand.
  std::filesystem::path File(const std::string& relative) const;
  std::filesystem::path Subfolder(const std::string& relative) const;
  // False when the folder could not be created (the game then keeps its data in memory).
  bool Writable() const { return m_writable; }

 private:
  std::filesystem::path m_path;
  bool m_writable = false;
};

// The default location for an application, from the environment.
std::filesystem::path DefaultDataFolder(const std::string& application);

// The value of `--data-dir DIR` or `--data-dir=DIR` among the arguments, if present.
std::optional<std::filesystem::path> DataDirFromArguments(int argc, const char* const* argv);

}  // namespace engine
