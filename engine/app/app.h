#pragma once
// The frame loop of a program on the engine: a backend (window or headless), the scenes, input,
// the clock, drawing. Programs derive from App (or configure one) and override OnStart.
//
// Each frame: input → fixed steps → Update in tree order → sequences → frame hooks (tweens) →
// requested scene loads → destroyed nodes swept → draw list built → backend draws it.
#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/render/backend.h"
#include "engine/render/canvas_walk.h"
#include "engine/render/draw_list.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class HeadlessBackend;

struct AppOptions {
  bool headless = false;
  int targetFrameRate = 30;
  int windowWidth = 540;   // the window; the 1080x1920 frame scales into it
  int windowHeight = 960;
  bool forceSoftware = false;
  std::string title = "Sushi";
};

class App {
 public:
  // With no clock: a SystemClock in a window, a ManualClock stepped by the fixed step headless.
  explicit App(AppOptions options, Clock* clock = nullptr);
  virtual ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Opens the backend and registers the engine's component types. False when no backend opens.
  bool Init();
  // Runs until Quit (or the window closes); returns the exit code.
  int Run();
  // Runs exactly this many frames (headless: each one fixed step later on the manual clock).
  void RunFrames(int frames);
  void RunFrame();
  void Quit(int exitCode = 0);
  bool QuitRequested() const { return m_quit; }

  // Writes the last drawn frame to a PNG.
  bool CaptureFrame(const std::filesystem::path& path);

  // Runs every frame after sequences, before drawing (tween managers hang here).
  int AddFrameHook(std::function<void(const FrameTime&)> hook);
  void RemoveFrameHook(int id);

  SceneManager& Scenes() { return m_scenes; }
  Input& GetInput() { return m_input; }
  Backend* GetBackend() { return m_backend.get(); }
  HeadlessBackend* Headless() { return m_headless; }
  FrameTimer& Timer() { return *m_timer; }
  Clock& GetClock() { return *m_clock; }
  const FrameTime& Time() const { return m_timer->Time(); }
  const DrawList& LastDrawList() const { return m_drawList; }
  const AppOptions& Options() const { return m_options; }

  // The running app, for code that has no other way to reach it.
  static App* Current();

 protected:
  // Called once by Run/RunFrames before the first frame: load the first scene here.
  virtual void OnStart() {}
  // Called at the end of every frame, after drawing.
  virtual void OnFrameEnd() {}

 private:
  void EnsureStarted();
  AppOptions m_options;
  std::unique_ptr<Clock> m_ownedClock;
  Clock* m_clock = nullptr;
  std::unique_ptr<FrameTimer> m_timer;
  std::unique_ptr<Backend> m_backend;
  HeadlessBackend* m_headless = nullptr;
  SceneManager m_scenes;
  Input m_input;
  FrameRenderer m_renderer;
  DrawList m_drawList;
  std::vector<InputEvent> m_events;
  struct Hook {
    int id;
    std::function<void(const FrameTime&)> fn;
  };
  std::vector<Hook> m_hooks;
  int m_nextHook = 1;
  bool m_started = false;
  bool m_quit = false;
  bool m_textInput = false;
  int m_exitCode = 0;
};

// Registers every component type of the engine (Image, Text, Button, Canvas, ...).
void RegisterEngineComponents();

}  // namespace engine
