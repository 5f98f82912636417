// One frame of the home room with the yes/no dialog opening over it, on the headless backend: the
// whole frame (input, behaviours, sequences, tweens, the draw list) as the game runs it. The
// dialog is reopened every time its open motion ends, so every measured frame moves it.
// The headless backend rasterises only frames that are captured; BM_HomeRoomDialogFrameDrawn
// adds the software rasterisation of each frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "engine/core/log.h"
#include "engine/headless/headless_backend.h"
#include "game/app/sushi_app.h"
#include "game/screens/dialog_panel.h"
#include "game/screens/scene_loader.h"
#include "game/screens/shut_canvas.h"
#include "game/screens/shut_manager.h"
#include "game/state/save_data.h"

namespace {

namespace fs = std::filesystem;

struct Game {
  fs::path dir = fs::temp_directory_path() / ("screens_bench_" + std::to_string(std::random_device{}()));
  std::unique_ptr<SushiApp> app;

  Game() {
    engine::log::SetLevel(engine::log::Level::Warning);
    SushiOptions options;
    options.headless = true;
    options.dataDir = dir.string();
    app = std::make_unique<SushiApp>(options);
    if (!app->Setup()) std::abort();
    engine::log::SetLevel(engine::log::Level::Warning);
    for (int i = 0; i < 600 && !(SceneLoader::HasInstance() && SceneLoader::Instance()->IsLoadingFinished()); ++i) {
      app->RunFrames(1);
    }
    // Past the terms screen, in the home room.
    SaveData::Data().isAgreePrivacy = true;
    if (ShutManager::Instance()->Contains(SHUT_TYPE::CONFIRM_POLICY)) {
      ShutManager::Instance()->ShutOut(SHUT_TYPE::CONFIRM_POLICY, SHUT_MOVE_TYPE::IMMEDIATE);
    }
    app->RunFrames(30);
  }
  ~Game() {
    app.reset();
    fs::remove_all(dir);
  }
  void FrameWithDialogOpening() {
    ShutManager* shuts = ShutManager::Instance();
    ShutCanvas* dialog = shuts->Registered(SHUT_TYPE::DIALOG);
    if (!shuts->Contains(SHUT_TYPE::DIALOG) || !dialog->IsAnimating()) {
      if (shuts->Contains(SHUT_TYPE::DIALOG)) shuts->ShutOut(SHUT_TYPE::DIALOG, SHUT_MOVE_TYPE::IMMEDIATE);
      DialogPanel::Instance()->Setup("お店を閉めて、アプリを終了しますか？", {}, true);
    }
    app->RunFrames(1);
  }
};

void BM_HomeRoomDialogFrame(benchmark::State& state) {
  Game game;
  for (auto _ : state) game.FrameWithDialogOpening();
  state.SetLabel("CPU time per frame");
}
BENCHMARK(BM_HomeRoomDialogFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_HomeRoomDialogFrameDrawn(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    game.FrameWithDialogOpening();
    benchmark::DoNotOptimize(game.app->Headless()->Frame());
  }
  state.SetLabel("CPU time per frame, rasterised in software");
}
BENCHMARK(BM_HomeRoomDialogFrameDrawn)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
