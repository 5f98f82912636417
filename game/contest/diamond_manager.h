#pragma once
// The diamond wallet: free and paid diamonds in the save, the paid counts mirrored to one wallet
// record per player on the backend, and the ledger of diamond movements.
#include <string>

class DiamondManager {
 public:
  enum class ACTION_TYPE {
    CONSUME_FOR_SLOT = 1,
    CONSUME_FOR_BOKENETA = 2,
    CONSUME_FOR_STORAGE = 3,
    CONSUME_FOR_SPECIAL = 4,
    CONSUME_FOR_SHARI_LINE = 5,
    CONSUME_FOR_COIN = 6,
    CONSUME_FOR_TMP_SLOT = 7,
    CONSUME_FOR_GATHER_SHARIS = 8,
    CONSUME_FOR_CHANGE_THEME = 9,
    CONSUME_FOR_CHANGE_SHOT = 10,
    CONSUME_FOR_COSTUME = 11,
    CONSUME_FOR_FREE_THEME = 12,
    CONSUME_FOR_FREE_BOKENETA = 13,
  };
  enum class CONSUME_DIAMOND_RESULT { LACK_OF_DIAMOND = 0, ENOUGH_FREE = 1, USE_PAID = 2 };

  struct NCMBDiamondKeys {
    static constexpr const char* Guid = "Guid";
    static constexpr const char* PaidDiamond = "PaidDiamond";
    static constexpr const char* PaidCoin = "PaidCoin";
    static constexpr const char* Version = "Version";
  };
  struct NCMBLogKeys {
    static constexpr const char* Guid = "Guid";
    static constexpr const char* ActionType = "ActionType";
    static constexpr const char* ActionSubIndex = "ActionSubIndex";
    static constexpr const char* CurrPaidDiamond = "CurrPaidDiamond";
    static constexpr const char* AddDiamond = "AddDiamond";
  };
  struct NCMBDiamondQuery {
    static constexpr const char* DiamondDataRel = "DiamondData";
    static constexpr const char* DiamondDataDev = "DiamondDataDev";
    static constexpr const char* DiamondLogRel = "DiamondLog";
    static constexpr const char* DiamondLogDev = "DiamondLogDev";
    static inline bool isDebugBuild = false;
    static std::string DiamondData() { return isDebugBuild ? DiamondDataDev : DiamondDataRel; }
    static std::string DiamondLog() { return isDebugBuild ? DiamondLogDev : DiamondLogRel; }
  };

  static DiamondManager& Instance();
  static const char* ActionTypeName(ACTION_TYPE type);

  // Once per process, after the save is loaded: notes a guard that does not match the total and
  // sends a paid-coin report left pending by an earlier run.
  void Start();
  bool Started() const { return m_started; }

  void AddFree(int amount);
  CONSUME_DIAMOND_RESULT ConsumeDiamond(ACTION_TYPE t, int sub_index, int amount);
  void sendPaidDiamondNum(int paid_diamond);
  void sendPaidCoinNum();
  void sendLog(ACTION_TYPE action_type, int sub_index, int curr_paid_diamond, int add_diamond);

  // Test aid: forget that Start ran.
  void ResetForTest() { m_started = false; }

 private:
  bool m_started = false;
};

// The coin operations of the shop's detail window (ShopDetailWindow.ConsumeCoin / purchaseCoin
// forward here). Coins bought with paid diamonds are counted apart and reported to the wallet.
struct CoinWallet {
  // Coins per paid diamond, a single-precision constant; the product is truncated toward zero.
  static constexpr float kCoinsPerPaidDiamond = 16.6667f;

  static void ConsumeCoin(int amount);
  // Called by the shop before it takes the price in diamonds (ConsumeDiamond with CONSUME_FOR_COIN).
  static void purchaseCoin(int action_sub_index, int coin_amount, int diamond_amount);
};

// The support line of the settings: "id:<guid> f:<free> p:<paid> s:<sent><falsified>".
class SupportDiamondInfoText {
 public:
  std::string text;
  void Invalidate();
  static std::string Compose();
};
