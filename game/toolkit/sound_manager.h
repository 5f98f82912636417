#pragma once
// The one place through which the game plays music and sound effects: effects by name on a pool of
// 16 channels, one music track at a time through the intro-loop player, the player's volume and
// mute settings in the key-value store, and a beat clock of the current track.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/sequence.h"
#include "engine/services/audio.h"
#include "engine/services/key_value_store.h"
#include "game/toolkit/singletons.h"

namespace Zuno {

struct SoundVolume {
  float bgm = 1.0f;
  float se = 1.0f;
  bool mute = false;
  void Reset() {
    bgm = 1.0f;
    se = 1.0f;
    mute = false;
  }
};

// One effect channel of the manager.
struct SeChannel {
  engine::Audio* audio = nullptr;
  int index = -1;
  bool IsPlaying() const { return audio && audio->IsPlaying(index); }
  double Time() const { return audio ? audio->Position(index) : 0.0; }
  void SetLoop(bool loop) const {
    if (audio) audio->SetLoop(index, loop);
  }
};

namespace SoundExtentions {
// True when the channel's play position is 0 and it is not playing.
bool IsFinished(const SeChannel& channel);
}  // namespace SoundExtentions

class SoundManager : public SceneSingleton<SoundManager> {
 public:
  static constexpr int cNumChannel = 16;
  static constexpr const char* kMuteKey = "SoundManagerDataMuteKey";
  static constexpr const char* kSeVolumeKey = "SoundManagerDataSeVolumeKey";
  static constexpr const char* kBgmVolumeKey = "SoundManagerDataBgmVolumeKey";

  class Handle {
   public:
    float volume = 1.0f;
    float fadeDuration = 1.0f;
    int64_t frame = 0;
    int index = -1;
    bool isValid = false;
    std::function<void()> completeCallback;
    std::function<void()> fadeOutCallback;

    bool IsFadeIn() const;
    bool IsFadeOut() const;
    void FadeIn();
    void FadeOut(std::function<void()> callback = {});
    void OnComplete(std::function<void()> action) { completeCallback = std::move(action); }

   private:
    friend class SoundManager;
    void ResetParameters();
    void StopFades();
    SoundManager* m_manager = nullptr;
    engine::SequenceId m_fadeIn = 0;
    engine::SequenceId m_fadeOut = 0;
  };

  // Uses the current services when none are given.
  SoundManager();
  SoundManager(engine::Audio* audio, engine::KeyValueStore* store);

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Update(float deltaTime) override;

  Handle* PlaySe(const std::string& name);
  Handle* PlaySe(int index);
  Handle* PlayBgm(const std::string& name, int bpm);
  Handle* PlayBgm(int index, int bpm);
  Handle* PlayBgm(const std::string& name);
  Handle* PlayBgm(int index);
  void StopBgm();
  Handle* GetBgmHandle() { return &m_bgmHandle; }
  void StopSe(Handle* handle);
  void StopSe();
  void SetEnableSeLoop(Handle* handle, bool enable);
  SeChannel GetSeAudioSource(const Handle* handle) const;
  // An unknown name logs one line and gives -1.
  int GetSeIndex(const std::string& name) const;
  int GetBgmIndex(const std::string& name) const;

  void Save();
  void Read();
  SoundVolume& Volume() { return m_volume; }
  void SetVolume(const SoundVolume& volume) { m_volume = volume; }

  int BeatCounter() const { return m_beatCounter; }
  bool IsBeatCounterUpdated() const { return m_isBeatCounterUpdated; }
  float BeatUnitTime() const { return m_beatUnitTime; }
  int64_t FrameCounter() const { return m_frameCounter; }
  int CurrentBgmIndex() const { return m_currIntroLoopBgm; }
  size_t SeClipCount() const { return m_seClips.size(); }
  size_t BgmCount() const { return m_introLoopBgms.size(); }

  bool isDebugLog = false;

 protected:
  void doAwake() override;

 private:
  void ApplyBgmVolume();
  void ResetBeatClock();
  engine::Sequence FadeInSequence(Handle* handle);
  engine::Sequence FadeOutSequence(Handle* handle);

  engine::Audio* m_audio;
  engine::KeyValueStore* m_store;
  SoundVolume m_volume;
  std::vector<engine::ClipId> m_seClips;
  std::map<std::string, int> m_seIndexes;
  std::vector<engine::ClipId> m_introLoopBgms;
  std::map<std::string, int> m_bgmIndexes;
  int m_currIntroLoopBgm = -1;
  Handle m_bgmHandle;
  std::vector<SeChannel> m_seSources;
  std::vector<std::unique_ptr<Handle>> m_seHandles;
  std::vector<engine::ClipId> m_channelClips;  // the clip each channel holds, kNoClip when cleared
  int64_t m_frameCounter = 0;
  float m_beatTimer = 0.0f;
  float m_beatUnitTime = 0.0f;
  int m_beatCounter = 0;
  bool m_isBeatCounterUpdated = false;
};

}  // namespace Zuno
