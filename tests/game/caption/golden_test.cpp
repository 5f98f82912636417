// Golden pictures of the shot view, drawn headless through the game's own view. With
// SUSHI_UPDATE_GOLDEN=1 in the environment the pictures are written afresh (look at them before
// committing them).
#include "caption_fixture.h"
#include "engine/render/pixel_image.h"
#include "engine/testing/test_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using caption_test::Stage;

struct GoldenCase {
  const char* name;
  const char* shot;
  int mode;
  const char* caption;  // nullptr: no caption drawn
  int fontSize;         // 0: the catalogue's
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Averages of 8 × 8 pixel blocks: an edge that the rasteriser places a pixel elsewhere moves a
// block's average a little, a glyph turned the wrong way or a box in the wrong place a lot.
engine::PixelImage Blocks(const engine::PixelImage& image) {
  constexpr int kBlock = 8;
  engine::PixelImage out(image.width / kBlock, image.height / kBlock);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int channel = 0; channel < 4; ++channel) {
        int sum = 0;
        for (int dy = 0; dy < kBlock; ++dy) {
          for (int dx = 0; dx < kBlock; ++dx) sum += image.At(x * kBlock + dx, y * kBlock + dy)[channel];
        }
        out.At(x, y)[channel] = static_cast<uint8_t>(sum / (kBlock * kBlock));
      }
    }
  }
  return out;
}

class Golden : public testing::TestWithParam<GoldenCase> {
 protected:
  void SetUp() override {
    caption_test::Prepare();
    ASSERT_TRUE(Stage().Ok());
  }
};

TEST_P(Golden, MatchesThePictureOnFile) {
  const GoldenCase& c = GetParam();
  tools::ShotRenderRequest request;
  request.genre = "fixture";
  request.shot = c.shot;
  request.mode = c.mode;
  if (c.caption) request.caption = c.caption;
  if (c.fontSize) request.fontSize = c.fontSize;
  const tools::ShotRenderResult result = Stage().Render(request);
  ASSERT_TRUE(result.ok) << result.error;

  const std::filesystem::path golden = std::filesystem::path(CAPTION_GOLDEN_DIR) / (std::string(c.name) + ".png");
  const char* update = std::getenv("SUSHI_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(engine::WritePng(golden, result.image));
    GTEST_SKIP() << "wrote " << golden;
  }
  engine::PixelImage expected;
  std::string error;
  ASSERT_TRUE(engine::LoadPng(golden, expected, &error)) << error;
  ASSERT_EQ(result.image.width, expected.width);
  ASSERT_EQ(result.image.height, expected.height);
  const engine::ImageDiff diff = engine::CompareImages(Blocks(result.image), Blocks(expected), 40);
  ASSERT_TRUE(diff.sameSize);
  std::printf("%s: %.4f%% of the blocks differ, worst channel difference %d\n", c.name, diff.badFraction * 100, diff.worst);
  if (diff.badFraction > 0.001) {
    const auto actual = std::filesystem::path(testing::TempDir()) / (std::string(c.name) + ".actual.png");
    engine::WritePng(actual, result.image);
    ADD_FAILURE() << c.name << ": " << diff.badFraction * 100 << "% of the 8x8 blocks differ; drawn now: " << actual;
  }
}

constexpr const char* kCaption = "すしやのたいしょうがまぐろをにぎる";
// Four columns of ten with the comma, the full stop and small kana in them.
constexpr const char* kFourColumns = "きょうのおすすめは、しゃちほこのにぎりです。ちょっとかたいけどね。";

INSTANTIATE_TEST_SUITE_P(
    ShotView, Golden,
    testing::Values(GoldenCase{"mode_boke", "fixture_01", 0, kCaption, 0},
                    GoldenCase{"mode_frame", "fixture_01", 1, kCaption, 0},
                    GoldenCase{"mode_original", "fixture_01", 2, kCaption, 0},
                    GoldenCase{"four_columns", "fixture_01", 0, kFourColumns, 0},
                    GoldenCase{"one_column_centred", "fixture_01", 0, "らっしゃーい", 0},
                    GoldenCase{"wide_panel_bold", "fixture_02", 0, "おまちどおさま", 0}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
