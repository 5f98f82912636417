/*
 * Loads the shop's data from JSON and answers questions about it by scanning the loaded lists. The
 * read order matters: the costume table, coin packs and coin sprites come before the line-up,
 * whose goods are checked against them. The two line-up counts tell the caller how many item views
 * the fullest group of goods needs.
 */
#include "game/catalogue/shop_database.h"

#include <algorithm>
#include <set>

int ShopDatabase::GetZuraIndex(const std::string& name) const {
  // Names are unique after loading, so the first match is the only one.
  for (const auto& costume : costumeSprites) {
    if (costume.name == name) return costume.zuraIndex;
  }
  return -1;
}

int ShopDatabase::GetMaxNumSquareLineUp() const {
  int costumes = 0;
  int others = 0;
  for (const auto& item : lineUp) {
    if (item.shopItem == SHOP_ITEM::COSTUME) {
      ++costumes;
    } else if (item.shopItem != SHOP_ITEM::VINEGAR && item.shopItem != SHOP_ITEM::BOKENETA) {
      ++others;
    }
  }
  // The larger count is enough, not the sum. With 4 costumes, 3 coin packs, 2 storage goods and 6
  // vinegars the counts are 4 and 5, so the result is 5; the vinegars belong to the rectangle
  // count. An empty line-up gives 0.
  return std::max(costumes, others);
}

int ShopDatabase::GetMaxNumRectangleLineUp() const {
  auto count = [&](SHOP_ITEM kind) {
    return static_cast<int>(
        std::count_if(lineUp.begin(), lineUp.end(), [&](const ShopItemData& i) { return i.shopItem == kind; }));
  };
  return std::max(count(SHOP_ITEM::VINEGAR), count(SHOP_ITEM::BOKENETA));
}

namespace {

// A name's position is its SHOP_ITEM value, because ReadShop casts the index straight to the enum.
// SHOP_ITEM has no value 6, so position 6 is a filler: without it COSTUME would be read as 6
// instead of 7, and the names after it would shift as well.
const std::vector<std::string> kShopItemNames = {"VINEGAR", "BOKENETA", "STORAGE", "SPECIAL", "SHARI_LINE",
                                                 "COIN",    "",         "COSTUME", "FREE_THEME", "FREE_BOKENETA"};

void ReadShop(JsonObjectReader& r, ShopDatabase& db) {
  db.costumeSprites.clear();
  // These sets live only while reading. costume_names catches repeated names and later proves that
  // a COSTUME good refers to a known costume.
  std::set<std::string> costume_names;
  std::set<int> costume_indexes;
  r.Objects("costumeSprites", [&](JsonObjectReader& c, size_t) {
    CostumeSpriteInfo info{c.String("name"), c.Int("zuraIndex")};
    if (info.name.empty() || !costume_names.insert(info.name).second) c.Fail("name", "empty or repeated costume name");
    if (info.zuraIndex < 0 || info.zuraIndex > 31 || !costume_indexes.insert(info.zuraIndex).second) {
      c.Fail("zuraIndex", "must be unique and in 0..31");
    }
    db.costumeSprites.push_back(info);
  });
  r.Objects("shopCoinNums", [&](JsonObjectReader& c, size_t) {
    CoinItem pack{c.Int("amount"), c.Int("bonus")};
    if (pack.amount <= 0 || pack.bonus < 0) c.Fail("amount", "a pack needs a positive amount and no negative bonus");
    db.shopCoinNums.push_back(pack);
  });
  db.vinegarSprite = r.String("vinegarSprite");
  db.bokenetaSprite = r.String("bokenetaSprite");
  db.storageSprite = r.String("storageSprite");
  db.specialSprite = r.String("specialSprite");
  db.shariLineSprite = r.String("shariLineSprite");
  db.freeThemeTicketSprite = r.String("freeThemeTicketSprite");
  db.freeBokenetaTicketSprite = r.String("freeBokenetaTicketSprite");
  db.coinSprites = r.StringArray("coinSprites");
  db.diamondSprites = r.StringArray("diamondSprites", std::vector<std::string>{});
  db.buttonSprites = r.StringArray("buttonSprites");
  if (db.buttonSprites.size() < 5) r.Fail("buttonSprites", "needs at least 5 entries");
  db.rectangleButtonSprite = r.String("rectangleButtonSprite");
  r.Objects("shopItemFrameData", [&](JsonObjectReader& f, size_t) {
    ShopItemFrameData frame;
    frame.isActiveProductImage = f.Bool("isActiveProductImage");
    frame.textSize = f.Int("textSize");
    frame.textPos = f.Vec2("textPos");
    frame.currencyPos = f.Vec2("currencyPos");
    // The order of the words must match TextAlign, since the index is cast to it.
    frame.textAlign = static_cast<TextAlign>(f.Enum("textAlign", {"left", "center", "right"}));
    db.shopItemFrameData.push_back(frame);
  });
  // The layouts have no name in the data and are told apart by position, so the square one must
  // come first.
  if (db.shopItemFrameData.size() != 2) r.Fail("shopItemFrameData", "needs exactly 2 layouts (square, wide)");
  r.Objects("lineUp", [&](JsonObjectReader& i, size_t) {
    ShopItemData item;
    item.shopItem = static_cast<SHOP_ITEM>(i.Enum("shopItem", kShopItemNames));
    item.subIndex = i.Int("subIndex");
    item.subString = i.String("subString");
    item.productNameId = i.String("productNameId");
    // COIN and DIAMOND stand in the order of the CURRENCY values 0 and 1.
    item.currency = static_cast<CURRENCY>(i.Enum("currency", {"COIN", "DIAMOND"}));
    item.price = i.Int("price");
    item.amount = i.Int("amount");
    if (item.productNameId.empty()) i.Fail("productNameId", "needs a message key");
    if (item.price < 0) i.Fail("price", "must not be negative");
    if (item.amount < 0) i.Fail("amount", "must not be negative");
    if (item.shopItem == SHOP_ITEM::STORAGE && (item.subIndex < 0 || item.subIndex > 2)) {
      i.Fail("subIndex", "a STORAGE good's subIndex is the storage kind 0..2");
    }
    // The index has to fit both lists, so the shorter one sets the limit: with 6 packs and 5
    // sprites, subIndex 5 has a pack but no picture and fails. This works only because both lists
    // were filled above.
    if (item.shopItem == SHOP_ITEM::COIN &&
        (item.subIndex < 0 || item.subIndex >= static_cast<int>(db.shopCoinNums.size()) ||
         item.subIndex >= static_cast<int>(db.coinSprites.size()))) {
      i.Fail("subIndex", "a COIN good's subIndex must index shopCoinNums and coinSprites");
    }
    if ((item.shopItem == SHOP_ITEM::VINEGAR || item.shopItem == SHOP_ITEM::BOKENETA) && item.subString.empty()) {
      i.Fail("subString", "needs the genre name");
    }
    // GetZuraIndex returns -1 for an unknown name, so a misspelled costume is caught here at load
    // time instead of in the shop.
    if (item.shopItem == SHOP_ITEM::COSTUME && !costume_names.count(item.subString)) {
      i.Fail("subString", "needs a costume name of costumeSprites");
    }
    db.lineUp.push_back(std::move(item));
  });
}

}  // namespace

SUSHI_DEFINE_JSON_LOADERS(ShopDatabase, ReadShop)
