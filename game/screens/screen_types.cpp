
/*
 * Turns the shut, motion and room enumerations into names and back, and gives each shut its back
 * key rule. The enumeration's value is the index into a constant table, so one table serves both
 * directions and its order has to follow the enumeration. The public functions check the range
 * before indexing, and the three parsers share one template.
 */
#include "game/screens/screen_types.h"

#include <charconv>

namespace {

struct ShutRow {
  const char* name;
  BackKeyRule back;
};

// A row's position is its SHUT_TYPE value: row 16 is ERROR. Add rows at the end, together with the
// enumeration; a missing row still compiles but leaves a null name. The spellings are what the
// parser accepts, so changing one stops scene files that use it from being read.
constexpr ShutRow kShutRows[kShutTypeCount] = {
    {"JUDGE", BackKeyRule::SCREEN_AFTER_TUTORIAL},
    {"ANSWER", BackKeyRule::CLOSE},
    {"RESULT", BackKeyRule::NOTHING},
    {"SHOP_CONFIRM", BackKeyRule::CLOSE},
    {"SYARI_DETAIL", BackKeyRule::CLOSE},
    {"COLLECTION_DETAIL", BackKeyRule::SCREEN},
    {"SETTING_DETAIL", BackKeyRule::CLOSE},
    {"JUDGE_SELECT", BackKeyRule::NOTHING},
    {"JUDGE_EVALUATE", BackKeyRule::NOTHING},
    {"LOADING", BackKeyRule::NOTHING},
    {"ANSWER_INPUT", BackKeyRule::CLOSE},
    {"ANSWER_SELECT_MYSHOT", BackKeyRule::NOTHING},
    {"RESULT_TREASURE", BackKeyRule::NOTHING},
    {"RESULT_PROMOTION", BackKeyRule::NOTHING},
    {"RESULT_BONUS", BackKeyRule::NOTHING},
    {"JUDGE_CONITNUE", BackKeyRule::NOTHING},
    // The error box's back key is its close button: the action it carries (quitting after a
    // failed load, moving the save) must not be skipped.
    {"ERROR", BackKeyRule::SCREEN},
    {"DIALOG", BackKeyRule::CLOSE},
    {"ANSWER_SELECT_GENRE", BackKeyRule::NOTHING},
    {"DEBUG", BackKeyRule::NOTHING},
    {"MUST_UPDATE", BackKeyRule::NOTHING},
    {"SHOW_AD", BackKeyRule::CLOSE},
    {"RESULT_BACK", BackKeyRule::NOTHING},
    {"PLAYER_LEVEL_UP", BackKeyRule::NOTHING},
    {"ANSWER_SHARI_BORN", BackKeyRule::NOTHING},
    {"CURRENCY", BackKeyRule::NOTHING},
    {"TORIDA_TALK", BackKeyRule::NOTHING},
    {"HELP", BackKeyRule::CLOSE},
    {"HELP_DETAIL", BackKeyRule::CLOSE},
    {"GIFT_CODE", BackKeyRule::CLOSE},
    {"ASK_REVIEW", BackKeyRule::CLOSE},
    {"DAILY_BONUS", BackKeyRule::SCREEN},
    {"UI_BLOCK", BackKeyRule::NOTHING},
    {"THEME_CHOICE", BackKeyRule::CLOSE},
    {"CONFIRM_POLICY", BackKeyRule::SCREEN},
    {"CHANGE_PLAYER_NAME", BackKeyRule::CLOSE},
    {"AD_BREAK", BackKeyRule::NOTHING},
};

// A new motion needs its name here and a higher literal 5 in ShutMoveTypeName and
// ParseShutMoveType.
constexpr const char* kMoveNames[] = {"NORMAL", "SLIDE", "NORMAL_UP", "SLIDE_UP", "IMMEDIATE"};
constexpr const char* kRoomNames[kRoomTypeCount] = {"STUDIO", "SYARI", "SHOP", "COLLECTION", "SETTING", "QUEST", "THEME"};

template <class E, class NameOf>
bool ParseName(std::string_view name, int N, NameOf name_of, E& out) {
  // Names are tried first and must match exactly, including case.
  for (int i = 0; i < N; ++i) {
    if (name == name_of(i)) {
      out = static_cast<E>(i);
      return true;
    }
  }
  int value = -1;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  // The whole text must be a number from 0 to N - 1. For shuts, with N = 37, "16" gives ERROR,
  // while "16x", "37", "-1" and an empty text are refused and out keeps its value.
  if (ec != std::errc() || end != name.data() + name.size() || value < 0 || value >= N) return false;
  out = static_cast<E>(value);
  return true;
}

}  // namespace

const char* ShutTypeName(SHUT_TYPE type) {
  int i = static_cast<int>(type);
  return i >= 0 && i < kShutTypeCount ? kShutRows[i].name : "";
}

const char* ShutMoveTypeName(SHUT_MOVE_TYPE move) {
  int i = static_cast<int>(move);
  return i >= 0 && i < 5 ? kMoveNames[i] : "";
}

const char* RoomTypeName(ROOM_TYPE room) {
  int i = static_cast<int>(room);
  return i >= 0 && i < kRoomTypeCount ? kRoomNames[i] : "";
}

BackKeyRule BackKeyRuleOf(SHUT_TYPE type) {
  int i = static_cast<int>(type);
  // An unknown type swallows the back key rather than closing something.
  return i >= 0 && i < kShutTypeCount ? kShutRows[i].back : BackKeyRule::NOTHING;
}

bool ParseShutType(std::string_view name, SHUT_TYPE& out) {
  return ParseName(name, kShutTypeCount, [](int i) { return kShutRows[i].name; }, out);
}

bool ParseShutMoveType(std::string_view name, SHUT_MOVE_TYPE& out) {
  return ParseName(name, 5, [](int i) { return kMoveNames[i]; }, out);
}
bool ParseRoomType(std::string_view name, ROOM_TYPE& out) {
  return ParseName(name, kRoomTypeCount, [](int i) { return kRoomNames[i]; }, out);
}
