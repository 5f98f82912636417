// The screen stack: input and drawing order, closing anywhere in the stack, the motions, the
// closed listeners and the back key's table.
#include "engine/core/log.h"
#include "game/screens/screen_types.h"
#include "game/state/save_data.h"
#include "screens_fixture.h"

namespace {

// Drives the shuts and rooms managers of the ScreensTest fixture and checks the stack, the
// canvases and the back key afterwards. A test adds its canvases first and runs Frames() before it
// opens a shut or changes room. From then on Frames steps a few frames, so a motion can be caught
// halfway, while Settle lets it finish. NORMAL motions therefore need a Settle before their end
// state is checked, whereas IMMEDIATE ones are checked at once. A press of the back key is checked
// after the Frames() that follows it.
TEST_F(ScreensTest, InputGoesToTheTopShutAndBackToTheRoomsWhenTheLastCloses) {
  RoomCanvas* studio = AddRoom(ROOM_TYPE::STUDIO);
  ShutCanvas* a = AddShut(SHUT_TYPE::SHOP_CONFIRM);
  ShutCanvas* b = AddShut(SHUT_TYPE::DIALOG);
  Frames();
  ASSERT_TRUE(studio->ReceivesInput());
  EXPECT_FALSE(a->IsVisible());
  EXPECT_FALSE(b->IsVisible());

  shuts->ShutEnter(SHUT_TYPE::SHOP_CONFIRM, SHUT_MOVE_TYPE::NORMAL);
  EXPECT_FALSE(studio->ReceivesInput());
  EXPECT_FALSE(a->ReceivesInput()) << "no input while opening";
  Settle();
  EXPECT_TRUE(a->ReceivesInput());
  shuts->ShutEnter(SHUT_TYPE::DIALOG, SHUT_MOVE_TYPE::IMMEDIATE);
  EXPECT_FALSE(a->ReceivesInput());
  EXPECT_TRUE(b->ReceivesInput());
  // The draw order is 20 plus the place in the stack: a entered first, at place 0, and gets 20; b
  // at place 1 gets 21.
  EXPECT_EQ(a->DrawOrder(), 20);
  EXPECT_EQ(b->DrawOrder(), 21);
  EXPECT_EQ(shuts->TopShut(), b);

  shuts->ShutOut(SHUT_TYPE::DIALOG, SHUT_MOVE_TYPE::NORMAL);
  // No frame has run since ShutOut, so the shut below gets its input back at the call itself and
  // not when the fade ends.
  EXPECT_TRUE(a->ReceivesInput());
  EXPECT_FALSE(studio->ReceivesInput());
  shuts->ShutOut(SHUT_TYPE::SHOP_CONFIRM, SHUT_MOVE_TYPE::NORMAL);
  // Leaving the stack and leaving the screen are separate steps: the rooms take input again while
  // a is still being drawn.
  EXPECT_TRUE(studio->ReceivesInput());
  EXPECT_TRUE(a->IsVisible()) << "still fading out";
  Settle();
  EXPECT_FALSE(a->IsVisible());
  EXPECT_FALSE(b->IsVisible());
  EXPECT_EQ(shuts->ShutStackSize(), 0);
}

TEST_F(ScreensTest, ClosingInTheMiddleRenumbersAndOneShutOutRemovesEveryEntryOfTheType) {
  ShutCanvas* a = AddShut(SHUT_TYPE::HELP);
  ShutCanvas* b = AddShut(SHUT_TYPE::HELP_DETAIL);
  ShutCanvas* c = AddShut(SHUT_TYPE::ERROR);
  Frames();
  shuts->ShutEnter(SHUT_TYPE::HELP, SHUT_MOVE_TYPE::IMMEDIATE);
  shuts->ShutEnter(SHUT_TYPE::HELP_DETAIL, SHUT_MOVE_TYPE::IMMEDIATE);
  shuts->ShutEnter(SHUT_TYPE::ERROR, SHUT_MOVE_TYPE::IMMEDIATE);
  // Keeps a hold on the stack across a close. Its size must still be 3 afterwards, so ShutOut has
  // to put a new stack in place and not edit the one it handed out.
  auto before = shuts->ShutStack();
  shuts->ShutOut(SHUT_TYPE::HELP_DETAIL, SHUT_MOVE_TYPE::IMMEDIATE);
  EXPECT_EQ(before->size(), 3u) << "an old stack stays whole for its holder";
  ASSERT_EQ(shuts->ShutStackSize(), 2);
  EXPECT_EQ(a->DrawOrder(), 20);
  // By the rule of 20 plus place, c had 22 at place 2; with b gone it moves to place 1 and gets
  // 21.
  EXPECT_EQ(c->DrawOrder(), 21);
  EXPECT_TRUE(c->ReceivesInput());
  EXPECT_FALSE(b->IsVisible());

  // ERROR is already on the stack, and entering it again adds a second entry: HELP, ERROR, ERROR
  // makes 3. The one ShutOut takes both, which leaves 1.
  shuts->ShutEnter(SHUT_TYPE::ERROR, SHUT_MOVE_TYPE::IMMEDIATE);
  EXPECT_EQ(shuts->ShutStackSize(), 3);
  shuts->ShutOut(SHUT_TYPE::ERROR, SHUT_MOVE_TYPE::IMMEDIATE);
  EXPECT_EQ(shuts->ShutStackSize(), 1);
  EXPECT_EQ(shuts->TopShut(), a);
}

TEST_F(ScreensTest, ShutOutOfATypeNotInTheStackChangesNothing) {
  RoomCanvas* studio = AddRoom(ROOM_TYPE::STUDIO);
  AddShut(SHUT_TYPE::HELP);
  // ERROR has a canvas but is never entered, so the refusal below is about the stack and not about
  // an unknown type.
  AddShut(SHUT_TYPE::ERROR);
  Frames();
  shuts->ShutEnter(SHUT_TYPE::HELP, SHUT_MOVE_TYPE::IMMEDIATE);
  engine::log::LogCapture log;
  shuts->ShutOut(SHUT_TYPE::ERROR, SHUT_MOVE_TYPE::NORMAL);
  EXPECT_TRUE(log.Contains("ShutOut error: shutType ERROR doesn't contain in current shutStack"));
  EXPECT_EQ(shuts->ShutStackSize(), 1);
  // HELP still covers the room; a refused close must not hand the input back to it.
  EXPECT_FALSE(studio->ReceivesInput());
}

TEST_F(ScreensTest, AnimatedCloseCallsTheListenersOnceAfterTheFadeAndImmediateNever) {
  ShutCanvas* shut = AddShut(SHUT_TYPE::SHOW_AD);
  engine::Node* extra = shut->GetNode().Find("Extra");
  int closed = 0;
  shut->onClosedEvent.AddListener([&closed] { ++closed; });
  Frames();
  // The checks on Extra below mean something only if the shut has exactly one object to switch
  // off.
  ASSERT_EQ(shut->disableObjs.size(), 1u);

  shuts->ShutEnter(SHUT_TYPE::SHOW_AD, SHUT_MOVE_TYPE::NORMAL);
  EXPECT_TRUE(extra->ActiveSelf());
  Settle();
  shuts->ShutOut(SHUT_TYPE::SHOW_AD, SHUT_MOVE_TYPE::NORMAL);
  Frames(3);
  EXPECT_EQ(closed, 0) << "still fading";
  EXPECT_GT(shut->OpenRate(), 0.0f);
  Settle();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(extra->ActiveSelf());
  EXPECT_FALSE(shut->IsVisible());

  // Second round on the same canvas. The count stays at 1 from the animated close, and Extra,
  // which that close switched off, is on again after the reopening.
  shuts->ShutEnter(SHUT_TYPE::SHOW_AD, SHUT_MOVE_TYPE::NORMAL);
  Settle();
  shuts->ShutOut(SHUT_TYPE::SHOW_AD, SHUT_MOVE_TYPE::IMMEDIATE);
  Settle();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(extra->ActiveSelf()) << "an immediate close leaves them";
  EXPECT_FALSE(shut->IsVisible());
}

TEST_F(ScreensTest, ReopeningHalfwayThroughACloseGoesOnFromWhereItStands) {
  ShutCanvas* shut = AddShut(SHUT_TYPE::HELP);
  Frames();
  shuts->ShutEnter(SHUT_TYPE::HELP, SHUT_MOVE_TYPE::NORMAL);
  Settle();
  shuts->ShutOut(SHUT_TYPE::HELP, SHUT_MOVE_TYPE::NORMAL);
  Frames(3);
  float half = shut->OpenRate();
  // The reopening proves something only from a rate strictly between 0 and 1, so the test stops
  // here if three frames finished the fade or never began it.
  ASSERT_GT(half, 0.0f);
  ASSERT_LT(half, 1.0f);
  shuts->ShutEnter(SHUT_TYPE::HELP, SHUT_MOVE_TYPE::NORMAL);
  // Checked without a frame in between: ShutEnter itself already takes a step onwards from the
  // rate it finds, and does not start again from 0.
  EXPECT_GT(shut->OpenRate(), half);
  Settle();
  EXPECT_FLOAT_EQ(shut->OpenRate(), 1.0f);
  EXPECT_TRUE(shut->ReceivesInput());
}

// One row per motion. The offsets hold -1, 0 or 1 to match what the sign lambda returns, and fades
// is checked only while opening.
struct MotionCase {
  SHUT_MOVE_TYPE move;
  // Y grows downwards here: -1 is above the rest position and 1 below it.
  float dxOpening, dyOpening;  // sign of the offset from rest while opening
  float dxClosing, dyClosing;  // ... while closing
  bool fades;
};

TEST_F(ScreensTest, EachMotionMovesTheSlidePanelFromItsOwnSide) {
  const MotionCase cases[] = {
      {SHUT_MOVE_TYPE::NORMAL, 0, -1, 0, -1, true},     // drops in from above
      {SHUT_MOVE_TYPE::SLIDE, 1, 0, -1, 0, false},      // in from the right, out to the left
      {SHUT_MOVE_TYPE::NORMAL_UP, 0, 1, 0, 1, true},    // rises from below
      {SHUT_MOVE_TYPE::SLIDE_UP, 0, 1, 0, 1, false},
  };
  ShutCanvas* shut = AddShut(SHUT_TYPE::RESULT);
  Frames();
  const engine::Vec2 rest = shut->InitialAnchorPos();
  // Anything within half a unit counts as being at rest, so rounding on the axis that should not
  // move gives 0: 0.3 gives 0, 0.6 gives 1.
  auto sign = [](float v) { return v > 0.5f ? 1.0f : (v < -0.5f ? -1.0f : 0.0f); };
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(ShutMoveTypeName(c.move));
    shuts->ShutEnter(SHUT_TYPE::RESULT, c.move);
    Frames(2);
    engine::Vec2 at = shut->SlideRect()->Rect().anchoredPosition;
    EXPECT_EQ(sign(at.x - rest.x), c.dxOpening);
    EXPECT_EQ(sign(at.y - rest.y), c.dyOpening);
    float alpha = shut->MyCanvasGroup()->alpha;
    if (c.fades) {
      EXPECT_LT(alpha, 1.0f);
    } else {
      EXPECT_FLOAT_EQ(alpha, 1.0f);
    }
    Settle();
    EXPECT_FLOAT_EQ(shut->SlideRect()->Rect().anchoredPosition.x, rest.x);
    EXPECT_FLOAT_EQ(shut->SlideRect()->Rect().anchoredPosition.y, rest.y);
    EXPECT_FLOAT_EQ(shut->MyCanvasGroup()->alpha, 1.0f);
    shuts->ShutOut(SHUT_TYPE::RESULT, c.move);
    Frames(2);
    at = shut->SlideRect()->Rect().anchoredPosition;
    EXPECT_EQ(sign(at.x - rest.x), c.dxClosing);
    EXPECT_EQ(sign(at.y - rest.y), c.dyClosing);
    // The close has to finish before the next row, or the next ShutEnter would go on from a
    // half-open rate.
    Settle();
  }
  // A slide moves by the panel's width.
  shuts->ShutEnter(SHUT_TYPE::RESULT, SHUT_MOVE_TYPE::SLIDE);
  // The offset is the closed part of the rate times 960: a rate of 0.25 puts the panel 720 to the
  // right, a rate of 1 puts it at rest. The rate and the position are read in the same frame, so
  // they belong together.
  float r = shut->OpenRate();
  EXPECT_NEAR(shut->SlideRect()->Rect().anchoredPosition.x - rest.x, (1 - r) * 960.0f, 0.01f);
}

