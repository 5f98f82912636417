#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/headless/headless_backend.h"
#include "engine/render/canvas.h"
#include "engine/render/canvas_walk.h"
#include "engine/render/image.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A scene in code drawn by the software backend; pixels are read back from the frame.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = CreateHeadlessBackend();
    ASSERT_NE(backend, nullptr);
    scene = scenes.Create("test");
  }
  Node* MakeCanvas(const char* name, int order) {
    Node* node = scene->CreateRoot(name);
    node->Rect().Stretch();
    node->AddComponent<Canvas>()->sortingOrder = order;
    return node;
  }
  Node* MakeBox(Node* parent, const char* name, Rect r, Color color) {
    Node* node = parent->CreateChild(name);
    node->Rect().Anchor({0, 0}).Pivot({0, 0}).Position({r.x, r.y}).SizeDelta({r.w, r.h});
    node->AddComponent<Image>()->color = color;
    return node;
  }
  const uint8_t* Pixel(int x, int y) { return backend->Frame().At(x, y); }
  void Draw() {
    renderer.Build(scenes, list);
    backend->Present(list, TextureStore::Shared());
  }

  SceneManager scenes;
  Scene* scene = nullptr;
  std::unique_ptr<HeadlessBackend> backend;
  FrameRenderer renderer;
  DrawList list;
};

TEST_F(RenderTest, CanvasesDrawBySortingOrderAndChildrenOverParents) {
  Node* top = MakeCanvas("Top", 5);
  Node* bottom = MakeCanvas("Bottom", 0);
  MakeBox(top, "Red", {100, 100, 200, 200}, {1, 0, 0, 1});
  Node* blue = MakeBox(bottom, "Blue", {150, 150, 300, 300}, {0, 0, 1, 1});
  MakeBox(blue, "GreenChild", {200, 0, 50, 50}, {0, 1, 0, 1});  // inside blue, at (350,150)
  Draw();
  const uint8_t* overlap = Pixel(200, 200);
  EXPECT_EQ(overlap[0], 255);  // red canvas is on top although it comes first in the tree
  EXPECT_EQ(overlap[2], 0);
  EXPECT_EQ(Pixel(400, 400)[2], 255);
  EXPECT_EQ(Pixel(360, 160)[1], 255);
  EXPECT_EQ(Pixel(10, 10)[0], 0);  // background
  EXPECT_EQ(list.Commands().size(), 1u);  // all plain-colour quads batch into one call

  // A nested canvas is a layer of its own, unless told to draw as part of its parent.
  Node* nested = MakeBox(bottom, "Nested", {600, 600, 100, 100}, {1, 1, 1, 1});
  nested->AddComponent<Canvas>()->sortingOrder = 20;
  MakeBox(top, "TopCover", {600, 600, 100, 100}, {0, 0, 0, 1});
  Draw();
  EXPECT_EQ(Pixel(650, 650)[0], 255);  // its own layer, above the top canvas
  nested->GetComponent<Canvas>()->overrideSorting = false;
  Draw();
  EXPECT_EQ(Pixel(650, 650)[0], 0);  // back in the bottom layer, under the top canvas
}

TEST_F(RenderTest, GroupsFadeMasksClipAndInactiveNodesVanish) {
  Node* canvas = MakeCanvas("Canvas", 0);
  Node* faded = MakeBox(canvas, "Faded", {0, 0, 100, 100}, {1, 1, 1, 1});
  faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Node* mask = canvas->CreateChild("Mask");
  mask->Rect().Anchor({0, 0}).Pivot({0, 0}).Position({200, 0}).SizeDelta({100, 100});
  mask->AddComponent<RectMask>();
  MakeBox(mask, "Wide", {-50, 0, 300, 50}, {0, 1, 0, 1});
  MakeBox(canvas, "Hidden", {500, 500, 50, 50}, {1, 0, 0, 1})->SetActive(false);
  Draw();
  EXPECT_NEAR(Pixel(50, 50)[0], 128, 2);
  EXPECT_EQ(Pixel(250, 25)[1], 255);
  EXPECT_EQ(Pixel(190, 25)[1], 0);  // clipped on the left...
  EXPECT_EQ(Pixel(310, 25)[1], 0);  // ...and on the right
  EXPECT_EQ(Pixel(520, 520)[0], 0);
}

TEST_F(RenderTest, PlainQuadsJoinTheBatchOfATextureWithAWhitePatch) {
  PixelImage pixels(8, 8);
  std::fill(pixels.rgba.begin(), pixels.rgba.end(), 255);
  static Sprite sprite;
  sprite.texture = TextureStore::Shared().Add(pixels);
  sprite.pixels = {0, 0, 8, 8};
  sprite.pageSize = {8, 8};
  Node* canvas = MakeCanvas("Canvas", 0);
  for (int i = 0; i < 4; ++i) {
    Node* box = MakeBox(canvas, "Box", {i * 100.0f, 0, 50, 50}, {0, 1, 0, 1});
    if (i % 2 == 0) box->GetComponent<Image>()->SetSprite(&sprite);
  }
  Draw();
  EXPECT_EQ(list.Commands().size(), 4u);  // sprite, plain, sprite, plain: no patch, no batching
  TextureStore::Shared().SetWhiteTexel(sprite.texture, {0.5f, 0.5f});
  Draw();
  EXPECT_EQ(list.Commands().size(), 1u);
  EXPECT_EQ(Pixel(125, 25)[1], 255);  // the plain box still shows its colour
  EXPECT_EQ(Pixel(125, 25)[0], 0);
}

