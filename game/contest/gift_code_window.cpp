/*
 * Redeems a gift code in two backend round trips: a lookup by the typed text, then a delete of the
 * object found, whose success leads to the credit and the save. The callbacks capture the hooks
 * and the client pointer by value and never the window itself, so they can run after it is
 * destroyed. Each request has its own LoadIn and LoadOut pair, and each way out of the flow shows
 * a message and closes the screen where those hooks are set.
 */
#include "game/contest/gift_code_window.h"

#include "engine/core/log.h"
#include "game/contest/backend_client.h"
#include "game/contest/contest_object_reader.h"
#include "game/contest/diamond_manager.h"
#include "game/contest/quiz_data_manager.h"
#include "game/state/game_setup.h"
#include "game/state/save_data.h"

namespace {

// The screen may be gone by the time the backend answers: copies of its hooks are used.
struct Hooks {
  std::function<void(const std::string&, bool)> showMessage;
  std::function<void()> startDiamondAnimation;
  std::function<void()> closeScreen;

  void Finish(const std::string& key, bool success) const {
    if (showMessage) showMessage(key, success);
    if (closeScreen) closeScreen();
  }
};

void Redeem(BackendClient* client, const Hooks& hooks, const std::string& object_id, int amount) {
  LoadingPanel::LoadIn();
  client->Delete(GiftCodeWindow::NCMBGiftCodeQuery::GiftCode, object_id, [hooks, amount](const BackendStatus& status) {
    LoadingPanel::LoadOut();
    if (!status.success) {
      // Redeemed elsewhere a moment ago, or the backend could not be reached: nothing is credited.
      engine::log::Error("gift code delete error : " +
                         (status.error ? status.error->message + " " + status.error->code : std::string()));
      hooks.Finish("error_gift_confirm", false);
      return;
    }
    // Finish is not used here because the credit, the save and the animation have to run between
    // the message and the closing.
    if (hooks.showMessage) hooks.showMessage("success_gift_code", true);
    DiamondManager::Instance().AddFree(amount);
    SaveData::Instance().SaveMain();
    if (hooks.startDiamondAnimation) hooks.startDiamondAnimation();
    if (hooks.closeScreen) hooks.closeScreen();
  });
}

}  // namespace

void GiftCodeWindow::ReceiveSpecialGift() {
  Hooks hooks{showMessage, startDiamondAnimation, closeScreen};
  BackendClient* backend = client ? client : QuizDataManager::Client();
  if (!backend) {
    hooks.Finish("error_gift_confirm", false);
    return;
  }
  std::string code = inputText ? inputText() : "";
  BackendQuery query;
  query.EqualTo(NCMBGiftCodeKeys::Code, code).Limit(1);
  LoadingPanel::LoadIn();
  backend->Find(NCMBGiftCodeQuery::GiftCode, query,
               [backend, hooks](const BackendStatus& status, const std::vector<nlohmann::json>& objects) {
                 LoadingPanel::LoadOut();
                 // A lookup that succeeds but matches nothing gets the same message as a failed
                 // one. objects.front() below relies on the empty list being turned away here.
                 if (!status.success || objects.empty()) {
                   hooks.Finish("error_gift_confirm", false);
                   return;
                 }
                 const nlohmann::json& gift = objects.front();
                 int amount = ContestObjects::ToInt32(gift, NCMBGiftCodeKeys::Amount, 0);
                 std::string object_id = ContestObjects::Text(gift, "objectId");
                 // Zero is also the fallback given to ToInt32 above. Stopping before Redeem leaves
                 // the code's object on the backend.
                 if (amount == 0) {
                   hooks.Finish("error_gift_support", false);
                   return;
                 }
                 if (object_id.empty()) {
                   hooks.Finish("error_gift_confirm", false);
                   return;
                 }
                 Redeem(backend, hooks, object_id, amount);
               });
}
