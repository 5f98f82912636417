#pragma once
// Date-times of the game: absolute moments in milliseconds, shown and stored as local wall-clock text.
//
// Text form written by the game: "yyyy/MM/dd HH:mm:ss" in local time (24-hour clock). The reader is
// lenient: it also takes "-" as date separator, a "T" between date and time, fractions of seconds,
// a trailing "Z" or "+hh:mm" offset, the month-first form "M/d/yyyy h:mm:ss AM" of older installs,
// and dates without a time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

using DateTime = std::chrono::sys_time<std::chrono::milliseconds>;

struct CivilDateTime {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// The earliest representable moment, 0001/01/01 00:00:00 (a parse failure yields it).
DateTime MinDateTime();

CivilDateTime ToLocalCivil(DateTime moment);
CivilDateTime ToUtcCivil(DateTime moment);
// The moment at which local clocks show `civil` (an ambiguous hour resolves as the C library does).
DateTime FromLocalCivil(const CivilDateTime& civil);
DateTime FromUtcCivil(const CivilDateTime& civil);

// "yyyy/MM/dd HH:mm:ss" of the local wall clock.
std::string FormatDateTime(DateTime moment);
// The same form of the UTC wall clock.
std::string FormatUtcDateTime(DateTime moment);
// Lenient parse (see above); text without a zone is local time. False (and `out` untouched) on failure.
bool ParseDateTimeLenient(const std::string& text, DateTime& out);

// The game's clock: tests replace it.
using GameClock = std::function<DateTime()>;
DateTime SystemNow();
