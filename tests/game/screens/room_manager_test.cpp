// Rooms: the starting room, changing rooms with the bar buttons, and input under modal screens.
#include "screens_fixture.h"

namespace {

// Adds a button bar to the screens fixture. BuildBar has to run before AddBarButton, which hangs
// its buttons under the node BuildBar creates; the tests attach RoomBar last, once the buttons
// exist.
class RoomsTest : public ScreensTest {
 protected:
  RoomChangeButton* AddBarButton(ROOM_TYPE type, float x) {
    // The name carries the room type because the tests tap the button by its path, such as
    // Bar/Buttons/Button_SHOP.
    engine::Node* node = barButtons->CreateChild(std::string("Button_") + RoomTypeName(type));
    node->Rect().Anchor({0, 0.5f}).SizeDelta({150, 150}).Position({x, 0});
    node->AddComponent<engine::Image>();
    auto* button = node->AddComponent<RoomChangeButton>();
    button->roomType = type;
    return button;
  }
  void BuildBar() {
    engine::Node* bar = scene->CreateRoot("Bar");
    bar->Rect().Stretch();
    bar->AddComponent<engine::Canvas>();
    barButtons = bar->CreateChild("Buttons");
    barButtons->Rect().Stretch();
    engine::Node* sign = barButtons->CreateChild("SelectSign");
    sign->Rect().Anchor({0, 0.5f}).SizeDelta({150, 20});
    barNode = bar;
  }
  engine::Node* barNode = nullptr;
  engine::Node* barButtons = nullptr;
};

TEST_F(RoomsTest, TheStudioIsCurrentAndFullyOpenFromItsRegistrationAndTheOthersHidden) {
  RoomCanvas* studio = AddRoom(ROOM_TYPE::STUDIO);
  RoomCanvas* shop = AddRoom(ROOM_TYPE::SHOP);
  int entered = 0;
  // The listener is added after the room was created and still counts one entry, so the callback
  // has to come no earlier than the first frame.
  studio->enterCallback.AddListener([&entered] { ++entered; });
  Frames();
  EXPECT_EQ(rooms->CurrentRoomCanvas(), studio);
  EXPECT_FLOAT_EQ(studio->OpenRate(), 1.0f);
  EXPECT_TRUE(studio->ReceivesInput());
  EXPECT_EQ(entered, 1);
  EXPECT_FALSE(shop->IsVisible());
  EXPECT_EQ(studio->MyCanvas()->sortingOrder, RoomCanvas::kRoomDepth);
}

// Follows a change through both of its phases: right after the tap, when neither room takes input,
// and after settling, when the new room has taken over.
TEST_F(RoomsTest, ChangingRoomSwapsTheDisabledButtonSlidesTheNewRoomInAndMovesTheSign) {
  BuildBar();
  RoomCanvas* studio = AddRoom(ROOM_TYPE::STUDIO);
  RoomCanvas* shop = AddRoom(ROOM_TYPE::SHOP);
  AddBarButton(ROOM_TYPE::STUDIO, 100);
  AddBarButton(ROOM_TYPE::SHOP, 400);
  auto* bar = barNode->AddComponent<RoomBar>();
  int scrolled = 0;
  // The hook is static and captures a local by reference, so it is cleared again at the end of the
  // test.
  RoomManager::moveShopToZeroPosition = [&scrolled] { ++scrolled; };
  Frames();
  // The current room's button is the disabled one, so a tap cannot choose the room that is already
  // open.
  EXPECT_FALSE(rooms->RoomButton(ROOM_TYPE::STUDIO)->interactable);
  EXPECT_TRUE(rooms->RoomButton(ROOM_TYPE::SHOP)->interactable);

  ASSERT_TRUE(driver().Tap("Bar/Buttons/Button_SHOP"));
  EXPECT_EQ(scrolled, 1);
  EXPECT_EQ(rooms->CurrentRoomType(), ROOM_TYPE::SHOP);
  EXPECT_TRUE(rooms->RoomButton(ROOM_TYPE::STUDIO)->interactable);
  EXPECT_FALSE(rooms->RoomButton(ROOM_TYPE::SHOP)->interactable);
  // Entering: visible, no input, to the right of its rest and faded; the old room stays drawn.
  EXPECT_TRUE(shop->IsVisible());
  EXPECT_FALSE(shop->ReceivesInput());
  EXPECT_GT(shop->SlideRect()->Rect().anchoredPosition.x, 0.0f);
  EXPECT_LT(shop->MyCanvasGroup()->alpha, 1.0f);
  EXPECT_TRUE(studio->IsVisible());
  EXPECT_FALSE(studio->ReceivesInput());
  Settle();
  EXPECT_TRUE(shop->ReceivesInput());
  EXPECT_FLOAT_EQ(shop->SlideRect()->Rect().anchoredPosition.x, 0.0f);
  // The old room is hidden only once the new one has arrived, which keeps something drawn behind
  // the slide.
  EXPECT_FALSE(studio->IsVisible());
  EXPECT_NEAR(bar->SelectSign()->Rect().LocalPosition().x,
              rooms->RoomButton(ROOM_TYPE::SHOP)->GetNode().Rect().LocalPosition().x, 0.5f);
  RoomManager::moveShopToZeroPosition = nullptr;
}

// Asking for the room that is already current is not ignored: the enter callback runs a second
// time, at once and without a frame. The room must not hide itself as the "old" room on the way.
TEST_F(RoomsTest, ChangingToTheCurrentRoomReplaysItsEntry) {
  RoomCanvas* studio = AddRoom(ROOM_TYPE::STUDIO);
  int entered = 0;
  studio->enterCallback.AddListener([&entered] { ++entered; });
  Frames();
  rooms->ChangeRoom(ROOM_TYPE::STUDIO);
  EXPECT_EQ(entered, 2);
  EXPECT_TRUE(studio->IsVisible());
  Settle();
  EXPECT_TRUE(studio->ReceivesInput());
  EXPECT_FLOAT_EQ(studio->OpenRate(), 1.0f);
}

// Input is withheld from the bar and the current room as long as a shut is on the stack, while the
// current room type stays unchanged.
TEST_F(RoomsTest, AModalScreenTakesInputFromTheRoomAndTheBarUntilItCloses) {
  BuildBar();
  RoomCanvas* studio = AddRoom(ROOM_TYPE::STUDIO);
  AddBarButton(ROOM_TYPE::STUDIO, 100);
  AddBarButton(ROOM_TYPE::SHOP, 400);
  AddRoom(ROOM_TYPE::SHOP);
  auto* bar = barNode->AddComponent<RoomBar>();
  AddShut(SHUT_TYPE::HELP);
  Frames();
  shuts->ShutEnter(SHUT_TYPE::HELP, SHUT_MOVE_TYPE::NORMAL);
  Settle();
  EXPECT_FALSE(bar->ReceivesInput());
  EXPECT_FALSE(studio->ReceivesInput());
  // The result of the tap is not checked, because what matters is that the room stays the same.
  driver().Tap("Bar/Buttons/Button_SHOP");
  EXPECT_EQ(rooms->CurrentRoomType(), ROOM_TYPE::STUDIO) << "the bar took a tap under a screen";
  shuts->ShutOut(SHUT_TYPE::HELP, SHUT_MOVE_TYPE::NORMAL);
  // No frame runs after ShutOut: input returns as soon as the closing starts, not when the motion
  // ends.
  EXPECT_TRUE(bar->ReceivesInput());
  EXPECT_TRUE(studio->ReceivesInput());
}

}  // namespace

