#pragma once
// Audio with no device: nothing sounds, but channels and music keep time by a clock, so the game
// behaves as with sound. Tests give it a manual clock and clips of known length.
#include <functional>

#include "engine/services/audio_clip_table.h"

namespace engine {

class SimulatedAudio : public AudioClipTable {
 public:
  using Clock = std::function<double()>;  // seconds
  explicit SimulatedAudio(ResourceFiles resources = ResourceFiles(), Clock clock = {}, int channels = 16);

  // A clip with no file behind it (tests): its length is given.
  ClipId AddClip(const std::string& resource, double seconds);
  ClipId AddMusic(const std::string& resource, double seconds, LoopPoints loop);

  bool HasDevice() const override { return false; }
  std::vector<std::string> ListClips(const std::string& folder) const override;
  // A clip added by hand is found by its name without a file.
  ClipId LoadClip(const std::string& resource) override;
  ClipId LoadMusic(const std::string& resource) override;
  ClipId LoadMusic(const std::string& resource, LoopPoints loop) override;

  int ChannelCount() const override { return static_cast<int>(m_channels.size()); }
  void Play(int channel, ClipId clip, bool loop) override;
  void Stop(int channel) override;
  void SetLoop(int channel, bool loop) override;
  bool IsPlaying(int channel) const override;
  double Position(int channel) const override;
  void SetVolume(int channel, float volume) override;
  void SetMute(int channel, bool mute) override;

  bool PlayMusic(ClipId track, float volume) override;
  void StopMusic() override;
  void SetMusicVolume(float volume) override { m_music_volume = volume; }
  bool IsMusicPlaying() const override { return m_music != kNoClip; }
  double MusicPosition() const override;
  int MusicLoopCount() const override;

  void SetMasterVolume(float volume) override { m_master_volume = volume; }
  void SetMuted(bool muted) override { m_muted = muted; }

  // What a listener would hear, for tests.
  ClipId ChannelClip(int channel) const;
  float ChannelVolume(int channel) const;
  bool ChannelMuted(int channel) const;
  bool ChannelLooping(int channel) const;
  ClipId CurrentMusic() const { return m_music; }
  float MusicVolume() const { return m_music_volume; }
  int MusicStarts() const { return m_music_starts; }

 protected:
  bool DecodeClip(ClipId id, Clip& clip) override;

 private:
  struct Channel {
    ClipId clip = kNoClip;
    bool loop = false;
    double start = 0.0;
    float volume = 1.0f;
    bool mute = false;
  };
  bool ValidChannel(int channel) const { return channel >= 0 && channel < ChannelCount(); }
  double Elapsed(const Channel& channel) const;
  ClipId Added(const std::string& resource) const;
  void MusicTime(double& position, int& loops) const;

  Clock m_clock;
  std::vector<Channel> m_channels;
  ClipId m_music = kNoClip;
  double m_music_start = 0.0;
  float m_music_volume = 1.0f;
  int m_music_starts = 0;
  float m_master_volume = 1.0f;
  bool m_muted = false;
};

// The length of a PCM WAV file from its header, 0 when it is not one.
double WavFileSeconds(const std::filesystem::path& file);

}  // namespace engine
