/*
 * Loads sprite atlases by name and keeps them until they are unloaded. A load reads the JSON
 * index, puts each page image into the texture store, and then builds sprites that refer to those
 * pages by texture id. Looking up a sprite loads its atlas on demand. Unloading releases the page
 * textures and raises the generation, which tells holders of sprite pointers to look again.
 */
#include "engine/render/atlas.h"

#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace engine {

const Sprite* Atlas::Find(std::string_view sprite) const {
  auto it = m_sprites.find(sprite);
  return it == m_sprites.end() ? nullptr : &it->second;
}

AtlasStore& AtlasStore::Shared() {
  static AtlasStore store(TextureStore::Shared());
  return store;
}

const Atlas* AtlasStore::Load(const std::string& name) {
  if (auto it = m_atlases.find(name); it != m_atlases.end()) return it->second.get();
  // The entry is made before anything can fail, so an early return leaves a null one behind and
  // later calls return null at once, without reading files or logging again. The reference stays
  // good because std::map does not move its elements.
  auto& slot = m_atlases[name];
  auto path = FindResource(name, ".json");
  if (!path) {
    log::Error("Atlas '" + name + "' not found (looked for " + name + ".json under the asset folders)");
    return nullptr;
  }
  std::string text;
  ReadFile(*path, text);
  // With exceptions turned off, malformed JSON comes back as a discarded value and is reported by
  // the same check as a wrong layout.
  nlohmann::json index = nlohmann::json::parse(text, nullptr, false);
  if (index.is_discarded() || !index.is_object() || !index.contains("pages") || !index["pages"].is_array() ||
      !index.contains("sprites") || !index["sprites"].is_object()) {
    log::Error(path->string() + ": not an atlas index");
    return nullptr;
  }
  std::vector<TextureId> pages;
  std::vector<Vec2> sizes;
  for (auto& page : index["pages"]) {
    PixelImage image;
    std::string error;
    if (!page.is_string() || !LoadPng(path->parent_path() / page.get<std::string>(), image, &error)) {
      log::Error(path->string() + ": atlas page missing (" + error + ")");
      return nullptr;
    }
    sizes.push_back({static_cast<float>(image.width), static_cast<float>(image.height)});
    pages.push_back(m_textures.Add(std::move(image)));
  }
  if (auto white = index.find("white"); white != index.end() && white->is_array()) {
    for (size_t p = 0; p < white->size() && p < pages.size(); ++p) {
      const auto& patch = (*white)[p];
      if (!patch.is_array() || patch.size() != 4 || !patch[0].is_number() || !patch[1].is_number() ||
          !patch[2].is_number() || !patch[3].is_number()) {
        continue;
      }
      // A patch is x, y, width, height in page pixels, and entry p belongs to page p. For [10, 20,
      // 4, 4] on a 512 by 256 page the centre is (12, 22), stored as about (0.023, 0.086).
      Vec2 centre{patch[0].get<float>() + patch[2].get<float>() / 2, patch[1].get<float>() + patch[3].get<float>() / 2};
      m_textures.SetWhiteTexel(pages[p], {centre.x / sizes[p].x, centre.y / sizes[p].y});
    }
  }
  auto atlas = std::make_unique<Atlas>();
  atlas->m_name = name;
  atlas->m_pages = pages;
  LoadContext context{path->string(), "<atlas index>"};
  for (auto& [spriteName, entry] : index["sprites"].items()) {
    int page = 0;
    ReadField(entry, "page", page, context);
    // A sprite that names a page outside the list is left out, since the number indexes pages and
    // sizes below; the other sprites still load.
    if (page < 0 || static_cast<size_t>(page) >= pages.size()) continue;
    Sprite sprite;
    sprite.name = spriteName;
    sprite.atlas = name;
    sprite.texture = pages[page];
    sprite.pageSize = sizes[page];
    ReadField(entry, "x", sprite.pixels.x, context);
    ReadField(entry, "y", sprite.pixels.y, context);
    ReadField(entry, "w", sprite.pixels.w, context);
    ReadField(entry, "h", sprite.pixels.h, context);
    if (auto border = entry.find("border"); border != entry.end() && border->is_array() && border->size() == 4) {
      for (int i = 0; i < 4; ++i) {
        if ((*border)[i].is_number()) sprite.border[i] = (*border)[i].get<float>();
      }
    }
    atlas->m_sprites.emplace(spriteName, std::move(sprite));
  }
  slot = std::move(atlas);
  return slot.get();
}

const Sprite* AtlasStore::FindSprite(const std::string& atlas, std::string_view sprite) {
  const Atlas* loaded = Load(atlas);
  return loaded ? loaded->Find(sprite) : nullptr;
}

bool AtlasStore::IsLoaded(std::string_view name) const {
  auto it = m_atlases.find(name);
  // A null entry marks a failed load and does not count as loaded.
  return it != m_atlases.end() && it->second;
}

void AtlasStore::Unload(const std::string& name) {
  auto it = m_atlases.find(name);
  if (it == m_atlases.end()) return;
  if (it->second) {
    for (TextureId page : it->second->m_pages) m_textures.Release(page);
  }
  // This also forgets a failed load, so the next Load tries the files again.
  m_atlases.erase(it);
  m_generation++;
}

}  // namespace engine
