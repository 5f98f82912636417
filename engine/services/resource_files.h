#pragma once
// Finds resource files by name: "Audio/SE/click" is looked up under the generated assets first and
// then under the source assets, with each extension in turn.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ResourceFiles {
 public:
  // The build's generated assets, then the source assets.
  ResourceFiles();
  explicit ResourceFiles(std::vector<std::filesystem::path> roots) : m_roots(std::move(roots)) {}

  std::optional<std::filesystem::path> Find(const std::string& name,
                                            const std::vector<std::string>& extensions) const;
  // Resource names ("Audio/SE/click") of the files directly inside a folder with one of the
  // extensions, over all roots, sorted by name, each name once.
  std::vector<std::string> List(const std::string& folder, const std::vector<std::string>& extensions) const;

  const std::vector<std::filesystem::path>& Roots() const { return m_roots; }

 private:
  std::vector<std::filesystem::path> m_roots;
};

}  // namespace engine
