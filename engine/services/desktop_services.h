#pragma once
// Every platform service of this desktop, made and owned in one place. The program makes one at
// start, publishes it with SetCurrentServices and keeps it for its whole run.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/ad_service.h"
#include "engine/services/audio.h"
#include "engine/services/data_folder.h"
#include "engine/services/desktop_outbox.h"
#include "engine/services/file_key_value_store.h"
#include "engine/services/platform.h"
#include "engine/services/services.h"

namespace engine {

struct DesktopServiceOptions {
  std::string application = "sushi";
  std::optional<std::filesystem::path> dataDir;  // from --data-dir
  std::string backendAddress;                    // empty: the backend runs inside the game
  std::function<void()> quit;
  std::function<bool(const std::filesystem::path&)> capture;
  bool audio = true;  // false: silent, no device opened
};

class DesktopServices {
 public:
  explicit DesktopServices(const DesktopServiceOptions& options);
  ~DesktopServices();

  // The pointers of every service, for SetCurrentServices.
  Services View();
  // Once a frame: delivers due notifications.
  void Update();

  DataFolder& Data() { return m_data; }
  FileKeyValueStore& Store() { return *m_store; }
  Audio& GetAudio() { return *m_audio; }
  HouseAdService& Ads() { return m_ads; }

 private:
  DataFolder m_data;
  std::unique_ptr<FileKeyValueStore> m_store;
  std::unique_ptr<Audio> m_audio;
  DesktopPlatform m_platform;
  BackendReachability m_reachability;
  DesktopOutbox m_outbox;
  DesktopNotifications m_notifications;
  DesktopShareSheet m_share;
  DesktopAttribution m_attribution;
  FunctionScreenCapture m_capture;
  HouseAdService m_ads;
};

}  // namespace engine
