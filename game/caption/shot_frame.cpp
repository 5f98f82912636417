/*
 * Puts a ShotController view into a frame with theme, licence and bookmark, and animates the
 * whole. CreateFrame builds the frame first and the view second, then has the parts searched again
 * so the view is found. LoadShotData passes a contest entry to the view, which keeps it;
 * StartTextAnim and the quiz getters read it back from there. Focusing and fading use two separate
 * curve animations on the frame's node, and clicks of all frames go to one shared handler.
 */
#include "game/caption/shot_frame.h"

#include "engine/core/node.h"
#include "engine/input/button.h"
#include "engine/render/canvas.h"
#include "engine/text/text.h"
#include "game/caption/shot_controller.h"
#include "game/caption/shot_text_layout.h"
#include "game/catalogue/message_database.h"
#include "game/catalogue/shot_database.h"
#include "game/toolkit/curve_animator.h"

// One handler serves all frames, so assigning a new one replaces the last. It is empty until set.
std::function<void(ShotFrame&)>& ShotFrame::FrameClicked() {
  static std::function<void(ShotFrame&)> handler;
  return handler;
}

ShotFrame* ShotFrame::CreateFrame(engine::Node& parent, const std::string& name) {
  engine::Node* frame = ShotController::BuildAsset("prefabs/shot_frame", parent);
  if (!frame) return nullptr;
  frame->SetName(name);
  // The view goes first, so the lines and the bookmark draw over it.
  ShotController* view = ShotController::CreateView(*frame);
  if (!view) return nullptr;
  view->GetNode().SetSiblingIndex(0);
  view->GetNode().Rect().Anchor({0.5f, 0}).Pivot({0.5f, 0}).Position({0, 20});
  auto* shotFrame = frame->GetComponent<ShotFrame>();
  // If Awake has already searched, shotCtrl is still null; clearing the flag makes the next
  // findParts pick up the view.
  if (shotFrame) shotFrame->partsFound = false;  // the view came after the frame woke
  return shotFrame;
}

// Stores names only; findParts turns them into nodes, so this has to run before it. A missing key
// keeps the name already set.
void ShotFrame::Load(const nlohmann::json& data, const engine::LoadContext& context) {
  auto name = [&](const char* key, std::string& out) {
    auto it = data.find(key);
    if (it == data.end()) return;
    if (it->is_string()) out = it->get<std::string>();
    else context.Warn(std::string("\"") + key + "\" is not a string");
  };
  name("themeText", themeTextName);
  name("licenseText", licenseTextName);
  name("raycastExtender", raycastExtenderName);
  name("bookmark", bookmarkName);
}

void ShotFrame::findParts() {
  if (partsFound) return;
  partsFound = true;
  engine::Node& node = GetNode();
  canvasGroup = node.GetComponent<engine::CanvasGroup>();
  // The focusing animation is the frame's first curve animation, the fading one its second.
  const auto animators = node.GetComponents<Zuno::CurveAnimator>();
  focusingAnim = animators.size() > 0 ? animators[0] : nullptr;
  fadingAnim = animators.size() > 1 ? animators[1] : nullptr;
  myRect = &node.Rect();
  shotCtrl = node.GetComponentInChildren<ShotController>(true);
  // An empty name or an absent node gives null, and the methods below then skip that part.
  auto textOf = [&](const std::string& name) -> engine::Text* {
    engine::Node* found = name.empty() ? nullptr : node.FindDeep(name);
    return found ? found->GetComponent<engine::Text>() : nullptr;
  };
  themeText = textOf(themeTextName);
  licenseText = textOf(licenseTextName);
  raycastExtender = raycastExtenderName.empty() ? nullptr : node.FindDeep(raycastExtenderName);
  bookmark = bookmarkName.empty() ? nullptr : node.FindDeep(bookmarkName);
  bookmarkAnim = bookmark ? bookmark->GetComponent<Zuno::CurveAnimator>() : nullptr;
}

void ShotFrame::Awake() {
  findParts();
  if (auto* button = GetNode().GetComponent<engine::Button>()) button->AddListener([this] { OnClick(); });
}

void ShotFrame::Start() {
  findParts();
  if (bookmark) bookmark->SetActive(false);
}

void ShotFrame::LoadShotData(const QuizData& quiz) {
  findParts();
  if (themeText) themeText->SetText("お題 " + quiz.ThemeWord);
  if (licenseText) {
    // An empty or unknown genre blanks the label, so no licence from an earlier entry stays on
    // screen.
    const bool known = !quiz.ShotGenre.empty() && ShotDatabase::Entity().IsGenreExist(quiz.ShotGenre);
    licenseText->SetText(known ? MessageDatabase::Entity().GetText("license_" + GenreInfo::GetBaseGenreName(quiz.ShotGenre))
                               : std::string());
  }
  if (!shotCtrl) return;
  shotCtrl->LoadShotData(quiz);
  shotCtrl->SetTextMode(ShotController::TEXT_MODE::BOKE);
}

// Only the caption goes. The picture and the bundled entry stay, so StartTextAnim can type it
// again.
void ShotFrame::ClearDialog() {
  findParts();
  if (!shotCtrl) return;
  shotCtrl->SetTextMode(ShotController::TEXT_MODE::BOKE);
  shotCtrl->ClearText();
}

