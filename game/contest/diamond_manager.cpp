/*
 * Spends and grants diamonds and coins in the save data and reports the paid balances to the
 * backend. A spend changes the local save first; the report goes out asynchronously, and its
 * completion compares the reported count with the save before marking it as sent. Paid coins use a
 * pending flag instead of an immediate report, and Start() sends what the flag left over. All of
 * it works on the one shared SaveData, and reports need a client attached to QuizDataManager.
 */
#include "game/contest/diamond_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/contest/backend_client.h"
#include "game/contest/quiz_data_manager.h"
#include "game/state/game_setup.h"
#include "game/state/save_data.h"

namespace {

std::string WalletVersion() { return CurrentBundleVersion::platform() + CurrentBundleVersion::version(); }

// Sends one wallet report. `still_current` tells, at completion, whether the reported count is
// still the one in the save; only then is the backend's copy current.
void SendWallet(BackendChange change, const char* error_line, std::function<bool()> still_current,
                std::function<void()> on_current) {
  // Without a client the report is dropped with a log line, and the save's flags stay as they
  // were.
  BackendClient* client = QuizDataManager::Client();
  if (!client) {
    engine::log::Error(error_line);
    return;
  }
  // An empty id makes the backend create the wallet record; later reports change that record. The
  // id is copied because the save may hold another one by the time the request completes.
  const std::string object_id = SaveData::Data().diamond.objectId;
  client->Save(DiamondManager::NCMBDiamondQuery::DiamondData(), object_id, change,
               [error_line, object_id, still_current, on_current](const BackendStatus& status) {
                 // Looked up again, as this runs in a later frame. `error_line` is captured as a
                 // bare pointer, so callers must pass a string that outlives the request, such as
                 // a literal.
                 DiamondData& diamond = SaveData::Data().diamond;
                 if (status.success) {
                   diamond.objectId = status.objectId;
                   // If 40 was reported and the balance fell to 30 before the reply, the reply
                   // still stores the record id but leaves the flags alone.
                   if (still_current()) {
                     diamond.isDataSended = true;
                     if (on_current) on_current();
                   }
                   SaveData::Instance().SaveMain();
                   return;
                 }
                 // The record is gone: the next report creates a new one. A wallet id written by
                 // a report that finished meanwhile is kept.
                 if (status.error && status.error->code == BackendCodes::kNotFound && diamond.objectId == object_id) {
                   diamond.objectId = "";
                 }
                 engine::log::Error(std::string(error_line) + " : " +
                                    (status.error ? status.error->message + " " + status.error->code : ""));
               });
}

}  // namespace

DiamondManager& DiamondManager::Instance() {
  static DiamondManager instance;
  return instance;
}

// These names are written into the backend's log records by sendLog(), so renaming one splits the
// recorded data. A value outside the enum gives "".
const char* DiamondManager::ActionTypeName(ACTION_TYPE type) {
  switch (type) {
    case ACTION_TYPE::CONSUME_FOR_SLOT: return "CONSUME_FOR_SLOT";
    case ACTION_TYPE::CONSUME_FOR_BOKENETA: return "CONSUME_FOR_BOKENETA";
    case ACTION_TYPE::CONSUME_FOR_STORAGE: return "CONSUME_FOR_STORAGE";
    case ACTION_TYPE::CONSUME_FOR_SPECIAL: return "CONSUME_FOR_SPECIAL";
    case ACTION_TYPE::CONSUME_FOR_SHARI_LINE: return "CONSUME_FOR_SHARI_LINE";
    case ACTION_TYPE::CONSUME_FOR_COIN: return "CONSUME_FOR_COIN";
    case ACTION_TYPE::CONSUME_FOR_TMP_SLOT: return "CONSUME_FOR_TMP_SLOT";
    case ACTION_TYPE::CONSUME_FOR_GATHER_SHARIS: return "CONSUME_FOR_GATHER_SHARIS";
    case ACTION_TYPE::CONSUME_FOR_CHANGE_THEME: return "CONSUME_FOR_CHANGE_THEME";
    case ACTION_TYPE::CONSUME_FOR_CHANGE_SHOT: return "CONSUME_FOR_CHANGE_SHOT";
    case ACTION_TYPE::CONSUME_FOR_COSTUME: return "CONSUME_FOR_COSTUME";
    case ACTION_TYPE::CONSUME_FOR_FREE_THEME: return "CONSUME_FOR_FREE_THEME";
    case ACTION_TYPE::CONSUME_FOR_FREE_BOKENETA: return "CONSUME_FOR_FREE_BOKENETA";
  }
  return "";
}

// Runs its body once per process. The client should be attached beforehand: otherwise a pending
// coin report is only logged as failed, and calling Start() again does not retry it.
void DiamondManager::Start() {
  if (m_started) return;
  m_started = true;
  SaveMainData& data = SaveData::Data();
  if (data.diamond.isFalsified()) {
    engine::log::Warning("diamond guard mismatch");
    data.diamond.hasFalsified = true;
  }
  if (data.sendReqPaidCoin) sendPaidCoinNum();
}

void DiamondManager::AddFree(int amount) {
  DiamondData& diamond = SaveData::Data().diamond;
  diamond.FreeDiamondNum(diamond.freeDiamondNum + amount);
}

