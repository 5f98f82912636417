#pragma once
// Audio through SDL2_mixer. Effects play on the mixer's channels; music is mixed by our own callback
// from a fully decoded track, so the intro-loop jump is sample exact.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/services/audio_clip_table.h"
#include "engine/services/intro_loop_cursor.h"

struct Mix_Chunk;

namespace engine {

class SdlAudio : public AudioClipTable {
 public:
  explicit SdlAudio(ResourceFiles resources = ResourceFiles(), int channels = 16);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens the default device; false (with the reason logged) when there is none.
  bool Open();

  bool HasDevice() const override { return m_open; }

  int ChannelCount() const override { return m_channel_count; }
  void Play(int channel, ClipId clip, bool loop) override;
  void Stop(int channel) override;
  void SetLoop(int channel, bool loop) override;
  bool IsPlaying(int channel) const override;
  double Position(int channel) const override;
  void SetVolume(int channel, float volume) override;
  void SetMute(int channel, bool mute) override;

  bool PlayMusic(ClipId track, float volume) override;
  void StopMusic() override;
  void SetMusicVolume(float volume) override;
  bool IsMusicPlaying() const override;
  double MusicPosition() const override;
  int MusicLoopCount() const override;

  void SetMasterVolume(float volume) override;
  void SetMuted(bool muted) override;

 protected:
  bool DecodeClip(ClipId id, Clip& clip) override;

 private:
  struct Channel {
    ClipId clip = kNoClip;
    bool loop = false;
    uint64_t start_ms = 0;
    float volume = 1.0f;
    bool mute = false;
  };
  static void MixMusic(void* self, uint8_t* stream, int length);
  void Mix(uint8_t* stream, int length);
  Mix_Chunk* Chunk(ClipId clip);
  void ApplyVolume(int channel);
  void ApplyMusicVolume();
  bool ValidChannel(int channel) const { return channel >= 0 && channel < m_channel_count; }

  bool m_open = false;
  int m_channel_count;
  int m_frequency = 44100;
  uint16_t m_format = 0;
  int m_frame_bytes = 4;
  std::vector<Mix_Chunk*> m_chunks;  // by clip id
  std::vector<Channel> m_channels;
  float m_master_volume = 1.0f;
  bool m_muted = false;

  // Shared with the mixer's thread.
  mutable std::mutex m_music_mutex;
  Mix_Chunk* m_music = nullptr;
  IntroLoopCursor m_cursor;
  float m_music_volume = 1.0f;
  int m_music_mix_volume = 0;
};

}  // namespace engine
