// Prints how long a 60-character caption takes to lay out and to draw, and how much picture
// memory the shot atlases hold before, during and after a screen of eight panels from two genres.
// Exits with 1 when the memory does not come back to where it started.
#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/text/text.h"
#include "game/caption/rotate_text.h"
#include "game/caption/shot_controller.h"
#include "game/caption/shot_sprite_manager.h"
#include "game/catalogue/shot_database.h"
#include "tools/render/shot_render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The average stays in fractions of a microsecond: 20,000 rounds in 50 ms come out as 2.5, where
// dividing whole counts would give 2.
double MicrosecondsPer(Clock::duration total, int iterations) {
  return std::chrono::duration<double, std::micro>(total).count() / iterations;
}

// Two captions of 60 characters, alternated so every round lays out and shapes afresh.
const char* const kCaptions[2] = {
    "きょうのおすすめは、しゃちほこのにぎりです。ちょっとかたいけど、がまんしてくださいね。まいどまいどありがとうございます！",
    "まぐろもいいけど、たまごもね。しゃりはこぶりで、わさびはぬきでおねがいします。それからあついおちゃもいっぱいくださいな。"};

// These are decimal megabytes, so 2,500,000 bytes print as 2.50, not the 2.38 that a divisor of
// 1,048,576 would give.
double MegaBytes(size_t bytes) { return static_cast<double>(bytes) / 1000000.0; }

}  // namespace

