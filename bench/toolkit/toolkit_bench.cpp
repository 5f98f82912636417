// Figures of the toolkit's per-frame work: what playing an effect costs (time and allocations), and
// how long a frame of many running tweens and curve animators takes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/services/simulated_audio.h"
#include "game/toolkit/curve_animator.h"
#include "game/toolkit/sound_manager.h"
#include "game/toolkit/tween_manager.h"

namespace {
size_t g_allocations = 0;
}

void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Publish(uint64_t frame) {
  engine::FrameTime time;
  time.deltaTime = 1.0f / 30.0f;
  time.frameCount = frame;
  time.time = frame / 30.0;
  engine::SetCurrentFrameTime(time);
}

}  // namespace

int main() {
  engine::SceneManager scenes;
  engine::SceneManager::SetCurrent(&scenes);
  engine::Scene* scene = scenes.Create("bench");
  double now = 0;
  engine::SimulatedAudio audio(engine::ResourceFiles(std::vector<std::filesystem::path>{}), [&] { return now; });
  for (int i = 0; i < 40; ++i) audio.AddClip("Audio/SE/effect" + std::to_string(i), 0.01);
  engine::MemoryKeyValueStore store;
  auto* sound = scene->CreateRoot("Sound")->AddComponent<Zuno::SoundManager>(&audio, &store);

  // Effects: one a frame per name, every frame a new one (channels free up as clips end).
  const int plays = 200000;
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("effect" + std::to_string(i));
  size_t before = g_allocations;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < plays; ++i) {
    Publish(i);
    now += 1.0 / 30.0;
    sound->PlaySe(names[i % 40]);
    sound->Update(1.0f / 30.0f);
  }
  double elapsed = Seconds(start);
  std::printf("PlaySe + Update: %.3f us a frame, %.3f allocations a play (%d plays)\n", elapsed / plays * 1e6,
              static_cast<double>(g_allocations - before) / plays, plays);

  // A screen full of motion: 500 curve animators looping and 500 tweens at a time.
  for (int i = 0; i < 500; ++i) {
    auto* animator = scene->CreateRoot("Anim" + std::to_string(i))->AddComponent<Zuno::CurveAnimator>();
    animator->style = Zuno::CurveAnimator::EStyle::Loop;
    animator->enablePosition = animator->enableScale = animator->enableRotation = true;
    animator->positionTo = {100, 50, 0};
    animator->rotationTo = 90;
    animator->Play();
  }
  std::vector<engine::Node*> boxes;
  for (int i = 0; i < 500; ++i) boxes.push_back(scene->CreateRoot("Box" + std::to_string(i)));
  const int frames = 2000;
  start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    Publish(plays + f);
    if (f % 15 == 0) {
      for (engine::Node* box : boxes) Zuno::Tween::TweenExtentions::TwMove(box, float(f % 300), 0, 0, 0.5f);
    }
    scenes.Update(1.0f / 30.0f);
    scenes.StepSequences(1.0f / 30.0f);
  }
  elapsed = Seconds(start);
  // Proof that the work was done: the last animator is mid-cycle, the boxes have moved.
  auto* last = scene->Find("Anim499")->GetComponent<Zuno::CurveAnimator>();
  std::printf("(animator playing %d at %.3f s of its cycle; box moved to x %.1f)\n", last->IsPlaying(),
              last->Counter(), boxes.back()->Rect().LocalPosition().x);
  std::printf("500 looping curve animators + 500 tweens: %.3f ms a frame (%d frames)\n", elapsed / frames * 1e3,
              frames);
  scenes.UnloadAll();
  engine::SceneManager::SetCurrent(nullptr);
  return 0;
}
