/*
 * Judges a caption by measuring it with an engine text component that is never drawn here, then by
 * searching it for words. Check reports the first fault it meets, and FittingFontSize repeats it
 * at smaller and smaller sizes until the caption passes or fails for something other than its
 * dimensions. All measuring goes through one text component whose content, size and weight change
 * on the way, so a checker must not be used from two threads at once.
 */
#include "tools/sim/caption_check.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/text/text.h"
#include "game/caption/shot_text_layout.h"
#include "game/catalogue/convert_database.h"
#include "game/catalogue/ng_word_database.h"
#include "game/catalogue/parameters.h"
#include "game/catalogue/shot_database.h"

namespace tools {

const char* FaultName(CaptionFault fault) {
  switch (fault) {
    case CaptionFault::NONE: return "ok";
    case CaptionFault::UNUSABLE_CHARACTER: return "unusable character";
    case CaptionFault::TOO_WIDE: return "too wide for the box";
    case CaptionFault::TOO_TALL: return "too tall for the box";
    case CaptionFault::NO_THEME_WORD: return "theme word missing";
    case CaptionFault::FORBIDDEN_WORD: return "forbidden word";
  }
  return "?";
}

struct CaptionCheck::Impl {
  engine::SceneManager scenes;
  engine::Node* node = nullptr;
  engine::Text* text = nullptr;
};

CaptionCheck::CaptionCheck() : m_impl(std::make_unique<Impl>()) {
  engine::Scene* scene = m_impl->scenes.Create("caption_check");
  m_impl->node = scene->CreateRoot("Checker");
  m_impl->node->Rect().Anchor({0, 0}).Pivot({0, 0}).SizeDelta({kViewWidth, kViewHeight});
  m_impl->text = m_impl->node->AddComponent<engine::Text>();
}

CaptionCheck::~CaptionCheck() = default;

std::string CaptionCheck::Converted(const std::string& typed) { return ConvertDatabase::Entity().ConvertText(typed); }

namespace {

// Lets the word searches see through line breaks: "す\nし" is still found as "すし".
std::string WithoutBreaks(std::string text) {
  std::erase(text, '\n');
  std::erase(text, '\r');
  return text;
}

// Joins the configured entries into one run of characters; where one entry ends and the next
// begins is lost.
std::u32string ReturnWords() {
  std::u32string words;
  for (const std::string& w : Parameters::Entity().returnWords) words += ShotTextLayout::ToUtf32(w);
  return words;
}

}  // namespace

CaptionFault CaptionCheck::Check(const std::string& speech, const std::string& theme, const std::string& genre,
                                 const ShotInfo& shot, int font_size) {
  engine::Text& text = *m_impl->text;
  // The character and word checks use this copy without breaks, while the layout further down
  // takes `speech` itself, so the writer's own breaks count towards the fit.
  const std::string t = WithoutBreaks(speech);
  const std::u32string t32 = ShotTextLayout::ToUtf32(t);

  // Usable characters: every character draws exactly as wide as "あ" in the caption font. Each
  // one is measured alone: the font kerns a few kana pairs ("って" draws 1.5 px narrower at 30 px),
  // which says nothing about whether a character is usable.
  text.SetBold(false);
  // The weight is reset first because an earlier call may have left the text bold. The size set
  // here also holds for the fit test below.
  text.SetFontSize(static_cast<float>(font_size));
  text.SetText("あ");
  const float reference = text.PreferredWidth();
  for (char32_t c : t32) {
    text.SetText(ShotTextLayout::ToUtf8(std::u32string(1, c)));
    if (std::fabs(text.PreferredWidth() - reference) >= 0.1f) return CaptionFault::UNUSABLE_CHARACTER;
  }

  // Fits: the caption broken into columns for the shot's box, as the shot view draws it.
  const float box_w = kViewWidth * shot.sizeRate.x;
  // The shot's rates are fractions of the view: a y rate of 0.5 gives a box 360 high.
  const float box_h = kViewHeight * shot.sizeRate.y;
  const std::u32string laid = ShotTextLayout::ConvertTextForSpeech(ShotTextLayout::ToUtf32(speech), box_w, font_size,
                                                                   ReturnWords());
  text.SetBold(shot.fontStyle == 1);
  text.SetText(ShotTextLayout::ToUtf8(laid));
  // A caption exactly as wide or as high as the box still fits.
  if (text.PreferredWidth() > box_w) return CaptionFault::TOO_WIDE;
  if (text.PreferredHeight() > box_h) return CaptionFault::TOO_TALL;

  // The free theme asks for no word, and an empty genre skips the forbidden words below.
  if (theme != Parameters::FREE_THEME && t.find(theme) == std::string::npos) return CaptionFault::NO_THEME_WORD;
  if (!genre.empty() && NGWordDatabase::Entity().Contains(t, GenreInfo::GetBaseGenreName(genre)))
    return CaptionFault::FORBIDDEN_WORD;
  return CaptionFault::NONE;
}

// Tries each size in turn, starting from the shot's own size brought into the allowed range.
int CaptionCheck::FittingFontSize(const std::string& speech, const std::string& theme, const std::string& genre,
                                  const ShotInfo& shot) {
  const int start = std::clamp(shot.fontSize, ShotTextLayout::MIN_FONT_SIZE, ShotTextLayout::MAX_FONT_SIZE);
  for (int size = start; size >= ShotTextLayout::MIN_FONT_SIZE; --size) {
    CaptionFault fault = Check(speech, theme, genre, shot, size);
    if (fault == CaptionFault::NONE) return size;
    // Only the two fit faults can be cured by a smaller size. Since Check tests the fit before the
    // words, a caption that is too wide at 30 and 29 and lacks its theme word gives 0 at 28, once
    // it fits.
    if (fault != CaptionFault::TOO_WIDE && fault != CaptionFault::TOO_TALL) return 0;
  }
  return 0;
}

}  // namespace tools
