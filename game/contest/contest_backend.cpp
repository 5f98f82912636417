/*
 * Starts the contest service from the build settings and stops it by detaching the client from the
 * quiz data manager. The caller of Start owns the client, and the manager is handed only a raw
 * pointer.
 */
#include "game/contest/contest_backend.h"

#include "engine/core/log.h"
#include "game/catalogue/build_settings.h"
#include "game/contest/diamond_guard.h"
#include "game/contest/quiz_data_manager.h"

namespace ContestBackend {

std::unique_ptr<BackendClient> Start(engine::KeyValueStore& store, const std::string& address) {
  const BuildSettings& settings = BuildSettings::Instance();
  BackendSettings backend = BackendSettings::FromJson(settings.Values());
  if (!address.empty()) backend.address = address;
  std::string guard_key = settings.GetString("DiamondGuardKey");
  // A missing key is logged but does not stop the start-up.
  if (guard_key.empty()) engine::log::Error("DiamondGuardKey missing in the build settings");
  DiamondGuard::SetKey(guard_key);
  auto client = std::make_unique<BackendClient>(backend, store);
  QuizDataManager::Attach(client.get());
  return client;
}

void Stop() { QuizDataManager::Attach(nullptr); }

}  // namespace ContestBackend
