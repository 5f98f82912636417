#pragma once
// The stack of open modal screens: registration by type, opening and closing with their motions,
// drawing orders, input to the top screen only (or to the rooms when none is open), and the back key.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "game/screens/screen_types.h"
#include "game/toolkit/singletons.h"

class ShutCanvas;

class ShutManager : public Zuno::SceneSingleton<ShutManager> {
 public:
  static constexpr int kShutDepthBase = 20;

  void ShutEnter(SHUT_TYPE type, SHUT_MOVE_TYPE move);
  void ShutOut(SHUT_TYPE type, SHUT_MOVE_TYPE move);
  ShutCanvas* TopShut() const;
  int ShutStackSize() const { return static_cast<int>(shutStack->size()); }
  bool HasRegistered(SHUT_TYPE type) const;
  ShutCanvas* Registered(SHUT_TYPE type) const;
  // The stack, bottom first. Each change replaces the whole sequence, so a holder of an old one
  // can go on iterating it.
  std::shared_ptr<const std::vector<ShutCanvas*>> ShutStack() const { return shutStack; }
  bool Contains(SHUT_TYPE type) const;

  // The yes/no dialog with "confirm_quit"; yes ends the application.
  void AskQuit();
  void AddShutManagement(ShutCanvas* shut);
  void RemoveShutManagement(ShutCanvas* shut);
  void ReorderShut();
  // What the back key does now (also called by the frame's back-key check).
  void OnBackKey();

  // Whether the scene loader has finished; until then the back key is ignored. By default the
  // scene loader of the scene is asked.
  std::function<bool()> isLoadingFinished;

  void Update(float deltaTime) override;

 private:
  bool LoadingFinished();
  std::array<ShutCanvas*, kShutTypeCount> shutCanvasList{};
  std::shared_ptr<const std::vector<ShutCanvas*>> shutStack = std::make_shared<const std::vector<ShutCanvas*>>();
};
