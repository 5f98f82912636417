/*
 * Fills one entry of the collection list with a shot, its use count and a cover. Set drives
 * everything, and a child that was not found by name is skipped, so an entry without a count or a
 * cover still shows its shot.
 */
#include "game/caption/shot_frame_in_bokeneta_scene.h"

#include "engine/core/node.h"
#include "engine/text/text.h"
#include "game/caption/shot_controller.h"
#include "game/catalogue/message_database.h"

void ShotFrameInBokenetaScene::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  for (auto [key, out] : {std::pair{"numText", &numTextName}, std::pair{"blockObj", &blockObjName}}) {
    auto it = data.find(key);
    if (it == data.end()) continue;
    if (it->is_string()) *out = it->get<std::string>();
    else context.Warn(std::string("\"") + key + "\" is not a string");
  }
}

void ShotFrameInBokenetaScene::findParts() {
  if (partsFound) return;
  // Set before the lookups, so a part that is missing is not searched for again. The names must
  // therefore be final before the first call.
  partsFound = true;
  engine::Node& node = GetNode();
  shotCtrl = node.GetComponentInChildren<ShotController>(true);
  if (engine::Node* found = node.FindDeep(numTextName)) numText = found->GetComponent<engine::Text>();
  blockObj = node.FindDeep(blockObjName);
}

void ShotFrameInBokenetaScene::Awake() { findParts(); }

void ShotFrameInBokenetaScene::Set(const std::string& genre_name, const std::string& shot_name, int num, bool is_open) {
  findParts();
  if (shotCtrl) {
    shotCtrl->ReleaseData();
    shotCtrl->Init();
    shotCtrl->LoadShotData(genre_name, shot_name);
    shotCtrl->SetTextMode(ShotController::TEXT_MODE::BOKE);
  }
  // Param1 sits on a shared instance, so it is written right before the message is fetched, for
  // each entry anew.
  TagProcessor::Instance().Param1 = std::to_string(num);
  if (numText) numText->SetText(MessageDatabase::Entity().GetText("netamoto_use_num"));
  if (blockObj) blockObj->SetActive(!is_open);
}
