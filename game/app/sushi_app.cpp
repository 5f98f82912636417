/*
 * Runs the game from the command line to the exit status. ParseCommandLine fills the options or
 * ends the program early, and Execute then calls Setup, runs a fixed number of frames or an
 * open-ended loop, and takes the screenshot last. Setup brings up the engine, the components, the
 * data folder, the local backend and the boot object in that order, as later steps use the earlier
 * ones. A first scene that fails to load is remembered in m_startFailed and decides the exit
 * status.
 */
#include "game/app/sushi_app.h"

#include "engine/core/log.h"
#include "game/app/demo_components.h"
#include "game/caption/shot_controller.h"
#include "game/catalogue/build_settings.h"
#include "game/catalogue/content_report.h"
#include "game/screens/game_boot.h"
#include "tools/sim/embedded_backend.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

engine::AppOptions ToAppOptions(const SushiOptions& options) {
  engine::AppOptions app;
  app.headless = options.headless;
  app.forceSoftware = options.software;
  app.title = "Sushi";
  return app;
}

// Tries XDG_DATA_HOME, then HOME, then a folder relative to the working directory. A variable that
// is set but empty counts as unset.
std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/sushi";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/sushi";
  return "sushi-data";
}

// --content-report: the content summary of the source assets as one JSON object on stdout.
int PrintContentReport() {
  ContentReportSources sources;
  sources.assetsFolder = SUSHI_SOURCE_ASSETS;
  sources.requiredKeys = std::string(SUSHI_CONTENT_LISTS_DIR) + "/required_keys.txt";
  sources.requiredSounds = std::string(SUSHI_CONTENT_LISTS_DIR) + "/required_sounds.txt";
  nlohmann::ordered_json report;
  DataError error;
  if (!BuildContentReport(sources, report, error)) {
    // Errors go to stderr so that stdout holds nothing but the JSON.
    std::cerr << "content report: " << error.Text() << "\n";
    return 1;
  }
  std::cout << report.dump(2) << "\n";
  return 0;
}

}  // namespace

// Returns true when the game should run. False means exit now with exitCode, which is not always a
// failure: a printed content report gives 0.
bool SushiApp::ParseCommandLine(int argc, char** argv, SushiOptions& options, int& exitCode) {
  CLI::App cli{"Sushi caption contest"};
  cli.add_flag("--headless", options.headless, "Run without a window, drawing in software");
  cli.add_option("--frames", options.frames, "Run this many frames at the fixed step, then exit")->check(CLI::NonNegativeNumber);
  cli.add_option("--screenshot", options.screenshot, "Write the last frame to this PNG file");
  cli.add_option("--scene", options.scene, "Start in this scene instead of the first one");
  cli.add_option("--data-dir", options.dataDir, "The player's data folder");
  cli.add_flag("--software", options.software, "Use the software renderer in the window");
  bool noLocalContest = false;
  cli.add_flag("--no-local-contest", noLocalContest, "Without a backend address, run no local backend");
  bool contentReport = false;
  cli.add_flag("--content-report", contentReport, "Print a JSON summary of the game's content and exit");
  std::string settingsFile;
  cli.add_option("--settings", settingsFile, "Build settings to use instead of assets/settings.json");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --help through this exception too; exit() prints the matching text and returns
    // 0 for help, or an error code for a bad argument.
    exitCode = cli.exit(error);
    return false;
  }
  // Handled before the content report, so a bad settings file ends with status 2 even when a
  // report was asked for.
  if (!settingsFile.empty()) {
    DataError error;
    if (!BuildSettings::Load(settingsFile, error)) {
      std::cerr << "--settings: " << error.Text() << "\n";
      exitCode = 2;
      return false;
    }
  }
  if (contentReport) {
    exitCode = PrintContentReport();
    return false;
  }
  if (options.dataDir.empty()) options.dataDir = DefaultDataDir();
  options.localContest = !noLocalContest;
  // Execute takes a negative count as no limit, and a headless run has no window to close, so it
  // defaults to one frame. An explicit --frames 0 is kept.
  if (options.headless && options.frames < 0) options.frames = 1;
  return true;
}

// The base class is initialised before the members, so ToAppOptions reads the options before they
// are moved from.
SushiApp::SushiApp(SushiOptions options) : engine::App(ToAppOptions(options)), m_options(std::move(options)) {}
SushiApp::~SushiApp() = default;

std::string SushiApp::FirstScene() const { return GameBoot::kFirstScene; }

void SushiApp::RegisterGameComponents() {
  RegisterDemoComponents();
  RegisterScreensComponents();
  ShotController::RegisterComponents();  // shot views and frames placed by scenes and prefabs
}

void SushiApp::OnStart() {
  std::string scene = m_options.scene.empty() ? FirstScene() : m_options.scene;
  if (!Scenes().Load(scene)) {
    engine::log::Error("Start: scene '" + scene + "' could not be loaded");
    // Quit asks the app to stop, while this flag lets Execute return 1 whichever way the frames
    // were run.
    m_startFailed = true;
    Quit(1);
  }
}

// Returns false if the engine or the boot object cannot be set up; Execute then exits with 1
// before any frame.
bool SushiApp::Setup() {
  if (!Init()) return false;
  RegisterGameComponents();
  if (!m_options.dataDir.empty()) {
    std::error_code ec;
    // The error_code overload reports a failure without throwing, so start-up continues even if
    // the folder cannot be created.
    std::filesystem::create_directories(m_options.dataDir, ec);
  }
  if (m_options.localContest) {
    m_localContest = std::make_unique<tools::EmbeddedBackend>();
    tools::EmbeddedBackend::Options local;
    local.dataDir = m_options.dataDir;
    m_localContest->StartIfNeeded(local);
  }
  m_boot = std::make_unique<GameBoot>();
  GameBoot::Options boot;
  boot.dataDir = m_options.dataDir;
  boot.audio = !m_options.headless;
  // Read only after StartIfNeeded above, and passed on before the boot setup that takes it. With
  // --no-local-contest the field keeps its default.
  if (m_localContest) boot.backendAddress = m_localContest->Address();
  return m_boot->Setup(*this, boot);
}

int SushiApp::Execute() {
  if (!Setup()) return 1;
  if (m_options.frames >= 0) {
    RunFrames(m_options.frames);
  } else {
    Run();
  }
  // Checked before the screenshot, so a failed start writes no image.
  if (m_startFailed) return 1;
  if (!m_options.screenshot.empty()) {
    if (!CaptureFrame(m_options.screenshot)) return 1;
    engine::log::Info("Screenshot written to " + m_options.screenshot);
  }
  return 0;
}
