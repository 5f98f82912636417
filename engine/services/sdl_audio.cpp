/*
 * Plays effects on SDL_mixer channels and mixes one music track in a callback on the mixer's
 * thread. Open must succeed before anything sounds; until then the play calls do nothing, while
 * volumes and mutes are still remembered. Decoded samples sit in a table indexed by clip id, which
 * effects and music both use and the destructor frees. The music pointer, cursor and mix level are
 * guarded by a mutex, because the callback reads them while game calls change them.
 */
#include "engine/services/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/services/simulated_audio.h"

namespace engine {
namespace {

// Scales to SDL_mixer's range of 0 to 128: 0.5 gives 64, and 1.5 is held at 128.
int MixVolume(float volume) { return std::clamp(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME); }

}  // namespace

SdlAudio::SdlAudio(ResourceFiles resources, int channels)
    : AudioClipTable(std::move(resources)), m_channel_count(channels), m_channels(channels) {}

bool SdlAudio::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warning(std::string("No audio: ") + SDL_GetError());
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log::Warning(std::string("No audio device: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  int channels = 0;
  // The device may settle on another format than requested, so frame size comes from the actual
  // one: 16-bit stereo gives 2 * (16 / 8) = 4 bytes.
  Mix_QuerySpec(&m_frequency, &m_format, &channels);
  m_frame_bytes = channels * (SDL_AUDIO_BITSIZE(m_format) / 8);
  Mix_AllocateChannels(m_channel_count);
  // From here the mixer's thread may call Mix, which divides by the frame size, so the format must
  // be known first.
  Mix_HookMusic(&SdlAudio::MixMusic, this);
  m_open = true;
  return true;
}

SdlAudio::~SdlAudio() {
  if (!m_open) return;
  // The callback is detached and the channels halted before the samples they read are freed.
  Mix_HookMusic(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (Mix_Chunk* chunk : m_chunks) {
    if (chunk) Mix_FreeChunk(chunk);
  }
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::DecodeClip(ClipId id, Clip& clip) {
  if (static_cast<size_t>(id) >= m_chunks.size()) m_chunks.resize(id + 1, nullptr);
  // Without a device the clip is accepted undecoded; its table entry stays null.
  if (!m_open) return true;
  Mix_Chunk* chunk = Mix_LoadWAV(clip.file.c_str());
  if (!chunk) {
    log::Error("Cannot read sound " + clip.resource + ": " + Mix_GetError());
    return false;
  }
  m_chunks[id] = chunk;
  // Bytes over bytes per second: 352800 / (4 * 44100) = 2 seconds.
  clip.seconds = static_cast<double>(chunk->alen) / (m_frame_bytes * m_frequency);
  return true;
}

Mix_Chunk* SdlAudio::Chunk(ClipId clip) {
  // Tracks are listed before they are decoded, so the table of samples may be shorter.
  if (static_cast<size_t>(clip) >= m_chunks.size()) m_chunks.resize(clip + 1, nullptr);
  return m_chunks[clip];
}

void SdlAudio::Play(int channel, ClipId clip, bool loop) {
  if (!ValidChannel(channel) || !Valid(clip) || !m_open) return;
  // An effect that is not decoded is skipped here, whereas PlayMusic decodes on demand.
  if (!Chunk(clip)) return;
  Channel& c = m_channels[channel];
  c.clip = clip;
  c.loop = loop;
  c.start_ms = SDL_GetTicks64();
  // Set before the start, so the first samples already have the right level.
  ApplyVolume(channel);
  Mix_PlayChannel(channel, m_chunks[clip], loop ? -1 : 0);
}

void SdlAudio::Stop(int channel) {
  if (!ValidChannel(channel)) return;
  m_channels[channel].clip = kNoClip;
  if (m_open) Mix_HaltChannel(channel);
}

void SdlAudio::SetLoop(int channel, bool loop) {
  if (!ValidChannel(channel)) return;
  Channel& c = m_channels[channel];
  if (c.loop == loop) return;
  // With nothing playing there is no cycle to finish, so the flag alone changes.
  if (!IsPlaying(channel)) {
    c.loop = loop;
    return;
  }
  if (loop) {
    // The mixer cannot change the loop count of a playing channel; the clip starts over looping.
    Play(channel, c.clip, true);
  } else {
    // Ends where the current cycle ends.
    c.loop = false;
    // For a 2 second clip started 5 seconds ago, into is 1.0: the start moves to 1 second ago, so
    // Position carries on from there, and the channel expires in 1000 ms.
    double length = m_clips[c.clip].seconds;
    double into = std::fmod((SDL_GetTicks64() - c.start_ms) / 1000.0, length);
    c.start_ms = SDL_GetTicks64() - static_cast<uint64_t>(into * 1000.0);
    // At least 1 ms, because SDL_mixer takes a value of zero or less as removing the time limit.
    Mix_ExpireChannel(channel, std::max(1, static_cast<int>((length - into) * 1000.0)));
  }
}

bool SdlAudio::IsPlaying(int channel) const {
  // A clip that ran out by itself leaves its id in the channel, so the mixer is asked as well.
  return m_open && ValidChannel(channel) && m_channels[channel].clip != kNoClip && Mix_Playing(channel) != 0;
}

double SdlAudio::Position(int channel) const {
  if (!IsPlaying(channel)) return 0.0;
  const Channel& c = m_channels[channel];
  // Derived from the clock, not read from the mixer; the remainder folds repeated cycles back into
  // one clip length.
  double elapsed = (SDL_GetTicks64() - c.start_ms) / 1000.0;
  double length = m_clips[c.clip].seconds;
  return length > 0.0 ? std::fmod(elapsed, length) : 0.0;
}

void SdlAudio::SetVolume(int channel, float volume) {
  if (!ValidChannel(channel)) return;
  m_channels[channel].volume = volume;
  ApplyVolume(channel);
}

void SdlAudio::SetMute(int channel, bool mute) {
  if (!ValidChannel(channel)) return;
  m_channels[channel].mute = mute;
  ApplyVolume(channel);
}

void SdlAudio::ApplyVolume(int channel) {
  if (!m_open) return;
  const Channel& c = m_channels[channel];
  // Muting leaves the stored volume alone, so unmuting restores it. Channel 0.5 with master 0.5
  // gives 32.
  Mix_Volume(channel, (c.mute || m_muted) ? 0 : MixVolume(c.volume * m_master_volume));
}

void SdlAudio::SetMasterVolume(float volume) {
  m_master_volume = volume;
  for (int i = 0; i < m_channel_count; ++i) ApplyVolume(i);
  ApplyMusicVolume();
}

void SdlAudio::SetMuted(bool muted) {
  m_muted = muted;
  for (int i = 0; i < m_channel_count; ++i) ApplyVolume(i);
  ApplyMusicVolume();
}

bool SdlAudio::PlayMusic(ClipId track, float volume) {
  if (!m_open || !Valid(track)) return false;
  // Decoding happens before the lock is taken, so reading a file does not hold up the mixer's
  // thread.
  if (!Chunk(track) && !DecodeClip(track, m_clips[track])) return false;
  std::lock_guard lock(m_music_mutex);
  m_music = m_chunks[track];
  // A new cursor restarts at frame 0 with no loops counted, even when the same track is already
  // playing.
  m_cursor = IntroLoopCursor(m_music->alen / m_frame_bytes, m_clips[track].loop, m_frequency);
  m_music_volume = volume;
  m_music_mix_volume = m_muted ? 0 : MixVolume(m_music_volume * m_master_volume);
  return true;
}

void SdlAudio::StopMusic() {
  std::lock_guard lock(m_music_mutex);
  // The samples stay in the table, so playing the track again needs no decoding.
  m_music = nullptr;
}

void SdlAudio::SetMusicVolume(float volume) {
  std::lock_guard lock(m_music_mutex);
  m_music_volume = volume;
  m_music_mix_volume = m_muted ? 0 : MixVolume(m_music_volume * m_master_volume);
}

// Recomputes the mix level from the current master volume and mute. Call it without holding
// m_music_mutex: SetMusicVolume locks it, and std::mutex is not recursive.
void SdlAudio::ApplyMusicVolume() { SetMusicVolume(m_music_volume); }

bool SdlAudio::IsMusicPlaying() const {
  std::lock_guard lock(m_music_mutex);
  return m_music != nullptr;
}

double SdlAudio::MusicPosition() const {
  std::lock_guard lock(m_music_mutex);
  return m_music ? static_cast<double>(m_cursor.Frame()) / m_frequency : 0.0;
}

int SdlAudio::MusicLoopCount() const {
  std::lock_guard lock(m_music_mutex);
  return m_music ? m_cursor.LoopCount() : 0;
}

void SdlAudio::MixMusic(void* self, uint8_t* stream, int length) { static_cast<SdlAudio*>(self)->Mix(stream, length); }

// On the mixer's thread. The stream arrives silent; effects are mixed over the music afterwards.
void SdlAudio::Mix(uint8_t* stream, int length) {
  // Held for the whole buffer, so a track change or stop takes effect between buffers.
  std::lock_guard lock(m_music_mutex);
  if (!m_music) return;
  int64_t out = 0;
  // A 4096-byte buffer at 4 bytes a frame asks for 1024 frames. When the loop end falls inside it
  // the lambda runs more than once; out keeps the place in the stream while first jumps back in
  // the track.
  m_cursor.Advance(length / m_frame_bytes, [&](int64_t first, int64_t count) {
    SDL_MixAudioFormat(stream + out * m_frame_bytes, m_music->abuf + first * m_frame_bytes, m_format,
                       static_cast<Uint32>(count * m_frame_bytes), m_music_mix_volume);
    out += count;
  });
}

std::unique_ptr<Audio> CreateAudio(const ResourceFiles& resources) {
  auto audio = std::make_unique<SdlAudio>(resources);
  if (audio->Open()) {
    log::Info(std::string("Audio on ") + SDL_GetCurrentAudioDriver());
    return audio;
  }
  log::Info("Audio is silent: no device");
  // The caller gets a usable Audio either way; the unopened SdlAudio is destroyed on return, and
  // its destructor leaves SDL alone.
  return std::make_unique<SimulatedAudio>(resources);
}

}  // namespace engine
