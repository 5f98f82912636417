/*
 * Adds amounts to top-level integer fields of a JSON object by editing its text, so the other
 * bytes stay as they were. One pass of the scanner checks the syntax, finds the fields and records
 * replacements; the result is pieced together only after the whole text is accepted, with absent
 * fields appended before the closing brace. Input such as escaped keys, fractions or overflowing
 * sums yields nullopt, not a partial result.
 */
#include "server/store/sqlite/json_increment.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace server {

namespace {

// Walks JSON text without building anything: each call moves past one token or value.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  std::size_t At() const { return i_; }
  bool AtEnd() const { return i_ >= s_.size(); }
  bool Peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++i_;
    return true;
  }

  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }

  // A string; `escaped` tells whether it holds any backslash escape.
  bool String(bool* escaped) {
    if (!Take('"')) return false;
    while (i_ < s_.size()) {
      auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        *escaped = true;
        if (i_ + 1 >= s_.size() || std::string_view("\"\\/bfnrtu").find(s_[i_ + 1]) == std::string_view::npos) {
          return false;
        }
        // Skipping both characters keeps an escaped quote from ending the string.
        i_ += 2;
        continue;
      }
      ++i_;
    }
    return false;
  }

  bool Value(int depth) {
    Space();
    if (AtEnd()) return false;
    char c = s_[i_];
    if (c == '"') {
      bool escaped = false;
      return String(&escaped);
    }
    if (c == '{' || c == '[') return Container(depth + 1);
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    return Number(nullptr);
  }

  // A number; `integer` (when given) tells whether it is written as a whole number.
  bool Number(bool* integer) {
    std::size_t start = i_;
    Take('-');
    if (!Digits()) return false;
    bool whole = true;
    if (Take('.')) {
      whole = false;
      if (!Digits()) return false;
    }
    if (Peek('e') || Peek('E')) {
      whole = false;
      ++i_;
      // Accepts at most one sign: a minus is tried only when no plus was there.
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    if (integer) *integer = whole;
    return i_ > start;
  }

  // Leaves the position alone on a mismatch, so a caller can try another token at the same spot.
  // Near the end of the text substr is cut short and simply compares unequal.
  bool Word(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

 private:
  bool Digits() {
    std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  bool Container(int depth) {
    // Bounds the recursion between Value and Container: from Value(0), 256 nested containers pass
    // and one more fails.
    if (depth > 256) return false;
    char close = s_[i_] == '{' ? '}' : ']';
    bool object = close == '}';
    ++i_;
    Space();
    if (Take(close)) return true;
    for (;;) {
      if (object) {
        Space();
        bool escaped = false;
        if (!String(&escaped)) return false;
        Space();
        if (!Take(':')) return false;
      }
      if (!Value(depth)) return false;
      Space();
      if (Take(close)) return true;
      // A comma must be followed by another element, so "[1,]" fails in the next Value call.
      if (!Take(',')) return false;
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// New text for the bytes from `from` up to but not including `to` in the original object.
struct Replacement {
  std::size_t from = 0, to = 0;
  std::string text;
};

}  // namespace

std::optional<std::string> IncrementJsonFields(std::string_view object, std::span<const FieldIncrement> increments) {
  // Duplicate names are refused since the lookup below finds just the first, and the second would
  // be appended as a repeated key.
  for (std::size_t a = 0; a < increments.size(); ++a) {
    for (std::size_t b = a + 1; b < increments.size(); ++b) {
      if (increments[a].field == increments[b].field) return std::nullopt;
    }
  }
  std::vector<bool> seen(increments.size(), false);
  std::vector<Replacement> replacements;
  Scanner scan(object);
  scan.Space();
  if (!scan.Take('{')) return std::nullopt;
  scan.Space();
  bool empty = scan.Peek('}');
  std::size_t close = 0;
  if (empty) {
    close = scan.At();
    scan.Take('}');
  } else {
    for (;;) {
      scan.Space();
      std::size_t keyStart = scan.At();
      bool escaped = false;
      if (!scan.String(&escaped)) return std::nullopt;
      // Drops both quotes: a key "n" starting at 1 leaves the scan at 4, so one character from 2
      // is taken.
      std::string_view key = object.substr(keyStart + 1, scan.At() - keyStart - 2);
      if (escaped) return std::nullopt;  // it might spell one of the fields
      scan.Space();
      if (!scan.Take(':')) return std::nullopt;
      scan.Space();
      std::size_t valueStart = scan.At();
      auto target = std::find_if(increments.begin(), increments.end(), [&](const auto& inc) { return inc.field == key; });
      if (target == increments.end()) {
        if (!scan.Value(0)) return std::nullopt;
      } else {
        std::size_t index = static_cast<std::size_t>(target - increments.begin());
        // With a repeated key it is unclear which value counts, so the object is refused.
        if (seen[index]) return std::nullopt;
        seen[index] = true;
        int64_t now = 0;
        bool integer = false;
        if (scan.Word("null")) {
          now = 0;  // an unset counter counts from zero
        } else if (!scan.Number(&integer) || !integer) {
          return std::nullopt;
        } else {
          auto digits = object.substr(valueStart, scan.At() - valueStart);
          auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), now);
          // A whole number too large for int64_t ends here, since from_chars reports it as out of
          // range.
          if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        }
        int64_t sum = 0;
        if (__builtin_add_overflow(now, target->amount, &sum)) return std::nullopt;
        // Pushed in scan order, so the ranges ascend without overlap, which the splicing loop
        // relies on.
        replacements.push_back({valueStart, scan.At(), std::to_string(sum)});
      }
      scan.Space();
      if (scan.Peek('}')) {
        close = scan.At();
        scan.Take('}');
        break;
      }
      if (!scan.Take(',')) return std::nullopt;
    }
  }
  scan.Space();
  if (!scan.AtEnd()) return std::nullopt;

  std::string out;
  out.reserve(object.size() + 32);
  std::size_t at = 0;
  for (const auto& r : replacements) {
    // Copies the untouched text before each number, then the sum: {"a":1,"b":2} with a +5 and c +3
    // becomes {"a":6,"b":2,"c":3}.
    out.append(object, at, r.from - at);
    out += r.text;
    at = r.to;
  }
  out.append(object, at, close - at);
  // An absent field counts from zero, so its amount is its value.
  for (std::size_t k = 0; k < increments.size(); ++k) {
    if (seen[k]) continue;
    // Only the first field put into an empty object goes without a comma.
    if (!empty) out += ',';
    empty = false;
    out += '"';
    // The name goes in unescaped, so it must be one that needs no JSON escaping.
    out += increments[k].field;
    out += "\":";
    out += std::to_string(increments[k].amount);
  }
  out.append(object, close, std::string_view::npos);
  return out;
}

}  // namespace server
