/*
 * Builds the comic panel view from its asset and fills it from the shot catalogue. Loading a shot
 * first gives back the picture shown before, then looks up the entry, fetches the sprite, places
 * the boxes as fractions of the view's size and lets the size adjuster fit the result. genreName
 * doubles as the loaded flag, while atlasName and shotName are the key with which the picture is
 * fetched and later released. Captions pass through ShotTextLayout as UTF-32 and go back to the
 * text element as UTF-8.
 */
#include "game/caption/shot_controller.h"

#include "engine/core/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/render/image.h"
#include "engine/text/text.h"
#include "game/caption/rotate_text.h"
#include "game/caption/shot_frame.h"
#include "game/caption/shot_frame_in_bokeneta_scene.h"
#include "game/caption/shot_size_adjuster.h"
#include "game/caption/shot_sprite_manager.h"
#include "game/caption/shot_text_layout.h"
#include "game/catalogue/common_assets.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"
#include "game/toolkit/curve_animator.h"

namespace {

constexpr engine::Color kWhite{1, 1, 1, 1};
// White with zero alpha hides a sub block without deactivating its node; the IsEnable getters read
// the alpha back.
constexpr engine::Color kClear{1, 1, 1, 0};

engine::Vec2 Rate(const Vector2f& v) { return {v.x, v.y}; }

// Joins the words into one run of characters, so the borders between them are lost: "ab" and "c"
// give "abc".
std::u32string ReturnWords() {
  std::u32string words;
  for (const std::string& word : Parameters::Entity().returnWords) words += ShotTextLayout::ToUtf32(word);
  return words;
}

void SetActive(engine::Node* node, bool active) {
  if (node) node->SetActive(active);
}

}  // namespace

void ShotController::RegisterComponents() {
  engine::RegisterComponent<ShotController>("ShotController");
  engine::RegisterComponent<ShotSizeAdjuster>("ShotSizeAdjuster");
  engine::RegisterComponent<RotateText>("RotateText");
  engine::RegisterComponent<ShotFrame>("ShotFrame");
  engine::RegisterComponent<ShotFrameInBokenetaScene>("ShotFrameInBokenetaScene");
  // The judging frame's asset animates with the toolkit's curves.
  if (!engine::ComponentRegistry::Instance().Has("CurveAnimator")) {
    engine::RegisterComponent<Zuno::CurveAnimator>("CurveAnimator");
  }
}

engine::Node* ShotController::BuildAsset(const std::string& resourceName, engine::Node& parent) {
  const auto path = engine::FindResource(resourceName, ".json");
  std::string text;
  if (!path || !engine::ReadFile(*path, text)) {
    engine::log::Error("Asset not found: " + resourceName);
    return nullptr;
  }
  // Parsing does not throw; a broken file shows up as discarded. The checks below run in this
  // order because "nodes" may only be indexed once it is known to exist. Only the first entry is
  // built.
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.contains("nodes") || !document["nodes"].is_array() ||
      document["nodes"].empty()) {
    engine::log::Error("Asset is not a node tree: " + path->string());
    return nullptr;
  }
  return parent.AddChild(engine::SceneManager::BuildNode(document["nodes"][0], path->string(), parent.Path()));
}

ShotController* ShotController::CreateView(engine::Node& parent, const std::string& name) {
  engine::Node* view = BuildAsset("prefabs/shot_view", parent);
  if (!view) return nullptr;
  view->SetName(name);
  return view->GetComponent<ShotController>();
}

void ShotController::Awake() { Init(); }

void ShotController::OnDestroy() {
  // A view that goes while it shows a shot gives its picture back, so the atlas can still go. Its
  // parts may be gone already: only the reference is given back.
  if (!IsLoaded()) return;
  // ReleaseData is not used here because it would also write to shotImage.
  releaseSprite();
  genreName.reset();
}

// The flag is set before the search, so a part the asset lacks stays null and is not looked for
// again. Methods that may run before Awake call this themselves, and users of the pointers check
// for null.
void ShotController::findParts() {
  if (partsFound) return;
  partsFound = true;
  engine::Node& node = GetNode();
  myRect = &node.Rect();
  shotText = node.GetComponentInChildren<engine::Text>(true);
  shotTextRect = shotText ? &shotText->GetNode().Rect() : nullptr;
  shotImage = node.GetComponentInChildren<engine::Image>(true);
  sizeAdjuster = node.GetComponentInChildren<ShotSizeAdjuster>(true);
  if ((textBlockNode = node.FindDeep("TextBlock"))) {
    textBlockImage = textBlockNode->GetComponent<engine::Image>();
    textBlockImageRect = &textBlockNode->Rect();
  }
  if ((subBlockNode = node.FindDeep("SubTextBlock"))) {
    subBlockRect = &subBlockNode->Rect();
    subBlockImage = subBlockNode->GetComponent<engine::Image>();
  }
  if ((subBlockNode2 = node.FindDeep("SubTextBlock2"))) {
    subBlockRect2 = &subBlockNode2->Rect();
    subBlockImage2 = subBlockNode2->GetComponent<engine::Image>();
  }
}

