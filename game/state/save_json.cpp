/*
 * Writes and reads the basic pieces of JSON text. AppendEscaped produces a quoted string, and the
 * Cursor methods read literals, strings, numbers or whole unwanted values between m_p and m_end,
 * moving m_p past what they accept. Malformed input makes them call Fail and return false. Writer
 * and reader share one UTF-8 check, so String accepts whatever AppendEscaped writes.
 */
#include "game/state/save_json.h"

#include <algorithm>
#include <cstdint>

namespace SaveJson {

namespace {

// Length of the well-formed UTF-8 sequence starting at p (no overlong forms, no surrogates);
// 0 when it is not well formed.
size_t Utf8SequenceLength(const char* p, const char* end) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(p[k]); };
  unsigned char c = at(0);
  size_t length = 0;
  // Bounds for the second byte, narrowed for four lead bytes: E0 and F0 would otherwise allow
  // overlong forms, ED the surrogates, and F4 values above U+10FFFF. ED A0 80, which would be
  // U+D800, fails because A0 is above 9F.
  unsigned char low = 0x80, high = 0xBF;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads of the later bytes, which could lie beyond end in a sequence that
  // is cut short.
  if (static_cast<size_t>(end - p) < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((at(k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

// Bytes that are not valid UTF-8 become U+FFFD, so that a save always reads back.
void AppendEscaped(std::string& out, const std::string& text) {
  static const char* const kHex = "0123456789abcdef";
  out += '"';
  const char* end = text.data() + text.size();
  for (size_t i = 0; i < text.size();) {
    // Copy the longest run that needs no escape in one go.
    size_t run = i;
    while (run < text.size()) {
      unsigned char r = static_cast<unsigned char>(text[run]);
      if (r >= 0x80) {
        size_t length = Utf8SequenceLength(text.data() + run, end);
        if (length == 0) break;
        run += length;
      } else if (r >= 0x20 && r != '"' && r != '\\' && r != 0x7F) {
        ++run;
      } else {
        break;
      }
    }
    out.append(text, i, run - i);
    i = run;
    if (i >= text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // One bad byte is replaced at a time and the scan resumes at the next. E3 81 followed by 'x'
      // gives two U+FFFD and then the x.
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}


bool Cursor::Literal(const char* word) {
  SkipSpace();
  // On a mismatch m_p stays at the differing character. What follows the word is not checked; that
  // is left to the caller's next read.
  for (const char* w = word; *w; ++w, ++m_p) {
    if (m_p >= m_end || *m_p != *w) {
      Fail();
      return false;
    }
  }
  return true;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// U+3042 takes the three-byte branch and becomes E3 81 82. String joins surrogate pairs
// beforehand, so the values it passes stop at U+10FFFF.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool Cursor::String(std::string& out) {
  SkipSpace();
  if (m_p >= m_end || *m_p != '"') {
    Fail();
    return false;
  }
  ++m_p;
  out.clear();
  auto hex4 = [this](uint32_t& value) {
    if (m_end - m_p < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      int h = HexValue(m_p[i]);
      if (h < 0) return false;
      value = value * 16 + static_cast<uint32_t>(h);
    }
    m_p += 4;
    return true;
  };
  while (m_p < m_end) {
    const char* run = m_p;
    while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20 &&
           static_cast<unsigned char>(*m_p) < 0x80) {
      ++m_p;
    }
    out.append(run, m_p);
    if (m_p >= m_end) break;
    unsigned char c = static_cast<unsigned char>(*m_p);
    if (c == '"') {
      ++m_p;
      return true;
    }
    if (c >= 0x80) {
      const char* start = m_p;
      while (m_p < m_end && static_cast<unsigned char>(*m_p) >= 0x80) {
        size_t length = Utf8SequenceLength(m_p, m_end);
        if (length == 0) {
          Fail();
          return false;
        }
        m_p += length;
      }
      out.append(start, m_p);
      continue;
    }
    // Only a control character or a backslash can be here. A raw control character, or a backslash
    // as the last byte, leaves the loop and fails.
    if (c < 0x20 || m_end - m_p < 2) break;
    char e = m_p[1];
    m_p += 2;
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        uint32_t cp = 0;
        if (!hex4(cp)) {
          Fail();
          return false;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          uint32_t low = 0;
          if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') {
            Fail();
            return false;
          }
          m_p += 2;
          if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
            Fail();
            return false;
          }
          // Each half carries 10 bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          Fail();
          return false;
        }
        AppendUtf8(out, cp);
        break;
      }
      default:
        Fail();
        return false;
    }
  }
  Fail();
  return false;
}

// True means the number is well formed, not that value was set. With a fraction, an exponent or a
// size beyond int64_t, integral is false and value is untouched, so callers must check it.
bool Cursor::Number(int64_t& value, bool& integral) {
  SkipSpace();
  bool negative = m_p < m_end && *m_p == '-';
  if (negative) ++m_p;
  if (m_p >= m_end || *m_p < '0' || *m_p > '9') {
    Fail();
    return false;
  }
  integral = true;
  uint64_t magnitude = 0;
  // A leading zero stands alone: for "012" the 0 is read and "12" is left for the caller.
  if (*m_p == '0') {
    ++m_p;
  } else {
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
      uint64_t digit = static_cast<uint64_t>(*m_p - '0');
      // Tests for overflow before multiplying. Later digits are still consumed so that m_p ends
      // behind the number, and the unsigned wrap-around does not matter once integral is false.
      if (magnitude > (UINT64_MAX - digit) / 10) integral = false;
      magnitude = magnitude * 10 + digit;
      ++m_p;
    }
  }
  if (m_p < m_end && *m_p == '.') {
    integral = false;
    ++m_p;
    if (m_p >= m_end || *m_p < '0' || *m_p > '9') {
      Fail();
      return false;
    }
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
  }
  if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
    integral = false;
    ++m_p;
    if (m_p < m_end && (*m_p == '+' || *m_p == '-')) ++m_p;
    if (m_p >= m_end || *m_p < '0' || *m_p > '9') {
      Fail();
      return false;
    }
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') ++m_p;
  }
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) integral = false;
  if (integral) {
    // Negating as unsigned lets a magnitude of 2^63 become the lowest int64_t without signed
    // overflow.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }
  return true;
}

bool Cursor::SkipValue() {
  char c = Peek();
  std::string scratch;
  switch (c) {
    case '"': return String(scratch);
    case 't': return Literal("true");
    case 'f': return Literal("false");
    case 'n': return Literal("null");
    case '{':
    case '[': {
      // Enter can refuse, which ends the recursion; Leave undoes it once the closing bracket has
      // been read.
      if (!Enter()) return false;
      ++m_p;
      char close = c == '{' ? '}' : ']';
      if (!Take(close)) {
        do {
          if (c == '{' && (!String(scratch) || !Take(':'))) {
            Fail();
            return false;
          }
          // A value is required after each comma, so "[1,]" fails: the nested call meets ']' and
          // ends up in Number.
          if (!SkipValue()) return false;
        } while (Take(','));
        if (!Take(close)) {
          Fail();
          return false;
        }
      }
      Leave();
      return true;
    }
    default: {
      int64_t ignored = 0;
      bool integral = false;
      return Number(ignored, integral);
    }
  }
}

}  // namespace SaveJson
