/*
 * Tests audio at three levels: the frame arithmetic of intro-and-loop tracks, a simulated player
 * driven by a variable used as its clock, and the SDL player working on real files. The file-based
 * tests write their own sounds into a fresh temporary folder, then load them by keys without an
 * extension. The simulated test never sleeps, while the mixer test polls in real time under a
 * deadline. The last test changes the SDL driver variable and puts a usable value back for
 * whatever runs after it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/services/intro_loop_cursor.h"
#include "engine/services/sdl_audio.h"
#include "engine/services/simulated_audio.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps test runs in progress at the same time apart, and clearing the folder first
// drops files left under a reused id. The two subfolders match the start of the sound keys, so
// "Audio/SE/pop" is looked up below the returned root.
fs::path FreshAssets(const std::string& name) {
  fs::path root = fs::temp_directory_path() / ("sushi-audio-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Audio/SE");
  fs::create_directories(root / "Audio/BGM");
  return root;
}

// WAV numbers are little-endian, so the low byte goes first whatever the host's byte order: 0x0400
// is written as 00 04.
void Put16(std::ofstream& out, uint16_t v) { out.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8)); }
void Put32(std::ofstream& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xffff));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// A 16-bit stereo WAV of a quiet square wave.
void WriteWav(const fs::path& file, double seconds, int rate = 44100) {
  // A frame is one sample for both channels, 4 bytes in all. Half a second at 44100 gives 22050
  // frames and 88200 bytes of data.
  uint32_t frames = static_cast<uint32_t>(seconds * rate);
  std::ofstream out(file, std::ios::binary);
  out.write("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file, so it is the 36 remaining header bytes
  // plus the data: 88236 for the half-second file.
  Put32(out, 36 + frames * 4);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  // The format fields follow in fixed order: PCM, two channels, sample rate, bytes per second,
  // bytes per frame, bits per sample. A change to the channels or sample width has to change the
  // factor 4 everywhere in this function.
  Put16(out, 1);
  Put16(out, 2);
  Put32(out, rate);
  Put32(out, rate * 4);
  Put16(out, 4);
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // Read as signed 16-bit values these are +1024 and -1024. The sign flips every 50 frames,
    // which makes a 441 Hz tone at the default rate.
    uint16_t sample = (i / 50) % 2 ? 0x0400 : 0xfc00;
    Put16(out, sample);
    Put16(out, sample);
  }
}

}  // namespace

TEST(IntroLoopCursor, PlaysTheIntroOnceThenRepeatsTheLoopSection) {
  // 10 frames at 1 frame a second; intro [0,4), loop [4,8), the tail [8,10) is never heard.
  engine::IntroLoopCursor cursor(10, {4.0, 8.0}, 1);
  std::vector<std::pair<int64_t, int64_t>> runs;
  auto record = [&](int64_t first, int64_t count) { runs.emplace_back(first, count); };
  cursor.Advance(3, record);
  // From frame 3 the ten frames split at each loop end: 5 up to frame 8, then 4 for a whole loop,
  // then 1 more. That is two jumps back to frame 4, and the cursor stops at frame 5.
  cursor.Advance(10, record);
  using Runs = std::vector<std::pair<int64_t, int64_t>>;
  EXPECT_EQ(runs, (Runs{{0, 3}, {3, 5}, {4, 4}, {4, 1}}));
  EXPECT_EQ(cursor.Frame(), 5);
  EXPECT_EQ(cursor.LoopCount(), 2);
}

TEST(IntroLoopCursor, LoopPointsOutsideTheTrackFallBackToSomethingThatPlays) {
  struct Case {
    engine::LoopPoints loop;
    int64_t start, end;
  };
  const Case cases[] = {
      {{0.0, 0.0}, 0, 10},   // no loop file: the whole track loops
      {{3.0, 0.0}, 3, 10},   // loop to the end
      {{3.0, 99.0}, 3, 10},  // end past the track
      {{12.0, 0.0}, 0, 10},  // start past the end: an empty loop would never advance
  };
  for (const Case& c : cases) {
    // At one frame a second, seconds and frames are the same number, so the expected values can be
    // read straight from the loop points.
    engine::IntroLoopCursor cursor(10, c.loop, 1);
    EXPECT_EQ(cursor.LoopStartFrame(), c.start) << c.loop.loopStart << ".." << c.loop.loopEnd;
    EXPECT_EQ(cursor.LoopEndFrame(), c.end) << c.loop.loopStart << ".." << c.loop.loopEnd;
  }
}

TEST(SimulatedAudio, ChannelsFinishByTheClockAndMusicWrapsIntoItsLoop) {
  double now = 0.0;
  // The clock reads now by reference, so assigning to it is all that moves time. The list of roots
  // is empty because the clips are added by hand with their lengths.
  engine::SimulatedAudio audio(engine::ResourceFiles(std::vector<std::filesystem::path>{}), [&] { return now; });
  engine::ClipId click = audio.AddClip("Audio/SE/click", 0.3);
  engine::ClipId track = audio.AddMusic("Audio/BGM/tune", 2.0, {0.5, 1.5});
  audio.Play(0, click, false);
  audio.Play(1, click, true);
  now = 0.2;
  EXPECT_TRUE(audio.IsPlaying(0));
  EXPECT_NEAR(audio.Position(0), 0.2, 1e-9);
  now = 0.31;
  EXPECT_FALSE(audio.IsPlaying(0));
  EXPECT_EQ(audio.Position(0), 0.0);
  EXPECT_TRUE(audio.IsPlaying(1));
  // The 0.3 s clip started at 0 and is now, at 0.31, in its second cycle. That cycle ends at 0.6,
  // hence the checks at 0.59 and 0.61.
  audio.SetLoop(1, false);  // ends with the cycle it is in
  now = 0.59;
  EXPECT_TRUE(audio.IsPlaying(1));
  now = 0.61;
  EXPECT_FALSE(audio.IsPlaying(1));

  ASSERT_TRUE(audio.PlayMusic(track, 0.5f));
  now += 1.2;
  EXPECT_NEAR(audio.MusicPosition(), 1.2, 1e-9);
  EXPECT_EQ(audio.MusicLoopCount(), 0);
  now += 0.5;  // 1.7 s: 0.2 s past the loop end
  // The loop runs from 0.5 to 1.5, so 1.7 s of playing wraps to 0.5 + 0.2 = 0.7.
  EXPECT_NEAR(audio.MusicPosition(), 0.7, 1e-9);
  EXPECT_EQ(audio.MusicLoopCount(), 1);
  EXPECT_EQ(audio.ListClips("Audio/SE"), std::vector<std::string>{"Audio/SE/click"});
}

TEST(Audio, AMissingOrUnreadableSoundLogsOneLineAndGivesNoClip) {
  fs::path root = FreshAssets("missing");
  // The file is found by its key, so the failure comes from reading its content and gives a
  // different message from a missing file.
  std::ofstream(root / "Audio/SE/broken.ogg") << "this is not a sound";
  engine::SdlAudio audio(engine::ResourceFiles({root}));
  ASSERT_TRUE(audio.Open());
  {
    engine::log::LogCapture capture;
    EXPECT_EQ(audio.LoadClip("Audio/SE/nothing"), engine::kNoClip);
    EXPECT_EQ(capture.Count("Sound file not found: Audio/SE/nothing"), 1u);
  }
  {
    engine::log::LogCapture capture;
    EXPECT_EQ(audio.LoadClip("Audio/SE/broken"), engine::kNoClip);
    EXPECT_EQ(capture.Count("Cannot read sound Audio/SE/broken"), 1u);
  }
  audio.Play(0, engine::kNoClip, false);  // harmless
  EXPECT_FALSE(audio.IsPlaying(0));
}

// The mixer really runs (dummy driver): the music position passes the intro once, then stays in
// the loop section while the loop count grows; an effect plays and ends by itself.
TEST(SdlAudio, AnIntroLoopTrackPlaysItsIntroOnceThenLoopsOnTheMixer) {
  fs::path root = FreshAssets("introloop");
  WriteWav(root / "Audio/BGM/tune.wav", 0.5);
  std::ofstream(root / "Audio/BGM/tune.loop.json") << R"({"loopStart": 0.2, "loopEnd": 0.35})";
  WriteWav(root / "Audio/SE/pop.wav", 0.1);
  engine::SdlAudio audio(engine::ResourceFiles({root}));
  ASSERT_TRUE(audio.Open());
  engine::ClipId track = audio.LoadMusic("Audio/BGM/tune");
  engine::ClipId pop = audio.LoadClip("Audio/SE/pop");
  ASSERT_NE(track, engine::kNoClip);
  ASSERT_NE(pop, engine::kNoClip);
  EXPECT_NEAR(audio.ClipSeconds(pop), 0.1, 0.001);
  EXPECT_DOUBLE_EQ(audio.MusicLoop(track).loopStart, 0.2);

  ASSERT_TRUE(audio.PlayMusic(track, 1.0f));
  audio.Play(3, pop, false);
  EXPECT_TRUE(audio.IsPlaying(3));
  double highest = 0.0;
  bool saw_intro = false;
  bool effect_ended = false;
  // Three loop ends should pass after 0.35 + 2 * 0.15 = 0.65 s of sound. The deadline turns a
  // mixer that stands still into a failure instead of an endless wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (audio.MusicLoopCount() < 3 && std::chrono::steady_clock::now() < deadline) {
    // The count is read before the position on purpose. In the other order, a wrap between the two
    // reads could pair an intro position with a count of 1 and fail the check below.
    int loops = audio.MusicLoopCount();
    double position = audio.MusicPosition();
    highest = std::max(highest, position);
    if (loops == 0 && position < 0.2) saw_intro = true;
    if (loops > 0) {
      EXPECT_GE(position, 0.2 - 1e-9) << "back in the intro after " << loops << " loops";
    }
    effect_ended = effect_ended || !audio.IsPlaying(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(audio.MusicLoopCount(), 3) << "the mixer did not advance the music";
  EXPECT_TRUE(saw_intro);
  EXPECT_LT(highest, 0.35);
  EXPECT_TRUE(effect_ended);
  audio.StopMusic();
  EXPECT_FALSE(audio.IsMusicPlaying());
}

// No device at all: the game gets a silent audio that still keeps channels and music going.
TEST(Audio, WithoutADeviceTheAudioIsSilentAndStillWorks) {
  fs::path root = FreshAssets("nodevice");
  WriteWav(root / "Audio/SE/pop.wav", 0.2);
  WriteWav(root / "Audio/BGM/tune.wav", 1.0);
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  engine::log::LogCapture capture;
  // The driver name that does not exist is in force while the audio opens, and the dummy driver is
  // set again right afterwards so that later tests in this process can still open a device.
  std::unique_ptr<engine::Audio> audio = engine::CreateAudio(engine::ResourceFiles({root}));
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(audio->HasDevice());
  EXPECT_EQ(capture.Count("Audio is silent"), 1u);
  EXPECT_EQ(audio->ListClips("Audio/SE"), std::vector<std::string>{"Audio/SE/pop"});
  engine::ClipId pop = audio->LoadClip("Audio/SE/pop");
  ASSERT_NE(pop, engine::kNoClip);
  EXPECT_NEAR(audio->ClipSeconds(pop), 0.2, 1e-3);  // read from the file's header
  audio->Play(0, pop, false);
  EXPECT_TRUE(audio->IsPlaying(0));
  engine::ClipId tune = audio->LoadMusic("Audio/BGM/tune");
  EXPECT_TRUE(audio->PlayMusic(tune, 0.5f));
  EXPECT_TRUE(audio->IsMusicPlaying());
}
