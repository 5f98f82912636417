/*
 * Drives the sound manager at 30 frames a second against a simulated audio device. The fixture
 * registers the clips, Start() attaches a manager that loads them, and Frame() moves the clock
 * that the device reads, so effects end, beats fall and fades advance by frame count alone.
 * Settings pass through a key-value store that outlives the manager, which is how a restart is
 * tested. The final test replaces the simulation with the SDL mixer and the game's own sound
 * files.
 */
#include "game/toolkit/sound_manager.h"

#include "engine/core/log.h"
#include "engine/services/simulated_audio.h"
#include "toolkit_fixture.h"

using Zuno::SoundManager;

class SoundManagerTest : public ToolkitFixture {
 protected:
  // The device asks the lambda for the time whenever it needs it, so moving now in Frame() is
  // enough to let clips run out.
  SoundManagerTest() : audio(engine::ResourceFiles(std::vector<std::filesystem::path>{}), [this] { return now; }) {
    audio.AddClip("Audio/SE/click", 2.0);
    audio.AddClip("Audio/SE/kira", 2.0);
    audio.AddClip("Audio/SE/pon", 0.2);
    audio.AddMusic("Audio/BGM/Davadiv_01_ingame", 60.0, {2.0, 50.0});
    audio.AddMusic("Audio/BGM/Davadiv_02_promotion", 40.0, {1.0, 30.0});
  }
  // Kept out of the constructor so that a test can fill the store or open a log capture before the
  // manager starts. A second call builds a new manager on the same device and store.
  SoundManager& Start() {
    manager = scene->CreateRoot("SoundManager")->AddComponent<SoundManager>(&audio, &store);
    return *manager;
  }
  int BusyChannels() const {
    int busy = 0;
    for (int i = 0; i < audio.ChannelCount(); ++i) busy += audio.IsPlaying(i);
    return busy;
  }

  engine::SimulatedAudio audio;
  engine::MemoryKeyValueStore store;
  SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, StartLoadsEveryClipAndLogsTheTracksAndVolumes) {
  // Written before Start() because the manager reads its volumes as it starts. The music volume is
  // left absent and comes out as its default of 1.
  store.SetFloat(SoundManager::kSeVolumeKey, 0.5f);
  engine::log::LogCapture capture;
  SoundManager& sound = Start();
  EXPECT_EQ(sound.SeClipCount(), 3u);
  EXPECT_EQ(sound.GetBgmIndex("Davadiv_02_promotion"), 1);
  EXPECT_EQ(capture.Count("introLoopBgms  : 2"), 1u);
  EXPECT_EQ(capture.Count("introLoopBgms[i].audioClip.name : Davadiv_01_ingame"), 1u);
  EXPECT_TRUE(capture.Contains("se volume : 0.5"));
  EXPECT_EQ(capture.Lines().back().text, "bgm volume : 1");
  EXPECT_EQ(SoundManager::Instance(), &sound);
}

TEST_F(SoundManagerTest, AnEffectAskedForTwiceInOneFrameSoundsOnceAndTheSeventeenthIsDropped) {
  SoundManager& sound = Start();
  SoundManager::Handle* first = sound.PlaySe("click");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(sound.PlaySe("click"), first);
  EXPECT_EQ(sound.PlaySe("click"), first);
  EXPECT_EQ(BusyChannels(), 1);
  EXPECT_NE(sound.PlaySe("kira"), first);  // another clip in the same frame plays
  // Channels 0 and 1 hold click and kira, so fourteen more effects fill all sixteen. The frame in
  // between is needed, since a second click in one frame returns the handle of the first. The loop
  // lasts about 0.47 s, well inside the 2 s clips, so no channel frees itself.
  for (int i = 2; i < SoundManager::cNumChannel; ++i) {
    Frame();
    ASSERT_NE(sound.PlaySe("click"), nullptr) << "channel " << i;
  }
  EXPECT_EQ(BusyChannels(), 16);
  Frame();
  EXPECT_EQ(sound.PlaySe("click"), nullptr);
  EXPECT_EQ(sound.PlaySe(-1), nullptr);
  EXPECT_EQ(sound.PlaySe(3), nullptr);
}

TEST_F(SoundManagerTest, AnUnknownNameLogsOneLineAndPlaysNothing) {
  SoundManager& sound = Start();
  engine::log::LogCapture capture;
  EXPECT_EQ(sound.PlaySe("no_such_clip"), nullptr);
  EXPECT_EQ(sound.PlayBgm("no_such_track", 120), nullptr);
  EXPECT_EQ(capture.Count("no_such_clip"), 1u);
  EXPECT_EQ(capture.Count("no_such_track"), 1u);
  EXPECT_EQ(BusyChannels(), 0);
  EXPECT_FALSE(audio.IsMusicPlaying());
}

