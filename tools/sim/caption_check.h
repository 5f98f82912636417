#pragma once
// The caption editor's submission checks, in its order, for captions written outside the editor
// (the simulated players'): usable characters, fits across, fits down, theme word, forbidden words.
// Uses the game's own pieces: the half-width conversion, the column breaking of the shot view, the
// caption font through engine texts, the forbidden-word lists. The game data must be loaded.
#include <memory>
#include <string>

struct ShotInfo;

namespace tools {

enum class CaptionFault { NONE, UNUSABLE_CHARACTER, TOO_WIDE, TOO_TALL, NO_THEME_WORD, FORBIDDEN_WORD };
const char* FaultName(CaptionFault fault);

class CaptionCheck {
 public:
  // The size of the shot view the box is measured in: the panels' own picture size.
  static constexpr float kViewWidth = 540.0f;
  static constexpr float kViewHeight = 720.0f;

  CaptionCheck();
  ~CaptionCheck();

  // The caption as the editor would send it: typed text with every character converted.
  static std::string Converted(const std::string& typed);
  // Runs the checks on `speech` (already converted) for that shot at that font size.
  CaptionFault Check(const std::string& speech, const std::string& theme, const std::string& genre,
                     const ShotInfo& shot, int font_size);
  // The largest font size, from the shot's own size down to the smallest, at which the caption
  // passes; 0 when it passes at none.
  int FittingFontSize(const std::string& speech, const std::string& theme, const std::string& genre,
                      const ShotInfo& shot);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace tools
