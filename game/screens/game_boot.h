#pragma once
// What the game needs before its first scene: the build settings, the game data, the platform
// services, the player's save folder and the contest client. The program owns one for its run.
#include <memory>
#include <string>

namespace engine {
class App;
class DesktopServices;
}  // namespace engine
class BackendClient;

class GameBoot {
 public:
  struct Options {
    std::string dataDir;
    bool audio = true;
    bool backend = true;  // false: no contest client (screens that need one report an error)
    std::string backendAddress = "";  // "" = the build settings' "BackendAddress"
  };
  GameBoot();
  ~GameBoot();
  // False (with the reason logged) when the data or the settings cannot be read.
  bool Setup(engine::App& app, const Options& options);

  // The first scene of the game.
  static constexpr const char* kFirstScene = "launch";

 private:
  std::unique_ptr<engine::DesktopServices> m_services;
  std::unique_ptr<BackendClient> m_client;
  int m_hook = 0;
  engine::App* m_app = nullptr;
};

// Registers the screens' components for scene files.
void RegisterScreensComponents();