TEST_F(RenderTest, FilledImageShowsItsShareFromTheOrigin) {
  Node* canvas = MakeCanvas("Canvas", 0);
  auto* bar = MakeBox(canvas, "Bar", {0, 0, 400, 100}, {1, 1, 1, 1})->GetComponent<Image>();
  bar->type = Image::Type::Filled;
  struct Case {
    Image::FillMethod method;
    int origin;
    Vec2 lit, dark;
  };
  const Case cases[] = {
      {Image::FillMethod::Horizontal, 0, {90, 50}, {110, 50}},
      {Image::FillMethod::Horizontal, 1, {310, 50}, {290, 50}},
      {Image::FillMethod::Vertical, 0, {200, 80}, {200, 70}},
      {Image::FillMethod::Vertical, 1, {200, 20}, {200, 30}},
  };
  for (const auto& c : cases) {
    bar->fillMethod = c.method;
    bar->fillOrigin = c.origin;
    bar->fillAmount = 0.25f;
    Draw();
    EXPECT_EQ(Pixel(static_cast<int>(c.lit.x), static_cast<int>(c.lit.y))[0], 255) << c.origin;
    EXPECT_EQ(Pixel(static_cast<int>(c.dark.x), static_cast<int>(c.dark.y))[0], 0) << c.origin;
  }
}

TEST_F(RenderTest, MissingSpriteLogsOnceWithFileAndNodeAndDrawsPlain) {
  log::LogCapture capture;
  Node* canvas = MakeCanvas("Canvas", 0);
  Node* box = MakeBox(canvas, "Picture", {0, 0, 100, 100}, {1, 1, 0, 1});
  box->GetComponent<Image>()->SetSprite("no/such/atlas", "nothing");
  Draw();
  Draw();
  EXPECT_EQ(capture.Count("sprite 'nothing' not found"), 1u);
  EXPECT_TRUE(capture.Contains("Canvas/Picture"));
  EXPECT_EQ(Pixel(50, 50)[1], 255);
}

TEST_F(RenderTest, SlicedImageKeepsCornersAndStretchesTheMiddle) {
  // A 4x4 texture: 1px red frame around a 2x2 green centre, borders of 1.
  PixelImage pixels(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      bool edge = x == 0 || y == 0 || x == 3 || y == 3;
      uint8_t* p = pixels.At(x, y);
      p[0] = edge ? 255 : 0, p[1] = edge ? 0 : 255, p[2] = 0, p[3] = 255;
    }
  }
  static Sprite sprite;
  sprite.name = "frame";
  sprite.texture = TextureStore::Shared().Add(pixels);
  sprite.pixels = {0, 0, 4, 4};
  sprite.pageSize = {4, 4};
  sprite.border[0] = sprite.border[1] = sprite.border[2] = sprite.border[3] = 1;
  Node* canvas = MakeCanvas("Canvas", 0);
  Node* box = MakeBox(canvas, "Frame", {100, 100, 400, 200}, Color::White());
  auto* image = box->GetComponent<Image>();
  image->SetSprite(&sprite);
  image->type = Image::Type::Sliced;
  Draw();
  EXPECT_EQ(list.QuadCount(), 9u);
  EXPECT_GT(Pixel(300, 200)[1], 200);  // middle is green
  EXPECT_GT(Pixel(100, 200)[0], 100);  // left border column stays 1px of red-ish
  EXPECT_GT(Pixel(300, 150)[1], 200);  // well inside: no border stretched in
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(RenderTest, UnloadingAnAtlasMakesImagesLookTheirSpriteUpAgain) {
  Node* canvas = MakeCanvas("Canvas", 0);
  auto* image = MakeBox(canvas, "Sushi", {0, 0, 400, 300}, Color::White())->GetComponent<Image>();
  image->SetSprite("demo", "sushi");
  const Sprite* before = image->GetSprite();
  ASSERT_NE(before, nullptr) << "the demo atlas is built with the tests";
  Draw();
  AtlasStore::Shared().Unload("demo");
  EXPECT_FALSE(AtlasStore::Shared().IsLoaded("demo"));
  Draw();  // must not touch the freed sprite: the image loads the atlas again by name
  EXPECT_TRUE(AtlasStore::Shared().IsLoaded("demo"));
  ASSERT_NE(image->GetSprite(), nullptr);
  EXPECT_EQ(image->GetSprite()->name, "sushi");
  EXPECT_NE(TextureStore::Shared().Get(image->GetSprite()->texture), nullptr);
}

}  // namespace
}  // namespace engine
