/*
 * Runs PackAtlas on small pictures made on the spot and checks the pages and the JSON index it
 * leaves on disk. The fixture gives a test its own folder: the write helpers fill "in", PackAtlas
 * turns that into files under "out", and PixelAt reads a page back. Positions come from the index
 * or the returned sprites, so drawing is compared with bookkeeping and not with fixed coordinates.
 * The later tests cover a second page and inputs that must be refused.
 */
#include "tools/atlas/atlas_packer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>

namespace tools {
namespace {

namespace fs = std::filesystem;

class AtlasPackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test processes that run at once out of each other's folders, and
    // TearDown can delete the whole tree.
    m_dir = fs::temp_directory_path() / ("atlas_test_" + std::to_string(std::random_device{}()));
    fs::create_directories(m_dir / "in");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before PackAtlas reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(m_dir / "in" / name) << text; }
  void WriteSolidPng(const std::string& name, int w, int h, double r, double g, double b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, (m_dir / "in" / name).c_str());
    cairo_surface_destroy(s);
  }
  static std::string SolidSvg(int w, int h, const char* fill) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) + "' height='" + std::to_string(h) +
           "'><rect width='100%' height='100%' fill='" + fill + "'/></svg>";
  }
  // Pixel of a page as 0xAARRGGBB (premultiplied, opaque here).
  static uint32_t PixelAt(const fs::path& page, int x, int y) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(page.c_str());
    // Cairo stores a 32-bit pixel as one native-endian word, so the cast gives 0xAARRGGBB on
    // either byte order. Rows are stepped by the stride, which may be larger than 4 * width.
    uint32_t value = *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4);
    cairo_surface_destroy(s);
    return value;
  }
  fs::path m_dir;
};

TEST_F(AtlasPackerTest, PacksPngAndSvgWithoutOverlapAndWritesTheIndex) {
  WriteSolidPng("red.png", 40, 30, 1, 0, 0);
  Write("green.svg", SolidSvg(50, 20, "#00ff00"));
  Write("blue.svg", SolidSvg(10, 60, "#0000ff"));
  Write("blue.slice.json", R"({"border": [2, 3, 4, 5]})");
  Write("notes.txt", "not art");
  PackResult result = PackAtlas(m_dir / "in", m_dir / "out" / "ui" / "set", {256, 2});
  ASSERT_TRUE(result.ok) << result.error;
  // The .txt and .json files have no picture extension, so three of the five files become sprites.
  ASSERT_EQ(result.sprites.size(), 3u);

  std::ifstream in(m_dir / "out" / "ui" / "set.json");
  nlohmann::json index = nlohmann::json::parse(in);
  EXPECT_EQ(index["pages"], nlohmann::json::array({"set.png"}));
  EXPECT_EQ(index["sprites"]["blue"]["border"], nlohmann::json::array({2, 3, 4, 5}));
  EXPECT_FALSE(index["sprites"]["red"].contains("border"));
  const std::pair<const char*, uint32_t> expected[] = {{"red", 0xffff0000}, {"green", 0xff00ff00}, {"blue", 0xff0000ff}};
  for (auto& [name, colour] : expected) {
    auto& s = index["sprites"][name];
    // The sprite's own pixels land where the index says, corner to corner.
    EXPECT_EQ(PixelAt(result.pages[0], s["x"], s["y"]), colour) << name;
    EXPECT_EQ(PixelAt(result.pages[0], s["x"].get<int>() + s["w"].get<int>() - 1, s["y"].get<int>() + s["h"].get<int>() - 1), colour) << name;
  }
  // Every page carries an opaque white patch for plain-colour quads, clear of the sprites.
  ASSERT_EQ(index["white"].size(), 1u);
  auto& white = index["white"][0];
  EXPECT_EQ(PixelAt(result.pages[0], white[0], white[1]), 0xffffffff);
  for (auto& s : result.sprites) {
    // The patch is at [2, 2, 4, 4] with padding 2, so a sprite is clear of it when it starts at x
    // >= 6 or y >= 6.
    bool apart = s.x >= white[0].get<int>() + white[2].get<int>() || s.y >= white[1].get<int>() + white[3].get<int>();
    EXPECT_TRUE(apart) << s.name;
  }
  EXPECT_EQ(index["sprites"]["green"]["w"], 50);
  EXPECT_EQ(index["sprites"]["blue"]["h"], 60);
  for (auto& a : result.sprites) {
    for (auto& b : result.sprites) {
      if (&a == &b) continue;
      bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
      EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
    }
  }
}

TEST_F(AtlasPackerTest, SpillsOntoMorePagesWhenOneIsFull) {
  for (int i = 0; i < 5; ++i) Write("tile" + std::to_string(i) + ".svg", SolidSvg(60, 60, "#123456"));
  // Tile 0 goes to x = 8, behind the white patch, and leaves the cursor at 70; 70 + 60 + 2 = 132
  // is over 128, so tile 1 opens a second shelf at y = 64 and tile 2 joins it. Tiles 3 and 4 go to
  // page 1.
  PackResult result = PackAtlas(m_dir / "in", m_dir / "out" / "tiles", {128, 2});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.pages.size(), 2u);  // a 128 page holds 2x2 tiles of 60 with 2px gaps
  EXPECT_TRUE(fs::exists(m_dir / "out" / "tiles.1.png"));
}

TEST_F(AtlasPackerTest, BadInputFailsWithTheFileNamed) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    const char* fragment;
  };
  // The limits behind the last two cases: a 128 page with padding 2 has room for 124, less than
  // 500, and borders of 8 + 8 exceed a width of 10.
  const Case cases[] = {
      {"same stem twice", [&] { Write("a.svg", SolidSvg(4, 4, "red")); WriteSolidPng("a.png", 4, 4, 0, 0, 0); }, "a.svg"},
      {"broken svg", [&] { Write("bad.svg", "<svg"); }, "bad.svg"},
      {"too large", [&] { Write("huge.svg", SolidSvg(500, 10, "red")); }, "huge.svg"},
      {"borders too wide", [&] { Write("b.svg", SolidSvg(10, 10, "red")); Write("b.slice.json", R"({"border":[8,0,8,0]})"); }, "b.slice.json"},
  };
  for (const auto& c : cases) {
    // An empty input folder for each case, so that a bad file of the case before cannot cause the
    // failure.
    fs::remove_all(m_dir / "in");
    fs::create_directories(m_dir / "in");
    c.setup();
    PackResult result = PackAtlas(m_dir / "in", m_dir / "out" / "x", {128, 2});
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_NE(result.error.find(c.fragment), std::string::npos) << c.what << ": " << result.error;
    // The index is written last, after all sources have loaded, so a refused input leaves none
    // behind.
    EXPECT_FALSE(fs::exists(m_dir / "out" / "x.json")) << c.what;
  }
}

}  // namespace
}  // namespace tools
