#pragma once
// A shot view framed for judging: the caption typed out character by character, the theme and
// credit lines, a bookmark, and the frame's own focusing and fading animations.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/sequence.h"
#include "game/contest/quiz_data.h"

#include <functional>
#include <string>

namespace engine {
class CanvasGroup;
class Node;
class RectTransform;
class Text;
}  // namespace engine
namespace Zuno {
class CurveAnimator;
}
class ShotController;

class ShotFrame : public engine::Behaviour {
 public:
  // What a tap on a frame does; the judging screen sets it (it is the screen that knows what a
  // chosen frame means).
  static std::function<void(ShotFrame&)>& FrameClicked();
  // Builds a judging frame from its asset "prefabs/shot_frame" with a shot view inside (at the
  // frame's top), as the last child of `parent`; null, with a log line, when an asset is missing.
  static ShotFrame* CreateFrame(engine::Node& parent, const std::string& name = "ShotFrame");

  // Child names of the frame's parts (the defaults match the frame's asset).
  std::string themeTextName = "ThemeText";
  std::string licenseTextName = "LicenseText";
  std::string raycastExtenderName = "RaycastExtender";
  std::string bookmarkName = "Bookmark";

  void Load(const nlohmann::json& data, const engine::LoadContext& context) override;
  void Awake() override;
  void Start() override;

  void LoadShotData(const QuizData& quiz);
  void ClearDialog();
  // Types the entry's caption out: one more character every 0.01 s, the first state empty.
  void StartTextAnim();
  bool IsTextAnimating() const { return isTextAnimating; }
  void SetEnableThemeText(bool enable);
  void SetEnableLicenseText(bool enable);
  void SetEnableRaycastExtender(bool enable);
  // Plays the bookmark in (or out) only when its state changes.
  void StartBookmarkAnim(bool enable);
  void ClearBookmark();
  bool IsBookmarked() const { return isBookmarked; }
  void ReleaseData();
  void FadeIn(float scale, engine::Vec2 pos);
  void StartAnim(float to_scale, engine::Vec2 to_pos, std::function<void()> on_complete = {});
  bool BlocksRaycasts() const;
  void SetBlocksRaycasts(bool blocks);
  void OnClick();

  const QuizData* BundledQuizData() const;
  std::string BundledQuizObjectId() const;
  std::string ThemeWord() const;
  std::string GenreName() const;
  ShotController* ShotCtrl() const { return shotCtrl; }
  engine::RectTransform* MyRect() const { return myRect; }

 private:
  void findParts();

  bool partsFound = false;
  ShotController* shotCtrl = nullptr;
  engine::CanvasGroup* canvasGroup = nullptr;
  Zuno::CurveAnimator* focusingAnim = nullptr;
  Zuno::CurveAnimator* fadingAnim = nullptr;
  engine::Text* themeText = nullptr;
  engine::Text* licenseText = nullptr;
  engine::Node* raycastExtender = nullptr;
  engine::Node* bookmark = nullptr;
  Zuno::CurveAnimator* bookmarkAnim = nullptr;
  engine::RectTransform* myRect = nullptr;
  bool isTextAnimating = false;
  bool isBookmarked = false;
  engine::SequenceId textAnim = 0;
};
