/*
 * Drives the frame loop around one clock, one backend and one set of scenes. The constructor
 * prepares the timer, Init opens the backend, and RunFrame carries events through input, scenes
 * and hooks into a draw list that the backend presents. Run and RunFrames repeat RunFrame with a
 * wait in between until the quit flag is set. Without a backend a frame still runs, but reads no
 * events and presents nothing.
 */
#include "engine/app/app.h"

#include "engine/core/log.h"
#include "engine/headless/headless_backend.h"
#include "engine/input/button.h"
#include "engine/render/graphic.h"
#include "engine/render/texture_store.h"
#include "engine/sdl/sdl_window_backend.h"
#include "engine/text/text.h"
#include "engine/widgets/register_widgets.h"

namespace engine {
namespace {
// The first App constructed; a later one does not replace it while it lives.
App* g_app = nullptr;
}

void RegisterEngineComponents() {
  RegisterRenderComponents();
  RegisterTextComponents();
  RegisterInputComponents();
  RegisterWidgetComponents();
}

App* App::Current() { return g_app; }

// A clock passed in is not owned and must outlive the App.
App::App(AppOptions options, Clock* clock) : m_options(std::move(options)) {
  if (clock) {
    m_clock = clock;
  } else {
    if (m_options.headless) m_ownedClock = std::make_unique<ManualClock>();
    else m_ownedClock = std::make_unique<SystemClock>();
    m_clock = m_ownedClock.get();
  }
  m_timer = std::make_unique<FrameTimer>(*m_clock, m_options.targetFrameRate);
  SceneManager::SetCurrent(&m_scenes);
  if (!g_app) g_app = this;
}

App::~App() {
  // Scenes go before the backend, so components see a complete engine while they are destroyed.
  m_scenes.UnloadAll();
  // Cleared after the scenes are unloaded, so components can still reach App::Current while being
  // destroyed.
  if (g_app == this) g_app = nullptr;
  if (SceneManager::Current() == &m_scenes) SceneManager::SetCurrent(nullptr);
}

bool App::Init() {
  RegisterEngineComponents();
  if (m_options.headless) {
    auto headless = CreateHeadlessBackend();
    // A plain pointer into the object m_backend owns, taken before the move empties the local one.
    m_headless = headless.get();
    m_backend = std::move(headless);
  } else {
    WindowOptions window;
    window.title = m_options.title;
    window.width = m_options.windowWidth;
    window.height = m_options.windowHeight;
    window.forceSoftware = m_options.forceSoftware;
    m_backend = CreateSdlWindowBackend(window);
  }
  if (!m_backend) return false;
  log::Info(std::string("Engine: ") + m_backend->Name() + " backend, " + std::to_string(m_options.targetFrameRate) + " fps");
  return true;
}

void App::EnsureStarted() {
  if (m_started) return;
  // Set before the call, so an OnStart that runs a frame itself is not started again.
  m_started = true;
  OnStart();
}

// Ids count up from 1 and are not reused, so an old id cannot remove a newer hook.
int App::AddFrameHook(std::function<void(const FrameTime&)> hook) {
  m_hooks.push_back({m_nextHook, std::move(hook)});
  return m_nextHook++;
}

void App::RemoveFrameHook(int id) {
  std::erase_if(m_hooks, [id](const Hook& h) { return h.id == id; });
}

void App::RunFrame() {
  EnsureStarted();
  const FrameTime& time = m_timer->BeginFrame();
  m_events.clear();
  if (m_backend) m_backend->PollEvents(m_events);
  for (const InputEvent& event : m_events) {
    // Only sets the flag; the rest of this frame still runs.
    if (event.type == InputEvent::Type::Quit) Quit();
  }
  m_input.Process(m_events, m_scenes);
  // The backend is told only when the wish changes, not every frame.
  if (m_backend && m_input.WantsTextInput() != m_textInput) {
    m_textInput = m_input.WantsTextInput();
    m_backend->SetTextInput(m_textInput);
  }
  m_scenes.FixedUpdate(time.fixedDeltaTime, time.fixedSteps);
  m_scenes.Update(time.deltaTime);
  m_scenes.StepSequences(time.deltaTime);
  // Iterating over a copy lets hooks add or remove hooks. One added now first runs next frame; one
  // removed now may still run in this one.
  std::vector<Hook> hooks = m_hooks;
  for (auto& hook : hooks) hook.fn(time);
  m_scenes.ApplyRequestedLoads();
  m_scenes.RemoveDestroyed();
  m_renderer.Build(m_scenes, m_drawList);
  if (m_backend) m_backend->Present(m_drawList, TextureStore::Shared());
  OnFrameEnd();
}

void App::RunFrames(int frames) {
  for (int i = 0; i < frames && !m_quit; ++i) {
    RunFrame();
    // A manual clock jumps to the next frame; a system clock sleeps until it is due.
    m_timer->WaitForNextFrame();
  }
}

int App::Run() {
  while (!m_quit) {
    RunFrame();
    m_timer->WaitForNextFrame();
  }
  return m_exitCode;
}

void App::Quit(int exitCode) {
  m_quit = true;
  m_exitCode = exitCode;
}

bool App::CaptureFrame(const std::filesystem::path& path) {
  if (!m_backend) return false;
  std::string error;
  if (!m_backend->CaptureFrame(path, &error)) {
    log::Error("Capture: " + error);
    return false;
  }
  return true;
}

}  // namespace engine
