/*
 * Repeats a sound effect from a sequence on its node, starting it anew every duration seconds,
 * counted from start to start rather than from the effect's end. Playing again first stops the old
 * loop, and disabling the component stops it too.
 */
#include "game/toolkit/se_loop_controller.h"

#include "engine/core/json_fields.h"
#include "engine/core/node.h"

namespace Zuno {

void SELoopController::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  engine::ReadField(data, "seName", seName, context);
  engine::ReadField(data, "duration", duration, context);
  engine::ReadField(data, "delay", delay, context);
  engine::ReadField(data, "playOnAwake", playOnAwake, context);
}

void SELoopController::OnEnable() {
  if (playOnAwake) Play();
}

void SELoopController::OnDisable() { Stop(); }

void SELoopController::Play() {
  Stop();
  m_started = true;
  m_loop = GetNode().StartSequence(Loop());
}

engine::Sequence SELoopController::Loop() {
  if (delay > 0.0f) co_await engine::WaitSeconds(delay);
  for (;;) {
    m_handle = SoundManager::HasInstance() ? SoundManager::Instance()->PlaySe(seName) : nullptr;
    co_await engine::WaitSeconds(duration);
    if (m_isStopOnLoopEnd) break;
  }
  // Cleared here so IsLooping turns false and Stop leaves the ended sequence alone.
  m_loop = 0;
}

void SELoopController::Stop() {
  if (!m_started) return;
  if (m_loop) GetNode().StopSequence(m_loop);
  m_loop = 0;
  if (m_handle) {
    // The fade lowers only the handle's volume; the channel stays taken until its clip runs out.
    m_handle->fadeDuration = 0.01f;
    m_handle->FadeOut();
  }
  m_handle = nullptr;
}

}  // namespace Zuno
