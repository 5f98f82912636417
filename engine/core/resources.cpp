/*
 * Looks up asset files by trying a changeable list of root folders in order, and reads them whole
 * as bytes; callers chain the lookup and the read themselves.
 */
#include "engine/core/resources.h"

#include <fstream>
#include <sstream>
#include <string>

namespace engine {
namespace {
std::vector<std::filesystem::path>& Roots() {
  static std::vector<std::filesystem::path> roots{SUSHI_BUILD_ASSETS, SUSHI_SOURCE_ASSETS};
  return roots;
}
}  // namespace

const std::vector<std::filesystem::path>& ResourceRoots() { return Roots(); }
void SetResourceRoots(std::vector<std::filesystem::path> roots) { Roots() = std::move(roots); }

std::optional<std::filesystem::path> FindResource(std::string_view name, std::string_view extension) {
  // Names are relative and may not climb out of the asset folders.
  std::filesystem::path relative{std::string(name) + std::string(extension)};
  // Joining a root with an absolute path would drop the root and leave the absolute path alone.
  if (relative.is_absolute()) return std::nullopt;
  // "a/../b" is refused as well, though it would stay inside the root.
  for (auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  for (auto& root : Roots()) {
    std::filesystem::path candidate = root / relative;
    // With an error code, a missing or unreadable folder counts as not found instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

bool ReadFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

}  // namespace engine