// Free diamonds go first, and a spend they cover is not reported. Otherwise they are used up and
// the rest comes from the paid ones: with 30 free, 50 paid and an amount of 40, Set receives 0 and
// 30 + 50 - 40 = 40. On a lack of diamonds nothing changes.
DiamondManager::CONSUME_DIAMOND_RESULT DiamondManager::ConsumeDiamond(ACTION_TYPE /*t*/, int /*sub_index*/,
                                                                      int amount) {
  DiamondData& diamond = SaveData::Data().diamond;
  if (diamond.TotalDiamondNum() < amount) return CONSUME_DIAMOND_RESULT::LACK_OF_DIAMOND;
  if (diamond.freeDiamondNum >= amount) {
    diamond.FreeDiamondNum(diamond.freeDiamondNum - amount);
    return CONSUME_DIAMOND_RESULT::ENOUGH_FREE;
  }
  diamond.Set(0, diamond.freeDiamondNum + diamond.paidDiamondNum - amount);
  // Cleared before sending, so that the flag stays false if the report fails or cannot be sent.
  diamond.isDataSended = false;
  sendPaidDiamondNum(diamond.paidDiamondNum);
  return CONSUME_DIAMOND_RESULT::USE_PAID;
}

void DiamondManager::sendPaidDiamondNum(int paid_diamond) {
  BackendChange change;
  change.Set(NCMBDiamondKeys::Guid, SaveData::Data().guid)
      .Set(NCMBDiamondKeys::PaidDiamond, paid_diamond)
      .Set(NCMBDiamondKeys::Version, WalletVersion());
  SendWallet(change, "send paid diamond error",
             [paid_diamond] { return SaveData::Data().diamond.paidDiamondNum == paid_diamond; }, nullptr);
}

// The pending flag is cleared only when the report succeeded and the paid coins are still the
// number sent; otherwise it remains for a later attempt.
void DiamondManager::sendPaidCoinNum() {
  const SaveMainData& data = SaveData::Data();
  const int paid_coin = data.paidCoinNum;
  BackendChange change;
  change.Set(NCMBDiamondKeys::Guid, data.guid)
      .Set(NCMBDiamondKeys::PaidCoin, paid_coin)
      .Set(NCMBDiamondKeys::Version, WalletVersion());
  SendWallet(change, "send paid coin error", [paid_coin] { return SaveData::Data().paidCoinNum == paid_coin; },
             [] { SaveData::Data().sendReqPaidCoin = false; });
}

void DiamondManager::sendLog(ACTION_TYPE action_type, int sub_index, int curr_paid_diamond, int add_diamond) {
  BackendClient* client = QuizDataManager::Client();
  if (!client) {
    engine::log::Error("send diamond log error");
    return;
  }
  BackendChange record;
  record.Set(NCMBLogKeys::Guid, SaveData::Data().guid)
      .Set(NCMBLogKeys::ActionType, ActionTypeName(action_type))
      .Set(NCMBLogKeys::ActionSubIndex, sub_index)
      .Set(NCMBLogKeys::CurrPaidDiamond, curr_paid_diamond)
      .Set(NCMBLogKeys::AddDiamond, add_diamond);
  // The empty id makes each call create a new record. A failed log entry is not sent again.
  client->Save(NCMBDiamondQuery::DiamondLog(), "", record, [](const BackendStatus& status) {
    if (!status.success) engine::log::Error("send diamond log error");
  });
}

// Spends ordinary coins before paid ones. If both together are too few it returns without a change
// and without telling the caller. With 30 ordinary and 50 paid coins, an amount of 40 leaves 0 and
// 40.
void CoinWallet::ConsumeCoin(int amount) {
  SaveData& save = SaveData::Instance();
  SaveMainData& data = save.data;
  if (save.TotalCoin() < amount) return;
  if (data.coinNum >= amount) {
    data.coinNum -= amount;
    return;
  }
  // Must come before coinNum is zeroed, since the shortfall is worked out from it.
  data.paidCoinNum -= amount - data.coinNum;
  data.coinNum = 0;
  data.sendReqPaidCoin = true;
}

// Splits the bought coins into paid and ordinary ones by the diamonds that pay for them. The split
// uses the free diamonds as they stand at the call, and no diamonds are deducted here: with 30
// free and a price of 50, 20 count as paid.
void CoinWallet::purchaseCoin(int /*action_sub_index*/, int coin_amount, int diamond_amount) {
  SaveMainData& data = SaveData::Data();
  int free_used = std::min(data.diamond.freeDiamondNum, diamond_amount);
  int paid_used = diamond_amount - free_used;
  int paid_coins = static_cast<int>(static_cast<float>(paid_used) * kCoinsPerPaidDiamond);
  // The cast above drops fractions; taking the remainder here keeps the two parts adding up to
  // exactly `coin_amount`.
  int free_coins = coin_amount - paid_coins;
  data.paidCoinNum += paid_coins;
  data.coinNum += free_coins;
  data.diamond.isDataSended = false;
  // The pending report is part of this save, so that it survives a quit before the next save.
  data.sendReqPaidCoin = true;
  SaveData::Instance().SaveMain();
}

// The two digits after "s:" are separate flags, sent and then falsified, so "s:10" means reported
// and not falsified.
std::string SupportDiamondInfoText::Compose() {
  const SaveMainData& data = SaveData::Data();
  return "id:" + data.guid + " f:" + std::to_string(data.diamond.freeDiamondNum) +
         " p:" + std::to_string(data.diamond.paidDiamondNum) + " s:" + (data.diamond.isDataSended ? "1" : "0") +
         (data.diamond.hasFalsified ? "1" : "0");
}

// The text is a snapshot of the save and shows later changes only after another call.
void SupportDiamondInfoText::Invalidate() { text = Compose(); }
