/*
 * Reads loosely typed backend objects into quiz records, either strictly, where a bad field drops
 * the object, or leniently, where a default stands in. Both kinds of reading find the field first;
 * the strict one then goes through a common text form, so that 3, 3.0 and "3" read alike. The two
 * list readers share one pattern: check the fields, drop repeats of the same speech and shot,
 * apply the build check, then keep the entry. The reader of a single result rejects nothing, and
 * its tally can afterwards be topped up to a minimum. No state is kept between calls.
 */
#include "game/contest/contest_object_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "engine/core/log.h"
#include "game/catalogue/convert_utils.h"
#include "game/contest/ncmb_keys.h"

namespace ContestObjects {
namespace {

// The casts to unsigned char matter: std::isspace is undefined for negative values, which the
// bytes of UTF-8 text can be where char is signed.
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Accepts optional outer whitespace, one sign and decimal digits, nothing else; " -12 " gives -12,
// while "1.5" and "+" fail. `out` is written only on success.
bool ParseIntText(const std::string& raw, int& out) {
  std::string text = Trim(raw);
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    // Checked at each digit so that a long run of digits cannot overflow `value`. The limit is one
    // above the int maximum to let the digits of -2147483648 through; the same digits without the
    // minus sign are refused by the range check after the loop.
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(value);
  return true;
}

// The text form of a scalar as the game reads it back (booleans as "True"/"False").
std::optional<std::string> ScalarText(const Object& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (value.is_number_float()) {
    double number = value.get<double>();
    // Whole floats are written without a fraction, so 3.0 becomes "3" and passes the integer
    // parser, whereas dump() would give "3.0" and fail. The 1e15 bound keeps the cast to long long
    // within range.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
      return std::to_string(static_cast<long long>(number));
    }
    return value.dump();
  }
  // Null, arrays and objects have no text form, which makes the strict readers fail and Text()
  // return "".
  return std::nullopt;
}

// Strict integer from a value's text: used by the judge set's required fields.
bool IntFromValue(const Object& value, int& out) {
  auto text = ScalarText(value);
  if (!text || value.is_boolean()) return false;
  return ParseIntText(*text, out);
}

// Takes a JSON boolean or its text in any letter case, so true and " TRUE " both pass. The numbers
// 1 and 0 are refused, since their text is neither word.
bool BoolFromValue(const Object& value, bool& out) {
  auto text = ScalarText(value);
  if (!text) return false;
  std::string lower = Trim(*text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "true") {
    out = true;
    return true;
  }
  if (lower == "false") {
    out = false;
    return true;
  }
  return false;
}

// The pointer refers into `object` and is valid only while that object lives unchanged. A key
// present with a null value is still found, so Has() is true for it.
const Object* Find(const Object& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

int ToInt32(const Object& value, int default_value) { return ConvertUtils::ToInt32(value, default_value); }

int ToInt32(const Object& object, const std::string& key, int default_value) {
  return ConvertUtils::ToInt32(object, key, default_value);
}

bool ToBool(const Object& value, bool default_value) { return ConvertUtils::ToBool(value, default_value); }

bool ParseInt(const Object& object, const std::string& key, int& out) {
  const Object* value = Find(object, key);
  return value && IntFromValue(*value, out);
}

bool ParseBool(const Object& object, const std::string& key, bool& out) {
  const Object* value = Find(object, key);
  return value && BoolFromValue(*value, out);
}

std::string Text(const Object& object, const std::string& key) {
  const Object* value = Find(object, key);
  if (!value) return "";
  return ScalarText(*value).value_or("");
}

bool Has(const Object& object, const std::string& key) { return Find(object, key) != nullptr; }

// An object without a readable version, or from this build or an older one, is accepted without
// looking at the flag. With build 10 and an object of version 12, flag true keeps it and asks for
// an update, flag false just keeps it, and an unreadable flag rejects it. `update_necessary` is
// never reset here, so one call can't undo what an earlier one set over a list.
bool CheckBuild(const Object& object, int build_version, bool& update_necessary) {
  int version = 0;
  if (!ParseInt(object, NCMBKeys::BuildVersion, version) || version <= build_version) return true;
  bool prefered = false;
  if (!ParseBool(object, NCMBKeys::IsPreferedBuild, prefered)) {
    engine::log::Warning("illegal build flag");
    return false;
  }
  if (prefered) update_necessary = true;
  return true;
}

// Walks the list from its oldest object to its newest, so that of several quizzes with the same
// speech and shot the oldest one is kept.
JudgeSet ReadJudgeSet(const std::vector<Object>& newest_first, const std::string& own_guid, int build_version,
                      const GenreExists& genre_exists) {
  JudgeSet set;
  if (newest_first.empty()) return set;
  std::vector<const Object*> oldest_first;
  // Only pointers are collected, to avoid copying the JSON; they stay valid because `newest_first`
  // is not changed here.
  for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) oldest_first.push_back(&*it);
  // Taken before any filtering, so the time covers the whole fetch even when the oldest object is
  // the player's own or gets rejected below.
  set.oldestCreated = ReadBackendDate(*oldest_first.front(), NCMBObjectKeys::CreateDate);

  std::set<std::pair<std::string, std::string>> seen;
  for (const Object* object_ptr : oldest_first) {
    const Object& object = *object_ptr;
    if (!object.is_object()) continue;
    if (Text(object, NCMBKeys::Guid) == own_guid) continue;

    QuizData quiz;
    // These four fields have no fallback: one that is missing or malformed drops the quiz. The
    // costume index and player level further down are lenient and are left alone when absent.
    if (!ParseInt(object, NCMBKeys::FontSize, quiz.fontSize) || !ParseInt(object, NCMBKeys::NumAnswer, quiz.NumAnswer) ||
        !ParseInt(object, NCMBKeys::Grade, quiz.grade) || !ParseBool(object, NCMBKeys::IsBold, quiz.isBold)) {
      engine::log::Warning("judge quiz read error : " + Text(object, NCMBObjectKeys::ObjectId));
      continue;
    }
    quiz.ObjectId = Text(object, NCMBObjectKeys::ObjectId);
    quiz.ThemeWord = Text(object, NCMBKeys::ThemeWord);
    quiz.ShotGenre = Text(object, NCMBKeys::ShotGenre);
    quiz.ShotName = Text(object, NCMBKeys::ShotName);
    quiz.Speech = Text(object, NCMBKeys::Speech);
    if (quiz.ShotName.empty() || quiz.Speech.empty() || quiz.ThemeWord.empty() || !genre_exists(quiz.ShotGenre)) {
      engine::log::Warning("illegal quiz");
      continue;
    }
    if (!seen.emplace(quiz.Speech, quiz.ShotName).second) continue;
    if (Has(object, NCMBKeys::ZuraIndex)) quiz.zuraIndex = ToInt32(object, NCMBKeys::ZuraIndex, 0);
    if (Has(object, NCMBKeys::PlayerLevel)) quiz.playerLevel = ToInt32(object, NCMBKeys::PlayerLevel, 0);
    quiz.PlayerName = Text(object, NCMBKeys::PlayerName);
    if (!CheckBuild(object, build_version, set.updateNecessary)) continue;
    set.entries.push_back(std::move(quiz));
  }
  // The sort must be stable to keep older quizzes ahead of newer ones with the same number of
  // answers.
  std::stable_sort(set.entries.begin(), set.entries.end(),
                   [](const QuizData& a, const QuizData& b) { return a.NumAnswer < b.NumAnswer; });
  return set;
}

// Keeps the incoming order, so the first of several works with equal speech and shot, the best
// placed one, survives. Numbers are read leniently here; only missing texts, an unknown genre or
// the build check reject a work.
TodaysFineList ReadTodaysFineList(const std::vector<Object>& best_first, int build_version,
                                  const GenreExists& genre_exists, const TallyScore& score) {
  TodaysFineList list;
  std::set<std::pair<std::string, std::string>> seen;
  std::set<std::string> kept_guids, kept_themes, kept_shots;
  for (const Object& object : best_first) {
    if (!object.is_object()) continue;
    TodaysFineData work;
    work.Guid = Text(object, NCMBKeys::Guid);
    work.ThemeWord = Text(object, NCMBKeys::ThemeWord);
    work.ShotGenre = Text(object, NCMBKeys::ShotGenre);
    work.ShotName = Text(object, NCMBKeys::ShotName);
    work.Speech = Text(object, NCMBKeys::Speech);
    if (work.ShotName.empty() || work.Speech.empty() || work.ThemeWord.empty() || !genre_exists(work.ShotGenre)) {
      engine::log::Warning("illegal data");
      continue;
    }
    if (!seen.emplace(work.Speech, work.ShotName).second) continue;
    work.fontSize = ToInt32(object, NCMBKeys::FontSize, 20);
    int num_answer = ToInt32(object, NCMBKeys::NumAnswer, 0);
    int win2 = ToInt32(object, NCMBKeys::NumWin2, 0);
    int win3 = ToInt32(object, NCMBKeys::NumWin3, 0);
    int win4 = ToInt32(object, NCMBKeys::NumWin4, 0);
    work.premiumNetaNum = win3;
    work.specialNum = win4;
    work.playerLevel = ToInt32(object, NCMBKeys::PlayerLevel, 0);
    work.zuraIndex = ToInt32(object, NCMBKeys::ZuraIndex, 0);
    work.score = score(num_answer, win2, win3, win4);
    if (Has(object, NCMBKeys::ObjId)) work.ObjectId = Text(object, NCMBKeys::ObjId);
    work.PlayerName = Text(object, NCMBKeys::PlayerName);
    work.isReceivedReward = false;
    if (!CheckBuild(object, build_version, list.updateNecessary)) continue;
    // One author's works crowd the list only when theme and shot were both seen before too.
    bool crowded = kept_guids.count(work.Guid) && kept_themes.count(work.ThemeWord) && kept_shots.count(work.ShotName);
    if (crowded) continue;
    // Only kept works feed these sets, and the sets are independent of each other. After keeping
    // (author A, theme 1, shot 1) and (B, 2, 2), a work (A, 2, 2) is crowded out although A's own
    // earlier work had another theme and shot, while (A, 1, 3) is kept because shot 3 is new.
    kept_guids.insert(work.Guid);
    kept_themes.insert(work.ThemeWord);
    kept_shots.insert(work.ShotName);
    list.entries.push_back(std::move(work));
  }
  return list;
}

Result ReadResult(const Object& object, const std::string& object_id) {
  Result result;
  QuizData& quiz = result.quiz;
  quiz.ObjectId = object_id;
  quiz.ThemeWord = Text(object, NCMBKeys::ThemeWord);
  quiz.ShotGenre = Text(object, NCMBKeys::ShotGenre);
  quiz.ShotName = Text(object, NCMBKeys::ShotName);
  quiz.Speech = Text(object, NCMBKeys::Speech);
  quiz.fontSize = ToInt32(object, NCMBKeys::FontSize, 20);
  const Object* bold = Find(object, NCMBKeys::IsBold);
  // A missing flag means not bold and is settled here, without going through ToBool.
  quiz.isBold = bold ? ToBool(*bold, false) : false;
  quiz.NumAnswer = ToInt32(object, NCMBKeys::NumAnswer, 0);
  quiz.NumWin1 = ToInt32(object, NCMBKeys::NumWin1, 0);
  quiz.NumWin2 = ToInt32(object, NCMBKeys::NumWin2, 0);
  quiz.NumWin3 = ToInt32(object, NCMBKeys::NumWin3, 0);
  quiz.NumWin4 = ToInt32(object, NCMBKeys::NumWin4, 0);
  quiz.NumLose1 = ToInt32(object, NCMBKeys::NumLose1, 0);
  quiz.playerLevel = ToInt32(object, NCMBKeys::PlayerLevel, 0);
  quiz.zuraIndex = ToInt32(object, NCMBKeys::ZuraIndex, 0);
  quiz.PlayerName = Text(object, NCMBKeys::PlayerName);
  result.created = ReadBackendDate(object, NCMBObjectKeys::CreateDate);
  const Object* zura = Find(object, NCMBKeys::ZuraArray);
  // An empty array still yields a list, just an empty one; no list at all means the field was
  // absent or not an array.
  if (zura && zura->is_array()) {
    std::vector<int> costumes;
    // Every element adds one entry, readable or not, so positions in the list match those in the
    // array.
    for (const auto& element : *zura) costumes.push_back(ToInt32(element, 0));
    result.zuraArray = std::move(costumes);
  }
  return result;
}

// Draws once for each missing judgement and does nothing when the tally already reaches `minimum`.
// With 3 answers, a minimum of 5 and draws of 0.39 and 0.9, NumAnswer becomes 5 and NumLose1 and
// NumWin3 each grow by one.
void ApplyMinimumTally(QuizData& quiz, int minimum, const std::function<double()>& uniform01) {
  // A negative tally can only come from a damaged object; counting up from it would never end.
  if (quiz.NumAnswer < 0) quiz.NumAnswer = 0;
  // The counts come from the backend and may already be at the int maximum, where another
  // increment would be undefined behaviour.
  auto add_one = [](int& count) {
    if (count < std::numeric_limits<int>::max()) ++count;
  };
  while (quiz.NumAnswer < minimum) {
    ++quiz.NumAnswer;
    double r = uniform01();
    // The thresholds give 40% to NumLose1, 45% to NumWin2 and 15% to NumWin3; NumWin1 and NumWin4
    // are not touched.
    if (r < 0.4) {
      add_one(quiz.NumLose1);
    } else if (r < 0.85) {
      add_one(quiz.NumWin2);
    } else {
      add_one(quiz.NumWin3);
    }
  }
}

}  // namespace ContestObjects
