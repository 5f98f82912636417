/*
 * Breaks a caption into columns, blanks out the part not yet typed, and converts between UTF-8 and
 * UTF-32. Layout works on UTF-32 so that one element is one code point and a column's length is
 * its element count times the font size. ConvertTextForSpeech picks one of two breaking methods,
 * and its result is the laid text that TypingText walks alongside the original.
 */
#include "game/caption/shot_text_layout.h"

#include <algorithm>

namespace {

constexpr char32_t kBreak = U'\n';
constexpr char32_t kIdeographicSpace = U'\u3000';

// A run of n characters fits in a column when n × F ≤ L; every character takes one cell of the
// font size, whatever its width, because each one stands upright in its own square.
bool Fits(size_t count, float columnLength, int fontSize) {
  // The product is taken in 64-bit integers before the comparison. With length 100 and size 30,
  // three characters fit (90) and a fourth does not (120).
  return static_cast<float>(static_cast<long long>(count) * fontSize) <= columnLength;
}

void EndColumn(std::u32string& out, std::u32string& column) {
  out += column;
  out += kBreak;
  column.clear();
}

std::u32string BreakAtPlayerLines(std::u32string_view text, float length, int fontSize) {
  std::u32string out;
  std::u32string column;
  for (char32_t c : text) {
    if (c == kBreak) {
      EndColumn(out, column);
      continue;
    }
    // A column is closed only when one more character arrives that does not fit. A player's break
    // right after an exactly full column therefore adds no empty column.
    if (!column.empty() && !Fits(column.size() + 1, length, fontSize)) EndColumn(out, column);
    column += c;
  }
  out += column;
  return out;
}

// When the next character is in returnWords, the last one of the full column moves down with it.
// With room for three and "d" in returnWords, "abcd" becomes "ab", break, "cd".
std::u32string BreakWithLineStartRule(std::u32string_view text, float length, int fontSize,
                                      std::u32string_view returnWords) {
  std::u32string out;
  std::u32string column;
  for (char32_t c : text) {
    if (!column.empty() && !Fits(column.size() + 1, length, fontSize)) {
      const bool mustNotStart = returnWords.find(c) != std::u32string_view::npos;
      // A column of one character keeps it, since moving it would leave an empty column behind.
      if (mustNotStart && column.size() > 1) {
        const char32_t carried = column.back();
        column.pop_back();
        EndColumn(out, column);
        column += carried;
      } else {
        EndColumn(out, column);
      }
    }
    column += c;
  }
  out += column;
  return out;
}

}  // namespace

int ShotTextLayout::ClampFontSize(int size) { return std::clamp(size, MIN_FONT_SIZE, MAX_FONT_SIZE); }

std::u32string ShotTextLayout::ConvertTextForSpeech(std::u32string_view text, float columnLength,
                                                    int fontSize, std::u32string_view returnWords) {
  if (text.find(kBreak) != std::u32string_view::npos) return BreakAtPlayerLines(text, columnLength, fontSize);
  return BreakWithLineStartRule(text, columnLength, fontSize, returnWords);
}

// For original "abcd" laid out as "ab", break, "cd" and showNum 3, the break is not in the
// original and is passed over, "c" at position 2 shows, and "d" at position 3 becomes a space.
std::u32string ShotTextLayout::TypingText(std::u32string_view original, std::u32string_view laid, int showNum) {
  // Walk both texts together: a break in the layout that the original lacks at that point is an
  // added one and types nothing. Every character of the original up to the typing position shows.
  const size_t typed = static_cast<size_t>(std::clamp<long long>(showNum, 0, static_cast<long long>(original.size())));
  std::u32string out(laid);
  size_t source = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const bool added = out[i] == kBreak && (source >= original.size() || original[source] != kBreak);
    if (added) continue;
    if (out[i] != kBreak && source >= typed) out[i] = kIdeographicSpace;
    ++source;
  }
  return out;
}

std::u32string ShotTextLayout::ToUtf32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    size_t extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07;
    } else {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text is invalid, and checking this first keeps the loop
    // below from reading past the end.
    bool valid = i + extra < utf8.size();
    for (size_t k = 1; valid && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    // Only the lead byte is replaced, and decoding resumes at the very next byte. E3 81 at the end
    // of the text therefore gives two U+FFFD.
    if (!valid) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += code;
    i += extra + 1;
  }
  return out;
}

std::string ShotTextLayout::ToUtf8(std::u32string_view text) {
  std::string out;
  // Three bytes cover every character below U+10000, kana and common kanji included. The string
  // grows if four-byte characters need more.
  out.reserve(text.size() * 3);
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
