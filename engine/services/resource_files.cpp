/*
 * Maps extensionless resource names to files under an ordered list of roots. Find stops at the
 * first match, while List merges the matches of all roots.
 */
#include "engine/services/resource_files.h"

#include <algorithm>
#include <set>

#include "engine/core/resources.h"

namespace engine {

ResourceFiles::ResourceFiles() : m_roots(ResourceRoots()) {}

std::optional<std::filesystem::path> ResourceFiles::Find(const std::string& name,
                                                         const std::vector<std::string>& extensions) const {
  std::error_code ec;
  // Root order outranks extension order: a .wav in the first root wins over an .ogg in the second,
  // even when .ogg is listed first.
  for (const auto& root : m_roots) {
    for (const auto& extension : extensions) {
      std::filesystem::path candidate = root / (name + extension);
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
  }
  return std::nullopt;
}

std::vector<std::string> ResourceFiles::List(const std::string& folder,
                                             const std::vector<std::string>& extensions) const {
  std::set<std::string> names;
  for (const auto& root : m_roots) {
    std::error_code ec;
    // A root without this folder sets ec, which ends its loop; the next root starts with a fresh
    // one.
    for (std::filesystem::directory_iterator it(root / folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::string extension = it->path().extension().string();
      if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) continue;
      names.insert(folder + "/" + it->path().stem().string());
    }
  }
  return {names.begin(), names.end()};
}

}  // namespace engine
