#pragma once
// The kinds of modal screens ("shuts"), their motions, and the rooms. The values index the
// registration tables, so they never change.
#include <cstdint>
#include <string_view>

enum class SHUT_TYPE : int32_t {
  JUDGE = 0,
  ANSWER = 1,
  RESULT = 2,
  SHOP_CONFIRM = 3,
  SYARI_DETAIL = 4,
  COLLECTION_DETAIL = 5,
  SETTING_DETAIL = 6,
  JUDGE_SELECT = 7,
  JUDGE_EVALUATE = 8,
  LOADING = 9,
  ANSWER_INPUT = 10,
  ANSWER_SELECT_MYSHOT = 11,
  RESULT_TREASURE = 12,
  RESULT_PROMOTION = 13,
  RESULT_BONUS = 14,
  JUDGE_CONITNUE = 15,
  ERROR = 16,
  DIALOG = 17,
  ANSWER_SELECT_GENRE = 18,
  DEBUG = 19,
  MUST_UPDATE = 20,
  SHOW_AD = 21,
  RESULT_BACK = 22,
  PLAYER_LEVEL_UP = 23,
  ANSWER_SHARI_BORN = 24,
  CURRENCY = 25,
  TORIDA_TALK = 26,
  HELP = 27,
  HELP_DETAIL = 28,
  GIFT_CODE = 29,
  ASK_REVIEW = 30,
  DAILY_BONUS = 31,
  UI_BLOCK = 32,
  THEME_CHOICE = 33,
  CONFIRM_POLICY = 34,
  CHANGE_PLAYER_NAME = 35,
  AD_BREAK = 36,
  NUM = 37,
};

enum class SHUT_MOVE_TYPE : int32_t { NORMAL = 0, SLIDE = 1, NORMAL_UP = 2, SLIDE_UP = 3, IMMEDIATE = 4 };

enum class ROOM_TYPE : int32_t { STUDIO = 0, SYARI = 1, SHOP = 2, COLLECTION = 3, SETTING = 4, QUEST = 5, THEME = 6, NUM = 7 };

// What the back key does while a shut of a type is on top of the stack.
enum class BackKeyRule {
  NOTHING,      // swallowed
  CLOSE,        // ShutOut(type, NORMAL)
  SCREEN,       // the screen's own back action
  SCREEN_AFTER_TUTORIAL,  // the screen's own back action once the tutorial is finished, else nothing
};

constexpr int kShutTypeCount = static_cast<int>(SHUT_TYPE::NUM);
constexpr int kRoomTypeCount = static_cast<int>(ROOM_TYPE::NUM);

// "JUDGE", "LOADING", ...; "" for a value outside the table.
const char* ShutTypeName(SHUT_TYPE type);
const char* ShutMoveTypeName(SHUT_MOVE_TYPE move);
const char* RoomTypeName(ROOM_TYPE room);
BackKeyRule BackKeyRuleOf(SHUT_TYPE type);

// Scene files name these enumerations by their names (a number is accepted too).
bool ParseShutType(std::string_view name, SHUT_TYPE& out);
bool ParseShutMoveType(std::string_view name, SHUT_MOVE_TYPE& out);
bool ParseRoomType(std::string_view name, ROOM_TYPE& out);
