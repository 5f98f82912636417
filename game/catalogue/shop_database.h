#pragma once
// The shop's line-up, coin packs, costume table and item-frame layouts (assets/data/shop.json).
#include <string>
#include <vector>

#include "game/catalogue/data_reader.h"
#include "game/catalogue/singleton_asset.h"

enum class SHOP_ITEM : int32_t {
  VINEGAR = 0,
  BOKENETA = 1,
  STORAGE = 2,
  SPECIAL = 3,
  SHARI_LINE = 4,
  COIN = 5,
  COSTUME = 7,
  FREE_THEME = 8,
  FREE_BOKENETA = 9,
};

enum class CURRENCY { COIN = 0, DIAMOND = 1 };

enum class TextAlign { left = 0, center = 1, right = 2 };

struct ShopItemData {
  SHOP_ITEM shopItem = SHOP_ITEM::VINEGAR;
  int subIndex = 0;
  std::string subString;
  std::string productNameId;
  CURRENCY currency = CURRENCY::COIN;
  int price = 0;
  int amount = 0;
};

struct ShopItemFrameData {
  bool isActiveProductImage = false;
  int textSize = 0;
  Vector2f textPos;
  Vector2f currencyPos;
  TextAlign textAlign = TextAlign::left;
};

struct CoinItem {
  int amount = 0;
  int bonus = 0;
  int Amount() const { return amount; }
  int Bonus() const { return bonus; }
  int Total() const { return amount + bonus; }
};

struct CostumeSpriteInfo {
  std::string name;
  int zuraIndex = 0;
};

class ShopDatabase : public SingletonAsset<ShopDatabase> {
 public:
  static constexpr const char* kTypeName = "ShopDatabase";

  std::vector<ShopItemData> lineUp;
  std::string vinegarSprite;
  std::string bokenetaSprite;
  std::string storageSprite;
  std::string specialSprite;
  std::string shariLineSprite;
  std::string freeThemeTicketSprite;
  std::string freeBokenetaTicketSprite;
  std::vector<std::string> coinSprites;
  std::vector<std::string> diamondSprites;
  std::vector<std::string> buttonSprites;
  std::string rectangleButtonSprite;
  std::vector<ShopItemFrameData> shopItemFrameData;
  std::vector<CoinItem> shopCoinNums;
  std::vector<CostumeSpriteInfo> costumeSprites;

  // zuraIndex of the costume named `name`; -1 when the table has no such costume.
  int GetZuraIndex(const std::string& name) const;
  // Item views needed for the square layout: the larger of the COSTUME count and the count of
  // goods that are neither VINEGAR, BOKENETA nor COSTUME.
  int GetMaxNumSquareLineUp() const;
  // The larger of the VINEGAR and BOKENETA counts.
  int GetMaxNumRectangleLineUp() const;

  SUSHI_DECLARE_DATA_LOADERS(ShopDatabase)
};
