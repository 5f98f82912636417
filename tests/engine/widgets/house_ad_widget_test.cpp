/*
 * Exercises the house advert service twice: alone, with time fed in through Update, and through
 * its on-screen overlay in a headless app driven by taps. Both tests register a listener that
 * turns events into "kind:type" strings and compare the whole sequence at once, so a missing,
 * extra or reordered event fails. Loading takes time, so time has to pass between Load and a Show
 * that is meant to succeed.
 */
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/input/button.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"
#include "engine/render/pixel_image.h"
#include "engine/headless/headless_backend.h"
#include "engine/services/ad_service.h"
#include "engine/testing/test_driver.h"
#include "engine/text/text.h"
#include "engine/widgets/house_ad_screen.h"

using namespace engine;

namespace {

// The arrays are indexed by the enums' numeric values, so their order must match the enums'. A
// value inserted in the middle of either enum would shift the names, and one past the end would
// read outside the array.
std::string Name(const AdEvent& event) {
  static const char* kinds[] = {"banner", "interstitial", "rewarded"};
  static const char* types[] = {"loaded", "failed", "opened", "closed", "rewarded"};
  return std::string(kinds[static_cast<int>(event.kind)]) + ":" + types[static_cast<int>(event.type)];
}

}  // namespace

TEST(HouseAdService, LoadShowAndCloseRaiseTheEventsOfAnAdvertisingService) {
  HouseAdService ads;
  std::vector<std::string> events;
  ads.AddListener([&](const AdEvent& event) { events.push_back(Name(event)); });
  EXPECT_FALSE(ads.Show(AdKind::Interstitial));  // nothing loaded yet
  ads.Load(AdKind::Interstitial, "interstitial");
  ads.Load(AdKind::RewardedVideo, "rewardedVideo");
  ads.Update(0.4);
  EXPECT_FALSE(ads.IsLoaded(AdKind::RewardedVideo));
  ads.Update(0.2);
  EXPECT_TRUE(ads.IsLoaded(AdKind::RewardedVideo));

  // The refused Show below raises a failed event but does not use up the rewarded advert, which is
  // shown further down without another Load.
  ASSERT_TRUE(ads.Show(AdKind::Interstitial));
  EXPECT_FALSE(ads.Show(AdKind::RewardedVideo));  // one full-screen advert at a time
  ads.Update(3.0);
  ads.Close();
  EXPECT_FALSE(ads.IsLoaded(AdKind::Interstitial));  // used up

  ASSERT_TRUE(ads.Show(AdKind::RewardedVideo));
  ads.Update(2.0);
  ads.Close();  // before the end: no reward

  ads.SetLoadFailure("no fill");
  ads.Load(AdKind::RewardedVideo, "rewardedVideo");
  ads.Update(1.0);
  // The first two failures come from refused Show calls, the last from the load failure. No
  // "rewarded:rewarded" appears, because the video was closed after two seconds.
  EXPECT_EQ(events, (std::vector<std::string>{"interstitial:failed", "interstitial:loaded", "rewarded:loaded",
                                              "interstitial:opened", "rewarded:failed", "interstitial:closed",
                                              "rewarded:opened", "rewarded:closed", "rewarded:failed"}));
}

TEST(HouseAdScreen, ARewardedAdvertCountsDownThenClosesWithItsReward) {
  App app(AppOptions{.headless = true});
  ASSERT_TRUE(app.Init());
  TestDriver driver(app);
  Node* game = app.Scenes().Create("game", LoadMode::Single)->CreateRoot("Game");
  game->Rect().Stretch();
  game->AddComponent<Canvas>();
  Node* under = game->CreateChild("Under");
  under->Rect().Stretch();
  under->AddComponent<Image>()->color = {0.3f, 0.6f, 0.3f, 1};
  // Fills the screen beneath the advert, so its click count tells whether a tap got through.
  auto* underButton = under->AddComponent<Button>();

  HouseAdService ads;
  HouseAdScreen* screen = HouseAdScreen::Install(app.Scenes(), ads);
  std::vector<std::string> events;
  ads.AddListener([&](const AdEvent& event) { events.push_back(Name(event)); });
  ads.Load(AdKind::RewardedVideo, "rewardedVideo");
  app.RunFrames(16);  // half a second at 30 frames a second
  ASSERT_TRUE(ads.IsLoaded(AdKind::RewardedVideo));
  ASSERT_TRUE(ads.Show(AdKind::RewardedVideo));
  app.RunFrames(1);
  EXPECT_TRUE(screen->Overlay()->ActiveSelf());
  EXPECT_EQ(screen->CountdownText()->GetText(), "5");

  driver.Tap("HouseAdScreen/Overlay/Close");  // too early
  EXPECT_TRUE(ads.IsShowing());
  driver.Tap("HouseAdScreen/Overlay/Card");  // the game under the advert gets nothing
  EXPECT_EQ(underButton->ClickCount(), 0);
  // With the frame after Show, at least 61 frames have run, a little over two seconds. Just under
  // three of the five are left, which the countdown shows as 3.
  app.RunFrames(60);
  EXPECT_EQ(screen->CountdownText()->GetText(), "3");
  ASSERT_TRUE(driver.Capture(testing::TempDir() + "house_ad.png"));
  PixelImage frame;
  ASSERT_TRUE(LoadPng(testing::TempDir() + "house_ad.png", frame));
  EXPECT_GT(frame.width, 0);

  // Brings the total to at least 151 frames, about 5.03 seconds, just past the five-second
  // countdown. Running fewer frames here could leave the advert not yet closable.
  app.RunFrames(90);
  EXPECT_TRUE(ads.CanClose());
  driver.Tap("HouseAdScreen/Overlay/Close");
  EXPECT_FALSE(ads.IsShowing());
  EXPECT_EQ(events, (std::vector<std::string>{"rewarded:loaded", "rewarded:opened", "rewarded:rewarded",
                                              "rewarded:closed"}));
  // The overlay is checked after a further frame, as the service's state changes before the nodes
  // on screen follow it.
  app.RunFrames(1);
  EXPECT_FALSE(screen->Overlay()->ActiveSelf());
  driver.Tap("Game/Under");
  EXPECT_EQ(underButton->ClickCount(), 1);

  ads.Load(AdKind::Banner, "banner");
  app.RunFrames(16);
  ASSERT_TRUE(ads.Show(AdKind::Banner));
  app.RunFrames(1);
  EXPECT_TRUE(screen->Banner()->ActiveSelf());
  EXPECT_FALSE(screen->Overlay()->ActiveSelf());
  // Both taps share the same x, so only the height decides whether the banner or the game receives
  // them.
  driver.TapAt({540, 1900});  // on the banner, not on the game
  EXPECT_EQ(underButton->ClickCount(), 1);
  driver.TapAt({540, 900});  // the rest of the screen still plays
  EXPECT_EQ(underButton->ClickCount(), 2);
  ads.HideBanner();
  app.RunFrames(1);
  EXPECT_FALSE(screen->Banner()->ActiveSelf());
}
