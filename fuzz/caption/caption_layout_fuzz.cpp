// Captions come from other players through the contest backend: any bytes, any length. Lays them
// out as the shot view does and checks what the layout promises.
#include "game/caption/shot_text_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::u32string WithoutBreaks(std::u32string text) {
  std::erase(text, U'\n');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the box and the font; the rest is the caption.
  const float columnLength = static_cast<float>(data[0]) * 4.0f;
  const int fontSize = ShotTextLayout::ClampFontSize(data[1]);
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::u32string original = ShotTextLayout::ToUtf32(bytes);
  Check(ShotTextLayout::ToUtf32(ShotTextLayout::ToUtf8(original)) == original);

  const std::u32string laid = ShotTextLayout::ConvertTextForSpeech(original, columnLength, fontSize, U"、。ー」");
  Check(WithoutBreaks(laid) == WithoutBreaks(original));
  Check(std::count(laid.begin(), laid.end(), U'\n') >= std::count(original.begin(), original.end(), U'\n'));

  // Every column fits, or holds the one character that must go somewhere.
  const size_t capacity = static_cast<size_t>(std::max(0.0f, columnLength) / static_cast<float>(fontSize));
  size_t column = 0;
  for (char32_t c : laid) {
    if (c == U'\n') {
      column = 0;
      continue;
    }
    ++column;
    Check(column <= std::max<size_t>(capacity, 1));
  }

  const std::u32string all = ShotTextLayout::TypingText(original, laid, ShotTextLayout::SHOW_ALL);
  Check(all == laid);
  const std::u32string none = ShotTextLayout::TypingText(original, laid, 0);
  Check(none.size() == laid.size());
  for (size_t i = 0; i < none.size(); ++i) Check(none[i] == (laid[i] == U'\n' ? U'\n' : U'\u3000'));
  const int half = static_cast<int>(original.size() / 2);
  const std::u32string partial = ShotTextLayout::TypingText(original, laid, half);
  Check(partial.size() == laid.size());
  return 0;
}
