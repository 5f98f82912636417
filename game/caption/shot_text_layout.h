#pragma once
// Layout of a caption in vertical columns: where the columns break, and what is drawn while the
// caption is typed out. Pure text arithmetic; ShotController feeds it the box and font size.
#include <string>
#include <string_view>

class ShotTextLayout {
 public:
  static constexpr int MIN_FONT_SIZE = 18;
  static constexpr int MAX_FONT_SIZE = 42;
  // Callers pass this as the typing position to show the whole caption.
  static constexpr int SHOW_ALL = 9999999;

  static int ClampFontSize(int size);

  // Breaks `text` into columns of `columnLength` (the text element's own width) at `fontSize`.
  // With a line break anywhere in the text the player's breaks are kept and only over-long columns
  // are broken; without one, a column never starts with a character of `returnWords` (the character
  // before it moves along). A column always takes at least one character.
  static std::u32string ConvertTextForSpeech(std::u32string_view text, float columnLength, int fontSize,
                                             std::u32string_view returnWords);

  // The text to draw for `original`, already laid out as `laid`, when the first `showNum`
  // characters of the caption are typed: the breaks stay, the characters not yet typed become
  // full-width spaces, so the columns keep their place while the caption appears.
  static std::u32string TypingText(std::u32string_view original, std::u32string_view laid, int showNum);

  // UTF-8 helpers for the engine's texts. Invalid bytes become U+FFFD.
  static std::u32string ToUtf32(std::string_view utf8);
  static std::string ToUtf8(std::u32string_view text);
};
