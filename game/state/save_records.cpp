#include "game/state/save_records.h"

#include "game/contest/diamond_guard.h"
#include "game/state/save_json.h"

ShotStatus ShotStatus::CreateNewShotStatus(const std::string& shotName) { return ShotStatus{shotName, false, 0}; }

bool BokenetaData::IsEqual(const BokenetaData& d) const {
  return ThemeWord == d.ThemeWord && ShotGenre == d.ShotGenre && ShotName == d.ShotName && Speech == d.Speech &&
         fontSize == d.fontSize;
}

bool BokenetaData::IsLocked(COLLECTION_CATEGORY category) const {
  unsigned bit = static_cast<unsigned>(category) % 32u;
  return (static_cast<uint32_t>(lockMask) >> bit) & 1u;
}

void BokenetaData::SetLocked(COLLECTION_CATEGORY category, bool locked) {
  uint32_t bit = 1u << (static_cast<unsigned>(category) % 32u);
  uint32_t mask = static_cast<uint32_t>(lockMask);
  lockMask = static_cast<int>(locked ? (mask | bit) : (mask & ~bit));
}

void DiamondData::FreeDiamondNum(int value) {
  freeDiamondNum = value;
  hash = GetHash();
}

void DiamondData::PaidDiamondNum(int value) {
  paidDiamondNum = value;
  hash = GetHash();
}

void DiamondData::Set(int free, int paid) {
  freeDiamondNum = free;
  paidDiamondNum = paid;
  hash = GetHash();
}

bool DiamondData::isFalsified() const { return !DiamondGuard::Matches(TotalDiamondNum(), hash); }

std::string DiamondData::GetHash() const { return DiamondGuard::Compute(TotalDiamondNum()); }

std::string RandomBokenetaData::GetAndIncrement() {
  if (index < 0 || index >= static_cast<int>(bokenetas.size())) {
    ++index;
    return "";
  }
  return bokenetas[static_cast<size_t>(index++)];
}

std::vector<std::string> RandomBokenetaData::GetRestOfArray() const {
  if (index <= 0) return bokenetas;
  if (index >= static_cast<int>(bokenetas.size())) return {};
  return std::vector<std::string>(bokenetas.begin() + index, bokenetas.end());
}

namespace SaveJson {

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i] (no overlong forms, no surrogates);
// 0 when it is not well formed.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  unsigned char c = at(0);
  size_t length = 0;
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
  if (i + length > text.size()) return 0;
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
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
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

}  // namespace SaveJson