namespace {

// The blocker is a sibling that copies the target's position, scale and rotation as frames run,
// and it can be switched off without being removed.
TEST_F(ScreensTest, TheBlockerFollowsItsTargetAndSwallowsTapsOnlyWhileBlocking) {
  engine::Node* canvas = scene->CreateRoot("Canvas");
  canvas->Rect().Stretch();
  canvas->AddComponent<engine::Canvas>();
  engine::Node* group = canvas->CreateChild("Group");
  group->Rect().Stretch();
  engine::Node* target = group->CreateChild("Target");
  target->Rect().Anchor({0, 0}).SizeDelta({200, 100}).Position({300, 400});
  // With the pivot and anchor in the lower left corner, the position is that corner. At {500, 900}
  // the target covers x 500..700 and y 900..1000, so the later taps at {600, 950} hit its centre.
  target->Rect().pivot = {0, 0};
  target->AddComponent<engine::Image>();
  auto* tapped = target->AddComponent<engine::Button>();
  engine::Node* blockerNode = canvas->CreateChild("Blocker");
  // The image is fully transparent, yet it still has to catch taps.
  blockerNode->AddComponent<engine::Image>()->color = engine::Color{0, 0, 0, 0};
  auto* blocker = blockerNode->AddComponent<UIBlocker>();
  blocker->SetTarget(target);
  // SetTarget moves the blocker from the canvas to the target's own parent, so that both positions
  // are measured from the same origin.
  EXPECT_EQ(blockerNode->Parent(), group);
  // Later siblings lie on top, so the blocker has to come after the target to receive the tap
  // first.
  blockerNode->SetAsLastSibling();
  Frames();

  target->Rect().anchoredPosition = {500, 900};
  target->Rect().scale = {2, 2};
  target->Rect().rotation.z = 15;
  Frames();
  EXPECT_FLOAT_EQ(blockerNode->Rect().anchoredPosition.x, 500);
  EXPECT_FLOAT_EQ(blockerNode->Rect().anchoredPosition.y, 900);
  EXPECT_FLOAT_EQ(blockerNode->Rect().scale.x, 2);
  EXPECT_FLOAT_EQ(blockerNode->Rect().rotation.z, 15);

  // Rotation and scale are undone and a frame is run so that the blocker covers the plain
  // rectangle again before the taps.
  target->Rect().rotation.z = 0;
  target->Rect().scale = {1, 1};
  Frames();
  driver().TapAt({600, 950});
  EXPECT_EQ(tapped->ClickCount(), 0) << "the blocker lies over the target";
  blocker->EnableBlock(false);
  EXPECT_FALSE(blocker->EnableBlock());
  driver().TapAt({600, 950});
  EXPECT_EQ(tapped->ClickCount(), 1);
}

}  // namespace