// The atlas and shot names cleared here are what releaseSprite hands to the sprite manager, so a
// picture still held has to be released before this runs.
void ShotController::Init() {
  findParts();
  initTextBlock();
  if (sizeAdjuster) sizeAdjuster->Init();
  genreName.reset();
  shotName.clear();
  atlasName.clear();
}

void ShotController::initTextBlock() {
  if (textBlockImage) textBlockImage->type = engine::Image::Type::Sliced;
  if (textBlockImageRect) {
    textBlockImageRect->scale = {1, 1};
    // Turned by -90° like the caption element, so LoadShotData can copy the caption's sizeDelta
    // without swapping width and height.
    textBlockImageRect->rotation = {0, 0, -90};
  }
  SetTextMode(TEXT_MODE::BOKE);
}

engine::Vec2 ShotController::viewSize() const { return myRect ? myRect->Size() : engine::Vec2{}; }

// A missing sprite empties the image and returns false. LoadShotData ignores that result, so a
// shot without its picture still counts as loaded. The native size set here is the starting point
// for the size adjuster, which runs later in the load.
bool ShotController::getSprite() {
  ShotSprite sprite = ShotSpriteManager::Instance().GetSprite(atlasName, shotName);
  if (shotImage) {
    shotImage->SetSprite(sprite);
    shotImage->SetNativeSize();
  }
  return sprite != nullptr;
}

void ShotController::releaseSprite() { ShotSpriteManager::Instance().ReleaseSprite(atlasName, shotName); }

bool ShotController::LoadShotData(const std::string& genre, const std::string& shot) {
  findParts();
  // Must come before the names are overwritten below, since the release uses the old atlasName and
  // shotName. It also precedes the catalogue lookup, so an unknown shot leaves no picture behind.
  if (IsLoaded()) {
    ReleaseData();
    ShotSpriteManager::Instance().UnloadUnusedAtlases();
  }
  const ShotInfo* info = ShotDatabase::Entity().LoadShotInfo(genre, shot);
  if (!info) {
    engine::log::Error("Shot is not in the catalogue," + genre + "," + shot);
    return false;
  }
  genreName = genre;
  shotName = shot;
  atlasName = ShotSpriteManager::AtlasName(genre, info->atlasId);
  getSprite();

  // Catalogue positions and sizes are fractions of the view: in a 400 by 600 view a rate of (0.25,
  // 0.5) becomes (100, 300). TextPositionRate and TextSizeRate reverse this.
  const engine::Vec2 size = viewSize();
  if (shotTextRect) {
    shotTextRect->anchoredPosition = size * Rate(info->positionRate);
    shotTextRect->sizeDelta = size * Rate(info->sizeRate);
  }
  if (subBlockRect) {
    subBlockRect->anchoredPosition = size * Rate(info->subBlockPositionRate);
    subBlockRect->sizeDelta = size * Rate(info->subBlockSizeRate);
  }
  SetIsEnableSubBlock(info->IsEnableSubBlock);
  if (subBlockRect2) {
    subBlockRect2->anchoredPosition = size * Rate(info->subBlockPositionRate2);
    subBlockRect2->sizeDelta = size * Rate(info->subBlockSizeRate2);
  }
  SetIsEnableSubBlock2(info->IsEnableSubBlock2);

  // The catalogue's starting size is taken as it is; only the player's changes are clamped.
  if (shotText) {
    shotText->SetFontSize(static_cast<float>(info->fontSize));
    shotText->SetBold(info->fontStyle == 1);
  }
  if (textBlockImageRect && shotTextRect) {
    // The white box takes the caption's rectangle, so both cover the same area.
    textBlockImageRect->sizeDelta = shotTextRect->sizeDelta;
    textBlockImageRect->anchoredPosition = shotTextRect->anchoredPosition;
  }
  if (sizeAdjuster) sizeAdjuster->AdjustShot();
  engine::log::Info("Load shot data, genre = " + genre + " shotName = " + shot);
  return true;
}

// The entry is kept and its caption set even when the shot fails to load; the return value reports
// only the shot. The font size is the catalogue's, not the entry's own, which ShotFrame applies
// when it types the caption.
bool ShotController::LoadShotData(const QuizData& quizData) {
  const bool loaded = LoadShotData(quizData.ShotGenre, quizData.ShotName);
  bundledQuizData = quizData;
  if (shotText) shotText->SetText(quizData.Speech);
  return loaded;
}

// A second call does nothing, so the reference is given back once per load. The caption, the boxes
// and the bundled quiz data stay, and shotName keeps its last value; only genreName tells that the
// view is empty.
void ShotController::ReleaseData() {
  if (!IsLoaded()) return;
  releaseSprite();
  if (shotImage) shotImage->SetSprite(nullptr);
  genreName.reset();
}

