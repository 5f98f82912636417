/*
 * Hands out topping and costume pictures from tables that are checked while they load. Each getter
 * returns a reference into a loaded table or to one shared empty string, so a lookup without a
 * match gives "" and the caller needs no null test.
 */
#include "game/catalogue/sushineta_database.h"

#include <algorithm>

#include "game/catalogue/shop_database.h"

namespace {
const std::string kNoPicture;
}

// A negative level counts as 0. With 10 toppings, level 2 gives count 3 (indices 0 to 2) and level
// 50 gives count 10. An empty table gives count 0, an empty range, so GetRandomSushineta tests for
// that first.
int SushinetaDatabase::GetRandomSushinetaIndex(int player_level, std::mt19937& rng) const {
  int count = std::min(std::max(player_level, 0) + 1, static_cast<int>(sushineta.size()));
  return RandomRange(rng, 0, count);
}

const std::string& SushinetaDatabase::GetRandomSushineta(int player_level, std::mt19937& rng) const {
  if (sushineta.empty()) return kNoPicture;
  return sushineta[static_cast<size_t>(GetRandomSushinetaIndex(player_level, rng))];
}

const std::string& ShariDatabase::GetZuraSprite(int index) const {
  if (index < 0 || index >= static_cast<int>(zuraSprites.size())) return kNoPicture;
  return zuraSprites[static_cast<size_t>(index)];
}

// The first costume of that name wins; its zuraIndex still passes the range check of the index
// overload.
const std::string& ShariDatabase::GetZuraSprite(const std::string& name) const {
  for (const auto& costume : ShopDatabase::Entity().costumeSprites) {
    if (costume.name == name) return GetZuraSprite(costume.zuraIndex);
  }
  return kNoPicture;
}

namespace {

void ReadSushineta(JsonObjectReader& r, SushinetaDatabase& db) {
  db.sushineta = r.StringArray("sushineta");
  if (db.sushineta.empty()) r.Fail("sushineta", "needs at least one topping");
  if (std::find(db.sushineta.begin(), db.sushineta.end(), "") != db.sushineta.end()) {
    r.Fail("sushineta", "a topping without picture");
  }
  db.badSushineta = r.String("badSushineta");
  db.specialSushineta = r.String("specialSushineta");
  if (db.badSushineta.empty()) r.Fail("badSushineta", "needs a picture");
  if (db.specialSushineta.empty()) r.Fail("specialSushineta", "needs a picture");
}

void ReadShari(JsonObjectReader& r, ShariDatabase& db) {
  db.zuraSprites = r.StringArray("zuraSprites");
  if (db.zuraSprites.size() > 32) r.Fail("zuraSprites", "at most 32 costumes (ownership is a 32-bit mask)");
}

}  // namespace

SUSHI_DEFINE_JSON_LOADERS(SushinetaDatabase, ReadSushineta)
SUSHI_DEFINE_JSON_LOADERS(ShariDatabase, ReadShari)
