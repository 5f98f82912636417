/*
 * Keeps the open modal screens in a stack, pausing the old top when another opens and waking the
 * rooms once the last one closes. Screens register by type; ShutEnter looks the type up among the
 * registered ones and pushes it, while ShutOut searches the stack itself. ReorderShut derives the
 * drawing orders from the stack positions. Update passes a back press to OnBackKey, which acts on
 * the top screen, or on the rooms when none is open.
 */
#include "game/screens/shut_manager.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/catalogue/message_database.h"
#include "game/screens/dialog_panel.h"
#include "game/screens/room_manager.h"
#include "game/screens/scene_loader.h"
#include "game/screens/screen_util.h"
#include "game/screens/shut_canvas.h"
#include "game/state/save_data.h"

namespace {
RoomManager* Rooms() { return RoomManager::HasInstance() ? RoomManager::Instance() : nullptr; }
}  // namespace

// Called from each screen's Start. There is one slot per type, so a later screen of the same type
// replaces the earlier. The immediate close makes the screen start hidden and without input.
void ShutManager::AddShutManagement(ShutCanvas* shut) {
  int index = static_cast<int>(shut->shutType);
  if (index < 0 || index >= kShutTypeCount) {
    engine::log::Error("ShutManager: shut type out of range on " + shut->GetNode().Name());
    return;
  }
  shutCanvasList[index] = shut;
  shut->ShutDisable(SHUT_MOVE_TYPE::IMMEDIATE);
}

// The slots and the stack hold plain pointers, so a screen being destroyed has to leave both. A
// slot is cleared only if it still points to this screen, not to a later one of the same type.
void ShutManager::RemoveShutManagement(ShutCanvas* shut) {
  for (auto& entry : shutCanvasList) {
    if (entry == shut) entry = nullptr;
  }
  auto next = std::make_shared<std::vector<ShutCanvas*>>();
  for (ShutCanvas* s : *shutStack) {
    if (s != shut) next->push_back(s);
  }
  shutStack = next;
}

bool ShutManager::HasRegistered(SHUT_TYPE type) const { return Registered(type) != nullptr; }

ShutCanvas* ShutManager::Registered(SHUT_TYPE type) const {
  int index = static_cast<int>(type);
  return index >= 0 && index < kShutTypeCount ? shutCanvasList[index] : nullptr;
}

ShutCanvas* ShutManager::TopShut() const { return shutStack->empty() ? nullptr : shutStack->back(); }

bool ShutManager::Contains(SHUT_TYPE type) const {
  for (ShutCanvas* shut : *shutStack) {
    if (shut->shutType == type) return true;
  }
  return false;
}

void ShutManager::ShutEnter(SHUT_TYPE type, SHUT_MOVE_TYPE move) {
  ShutCanvas* shut = Registered(type);
  if (!shut) {
    // A caller that may come before the screen exists waits for HasRegistered.
    engine::log::Error(std::string("ShutEnter error: shutType ") + ShutTypeName(type) + " has not registered");
    return;
  }
  // The old top loses input before the new screen is enabled; the rooms stay paused until ShutOut
  // empties the stack.
  if (ShutCanvas* top = TopShut()) top->ShutPause();
  if (RoomManager* rooms = Rooms()) rooms->PauseRooms();
  shut->ShutEnable(move);
  auto next = std::make_shared<std::vector<ShutCanvas*>>(*shutStack);
  next->push_back(shut);
  shutStack = next;
  ReorderShut();
}

void ShutManager::ShutOut(SHUT_TYPE type, SHUT_MOVE_TYPE move) {
  ShutCanvas* found = nullptr;
  for (ShutCanvas* shut : *shutStack) {
    if (shut->shutType == type) {
      found = shut;
      break;
    }
  }
  if (!found) {
    engine::log::Error(std::string("ShutOut error: shutType ") + ShutTypeName(type) +
                       " doesn't contain in current shutStack");
    return;
  }
  // The closing screen leaves the stack at once, though its motion may run on for some frames, so
  // what lies below takes input again already during it.
  found->ShutDisable(move);
  auto next = std::make_shared<std::vector<ShutCanvas*>>();
  for (ShutCanvas* shut : *shutStack) {
    if (shut->shutType != type) next->push_back(shut);
  }
  shutStack = next;
  if (shutStack->empty()) {
    if (RoomManager* rooms = Rooms()) rooms->ResumeRooms();
  } else {
    TopShut()->ShutResume();
    ReorderShut();
  }
}

// With screens A, B and C the orders are 20, 21 and 22; once B is closed, C moves to 21.
void ShutManager::ReorderShut() {
  const auto& stack = *shutStack;
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->SetShutHeight(static_cast<int>(i));
}

void ShutManager::AskQuit() {
  if (!DialogPanel::HasInstance()) {
    engine::log::Error("AskQuit: no dialog in the scene");
    return;
  }
  DialogPanel::Instance()->Setup(Screens::Message("confirm_quit"), [] { Screens::QuitApplication(); }, true);
}

// With neither the callback nor a scene loader this is false, so the back key does nothing.
bool ShutManager::LoadingFinished() {
  if (isLoadingFinished) return isLoadingFinished();
  return SceneLoader::HasInstance() && SceneLoader::Instance()->IsLoadingFinished();
}

void ShutManager::Update(float) {
  engine::Input* input = engine::Input::Current();
  if (input && input->BackPressed()) OnBackKey();
}

void ShutManager::OnBackKey() {
  if (!LoadingFinished()) return;
  ShutCanvas* top = TopShut();
  if (!top) {
    RoomManager* rooms = Rooms();
    if (rooms && rooms->CurrentRoomType() != ROOM_TYPE::STUDIO) {
      rooms->GoToStudio();
    } else {
      AskQuit();
    }
    return;
  }
  switch (BackKeyRuleOf(top->shutType)) {
    case BackKeyRule::NOTHING:
      return;
    case BackKeyRule::CLOSE:
      ShutOut(top->shutType, SHUT_MOVE_TYPE::NORMAL);
      return;
    case BackKeyRule::SCREEN_AFTER_TUTORIAL:
      if (!SaveData::Data().hasTutorialFinished) return;
      [[fallthrough]];
    case BackKeyRule::SCREEN:
      if (top->onBackKey) {
        top->onBackKey();
      } else {
        engine::log::Warning(std::string("Back key: ") + ShutTypeName(top->shutType) + " has no back action");
      }
      return;
  }
}
