#pragma once
// What every Audio implementation keeps of its clips: names, files, loop points. The subclasses
// decode and play them.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/services/audio.h"

namespace engine {

class AudioClipTable : public Audio {
 public:
  explicit AudioClipTable(ResourceFiles resources) : m_resources(std::move(resources)) {}

  std::vector<std::string> ListClips(const std::string& folder) const override;
  ClipId LoadClip(const std::string& resource) override;
  ClipId LoadMusic(const std::string& resource) override;
  ClipId LoadMusic(const std::string& resource, LoopPoints loop) override;
  std::string ClipName(ClipId clip) const override;
  double ClipSeconds(ClipId clip) const override;
  LoopPoints MusicLoop(ClipId clip) const override;

 protected:
  struct Clip {
    std::string resource;
    std::string name;
    std::filesystem::path file;
    bool music = false;
    LoopPoints loop;
    double seconds = 0.0;
  };
  // Decodes an effect clip now (or a track when it first plays); false when it cannot be read.
  virtual bool DecodeClip(ClipId id, Clip& clip) = 0;

  bool Valid(ClipId clip) const { return clip >= 0 && clip < static_cast<ClipId>(m_clips.size()); }
  ClipId AddEntry(Clip clip);
  std::vector<Clip> m_clips;

 private:
  std::optional<std::filesystem::path> FindFile(const std::string& resource) const;
  ResourceFiles m_resources;
};

inline const std::vector<std::string>& SoundFileExtensions() {
  static const std::vector<std::string> extensions{".ogg", ".wav"};
  return extensions;
}

}  // namespace engine
