/*
 * Keeps time for audio that makes no sound: a channel stores a clip and the clock time it began,
 * and questions about it are answered by comparing the clock with the clip's length. Nothing is
 * updated between calls, so a manual clock may jump any distance. Clips come from WAV files
 * through the base table, or are added by hand with a given length and an empty file path, which
 * is how Added tells them apart. Music works the same way on its own track, with loop points
 * folding the elapsed time back.
 */
#include "engine/services/simulated_audio.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

namespace engine {
namespace {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint32_t ReadLittle32(const unsigned char* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

// Walks the RIFF chunks up to the data chunk and divides its size by the byte rate kept from the
// fmt chunk: 352800 bytes at 176400 a second give 2.0. A data chunk with no fmt chunk before it
// gives 0.
double WavFileSeconds(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[12];
  if (!in.read(reinterpret_cast<char*>(header), 12)) return 0.0;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return 0.0;
  uint32_t byte_rate = 0;
  unsigned char chunk[8];
  while (in.read(reinterpret_cast<char*>(chunk), 8)) {
    uint32_t size = ReadLittle32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      unsigned char format[16];
      if (!in.read(reinterpret_cast<char*>(format), 16)) return 0.0;
      byte_rate = ReadLittle32(format + 8);
      // Chunks are padded to an even length, so an odd size skips one byte more; 16 bytes of this
      // chunk are already read.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      return byte_rate ? static_cast<double>(size) / byte_rate : 0.0;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return 0.0;
}

SimulatedAudio::SimulatedAudio(ResourceFiles resources, Clock clock, int channels)
    : AudioClipTable(std::move(resources)),
      m_clock(clock ? std::move(clock) : Clock(SteadySeconds)),
      m_channels(channels) {}

bool SimulatedAudio::DecodeClip(ClipId, Clip& clip) {
  // Success is reported even when the length is 0, and IsPlaying then treats the clip as already
  // over.
  clip.seconds = WavFileSeconds(clip.file);
  return true;
}

ClipId SimulatedAudio::AddClip(const std::string& resource, double seconds) {
  Clip clip;
  clip.resource = resource;
  clip.seconds = seconds;
  return AddEntry(std::move(clip));
}

ClipId SimulatedAudio::AddMusic(const std::string& resource, double seconds, LoopPoints loop) {
  ClipId id = AddClip(resource, seconds);
  m_clips[id].music = true;
  m_clips[id].loop = loop;
  return id;
}

std::vector<std::string> SimulatedAudio::ListClips(const std::string& folder) const {
  std::vector<std::string> files = AudioClipTable::ListClips(folder);
  std::set<std::string> names(files.begin(), files.end());
  for (const auto& clip : m_clips) {
    // The added slash keeps folder "sfx" from matching "sfx2/hit".
    if (clip.file.empty() && clip.resource.rfind(folder + "/", 0) == 0) names.insert(clip.resource);
  }
  return {names.begin(), names.end()};
}

ClipId SimulatedAudio::Added(const std::string& resource) const {
  for (size_t i = 0; i < m_clips.size(); ++i) {
    if (m_clips[i].file.empty() && m_clips[i].resource == resource) return static_cast<ClipId>(i);
  }
  return kNoClip;
}

ClipId SimulatedAudio::LoadClip(const std::string& resource) {
  ClipId added = Added(resource);
  return added != kNoClip ? added : AudioClipTable::LoadClip(resource);
}

ClipId SimulatedAudio::LoadMusic(const std::string& resource) {
  ClipId added = Added(resource);
  return added != kNoClip ? added : AudioClipTable::LoadMusic(resource);
}

ClipId SimulatedAudio::LoadMusic(const std::string& resource, LoopPoints loop) {
  ClipId added = Added(resource);
  if (added == kNoClip) return AudioClipTable::LoadMusic(resource, loop);
  // The loop points sit on the clip, so a track already playing follows the new ones at once.
  m_clips[added].loop = loop;
  return added;
}

double SimulatedAudio::Elapsed(const Channel& channel) const { return m_clock() - channel.start; }

// Restarts the channel even with the same clip. An invalid clip silences it, while volume and mute
// carry over.
void SimulatedAudio::Play(int channel, ClipId clip, bool loop) {
  if (!ValidChannel(channel)) return;
  Channel& c = m_channels[channel];
  c.clip = Valid(clip) ? clip : kNoClip;
  c.loop = loop;
  c.start = m_clock();
}

void SimulatedAudio::Stop(int channel) {
  if (ValidChannel(channel)) m_channels[channel].clip = kNoClip;
}

void SimulatedAudio::SetLoop(int channel, bool loop) {
  if (!ValidChannel(channel)) return;
  Channel& c = m_channels[channel];
  // Switching looping off lets the clip end at the end of the cycle it is in.
  if (!loop && c.loop && IsPlaying(channel)) {
    double length = m_clips[c.clip].seconds;
    // A 2 s clip started 5 s ago is 1 s into its cycle; its start becomes one second ago, so it
    // ends in 1 s instead of at once. IsPlaying has ruled out a zero length for fmod.
    c.start = m_clock() - std::fmod(Elapsed(c), length);
  }
  c.loop = loop;
}

bool SimulatedAudio::IsPlaying(int channel) const {
  if (!ValidChannel(channel)) return false;
  const Channel& c = m_channels[channel];
  if (c.clip == kNoClip) return false;
  double length = m_clips[c.clip].seconds;
  if (length <= 0.0) return false;
  return c.loop || Elapsed(c) < length;
}

double SimulatedAudio::Position(int channel) const {
  if (!IsPlaying(channel)) return 0.0;
  const Channel& c = m_channels[channel];
  return std::fmod(Elapsed(c), m_clips[c.clip].seconds);
}

void SimulatedAudio::SetVolume(int channel, float volume) {
  if (ValidChannel(channel)) m_channels[channel].volume = volume;
}

void SimulatedAudio::SetMute(int channel, bool mute) {
  if (ValidChannel(channel)) m_channels[channel].mute = mute;
}

ClipId SimulatedAudio::ChannelClip(int channel) const { return ValidChannel(channel) ? m_channels[channel].clip : kNoClip; }
float SimulatedAudio::ChannelVolume(int channel) const { return ValidChannel(channel) ? m_channels[channel].volume : 0.0f; }
bool SimulatedAudio::ChannelMuted(int channel) const { return ValidChannel(channel) && m_channels[channel].mute; }
bool SimulatedAudio::ChannelLooping(int channel) const { return ValidChannel(channel) && m_channels[channel].loop; }

bool SimulatedAudio::PlayMusic(ClipId track, float volume) {
  // A bad track leaves the current music playing.
  if (!Valid(track)) return false;
  m_music = track;
  m_music_start = m_clock();
  m_music_volume = volume;
  ++m_music_starts;
  return true;
}

void SimulatedAudio::StopMusic() { m_music = kNoClip; }

// Folds the elapsed time into the loop. With loopStart 2, loopEnd 10 and 27 s elapsed, 17 s lie
// past the end: loops is 1 + int(17 / 8) = 3 and the position is 2 + 1 = 3.
void SimulatedAudio::MusicTime(double& position, int& loops) const {
  position = 0.0;
  loops = 0;
  if (m_music == kNoClip) return;
  const Clip& clip = m_clips[m_music];
  position = m_clock() - m_music_start;
  double loop_end = clip.loop.loopEnd > clip.loop.loopStart ? clip.loop.loopEnd : clip.seconds;
  // With no known length the position just keeps growing and no loop is counted.
  if (loop_end <= 0.0 || position < loop_end) return;
  // A start at or past the end falls back to 0, which keeps the loop length above zero for the
  // divisions below.
  double loop_start = loop_end > clip.loop.loopStart ? clip.loop.loopStart : 0.0;
  double over = position - loop_end;
  loops = 1 + static_cast<int>(over / (loop_end - loop_start));
  position = loop_start + std::fmod(over, loop_end - loop_start);
}

double SimulatedAudio::MusicPosition() const {
  double position;
  int loops;
  MusicTime(position, loops);
  return position;
}

int SimulatedAudio::MusicLoopCount() const {
  double position;
  int loops;
  MusicTime(position, loops);
  return loops;
}

}  // namespace engine
