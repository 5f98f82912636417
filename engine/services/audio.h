#pragma once
// Sound for the game: effect clips on a fixed pool of channels, and one music track at a time through
// an intro-loop player (the intro plays once, then the loop section repeats until stopped).
// Implementations: SdlAudio (SDL2_mixer) and SimulatedAudio (no device: silent, stepped by hand).
#include <memory>
#include <string>
#include <vector>

#include "engine/services/resource_files.h"

namespace engine {

using ClipId = int;
constexpr ClipId kNoClip = -1;

// Where a track's loop section lies, in seconds from the start. The intro is [0, loopStart).
// A loopEnd at or below loopStart means the end of the track. Read from "<track>.loop.json"
// beside the sound file: {"loopStart": 1.5, "loopEnd": 32.0}; a track without one loops whole.
struct LoopPoints {
  double loopStart = 0.0;
  double loopEnd = 0.0;
};

class Audio {
 public:
  virtual ~Audio() = default;

  // False for a silent implementation (no device could be opened).
  virtual bool HasDevice() const = 0;

  // The resource names of the sound files in a folder ("Audio/SE" → "Audio/SE/click", ...).
  virtual std::vector<std::string> ListClips(const std::string& folder) const = 0;
  // An effect clip by resource name, loaded now. A missing or unreadable file logs one line and
  // gives kNoClip.
  virtual ClipId LoadClip(const std::string& resource) = 0;
  // A music track by resource name; its samples are decoded when it first plays. The loop points
  // come from the track's loop file, or are given.
  virtual ClipId LoadMusic(const std::string& resource) = 0;
  virtual ClipId LoadMusic(const std::string& resource, LoopPoints loop) = 0;
  // The clip's name: the last part of its resource name ("click").
  virtual std::string ClipName(ClipId clip) const = 0;
  virtual double ClipSeconds(ClipId clip) const = 0;
  virtual LoopPoints MusicLoop(ClipId clip) const = 0;

  // Effect channels, 0 .. ChannelCount()-1.
  virtual int ChannelCount() const = 0;
  virtual void Play(int channel, ClipId clip, bool loop) = 0;
  virtual void Stop(int channel) = 0;
  virtual void SetLoop(int channel, bool loop) = 0;
  virtual bool IsPlaying(int channel) const = 0;
  // Seconds into the clip while it plays; 0 once stopped or finished.
  virtual double Position(int channel) const = 0;
  virtual void SetVolume(int channel, float volume) = 0;
  virtual void SetMute(int channel, bool mute) = 0;

  // The intro-loop music player. Playing a track stops the one before.
  virtual bool PlayMusic(ClipId track, float volume) = 0;
  virtual void StopMusic() = 0;
  virtual void SetMusicVolume(float volume) = 0;
  virtual bool IsMusicPlaying() const = 0;
  // Seconds into the track (inside the loop section once the intro is over) and completed loops.
  virtual double MusicPosition() const = 0;
  virtual int MusicLoopCount() const = 0;

  // Applies over everything.
  virtual void SetMasterVolume(float volume) = 0;
  virtual void SetMuted(bool muted) = 0;
};

// SDL2_mixer on the default device (SDL_AUDIODRIVER=dummy runs it without sound hardware);
// when no device opens, a SimulatedAudio that plays nothing. Logs which one it took.
std::unique_ptr<Audio> CreateAudio(const ResourceFiles& resources = ResourceFiles());

// Reads a track's loop file; false when there is none or it cannot be read.
bool ReadLoopPoints(const std::string& loop_file, LoopPoints& out);

}  // namespace engine
