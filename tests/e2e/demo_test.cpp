// The demo scene played headless through the test driver, checked against a golden frame.
#include "engine/input/button.h"
#include "engine/render/pixel_image.h"
#include "engine/testing/test_driver.h"
#include "engine/text/text.h"
#include "game/app/sushi_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(SUSHI_E2E_DIR) / "golden" / "demo_tapped.png";

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SushiOptions options;
    options.headless = true;
    options.scene = "demo";
    app = std::make_unique<SushiApp>(options);
    ASSERT_TRUE(app->Setup());
    driver = std::make_unique<engine::TestDriver>(*app);
    // A random number in the name keeps test processes that run side by side from overwriting each
    // other's capture.
    out = fs::temp_directory_path() / ("demo_e2e_" + std::to_string(std::random_device{}()) + ".png");
  }
  // A test that captures nothing leaves no file here; fs::remove then just returns false.
  void TearDown() override { fs::remove(out); }
  std::string Status() { return driver->Find("Canvas/Status")->GetComponent<engine::Text>()->GetText(); }

  std::unique_ptr<SushiApp> app;
  // Built on *app and declared after it: members are destroyed in reverse order, so the driver
  // goes first.
  std::unique_ptr<engine::TestDriver> driver;
  fs::path out;
};

TEST_F(DemoTest, TappingTheButtonChangesTheTextAndTheFrameMatchesTheGolden) {
  driver->RunFrames(10);
  EXPECT_EQ(Status(), "まだ押していません");
  // A tap beside the button changes nothing.
  driver->TapAt({100, 1375});
  EXPECT_EQ(Status(), "まだ押していません");
  ASSERT_TRUE(driver->Tap("Canvas/Button"));
  EXPECT_EQ(Status(), "押しました！");
  driver->RunFrames(5);
  ASSERT_TRUE(driver->Capture(out));

  engine::PixelImage frame, golden;
  ASSERT_TRUE(engine::LoadPng(out, frame));
  EXPECT_EQ(frame.width, 1080);
  EXPECT_EQ(frame.height, 1920);
  // The fresh frame becomes the golden and the test ends as skipped, so a rewriting run is never
  // reported as a passed comparison.
  if (std::getenv("SUSHI_UPDATE_GOLDEN")) {
    fs::copy_file(out, kGolden, fs::copy_options::overwrite_existing);
    GTEST_SKIP() << "golden written to " << kGolden;
  }
  ASSERT_TRUE(engine::LoadPng(kGolden, golden)) << kGolden;
  engine::ImageDiff diff = engine::CompareImages(frame, golden, 24);
  ASSERT_TRUE(diff.sameSize);
  // The match need not be exact: badFraction has to stay under 0.2 percent, and the worst
  // difference is only printed.
  EXPECT_LT(diff.badFraction, 0.002) << "worst channel difference " << diff.worst;
}

TEST_F(DemoTest, DisabledButtonIgnoresTapsAndBackIsOneEvent) {
  driver->RunFrames(2);
  auto* button = driver->Find("Canvas/Button")->GetComponent<engine::Button>();
  button->interactable = false;
  driver->Tap("Canvas/Button");
  EXPECT_EQ(Status(), "まだ押していません");
  button->interactable = true;
  driver->Tap("Canvas/Button");
  driver->Tap("Canvas/Button");
  // The text shows 2 after three taps: had the one on the disabled button counted, it would show
  // 3.
  EXPECT_EQ(Status(), "押しました！ ×2");

  int backs = 0;
  app->GetInput().AddBackListener([&backs] { ++backs; });
  driver->PressBack();
  driver->RunFrames(3);
  // One press, then three frames: a press reported again on later frames would give more than 1.
  EXPECT_EQ(backs, 1);
  EXPECT_FALSE(driver->Tap("Canvas/NoSuchNode"));
}

}  // namespace
