#pragma once
// A scene and a fixed-step frame loop for toolkit tests: input-free frames of updates then sequences,
// with one manual clock that the simulated audio also reads.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/clock.h"
#include "engine/core/scene.h"

class ToolkitFixture : public ::testing::Test {
 protected:
  ToolkitFixture() {
    engine::SceneManager::SetCurrent(&scenes);
    scene = scenes.Create("test");
    SetFrameRate(30);
  }
  ~ToolkitFixture() override {
    scenes.UnloadAll();
    engine::SceneManager::SetCurrent(nullptr);
  }

  void SetFrameRate(int fps) {
    step = 1.0f / static_cast<float>(fps);
    PublishTime();
  }

  // One frame: the clock moves by a step, behaviours update, `during` runs as game code in an
  // update would, then sequences run. A sequence started during a frame is first stepped next frame.
  void Frame(const std::function<void()>& during = {}) {
    now += step;
    ++frames;
    PublishTime();
    scenes.Update(step);
    if (during) during();
    scenes.StepSequences(step);
    scenes.RemoveDestroyed();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }

  engine::SceneManager scenes;
  engine::Scene* scene = nullptr;
  double now = 0.0;
  float step = 1.0f / 30.0f;
  uint64_t frames = 0;

 private:
  void PublishTime() {
    engine::FrameTime time;
    time.time = now;
    time.deltaTime = step;
    time.fixedDeltaTime = 1.0f / 30.0f;
    time.frameCount = frames;
    engine::SetCurrentFrameTime(time);
  }
};