// BOKE shows the white box, the sub blocks and the caption. FRAME shows only the box, with the
// frame picture in it. ORIGINAL hides them all and leaves the comic as drawn.
void ShotController::SetTextMode(int mode) {
  findParts();
  const bool boke = mode == static_cast<int>(TEXT_MODE::BOKE);
  const bool frame = mode == static_cast<int>(TEXT_MODE::FRAME);
  const bool original = mode == static_cast<int>(TEXT_MODE::ORIGINAL);
  if (!boke && !frame && !original) return;
  textMode = mode;
  SetActive(textBlockNode, !original);
  if (boke && textBlockImage) {
    // Takes away the frame picture that an earlier FRAME mode may have left.
    textBlockImage->SetSprite(nullptr);
    textBlockImage->color = kWhite;
  }
  if (frame && textBlockImage) {
    const SpriteName picture = SplitSpriteName(CommonAssets::Entity().textFrameSprite);
    textBlockImage->SetSprite(picture.atlas, picture.sprite);
  }
  // Activating the nodes does not make a sub block visible by itself: its alpha, set from the
  // catalogue, still decides.
  SetActive(subBlockNode, boke);
  SetActive(subBlockNode2, boke);
  SetActive(shotText ? &shotText->GetNode() : nullptr, boke);
}

// The text element lies turned, so its sizeDelta.x is the length of a column. Without a text
// element the input comes back unchanged.
std::string ShotController::ConvertTextForSpeech(const std::string& targetText) const {
  if (!shotText || !shotTextRect) return targetText;
  const std::u32string laid = ShotTextLayout::ConvertTextForSpeech(
      ShotTextLayout::ToUtf32(targetText), shotTextRect->sizeDelta.x, GetFontSize(), ReturnWords());
  return ShotTextLayout::ToUtf8(laid);
}

void ShotController::ApplyText(const std::string& originalText, int showNum) {
  findParts();
  if (!shotText) return;
  const std::u32string original = ShotTextLayout::ToUtf32(originalText);
  // Laid out from the whole caption rather than its first showNum characters, so the columns do
  // not move while the text is being typed.
  const std::u32string laid = ShotTextLayout::ToUtf32(ConvertTextForSpeech(originalText));
  const std::u32string drawn = ShotTextLayout::TypingText(original, laid, showNum);
  shotText->SetText(ShotTextLayout::ToUtf8(drawn));
  // In the turned frame middle-left starts the columns at the top of the box and centres the
  // block across it; a single column is centred both ways.
  const bool columns = drawn.find(U'\n') != std::u32string::npos;
  shotText->alignment = columns ? engine::TextAlignment::MiddleLeft : engine::TextAlignment::MiddleCenter;
}

void ShotController::ClearText() { ApplyText("", 20); }

void ShotController::SetFontSize(int size) {
  findParts();
  if (shotText) shotText->SetFontSize(static_cast<float>(ShotTextLayout::ClampFontSize(size)));
}

// Drops any fraction, so one step up from 24.7 gives 25. A catalogue size above MAX_FONT_SIZE
// falls back to that limit at the next change through SetFontSize.
int ShotController::GetFontSize() const { return shotText ? static_cast<int>(shotText->FontSize()) : 0; }

bool ShotController::IsBold() const { return shotText && shotText->Bold(); }

void ShotController::SetIsBold(bool bold) {
  findParts();
  if (shotText) shotText->SetBold(bold);
}

// The reference points into the view's own state, so copy the name before releasing or loading a
// shot. The static empty string gives the unloaded case something lasting to refer to.
const std::string& ShotController::GenreName() const {
  static const std::string none;
  return genreName ? *genreName : none;
}

std::string ShotController::Speech() const { return shotText ? shotText->GetText() : std::string(); }

// A view without width or height yields zero instead of a division by zero.
engine::Vec2 ShotController::TextPositionRate() const {
  const engine::Vec2 size = viewSize();
  if (!shotTextRect || size.x == 0 || size.y == 0) return {};
  return {shotTextRect->anchoredPosition.x / size.x, shotTextRect->anchoredPosition.y / size.y};
}

engine::Vec2 ShotController::TextSizeRate() const {
  const engine::Vec2 size = viewSize();
  if (!shotTextRect || size.x == 0 || size.y == 0) return {};
  return {shotTextRect->sizeDelta.x / size.x, shotTextRect->sizeDelta.y / size.y};
}

// The exact comparison holds because the setter writes an alpha of just 1 or 0. A missing block
// counts as disabled.
bool ShotController::IsEnableSubBlock() const { return subBlockImage && subBlockImage->color.a == 1.0f; }

void ShotController::SetIsEnableSubBlock(bool enable) {
  if (subBlockImage) subBlockImage->color = enable ? kWhite : kClear;
}

bool ShotController::IsEnableSubBlock2() const { return subBlockImage2 && subBlockImage2->color.a == 1.0f; }

void ShotController::SetIsEnableSubBlock2(bool enable) {
  if (subBlockImage2) subBlockImage2->color = enable ? kWhite : kClear;
}