int main() {
  engine::log::SetLevel(engine::log::Level::Warning);
  std::string error;
  // The game data has to be in place before the genre list is read below, because the single view
  // and the eight panels take their genre and shot names from it.
  if (!tools::LoadGameData(error)) {
    std::fprintf(stderr, "caption_bench: %s\n", error.c_str());
    return 1;
  }
  tools::ShotStage stage;
  if (!stage.Ok()) {
    std::fprintf(stderr, "caption_bench: no headless backend\n");
    return 1;
  }
  const std::vector<GenreInfo>& genres = ShotDatabase::Entity().genreInfos;
  // The panels index genres 0 and 1 and shots 0 to 3 without further checks, so this test is what
  // keeps those indexes in range. The number of genres is tested first, which keeps genres[0] and
  // genres[1] from being read in a shorter list.
  if (genres.size() < 2 || genres[0].shotInfos.size() < 4 || genres[1].shotInfos.size() < 4) {
    std::fprintf(stderr, "caption_bench: the catalogue needs two genres of four shots\n");
    return 1;
  }
  for (const char* caption : kCaptions) {
    // Length is counted in UTF-32 characters, because one kana takes three bytes in UTF-8 and a
    // caption of 60 would measure 180 as a plain string. A wrong length only prints a warning; the
    // timings still run.
    const size_t length = ShotTextLayout::ToUtf32(caption).size();
    if (length != 60) std::fprintf(stderr, "caption_bench: a caption has %zu characters\n", length);
  }

  // ---- one caption: layout alone, layout with shaping and upright quads, and a whole frame ----
  ShotController* view = stage.AddView(0, 0);
  if (!view || !view->LoadShotData(genres[0].genreName, genres[0].shotInfos[0].shotName)) {
    std::fprintf(stderr, "caption_bench: no shot view\n");
    return 1;
  }
  view->SetFontSize(ShotController::MIN_FONT_SIZE);  // the most columns a caption can take
  engine::Text& text = *view->ShotText();
  RotateText& rotate = *text.GetNode().GetComponent<RotateText>();
  // One frame is drawn before the first timer starts, so work done just once for a new view is not
  // charged to the layout rounds.
  stage.DrawFrame();

  constexpr int kLayoutRounds = 20000;
  auto start = Clock::now();
  // The three loops after this one repeat the same call and add a further stage, so the cost of a
  // stage is a difference: 12 us with quads less 3 us here would leave 9 us for shaping and
  // turning them.
  for (int i = 0; i < kLayoutRounds; ++i) view->ApplyText(kCaptions[i % 2], ShotTextLayout::SHOW_ALL);
  const double layout = MicrosecondsPer(Clock::now() - start, kLayoutRounds);

  constexpr int kQuadRounds = 2000;
  std::vector<engine::GlyphQuad> quads;
  start = Clock::now();
  for (int i = 0; i < kQuadRounds; ++i) {
    view->ApplyText(kCaptions[i % 2], ShotTextLayout::SHOW_ALL);
    // Asking for the quads belongs to the measured work. The vector lives outside the loop and is
    // handed to ModifyQuads, so the rotation works on this local list.
    quads = text.Quads();
    rotate.ModifyQuads(text, quads);
  }
  const double shaped = MicrosecondsPer(Clock::now() - start, kQuadRounds);

  constexpr int kBuildRounds = 2000;
  engine::FrameRenderer renderer;
  engine::DrawList list;
  start = Clock::now();
  for (int i = 0; i < kBuildRounds; ++i) {
    view->ApplyText(kCaptions[i % 2], ShotTextLayout::SHOW_ALL);
    // This builds the draw list without drawing it. The renderer and the list are the benchmark's
    // own and are kept from round to round.
    renderer.Build(stage.App().Scenes(), list);
  }
  const double built = MicrosecondsPer(Clock::now() - start, kBuildRounds);

  // A tenth of the rounds of the two loops above is enough for this much heavier step, and each
  // average divides by its own count, so the figures compare directly.
  constexpr int kFrameRounds = 200;
  start = Clock::now();
  for (int i = 0; i < kFrameRounds; ++i) {
    view->ApplyText(kCaptions[i % 2], ShotTextLayout::SHOW_ALL);
    stage.DrawFrame();
  }
  const double frame = MicrosecondsPer(Clock::now() - start, kFrameRounds);
  // The speech has to be read before ReleaseData. Round 199 was the last, so this is the second
  // caption; its columns are separated by newlines, and two newlines mean three columns.
  const std::string drawn = view->Speech();
  std::printf("caption of 60 characters, font size %d, %zu columns:\n", view->GetFontSize(),
              static_cast<size_t>(std::count(drawn.begin(), drawn.end(), '\n') + 1));
  std::printf("  lay out (columns, typing text, set text):        %9.2f us\n", layout);
  std::printf("  lay out + shape + upright quads:                 %9.2f us\n", shaped);
  std::printf("  lay out + the frame's triangles (panel, boxes):  %9.2f us\n", built);
  std::printf("  lay out + draw a whole 1080x1920 frame headless: %9.2f us   (software renderer)\n", frame);
  // Order matters here: release the data, destroy the node, run a frame, then unload the unused
  // atlases. The eight panels go through the same steps at the end, which is what makes the two
  // memory readings comparable.
  view->ReleaseData();
  view->GetNode().Destroy();
  stage.DrawFrame();
  ShotSpriteManager::Instance().UnloadUnusedAtlases();

  // ---- a screen of eight panels from two genres ----
  ShotSpriteManager& manager = ShotSpriteManager::Instance();
  const size_t before = manager.MemoryInUse();
  std::vector<ShotController*> views;
  // The remainder picks genre and column, the quotient picks shot and row: panel 5 shows shot 2 of
  // genre 1 at x 360, y 960.
  for (int i = 0; i < 8; ++i) {
    const GenreInfo& genre = genres[i % 2];
    ShotController* panel = stage.AddView(static_cast<float>(i % 2) * 360.0f, static_cast<float>(i / 2) * 480.0f);
    panel->GetNode().Rect().scale = {0.5f, 0.5f};
    panel->LoadShotData(genre.genreName, genre.shotInfos[static_cast<size_t>(i / 2)].shotName);
    panel->ApplyText(kCaptions[i % 2], ShotTextLayout::SHOW_ALL);
    views.push_back(panel);
  }
  stage.DrawFrame();
  const size_t during = manager.MemoryInUse();
  // The summary is taken while the panels still hold their shots; by the time it is printed they
  // have been released.
  const std::string summary = manager.ToString();
  for (ShotController* panel : views) {
    panel->ReleaseData();
    panel->GetNode().Destroy();
  }
  stage.DrawFrame();
  manager.UnloadUnusedAtlases();
  const size_t after = manager.MemoryInUse();

  std::printf("texture memory (atlases and glyph pages) around a screen of eight panels (%s, %s):\n", genres[0].genreName.c_str(),
              genres[1].genreName.c_str());
  std::printf("  before the screen:            %8.2f MB\n", MegaBytes(before));
  std::printf("  with the eight panels shown:  %8.2f MB   (%s)\n", MegaBytes(during), summary.c_str());
  std::printf("  released and unloaded:        %8.2f MB\n", MegaBytes(after));
  std::printf("  back to the level before:     %s\n", after == before ? "yes" : "NO");
  // The comparison is in exact bytes, so a leftover too small for the printed figures still fails:
  // 12,000,000 and 12,001,000 both print as 12.00 MB.
  return after == before ? 0 : 1;
}
