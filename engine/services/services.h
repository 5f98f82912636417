#pragma once
// The platform services of the running game, set up once by the application (or a test) and
// reached by game code that has no other way to them. A port swaps the implementations here.
namespace engine {

class Audio;
class KeyValueStore;
class DataFolder;
class Platform;
class ReachabilityService;

class LocalNotifications;
class ShareSheet;
class InstallAttribution;
class ScreenCapture;
class AdService;

struct Services {
  Audio* audio = nullptr;
  KeyValueStore* store = nullptr;
  DataFolder* dataFolder = nullptr;
  Platform* platform = nullptr;
  ReachabilityService* reachability = nullptr;
  LocalNotifications* notifications = nullptr;
  ShareSheet* share = nullptr;
  InstallAttribution* attribution = nullptr;
  ScreenCapture* capture = nullptr;
  AdService* ads = nullptr;
};

// The current services; every pointer is null until set.
Services& CurrentServices();
void SetCurrentServices(const Services& services);

}  // namespace engine
