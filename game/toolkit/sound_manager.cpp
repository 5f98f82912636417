/*
 * Plays effects on a fixed set of channels and one music track at a time, with fades, a beat
 * counter and stored volume settings. Waking builds a handle per channel and loads the clips;
 * channels, handles and playing clips share one index. Play calls hand out a handle whose volume
 * the fade sequences change, and Update multiplies it by the user's setting each frame. An
 * effect's handle belongs to its channel, not to one playing, so a kept pointer refers to the
 * newer effect once the channel is reused.
 */
#include "game/toolkit/sound_manager.h"

#include <cmath>
#include <cstdio>

#include "engine/core/json_fields.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/services/services.h"

namespace Zuno {
namespace {

// 1 rather than 1.000000, 0.35 rather than 0.350000.
std::string ShortNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// Both must hold: a channel that is not playing but still reports a position counts as busy.
bool SoundExtentions::IsFinished(const SeChannel& channel) { return channel.Time() == 0.0 && !channel.IsPlaying(); }

// ---- Handle ----

bool SoundManager::Handle::IsFadeIn() const {
  // The node is asked because a finished fade-in leaves its id behind.
  return m_manager && m_fadeIn != 0 && m_manager->GetNode().IsSequenceRunning(m_fadeIn);
}

bool SoundManager::Handle::IsFadeOut() const {
  return m_manager && m_fadeOut != 0 && m_manager->GetNode().IsSequenceRunning(m_fadeOut);
}

void SoundManager::Handle::FadeIn() {
  if (!m_manager) return;
  if (IsFadeOut()) m_manager->GetNode().StopSequence(m_fadeOut);
  m_fadeOut = 0;
  if (IsFadeIn()) m_manager->GetNode().StopSequence(m_fadeIn);
  // The rise starts from the current volume, which is 1 after a fresh play, so a caller who wants
  // to hear it lowers volume first.
  m_fadeIn = m_manager->GetNode().StartSequence(m_manager->FadeInSequence(this));
}

void SoundManager::Handle::FadeOut(std::function<void()> callback) {
  if (!m_manager) return;
  // A fade-out cut short by another loses its callback uncalled; the new one takes its place.
  fadeOutCallback = std::move(callback);
  if (IsFadeIn()) m_manager->GetNode().StopSequence(m_fadeIn);
  m_fadeIn = 0;
  if (IsFadeOut()) m_manager->GetNode().StopSequence(m_fadeOut);
  m_fadeOut = m_manager->GetNode().StartSequence(m_manager->FadeOutSequence(this));
}

void SoundManager::Handle::StopFades() {
  if (IsFadeIn()) m_manager->GetNode().StopSequence(m_fadeIn);
  if (IsFadeOut()) m_manager->GetNode().StopSequence(m_fadeOut);
  m_fadeIn = m_fadeOut = 0;
}

void SoundManager::Handle::ResetParameters() {
  volume = 1.0f;
  fadeDuration = 1.0f;
  frame = 0;
  // A reused channel must not call back for the effect it played before.
  completeCallback = nullptr;
  fadeOutCallback = nullptr;
  // A fade left running would go on changing the volume of the next effect or track.
  StopFades();
}

// The step is the fixed time step once a rendered frame, whatever the frame rate.
engine::Sequence SoundManager::FadeInSequence(Handle* handle) {
  for (;;) {
    // With a step of 0.02 and a fadeDuration of 0.5, each frame adds 0.04, so a rise from silence
    // takes about 25 frames.
    handle->volume += engine::CurrentFrameTime().fixedDeltaTime / handle->fadeDuration;
    if (handle->volume >= 1.0f) {
      handle->volume = 1.0f;
      co_return;
    }
    co_await engine::WaitFrame();
  }
}

engine::Sequence SoundManager::FadeOutSequence(Handle* handle) {
  for (;;) {
    if (handle->volume > 0.0f) handle->volume -= engine::CurrentFrameTime().fixedDeltaTime / handle->fadeDuration;
    if (handle->volume <= 0.0f) {
      handle->volume = 0.0f;
      // Cleared before the callback, so a fade started there does not stop the sequence it runs
      // in. The sound itself plays on silently unless the callback stops it.
      handle->m_fadeOut = 0;
      if (auto callback = std::move(handle->fadeOutCallback)) {
        handle->fadeOutCallback = nullptr;
        callback();
      }
      co_return;
    }
    co_await engine::WaitFrame();
  }
}

// ---- SoundManager ----

SoundManager::SoundManager() : SoundManager(engine::CurrentServices().audio, engine::CurrentServices().store) {}

SoundManager::SoundManager(engine::Audio* audio, engine::KeyValueStore* store) : m_audio(audio), m_store(store) {}

void SoundManager::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  engine::ReadField(data, "isDebugLog", isDebugLog, context);
}

void SoundManager::doAwake() {
  m_bgmHandle.m_manager = this;
  // Without an audio engine there are no channels and no clips, so the loops over them never touch
  // the null pointer.
  int channels = m_audio ? std::min(cNumChannel, m_audio->ChannelCount()) : 0;
  for (int i = 0; i < channels; ++i) {
    m_seSources.push_back({m_audio, i});
    auto handle = std::make_unique<Handle>();
    handle->m_manager = this;
    m_seHandles.push_back(std::move(handle));
    m_channelClips.push_back(engine::kNoClip);
  }
  if (m_audio) {
    for (const std::string& resource : m_audio->ListClips("Audio/SE")) {
      engine::ClipId clip = m_audio->LoadClip(resource);
      if (clip != engine::kNoClip) m_seClips.push_back(clip);
    }
    for (const std::string& resource : m_audio->ListClips("Audio/BGM")) {
      engine::ClipId clip = m_audio->LoadMusic(resource);
      if (clip != engine::kNoClip) m_introLoopBgms.push_back(clip);
    }
  }
  engine::log::Info("introLoopBgms  : " + std::to_string(m_introLoopBgms.size()));
  for (engine::ClipId track : m_introLoopBgms) {
    engine::log::Info("introLoopBgms[i].audioClip.name : " + m_audio->ClipName(track));
  }
  for (size_t i = 0; i < m_seClips.size(); ++i) m_seIndexes[m_audio->ClipName(m_seClips[i])] = static_cast<int>(i);
  for (size_t i = 0; i < m_introLoopBgms.size(); ++i) {
    m_bgmIndexes[m_audio->ClipName(m_introLoopBgms[i])] = static_cast<int>(i);
  }
  Read();
  engine::log::Info("se volume : " + ShortNumber(m_volume.se));
  engine::log::Info("bgm volume : " + ShortNumber(m_volume.bgm));
}

int SoundManager::GetSeIndex(const std::string& name) const {
  auto it = m_seIndexes.find(name);
  if (it != m_seIndexes.end()) return it->second;
  engine::log::Warning("Unknown sound effect: " + name);
  return -1;
}

int SoundManager::GetBgmIndex(const std::string& name) const {
  auto it = m_bgmIndexes.find(name);
  if (it != m_bgmIndexes.end()) return it->second;
  engine::log::Warning("Unknown music track: " + name);
  return -1;
}

SoundManager::Handle* SoundManager::PlaySe(const std::string& name) {
  if (isDebugLog) engine::log::Debug("PlaySe : " + name);
  return PlaySe(GetSeIndex(name));
}

SoundManager::Handle* SoundManager::PlaySe(int index) {
  if (index < 0 || index >= static_cast<int>(m_seClips.size())) return nullptr;
  engine::ClipId clip = m_seClips[index];
  // The same effect asked for twice within one frame sounds once.
  for (size_t i = 0; i < m_seSources.size(); ++i) {
    // m_frameCounter moves on at the end of Update, so a frame here lasts from one Update to the
    // next, and both callers get the same handle.
    if (m_channelClips[i] == clip && m_seHandles[i]->frame == m_frameCounter) return m_seHandles[i].get();
  }
  for (size_t i = 0; i < m_seSources.size(); ++i) {
    if (!SoundExtentions::IsFinished(m_seSources[i])) continue;
    Handle& handle = *m_seHandles[i];
    handle.ResetParameters();
    m_channelClips[i] = clip;
    m_audio->SetVolume(static_cast<int>(i), m_volume.se);
    m_audio->Play(static_cast<int>(i), clip, false);
    handle.frame = m_frameCounter;
    handle.isValid = true;
    handle.index = index;
    return &handle;
  }
  // Every channel is busy: the effect is dropped rather than cutting another short, and callers
  // must expect null.
  return nullptr;
}

SoundManager::Handle* SoundManager::PlayBgm(const std::string& name, int bpm) {
  Handle* handle = PlayBgm(GetBgmIndex(name));
  // Set after PlayBgm, which resets the tempo: 120 beats a minute give 0.5 seconds a beat. Zero or
  // less leaves beat counting off.
  if (bpm > 0) m_beatUnitTime = 60.0f / static_cast<float>(bpm);
  return handle;
}

SoundManager::Handle* SoundManager::PlayBgm(int index, int bpm) {
  Handle* handle = PlayBgm(index);
  if (bpm > 0) m_beatUnitTime = 60.0f / static_cast<float>(bpm);
  return handle;
}

SoundManager::Handle* SoundManager::PlayBgm(const std::string& name) { return PlayBgm(GetBgmIndex(name)); }

void SoundManager::ResetBeatClock() {
  m_beatTimer = 0.0f;
  m_beatUnitTime = 0.0f;
  m_beatCounter = 0;
  m_isBeatCounterUpdated = true;
}

SoundManager::Handle* SoundManager::PlayBgm(int index) {
  ResetBeatClock();
  if (index < 0 || index >= static_cast<int>(m_introLoopBgms.size())) return nullptr;
  // The track already playing goes on unbroken with its handle unchanged, though its beat clock
  // has been reset above.
  if (index == m_currIntroLoopBgm) return &m_bgmHandle;
  m_currIntroLoopBgm = index;
  m_audio->StopMusic();
  m_audio->PlayMusic(m_introLoopBgms[index], m_volume.bgm);
  m_bgmHandle.ResetParameters();
  m_bgmHandle.frame = m_frameCounter;
  m_bgmHandle.isValid = true;
  m_bgmHandle.index = index;
  // PlayMusic was given the plain setting, so mute is applied now instead of at the next Update.
  ApplyBgmVolume();
  return &m_bgmHandle;
}

void SoundManager::ApplyBgmVolume() {
  if (m_currIntroLoopBgm < 0) return;
  // A setting of 0.8 with a fade at 0.5 plays at 0.4.
  m_audio->SetMusicVolume(m_volume.mute ? 0.0f : m_volume.bgm * m_bgmHandle.volume);
}

void SoundManager::StopBgm() {
  if (m_audio) m_audio->StopMusic();
  // Forgotten so that the same track can be started again; PlayBgm would otherwise take it for
  // still playing.
  m_currIntroLoopBgm = -1;
}

void SoundManager::StopSe(Handle* handle) {
  for (size_t i = 0; i < m_seHandles.size(); ++i) {
    if (m_seHandles[i].get() != handle) continue;
    m_audio->Stop(static_cast<int>(i));
    // Clearing the clip lets the same effect start anew within this frame. isValid stays set, so
    // Update still calls completeCallback once the channel reads as finished.
    m_channelClips[i] = engine::kNoClip;
  }
}

void SoundManager::StopSe() {
  for (size_t i = 0; i < m_seHandles.size(); ++i) {
    m_audio->Stop(static_cast<int>(i));
    m_channelClips[i] = engine::kNoClip;
  }
}

void SoundManager::SetEnableSeLoop(Handle* handle, bool enable) { GetSeAudioSource(handle).SetLoop(enable); }

SeChannel SoundManager::GetSeAudioSource(const Handle* handle) const {
  for (size_t i = 0; i < m_seHandles.size(); ++i) {
    if (m_seHandles[i].get() == handle) return m_seSources[i];
  }
  return {};
}

void SoundManager::Save() {
  if (!m_store) return;
  m_store->SetInt(kMuteKey, m_volume.mute ? 1 : 0);
  m_store->SetFloat(kSeVolumeKey, m_volume.se);
  m_store->SetFloat(kBgmVolumeKey, m_volume.bgm);
  m_store->Save();
}

void SoundManager::Read() {
  // The defaults stand when there is no store; with one, absent keys give unmuted and full volume.
  m_volume.Reset();
  if (!m_store) return;
  m_volume.mute = m_store->GetInt(kMuteKey, 0) == 1;
  m_volume.se = m_store->GetFloat(kSeVolumeKey, 1.0f);
  m_volume.bgm = m_store->GetFloat(kBgmVolumeKey, 1.0f);
}

void SoundManager::Update(float deltaTime) {
  for (const SeChannel& channel : m_seSources) m_audio->SetMute(channel.index, m_volume.mute);
  ApplyBgmVolume();
  for (size_t i = 0; i < m_seSources.size(); ++i) {
    Handle& handle = *m_seHandles[i];
    bool finished = SoundExtentions::IsFinished(m_seSources[i]);
    if (handle.isValid) {
      m_audio->SetVolume(static_cast<int>(i), m_volume.se * handle.volume);
      // isValid goes false just below, so a finished effect calls back once and not on every later
      // frame.
      if (finished && handle.completeCallback) handle.completeCallback();
    }
    handle.isValid = !finished;
  }
  if (m_beatUnitTime != 0.0f) {
    float timer = m_beatTimer + deltaTime;
    if (timer > m_beatUnitTime) {
      // The remainder carries over so beats do not drift: at 0.5 seconds a beat, 0.48 plus 0.03
      // leaves 0.01. One frame adds one beat at most, and the flag stays true until the next
      // Update.
      m_beatTimer = std::fmod(timer, m_beatUnitTime);
      ++m_beatCounter;
      m_isBeatCounterUpdated = true;
    } else {
      m_beatTimer = timer;
      m_isBeatCounterUpdated = false;
    }
  }
  ++m_frameCounter;
}

}  // namespace Zuno
