// Scene files are outside input: any bytes must load (or fail with a log line) and draw without
// crashing, whatever the fields hold.
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/button.h"
#include "engine/render/canvas_walk.h"
#include "engine/render/graphic.h"
#include "engine/text/text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    engine::log::SetLevel(engine::log::Level::Error);
    engine::RegisterRenderComponents();
    engine::RegisterTextComponents();
    engine::RegisterInputComponents();
    return true;
  }();
  (void)once;
  nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
  if (document.is_discarded()) return 0;
  engine::SceneManager scenes;
  if (!scenes.LoadJson("fuzz", document, "fuzz.json")) return 0;
  scenes.Update(1.0f / 30);
  scenes.StepSequences(1.0f / 30);
  engine::FrameRenderer renderer;
  engine::DrawList list;
  renderer.Build(scenes, list);
  return 0;
}
