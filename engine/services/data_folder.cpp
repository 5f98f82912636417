/*
 * Chooses the folder for the player's data and creates the directories that paths inside it need.
 * DataDirFromArguments reads an override from the command line, the constructor uses
 * DefaultDataFolder without one, and File and Subfolder build paths under the result. Directories
 * are created with error codes instead of exceptions, so File and Subfolder return their path even
 * when creation failed.
 */
#include "engine/services/data_folder.h"

#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"

namespace engine {

std::filesystem::path DefaultDataFolder(const std::string& application) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The base directory rules ignore a relative XDG_DATA_HOME.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / application;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / application;
  // Reached only when neither variable is usable; the system may empty this folder between runs.
  return std::filesystem::temp_directory_path() / application;
}

std::optional<std::filesystem::path> DataDirFromArguments(int argc, const char* const* argv) {
  constexpr std::string_view kFlag = "--data-dir";
  std::optional<std::filesystem::path> found;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // As the last argument the flag has no value and is passed over. When it is repeated, the last
    // value wins.
    if (arg == kFlag && i + 1 < argc) {
      found = argv[++i];
    } else if (arg.size() > kFlag.size() + 1 && arg.substr(0, kFlag.size() + 1) == "--data-dir=") {
      // The length test above wants at least one character after the equals sign, so a bare
      // "--data-dir=" changes nothing.
      found = std::filesystem::path(std::string(arg.substr(kFlag.size() + 1)));
    }
  }
  return found;
}

DataFolder::DataFolder(const std::string& application,
                       const std::optional<std::filesystem::path>& override_dir)
    : m_path(override_dir ? *override_dir : DefaultDataFolder(application)) {
  std::error_code ec;
  std::filesystem::create_directories(m_path, ec);
  m_writable = std::filesystem::is_directory(m_path, ec);
  if (!m_writable) log::Error("Data folder " + m_path.string() + " cannot be created: " + ec.message());
}

std::filesystem::path DataFolder::File(const std::string& relative) const {
  std::filesystem::path file = m_path / relative;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  return file;
}

std::filesystem::path DataFolder::Subfolder(const std::string& relative) const {
  std::filesystem::path folder = m_path / relative;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

}  // namespace engine
