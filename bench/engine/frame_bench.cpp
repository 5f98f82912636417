// CPU time of one frame (update, layout, draw list) of a 500-node scene holding 2,000 glyphs of
// unchanging text, headless. Prints the median and spread, the shapings done in steady frames,
// and the draw calls per frame.
#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/headless/headless_backend.h"
#include "engine/render/atlas.h"
#include "engine/render/canvas.h"
#include "engine/render/canvas_walk.h"
#include "engine/render/image.h"
#include "engine/text/text.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The clock counts the CPU time of the calling thread alone, so time spent asleep or in other
// threads does not enter a frame's figure.
double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Gives part of the scene something that moves in steady frames while the text stays as it is, so
// layout and draw list have work to do but no text needs shaping again.
struct Sway : engine::Behaviour {
  float t = 0;
  void Update(float dt) override {
    t += dt;
    // The angle climbs from -5 to 4.5 in 20 steps of 0.5 and then jumps back. At t = 0.5 the step
    // is 15, which gives 5 * (15 - 10) / 10 = 2.5.
    GetNode().Rect().rotation.z = 5.0f * static_cast<float>((static_cast<int>(t * 30) % 20) - 10) / 10.0f;
  }
};

// 1 canvas + 20 panels, each with 19 images (18 in the last) and 5 texts of 20 characters:
// 500 nodes, 2,000 glyphs.
int BuildScene(engine::Scene& scene) {
  int nodes = 0;
  engine::Node* canvas = scene.CreateRoot("Canvas");
  ++nodes;
  canvas->Rect().Stretch();
  canvas->AddComponent<engine::Canvas>();
  // The sprite may be missing; the images then keep their default look and the node count stays
  // the same.
  const engine::Sprite* sprite = engine::AtlasStore::Shared().FindSprite("demo", "button");
  const std::string line = "すし屋のネタ帳：マグロとサーモン１２番目";  // 20 characters
  for (int p = 0; p < 20; ++p) {
    engine::Node* panel = canvas->CreateChild("Panel" + std::to_string(p));
    ++nodes;
    // Panels stand four to a row: panel 7 is column 3 of row 1, at (810, 380).
    panel->Rect().Anchor({0, 0}).Pivot({0, 0}).Position({static_cast<float>((p % 4) * 270), static_cast<float>((p / 4) * 380)}).SizeDelta({260, 370});
    // The shorter last panel makes the sum exact: 19 * 19 + 18 = 379 images, with 100 texts, 20
    // panels and the canvas, are 500 nodes.
    const int images = p == 19 ? 18 : 19;
    for (int i = 0; i < images; ++i) {
      engine::Node* child = panel->CreateChild("Image" + std::to_string(i));
      ++nodes;
      child->Rect().Anchor({0, 0}).Pivot({0, 0}).Position({static_cast<float>((i % 5) * 50), static_cast<float>((i / 5) * 50)}).SizeDelta({48, 48});
      auto* image = child->AddComponent<engine::Image>();
      if (sprite && i % 2 == 0) {
        image->SetSprite(sprite);
        image->type = engine::Image::Type::Sliced;
      }
      // Images 0, 4, 8, 12 and 16 sway, five in each panel whether it has 18 or 19, so 100 nodes
      // turn.
      if (i % 4 == 0) child->AddComponent<Sway>();
    }
    for (int k = 0; k < 5; ++k) {
      engine::Node* label = panel->CreateChild("Text" + std::to_string(k));
      ++nodes;
      // The images end at y 198, and five labels of 34 from y 200 end at 370, the height of the
      // panel.
      label->Rect().Anchor({0, 0}).Pivot({0, 0}).Position({0, 200.0f + k * 34}).SizeDelta({260, 34});
      auto* text = label->AddComponent<engine::Text>();
      text->SetFontSize(12);
      text->SetText(line);
    }
  }
  return nodes;
}

}  // namespace

int main() {
  engine::SceneManager scenes;
  engine::Scene* scene = scenes.Create("bench");
  int nodes = BuildScene(*scene);
  engine::FrameRenderer renderer;
  engine::DrawList list;
  engine::ManualClock clock;
  engine::FrameTimer timer(clock, 30);

  // One frame runs in a fixed order: behaviours and sequences change the scene, destroyed nodes
  // are removed, and only then is the draw list built from what is left.
  auto frame = [&] {
    const engine::FrameTime& time = timer.BeginFrame();
    scenes.FixedUpdate(time.fixedDeltaTime, time.fixedSteps);
    scenes.Update(time.deltaTime);
    scenes.StepSequences(time.deltaTime);
    scenes.RemoveDestroyed();
    renderer.Build(scenes, list);
    timer.WaitForNextFrame();
  };
  for (int i = 0; i < 10; ++i) frame();  // warm-up: fonts load, text shapes once

  size_t glyphs = 0;
  // Counting goes through Quads(), so it is done before shapesBefore is read; a shaping it might
  // cause is not held against the steady frames.
  scene->Visit([&](engine::Node& node) {
    if (auto* text = node.GetComponent<engine::Text>()) glyphs += text->Quads().size();
  });

  const int kFrames = 300;
  // The vector has its full size from the start, so storing a sample allocates nothing.
  std::vector<double> cpu(kFrames);
  const uint64_t shapesBefore = engine::Text::ShapeCount();
  for (int i = 0; i < kFrames; ++i) {
    double start = ThreadCpuSeconds();
    frame();
    cpu[i] = (ThreadCpuSeconds() - start) * 1000.0;
  }
  const uint64_t shapes = engine::Text::ShapeCount() - shapesBefore;
  std::sort(cpu.begin(), cpu.end());

  // One real submit through the software backend, to count the renderer's draw calls.
  auto backend = engine::CreateHeadlessBackend();
  // The value stays -1 when there is no backend. The list presented is the one left by the last
  // measured frame, and this happens after the timing, so it costs the figures nothing.
  int drawCalls = -1;
  if (backend) {
    backend->Present(list, engine::TextureStore::Shared());
    drawCalls = backend->LastDrawCalls();
  }

  std::printf("scene: %d nodes, %zu glyphs, %zu quads in the draw list\n", nodes, glyphs, list.QuadCount());
  std::printf("frame CPU time over %d frames (update + layout + draw list): median %.3f ms, p10 %.3f ms, p90 %.3f ms, max %.3f ms\n",
              kFrames, cpu[kFrames / 2], cpu[kFrames / 10], cpu[kFrames * 9 / 10], cpu.back());
  std::printf("shapings in %d unchanged frames: %llu\n", kFrames, static_cast<unsigned long long>(shapes));
  std::printf("draw calls per frame: %zu commands in the list, %d submitted\n", list.Commands().size(), drawCalls);
  // A single shaping during the 300 frames fails the run, since the text never changed.
  return shapes == 0 ? 0 : 1;
}
