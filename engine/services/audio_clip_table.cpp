/*
 * Keeps the clip list that playback works from: a ClipId is an index into m_clips, given out by
 * AddEntry. An effect is decoded while it loads, through the subclass's DecodeClip, whereas a
 * music track is only entered with its file and loop points. Queries with an id outside the list
 * give an empty name, zero seconds or default loop points.
 */
#include "engine/services/audio_clip_table.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace engine {

bool ReadLoopPoints(const std::string& loop_file, LoopPoints& out) {
  std::ifstream in(loop_file);
  if (!in) return false;
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    log::Warning("Loop file " + loop_file + " is not readable; the track loops whole");
    return false;
  }
  LoopPoints loop;
  // A missing or non-numeric field keeps 0, so a file with only a loopStart of 1.5 gives a loopEnd
  // of 0, which lies below the start and means the end of the track.
  if (auto it = doc.find("loopStart"); it != doc.end() && it->is_number()) loop.loopStart = it->get<double>();
  if (auto it = doc.find("loopEnd"); it != doc.end() && it->is_number()) loop.loopEnd = it->get<double>();
  if (loop.loopStart < 0) loop.loopStart = 0;
  // Written only on success, so the caller's defaults survive a false return.
  out = loop;
  return true;
}

std::vector<std::string> AudioClipTable::ListClips(const std::string& folder) const {
  return m_resources.List(folder, SoundFileExtensions());
}

std::optional<std::filesystem::path> AudioClipTable::FindFile(const std::string& resource) const {
  auto file = m_resources.Find(resource, SoundFileExtensions());
  if (!file) log::Error("Sound file not found: " + resource);
  return file;
}

ClipId AudioClipTable::AddEntry(Clip clip) {
  clip.name = std::filesystem::path(clip.resource).filename().string();
  m_clips.push_back(std::move(clip));
  return static_cast<ClipId>(m_clips.size() - 1);
}

ClipId AudioClipTable::LoadClip(const std::string& resource) {
  auto file = FindFile(resource);
  if (!file) return kNoClip;
  Clip clip;
  clip.resource = resource;
  clip.file = *file;
  ClipId id = AddEntry(std::move(clip));
  if (!DecodeClip(id, m_clips[id])) {
    // AddEntry put the failed clip last, so removing it leaves the ids of the other clips
    // unchanged.
    m_clips.pop_back();
    return kNoClip;
  }
  return id;
}

ClipId AudioClipTable::LoadMusic(const std::string& resource) {
  LoopPoints loop;
  // A loop file is optional, so this lookup goes around FindFile and its error line.
  if (auto file = m_resources.Find(resource, {".loop.json"})) ReadLoopPoints(file->string(), loop);
  return LoadMusic(resource, loop);
}

ClipId AudioClipTable::LoadMusic(const std::string& resource, LoopPoints loop) {
  auto file = FindFile(resource);
  if (!file) return kNoClip;
  Clip clip;
  clip.resource = resource;
  clip.file = *file;
  clip.music = true;
  clip.loop = loop;
  return AddEntry(std::move(clip));
}

std::string AudioClipTable::ClipName(ClipId clip) const { return Valid(clip) ? m_clips[clip].name : ""; }
double AudioClipTable::ClipSeconds(ClipId clip) const { return Valid(clip) ? m_clips[clip].seconds : 0.0; }
LoopPoints AudioClipTable::MusicLoop(ClipId clip) const { return Valid(clip) ? m_clips[clip].loop : LoopPoints{}; }

}  // namespace engine
