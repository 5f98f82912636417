/*
 * Converts characters through two parallel strings, where the character at an index of the half
 * table becomes the one at the same index of the full table. ReadConvert checks on loading that
 * the tables pair up.
 */
#include "game/catalogue/convert_database.h"

#include <set>

char32_t ConvertDatabase::ConvertWord(char32_t targetChar) const {
  if (targetChar == U'\n' || targetChar == U'\r') return targetChar;
  size_t at = AutoGenerateHalfChars.find(targetChar);
  // The second test keeps the index inside the full table, since both strings are public and may
  // be filled without ReadConvert.
  if (at == std::u32string::npos || at >= AutoGenerateFullChars.size()) return targetChar;
  return AutoGenerateFullChars[at];
}

std::string ConvertDatabase::ConvertText(const std::string& utf8) const {
  std::u32string chars;
  // Text that is not valid UTF-8 comes back whole and unconverted.
  if (!DecodeUtf8(utf8, chars)) return utf8;
  std::string out;
  for (char32_t c : chars) out += EncodeUtf8(ConvertWord(c));
  return out;
}

namespace {

void ReadConvert(JsonObjectReader& r, ConvertDatabase& db) {
  std::string half = r.String("AutoGenerateHalfChars");
  std::string full = r.String("AutoGenerateFullChars");
  if (!DecodeUtf8(half, db.AutoGenerateHalfChars)) r.Fail("AutoGenerateHalfChars", "not valid UTF-8");
  if (!DecodeUtf8(full, db.AutoGenerateFullChars)) r.Fail("AutoGenerateFullChars", "not valid UTF-8");
  // Compared after decoding, so the lengths are counts of characters and not of bytes.
  if (db.AutoGenerateHalfChars.size() != db.AutoGenerateFullChars.size()) {
    r.Fail("AutoGenerateFullChars", "must have as many characters as AutoGenerateHalfChars");
  }
  std::set<char32_t> seen;
  for (char32_t c : db.AutoGenerateHalfChars) {
    // ConvertWord finds the first match only, so the partner of a repeated character could never
    // be reached.
    if (!seen.insert(c).second) r.Fail("AutoGenerateHalfChars", "a character repeats");
  }
}

}  // namespace

SUSHI_DEFINE_JSON_LOADERS(ConvertDatabase, ReadConvert)
