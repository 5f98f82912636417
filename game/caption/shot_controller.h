#pragma once
// The one view of a comic panel with its caption: the picture at the right size, white boxes over
// the comic's own words, and the caption written into the main box in vertical columns, right to
// left, each character upright. Every screen that shows a work uses it.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/caption/shot_text_layout.h"
#include "game/contest/quiz_data.h"

#include <optional>
#include <string>

namespace engine {
class Image;
class Node;
class RectTransform;
class Text;
}  // namespace engine

class ShotSizeAdjuster;

class ShotController : public engine::Behaviour {
 public:
  enum class TEXT_MODE { BOKE = 0, FRAME = 1, ORIGINAL = 2 };
  static constexpr int MIN_FONT_SIZE = ShotTextLayout::MIN_FONT_SIZE;
  static constexpr int MAX_FONT_SIZE = ShotTextLayout::MAX_FONT_SIZE;

  // Registers the components of the view and its frames by name (ShotController, ShotSizeAdjuster,
  // RotateText, ShotFrame, ShotFrameInBokenetaScene).
  static void RegisterComponents();
  // Builds a view from its asset "prefabs/shot_view" as the last child of `parent`; null, with a
  // log line, when the asset cannot be read. The components must have been registered.
  static ShotController* CreateView(engine::Node& parent, const std::string& name = "ShotView");
  // Builds the first node of a node-tree asset (scene format) as the last child of `parent`.
  static engine::Node* BuildAsset(const std::string& resourceName, engine::Node& parent);

  void Awake() override;
  void OnDestroy() override;

  // Prepares the main box, fits the picture and forgets any loaded shot (without releasing it).
  void Init();
  // Shows the shot: its picture, its boxes and its starting font. False (with a log line) when the
  // catalogue does not know it; the view is then empty.
  bool LoadShotData(const std::string& genreName, const std::string& shotName);
  // The same for a contest entry, whose caption is shown as stored.
  bool LoadShotData(const QuizData& quizData);
  // Gives the picture back; the view is empty afterwards.
  void ReleaseData();

  // Any value other than the three modes changes nothing.
  void SetTextMode(int mode);
  void SetTextMode(TEXT_MODE mode) { SetTextMode(static_cast<int>(mode)); }

  // Lays the caption out in columns and draws its first `showNum` characters; the rest keep their
  // room as full-width spaces. ShotTextLayout::SHOW_ALL shows everything.
  void ApplyText(const std::string& originalText, int showNum);
  void ClearText();
  // The caption broken into columns for the current box and font size.
  std::string ConvertTextForSpeech(const std::string& targetText) const;

  void SetFontSize(int size);  // clamped to MIN_FONT_SIZE..MAX_FONT_SIZE
  int GetFontSize() const;
  void IncrementFontSize() { SetFontSize(GetFontSize() + 1); }
  void DecrementFontSize() { SetFontSize(GetFontSize() - 1); }
  bool IsBold() const;
  void SetIsBold(bool bold);

  bool IsLoaded() const { return genreName.has_value(); }
  // "" when nothing is loaded.
  const std::string& GenreName() const;
  const std::string& ShotName() const { return shotName; }
  // The text drawn now, breaks and full-width spaces included.
  std::string Speech() const;
  engine::Text* ShotText() const { return shotText; }
  engine::RectTransform* ShotTextRect() const { return shotTextRect; }
  engine::RectTransform* MyRect() const { return myRect; }
  engine::Image* ShotImage() const { return shotImage; }
  engine::RectTransform* SubBlockRect() const { return subBlockRect; }
  engine::RectTransform* SubBlockRect2() const { return subBlockRect2; }
  const QuizData* BundledQuizData() const { return bundledQuizData ? &*bundledQuizData : nullptr; }
  int TextMode() const { return textMode; }

  // The caption box's anchored position and size as fractions of the view's size.
  engine::Vec2 TextPositionRate() const;
  engine::Vec2 TextSizeRate() const;

  bool IsEnableSubBlock() const;
  void SetIsEnableSubBlock(bool enable);
  bool IsEnableSubBlock2() const;
  void SetIsEnableSubBlock2(bool enable);

 private:
  void findParts();
  void initTextBlock();
  bool getSprite();
  void releaseSprite();
  engine::Vec2 viewSize() const;

  std::optional<std::string> genreName;
  std::string shotName;
  std::string atlasName;
  std::optional<QuizData> bundledQuizData;
  int textMode = static_cast<int>(TEXT_MODE::BOKE);

  bool partsFound = false;
  engine::Text* shotText = nullptr;
  engine::RectTransform* shotTextRect = nullptr;
  engine::Image* shotImage = nullptr;
  engine::RectTransform* myRect = nullptr;
  ShotSizeAdjuster* sizeAdjuster = nullptr;
  engine::Image* textBlockImage = nullptr;
  engine::RectTransform* textBlockImageRect = nullptr;
  engine::RectTransform* subBlockRect = nullptr;
  engine::RectTransform* subBlockRect2 = nullptr;
  engine::Image* subBlockImage = nullptr;
  engine::Image* subBlockImage2 = nullptr;
  engine::Node* textBlockNode = nullptr;
  engine::Node* subBlockNode = nullptr;
  engine::Node* subBlockNode2 = nullptr;
};