TEST_F(SoundManagerTest, TheCompleteCallbackFiresOnceInTheFrameTheEffectIsSeenFinished) {
  SoundManager& sound = Start();
  int calls = 0;
  SoundManager::Handle* handle = sound.PlaySe("pon");  // 0.2 s: over after the sixth frame
  handle->OnComplete([&] { ++calls; });
  for (int frame = 1; frame <= 5; ++frame) {
    Frame();
    EXPECT_TRUE(handle->isValid) << frame;
  }
  // Two frames are run before the count is read, so the test does not depend on which of them sees
  // the effect finished, only on one call in total.
  Frame();
  Frame();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(handle->isValid);
  Frames(3);
  EXPECT_EQ(calls, 1);
  // The channel is reused by the next effect without the old callback.
  SoundManager::Handle* next = sound.PlaySe("pon");
  // The handle belongs to the channel, not to one playing of a clip. A pointer kept from a
  // finished effect therefore refers to whatever plays on that channel next.
  EXPECT_EQ(next, handle);
  Frames(8);
  EXPECT_EQ(calls, 1);
}

TEST_F(SoundManagerTest, PlayingTheCurrentTrackAgainKeepsItPlayingButResetsTheBeatClock) {
  SoundManager& sound = Start();
  ASSERT_NE(sound.PlayBgm("Davadiv_01_ingame", 144), nullptr);
  EXPECT_NEAR(sound.BeatUnitTime(), 60.0f / 144.0f, 1e-6);
  // Forty frames are 1.33 s, and a beat at 144 lasts 0.417 s, so three beats have passed.
  Frames(40);
  EXPECT_GT(sound.BeatCounter(), 0);
  double position = audio.MusicPosition();
  // The tempo is left out here, which sets the beat unit to 0 and clears the counter, although the
  // music itself runs on from the same position.
  EXPECT_EQ(sound.PlayBgm("Davadiv_01_ingame"), sound.GetBgmHandle());
  EXPECT_EQ(audio.MusicStarts(), 1);
  EXPECT_DOUBLE_EQ(audio.MusicPosition(), position);
  EXPECT_EQ(sound.BeatCounter(), 0);
  EXPECT_EQ(sound.BeatUnitTime(), 0.0f);
  sound.PlayBgm("Davadiv_02_promotion", 152);
  EXPECT_EQ(audio.MusicStarts(), 2);
  EXPECT_EQ(sound.CurrentBgmIndex(), 1);
  sound.StopBgm();
  EXPECT_FALSE(audio.IsMusicPlaying());
  EXPECT_EQ(sound.CurrentBgmIndex(), -1);
}

TEST_F(SoundManagerTest, TheBeatCounterStepsOnTheFrameThatPassesTheUnitAndCarriesTheRest) {
  SoundManager& sound = Start();
  sound.PlayBgm("Davadiv_02_promotion", 152);  // a beat of 0.3947 s at 30 frames a second
  std::vector<int> beat_frames;
  // Twelve frames make 0.4 s, so each beat leaves about 0.0053 s over. After five beats 0.026 s is
  // saved and eleven frames (0.367 s) still fall short at 0.393 s. After six, 0.032 s is saved and
  // eleven reach 0.398 s, so the seventh beat comes at frame 83 instead of 84.
  for (int frame = 1; frame <= 84; ++frame) {
    int before = sound.BeatCounter();
    Frame();
    EXPECT_EQ(sound.IsBeatCounterUpdated(), sound.BeatCounter() != before) << frame;
    if (sound.BeatCounter() != before) beat_frames.push_back(frame);
  }
  // The leftover grows by 0.0053 s a beat until a beat needs one frame fewer.
  EXPECT_EQ(beat_frames, (std::vector<int>{12, 24, 36, 48, 60, 72, 83}));
}

TEST_F(SoundManagerTest, MuteSilencesEveryChannelAndTheMusicOnTheNextFrame) {
  SoundManager& sound = Start();
  sound.PlayBgm("Davadiv_01_ingame");
  sound.GetBgmHandle()->volume = 0.5f;
  sound.Volume().bgm = 0.8f;
  // The device gets the product of the handle's volume and the setting, 0.5 * 0.8 = 0.4, and it
  // gets it in the next frame, not when the fields are written.
  Frame();
  EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.4f);
  sound.Volume().mute = true;
  Frame();
  EXPECT_EQ(audio.MusicVolume(), 0.0f);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(audio.ChannelMuted(i)) << i;
  sound.Volume().mute = false;
  Frame();
  // Back at 0.4 without setting anything again, so muting leaves both stored volumes alone.
  EXPECT_FLOAT_EQ(audio.MusicVolume(), 0.4f);
  EXPECT_FALSE(audio.ChannelMuted(0));
}