void ShotFrame::StartTextAnim() {
  findParts();
  // Stops a run still going, or two sequences would write to the same caption.
  if (textAnim) GetNode().StopSequence(textAnim);
  textAnim = 0;
  const QuizData* quiz = shotCtrl ? shotCtrl->BundledQuizData() : nullptr;
  if (!quiz) {
    // The run stopped above no longer reaches its own reset, so the flag is cleared here.
    isTextAnimating = false;
    return;
  }
  isTextAnimating = true;
  // Speech and font size are copied, so the run does not depend on the view's entry staying the
  // same.
  textAnim = GetNode().StartSequence([this, speech = quiz->Speech, fontSize = quiz->fontSize]() -> engine::Sequence {
    // Counts characters, not bytes: "すし" is 2, though 6 bytes in UTF-8.
    const int length = static_cast<int>(ShotTextLayout::ToUtf32(speech).size());
    // Both ends are included: 3 characters take 4 steps, from nothing shown to all shown. An empty
    // caption still runs once.
    for (int n = 0; n <= length; ++n) {
      // Set before ApplyText, which breaks the columns by the current font size.
      shotCtrl->SetFontSize(fontSize);
      shotCtrl->ApplyText(speech, n);
      co_await engine::WaitSeconds(0.01);
    }
    isTextAnimating = false;
    textAnim = 0;
  });
}

void ShotFrame::SetEnableThemeText(bool enable) {
  findParts();
  if (themeText) themeText->GetNode().SetActive(enable);
}

void ShotFrame::SetEnableLicenseText(bool enable) {
  findParts();
  if (licenseText) licenseText->GetNode().SetActive(enable);
}

void ShotFrame::SetEnableRaycastExtender(bool enable) {
  findParts();
  if (raycastExtender) raycastExtender->SetActive(enable);
}

// Asking for the state already held plays nothing. Removal plays the same animation backwards, so
// the node is switched on in both directions.
void ShotFrame::StartBookmarkAnim(bool enable) {
  findParts();
  if (isBookmarked == enable) return;
  isBookmarked = enable;
  if (bookmark) bookmark->SetActive(true);
  if (bookmarkAnim) {
    bookmarkAnim->isReverse = !enable;
    bookmarkAnim->Play();
  }
}

// Hides the mark at once, without animation, and lets the next StartBookmarkAnim(true) play again.
void ShotFrame::ClearBookmark() {
  findParts();
  isBookmarked = false;
  if (bookmark) bookmark->SetActive(false);
}

void ShotFrame::ReleaseData() {
  findParts();
  if (shotCtrl) shotCtrl->ReleaseData();
}

void ShotFrame::FadeIn(float scale, engine::Vec2 pos) {
  findParts();
  myRect->scale = {scale, scale};
  myRect->SetLocalPosition(pos);
  if (!fadingAnim) return;
  fadingAnim->Play();
  fadingAnim->OnComplete.RemoveAllListeners();
}

void ShotFrame::StartAnim(float to_scale, engine::Vec2 to_pos, std::function<void()> on_complete) {
  findParts();
  // Without an animation the frame stays put, but the callback still runs so that the caller can
  // go on.
  if (!focusingAnim) {
    if (on_complete) on_complete();
    return;
  }
  const engine::Vec2 from = myRect->LocalPosition();
  focusingAnim->scaleFrom = myRect->scale.x;
  focusingAnim->scaleTo = to_scale;
  focusingAnim->positionFrom = {0, 0, 0};
  // The target is given as an offset from where the frame stands: from (100, 50) to (300, 0) is
  // (200, -50).
  focusingAnim->positionTo = {to_pos.x - from.x, to_pos.y - from.y, 0};
  focusingAnim->Play();
  // Callbacks of earlier runs are dropped, or they would fire again when this one ends.
  focusingAnim->OnComplete.RemoveAllListeners();
  if (on_complete) focusingAnim->OnComplete.AddListener(std::move(on_complete));
}

bool ShotFrame::BlocksRaycasts() const { return canvasGroup && canvasGroup->blocksRaycasts; }

void ShotFrame::SetBlocksRaycasts(bool blocks) {
  findParts();
  if (canvasGroup) canvasGroup->blocksRaycasts = blocks;
}

void ShotFrame::OnClick() {
  // The handler is looked up at the click, so it may be set after the frames are made.
  if (auto& handler = FrameClicked()) handler(*this);
}

// The const getters do not search for parts; after CreateFrame this gives null until a method such
// as LoadShotData has found the view.
const QuizData* ShotFrame::BundledQuizData() const { return shotCtrl ? shotCtrl->BundledQuizData() : nullptr; }

std::string ShotFrame::BundledQuizObjectId() const {
  const QuizData* quiz = BundledQuizData();
  return quiz ? quiz->ObjectId : std::string();
}

std::string ShotFrame::ThemeWord() const {
  const QuizData* quiz = BundledQuizData();
  return quiz ? quiz->ThemeWord : std::string();
}

// Comes from the shot loaded in the view, not from the entry: after ReleaseData it is empty while
// ThemeWord still answers.
std::string ShotFrame::GenreName() const { return shotCtrl ? shotCtrl->GenreName() : std::string(); }
