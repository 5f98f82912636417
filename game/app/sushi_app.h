#pragma once
// The game program: reads the command line, opens the window (or runs headless), registers the
// game's component types and starts the first scene. Start-up of the game itself extends this.
#include "engine/app/app.h"

#include <memory>
#include <string>

class GameBoot;
namespace tools {
class EmbeddedBackend;
}

struct SushiOptions {
  bool headless = false;
  int frames = -1;          // -1: run until the window closes
  std::string screenshot;   // written after the last frame
  std::string scene;        // instead of the first scene
  std::string dataDir;      // the player's data folder
  bool software = false;
  // Without a backend address in the settings: run the backend and simulated players locally.
  // The command line turns it on (--no-local-contest off); programs embedding the app choose.
  bool localContest = false;
};

class SushiApp : public engine::App {
 public:
  // Parses the command line; false (with `exitCode` set) when the program should stop at once.
  static bool ParseCommandLine(int argc, char** argv, SushiOptions& options, int& exitCode);

  explicit SushiApp(SushiOptions options);
  ~SushiApp() override;
  // Opens the backend and registers every component type; false when no backend opens.
  bool Setup();
  // Sets up, runs the program as the options say and returns the process exit code.
  int Execute();

  const SushiOptions& Options() const { return m_options; }
  // The scene the game starts in when none is asked for.
  virtual std::string FirstScene() const;

 protected:
  // Registers the game's component types so scene files can place them.
  virtual void RegisterGameComponents();
  void OnStart() override;

 private:
  SushiOptions m_options;
  // The local contest when the settings name no backend; outlives the contest client of m_boot.
  std::unique_ptr<tools::EmbeddedBackend> m_localContest;
  std::unique_ptr<GameBoot> m_boot;
  bool m_startFailed = false;
};