TEST_F(SoundManagerTest, FadesStepByTheFixedStepAndAFadeOutFromSilenceCallsBackAtOnce) {
  SoundManager& sound = Start();
  SoundManager::Handle* music = sound.PlayBgm("Davadiv_01_ingame");
  music->fadeDuration = 0.1f;  // three fixed steps of 1/30 s
  int faded = 0;
  music->FadeOut([&] { ++faded; });
  EXPECT_TRUE(music->IsFadeOut());
  // Each step takes 1/3 off the volume, and one has already been taken before any frame has run.
  EXPECT_NEAR(music->volume, 2.0f / 3.0f, 1e-5);  // the first step runs in the call
  // Two more steps reach silence, and the frames after that would show a callback that fired
  // twice.
  Frames(4);
  EXPECT_EQ(faded, 1);
  EXPECT_EQ(music->volume, 0.0f);
  EXPECT_FALSE(music->IsFadeOut());
  EXPECT_EQ(audio.MusicVolume(), 0.0f);

  music->FadeOut([&] { ++faded; });  // already silent
  // No frame has run since the call, so the callback came from inside FadeOut itself.
  EXPECT_EQ(faded, 2);

  music->FadeIn();
  // Starting either fade cancels the other. This one has no callback, so the count stays at 2 to
  // the end.
  music->FadeOut();  // stops the fade-in
  EXPECT_FALSE(music->IsFadeIn());
  music->FadeIn();
  EXPECT_FALSE(music->IsFadeOut());
  Frames(4);
  EXPECT_EQ(music->volume, 1.0f);
  EXPECT_EQ(faded, 2);
}

TEST_F(SoundManagerTest, TheSettingsComeBackAfterARestart) {
  {
    SoundManager& sound = Start();
    EXPECT_EQ(sound.Volume().se, 1.0f);  // defaults when absent
    sound.Volume().mute = true;
    sound.Volume().se = 0.3f;
    sound.Volume().bgm = 0.6f;
    sound.Save();
    // Removing the node stands in for quitting the game, while the store lives on. From the sweep
    // until the next Start(), sound and manager refer to a destroyed object and must not be used.
    manager->GetNode().Destroy();
    scenes.RemoveDestroyed();
  }
  EXPECT_EQ(store.GetInt(SoundManager::kMuteKey), 1);
  SoundManager& again = Start();
  EXPECT_TRUE(again.Volume().mute);
  EXPECT_FLOAT_EQ(again.Volume().se, 0.3f);
  EXPECT_FLOAT_EQ(again.Volume().bgm, 0.6f);
}

TEST_F(SoundManagerTest, LoopingAnEffectKeepsItsChannelBusyUntilLoopingIsSwitchedOff) {
  SoundManager& sound = Start();
  SoundManager::Handle* roll = sound.PlaySe("pon");
  sound.SetEnableSeLoop(roll, true);
  // Thirty frames are 1 s, five times the length of the clip, so without looping the handle would
  // long be invalid.
  Frames(30);
  EXPECT_TRUE(roll->isValid);
  EXPECT_TRUE(sound.GetSeAudioSource(roll).IsPlaying());
  sound.SetEnableSeLoop(roll, false);
  // Switching looping off lets the current pass play out, and eight frames (0.27 s) cover a whole
  // pass of 0.2 s.
  Frames(8);
  EXPECT_FALSE(roll->isValid);
  sound.PlaySe("click");
  sound.StopSe();
  EXPECT_EQ(BusyChannels(), 0);
}

#include "engine/services/sdl_audio.h"

// The real sound folders on the mixer (dummy driver): every effect and track loads by name, and the
// in-game track plays its intro before it loops.
TEST_F(ToolkitFixture, TheGamesOwnSoundsLoadByNameAndTheInGameTrackHasAnIntro) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  engine::SdlAudio audio;
  // The driver variable has to be set before the device opens. Its last argument, 0, keeps a
  // driver that the environment already names.
  ASSERT_TRUE(audio.Open());
  engine::MemoryKeyValueStore store;
  engine::log::LogCapture capture;
  auto* sound = scene->CreateRoot("Sound")->AddComponent<SoundManager>(&audio, &store);
  EXPECT_EQ(capture.Count("Cannot read sound"), 0u);
  for (const char* name : {"click", "slide", "pyu", "cashRegister", "meterUnit", "treasureBoxSeLoop"}) {
    EXPECT_GE(sound->GetSeIndex(name), 0) << name;
  }
  EXPECT_EQ(capture.Count("introLoopBgms  : 2"), 1u);
  ASSERT_NE(sound->PlayBgm("Davadiv_01_ingame", 144), nullptr);
  engine::ClipId track = 0;
  while (!audio.ClipName(track).empty() && audio.ClipName(track) != "Davadiv_01_ingame") ++track;
  // The loop starts after 3.33 s, which is eight beats at the tempo of 144 given to PlayBgm: 8 *
  // 60 / 144 = 10 / 3.
  EXPECT_NEAR(audio.MusicLoop(track).loopStart, 10.0 / 3.0, 1e-3);
  EXPECT_TRUE(audio.IsMusicPlaying());
  EXPECT_GT(audio.ClipSeconds(track), 10.0);  // decoded when it began to play
  EXPECT_NE(sound->PlaySe("click"), nullptr);
}