// The back key on top of every shut type.
TEST_F(ScreensTest, BackKeyOnTopOfEachShutDoesWhatItsRowSays) {
  std::vector<ShutCanvas*> all;
  // The enum values double as indexes, so all[i] is the canvas of type i.
  for (int i = 0; i < kShutTypeCount; ++i) all.push_back(AddShut(static_cast<SHUT_TYPE>(i)));
  Frames();
  // With the tutorial done, SCREEN_AFTER_TUTORIAL rows behave like SCREEN rows, which is why the
  // two share a case below.
  SaveData::Data().hasTutorialFinished = true;
  for (int i = 0; i < kShutTypeCount; ++i) {
    SHUT_TYPE type = static_cast<SHUT_TYPE>(i);
    SCOPED_TRACE(ShutTypeName(type));
    int own = 0;
    all[i]->onBackKey = [&own] { ++own; };
    shuts->ShutEnter(type, SHUT_MOVE_TYPE::IMMEDIATE);
    driver().PressBack();
    Frames();
    // The expected outcome is looked up in BackKeyRuleOf, so the loop shows that the key obeys the
    // table, not that the table is right. The fixed rows after the loop pin some of its entries.
    switch (BackKeyRuleOf(type)) {
      case BackKeyRule::CLOSE:
        EXPECT_EQ(shuts->ShutStackSize(), 0);
        EXPECT_EQ(own, 0);
        break;
      case BackKeyRule::NOTHING:
        EXPECT_EQ(shuts->ShutStackSize(), 1);
        EXPECT_EQ(own, 0);
        break;
      case BackKeyRule::SCREEN:
      case BackKeyRule::SCREEN_AFTER_TUTORIAL:
        EXPECT_EQ(shuts->ShutStackSize(), 1);
        EXPECT_EQ(own, 1);
        break;
    }
    // CLOSE rows have emptied the stack already; the others are closed here, because the counts of
    // 0 and 1 need an empty stack at the start of each round.
    if (shuts->ShutStackSize() > 0) shuts->ShutOut(type, SHUT_MOVE_TYPE::IMMEDIATE);
    // The handler refers to own, which ends with this round, so it must not stay on the canvas.
    all[i]->onBackKey = nullptr;
  }
  // The rows the design names, spelled out.
  EXPECT_EQ(BackKeyRuleOf(SHUT_TYPE::LOADING), BackKeyRule::NOTHING);
  EXPECT_EQ(BackKeyRuleOf(SHUT_TYPE::MUST_UPDATE), BackKeyRule::NOTHING);
  EXPECT_EQ(BackKeyRuleOf(SHUT_TYPE::DIALOG), BackKeyRule::CLOSE);
  EXPECT_EQ(BackKeyRuleOf(SHUT_TYPE::CHANGE_PLAYER_NAME), BackKeyRule::CLOSE);
  EXPECT_EQ(BackKeyRuleOf(SHUT_TYPE::CONFIRM_POLICY), BackKeyRule::SCREEN);
  EXPECT_EQ(BackKeyRuleOf(SHUT_TYPE::DAILY_BONUS), BackKeyRule::SCREEN);
  EXPECT_EQ(BackKeyRuleOf(SHUT_TYPE::COLLECTION_DETAIL), BackKeyRule::SCREEN);
}

