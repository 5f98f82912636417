/*
 * Brings up an app without a window, fixes the motion parameters and puts the shut and room
 * managers on one node of a fresh scene. Tests then add the screens they need, each a small node
 * tree with its component attached last, and keep the returned pointers. Time passes only when a
 * test runs frames, through Frames or Settle or through the driver, so the states before, during
 * and after a motion can be checked apart. The screens belong to their nodes, so the pointers are
 * valid only while those nodes live.
 */
#pragma once
// A headless app with a screen stack, the rooms and a few shuts built in code.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/app.h"
#include "engine/core/node.h"
#include "engine/input/button.h"
#include "engine/render/canvas.h"
#include "engine/render/image.h"
#include "engine/testing/test_driver.h"
#include "engine/text/text.h"
#include "game/catalogue/parameters.h"
#include "game/screens/dialog_panel.h"
#include "game/screens/room_canvas.h"
#include "game/screens/room_manager.h"
#include "game/screens/shut_canvas.h"
#include "game/screens/shut_manager.h"
#include "game/screens/ui_blocker.h"

class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() : app(engine::AppOptions{.headless = true}) {
    // The ASSERT macros cannot be used in a constructor because they return from the function, so
    // a failure here is only recorded.
    EXPECT_TRUE(app.Init());
    driverPtr = std::make_unique<engine::TestDriver>(app);
    // These values are reached statically and outlast the fixture. Writing them for each test
    // keeps a change made by one test from reaching the next.
    Parameters::Entity().shutOpenSpeed = 4.0f;
    Parameters::Entity().roomChangeSpeed = 3.0f;
    Parameters::Entity().shutMoveDistance = 1200.0f;
    scene = app.Scenes().Create("base", engine::LoadMode::Single);
    managerNode = scene->CreateRoot("Managers");
    shuts = managerNode->AddComponent<ShutManager>();
    // The flag is read on each call, so a test can change loadingFinished while it runs.
    shuts->isLoadingFinished = [this] { return loadingFinished; };
    rooms = managerNode->AddComponent<RoomManager>();
  }

  // A shut with a tappable full-screen "SlidePanel" (960 wide) and a "DisabledOnOut" child.
  ShutCanvas* AddShut(SHUT_TYPE type) {
    engine::Node* root = scene->CreateRoot(std::string("Shut_") + ShutTypeName(type));
    root->Rect().Stretch();
    engine::Node* slide = root->CreateChild("SlidePanel");
    slide->Rect().Anchor({0.5f, 0.5f}).SizeDelta({960, 600}).Position({0, 100});
    slide->AddComponent<engine::Image>();
    slide->AddComponent<engine::Button>();
    engine::Node* extra = root->CreateChild("Extra");
    extra->AddTag(ShutCanvas::kDisabledOnOutTag);
    auto* shut = new ShutCanvas();
    // The type is set before the component joins its node, so it is already in place for whatever
    // happens on attaching. AddRoom does the same.
    shut->shutType = type;
    // Ownership passes to the node here; the raw pointer is returned only for use.
    root->AddComponent(std::unique_ptr<engine::Component>(shut));
    return shut;
  }

  RoomCanvas* AddRoom(ROOM_TYPE type) {
    engine::Node* root = scene->CreateRoot(std::string("Room_") + RoomTypeName(type));
    root->Rect().Stretch();
    engine::Node* slide = root->CreateChild("SlidePanel");
    slide->Rect().Stretch();
    slide->AddComponent<engine::Image>();
    auto* room = new RoomCanvas();
    room->roomType = type;
    root->AddComponent(std::unique_ptr<engine::Component>(room));
    return room;
  }

  // A dialog shut with the children DialogPanel binds to.
  DialogPanel* AddDialog() {
    ShutCanvas* shut = AddShut(SHUT_TYPE::DIALOG);
    engine::Node* slide = shut->GetNode().Find("SlidePanel");
    slide->CreateChild("MainText")->AddComponent<engine::Text>();
    slide->CreateChild("YesButton")->AddComponent<engine::Button>();
    slide->CreateChild("NoButton")->AddComponent<engine::Button>();
    // DialogPanel goes on last, when the text and both buttons it looks for exist.
    return shut->GetNode().AddComponent<DialogPanel>();
  }

  void Frames(int n = 1) { app.RunFrames(n); }
  // Long enough for any open or close motion to end.
  void Settle() { app.RunFrames(20); }

  // Members are destroyed in reverse order, so the app declared first outlives the driver that
  // refers to it.
  engine::App app;
  std::unique_ptr<engine::TestDriver> driverPtr;
  engine::TestDriver& driver() { return *driverPtr; }
  engine::Scene* scene = nullptr;
  engine::Node* managerNode = nullptr;
  ShutManager* shuts = nullptr;
  RoomManager* rooms = nullptr;
  bool loadingFinished = true;
};
