#pragma once
// Resources are found by name: "SpriteAtlas/comedy0" + ".json" is looked up first under the
// generated assets of the build, then under the source assets.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

// The folders searched, in order. Defaults: <build>/assets, then <source>/assets.
const std::vector<std::filesystem::path>& ResourceRoots();
void SetResourceRoots(std::vector<std::filesystem::path> roots);

// The first existing file "<root>/<name><extension>", or nothing.
std::optional<std::filesystem::path> FindResource(std::string_view name, std::string_view extension);

// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::filesystem::path& path, std::string& out);

}  // namespace engine