TEST_F(ScreensTest, BackKeyOnJudgeWaitsForTheTutorialAndEverythingWaitsForLoading) {
  ShutCanvas* judge = AddShut(SHUT_TYPE::JUDGE);
  int finished = 0;
  judge->onBackKey = [&finished] { ++finished; };
  Frames();
  shuts->ShutEnter(SHUT_TYPE::JUDGE, SHUT_MOVE_TYPE::IMMEDIATE);
  SaveData::Data().hasTutorialFinished = false;
  driver().PressBack();
  Frames();
  EXPECT_EQ(finished, 0);
  SaveData::Data().hasTutorialFinished = true;
  loadingFinished = false;
  driver().PressBack();
  Frames();
  EXPECT_EQ(finished, 0);
  loadingFinished = true;
  driver().PressBack();
  Frames();
  // Three presses, but only the last finds both the tutorial and the loading finished. A count of
  // 1 also shows that refused presses are dropped and not kept for later.
  EXPECT_EQ(finished, 1);
}

TEST_F(ScreensTest, BackKeyWithNoShutGoesToTheStudioThenAsksToQuitThenClosesTheQuestion) {
  AddRoom(ROOM_TYPE::STUDIO);
  AddRoom(ROOM_TYPE::SHOP);
  DialogPanel* dialog = AddDialog();
  Frames();
  rooms->ChangeRoom(ROOM_TYPE::SHOP);
  Settle();
  driver().PressBack();
  Frames();
  EXPECT_EQ(rooms->CurrentRoomType(), ROOM_TYPE::STUDIO);
  // Away from the studio the key only changes room; the question comes from a second press, made
  // in the studio.
  EXPECT_EQ(shuts->ShutStackSize(), 0);
  Settle();
  driver().PressBack();
  Frames();
  ASSERT_EQ(shuts->ShutStackSize(), 1);
  EXPECT_EQ(shuts->TopShut()->shutType, SHUT_TYPE::DIALOG);
  EXPECT_EQ(dialog->MainText(), "confirm_quit") << "the key itself without a catalogue";
  EXPECT_TRUE(dialog->IsNoButtonShown());
  Settle();
  driver().PressBack();
  Frames();
  EXPECT_EQ(shuts->ShutStackSize(), 0);
  // Backing out of the question counts as a no: the dialog closes and no quit is requested.
  EXPECT_FALSE(app.QuitRequested());
}

TEST(ScreenTypes, NamesParseBothWays) {
  for (int i = 0; i < kShutTypeCount; ++i) {
    // Starts at NUM so that a parse which reports success without storing a value is caught by the
    // comparison.
    SHUT_TYPE parsed = SHUT_TYPE::NUM;
    ASSERT_TRUE(ParseShutType(ShutTypeName(static_cast<SHUT_TYPE>(i)), parsed));
    EXPECT_EQ(static_cast<int>(parsed), i);
  }
  SHUT_TYPE t;
  // Digits are read as the enum's value. "37" matches no type, and "DIALOGUE" must not pass for
  // DIALOG because of its beginning.
  EXPECT_TRUE(ParseShutType("35", t));
  EXPECT_EQ(t, SHUT_TYPE::CHANGE_PLAYER_NAME);
  EXPECT_FALSE(ParseShutType("37", t));
  EXPECT_FALSE(ParseShutType("DIALOGUE", t));
  ROOM_TYPE r;
  EXPECT_TRUE(ParseRoomType("THEME", r));
  EXPECT_EQ(r, ROOM_TYPE::THEME);
}

}  // namespace
