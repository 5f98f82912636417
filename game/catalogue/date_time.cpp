/*
 * Converts between absolute millisecond moments and calendar fields, and between moments and text.
 * UTC conversions use std::chrono calendar arithmetic, while local ones go through the C library's
 * time zone rules. Parsing moves one cursor through date, time and zone in that order, collects
 * the fields, checks them and converts them last, so the output is written only on success.
 */
#include "game/catalogue/date_time.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

using namespace std::chrono;

namespace {

DateTime FromCivilUtcFields(const CivilDateTime& c) {
  // The date must already be a real one. The time fields are simply added, so an hour of 24 would
  // land on the next day.
  sys_days days = year{c.year} / month{static_cast<unsigned>(c.month)} / day{static_cast<unsigned>(c.day)};
  return time_point_cast<milliseconds>(days) + hours{c.hour} + minutes{c.minute} + seconds{c.second} +
         milliseconds{c.millisecond};
}

CivilDateTime CivilOfUtcFields(DateTime moment) {
  // Rounding down, not toward zero, keeps the rest non-negative before 1970: -1 ms falls on
  // 1969/12/31 with a rest of 86399999, which reads as 23:59:59.999.
  sys_days days = floor<std::chrono::days>(moment);
  year_month_day ymd{days};
  milliseconds rest = moment - time_point_cast<milliseconds>(days);
  CivilDateTime c;
  c.year = static_cast<int>(ymd.year());
  c.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  c.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  c.hour = static_cast<int>(rest.count() / 3600000);
  c.minute = static_cast<int>(rest.count() / 60000 % 60);
  c.second = static_cast<int>(rest.count() / 1000 % 60);
  c.millisecond = static_cast<int>(rest.count() % 1000);
  return c;
}

std::string FormatCivil(const CivilDateTime& c) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second);
  return buffer;
}

bool ValidCivil(const CivilDateTime& c) {
  if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1) return false;
  // The calendar check knows month lengths and leap years: 2024/02/29 passes, 2023/02/29 does not.
  if (!(year{c.year} / month{static_cast<unsigned>(c.month)} / day{static_cast<unsigned>(c.day)}).ok()) return false;
  return c.hour >= 0 && c.hour < 24 && c.minute >= 0 && c.minute < 60 && c.second >= 0 && c.second < 60;
}

// A tiny cursor over the text being parsed.
struct Cursor {
  // Held by reference, so the text must outlive the cursor.
  const std::string& s;
  size_t i = 0;

  void SkipSpaces() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  bool End() const { return i >= s.size(); }
  bool Take(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // Up to max_digits digits; nullopt when none.
  std::optional<int> Number(size_t max_digits, size_t* digits = nullptr) {
    // Digits beyond max_digits stay unread for the next step. Callers ask for at most nine, which
    // still fits an int.
    size_t start = i;
    int value = 0;
    while (i < s.size() && i - start < max_digits && std::isdigit(static_cast<unsigned char>(s[i]))) {
      value = value * 10 + (s[i] - '0');
      ++i;
    }
    if (digits) *digits = i - start;
    if (i == start) return std::nullopt;
    return value;
  }
  // Only the text is upper-cased, so the word must be given in capitals. The position moves only
  // on a full match, which lets the caller try another word at the same place.
  bool TakeWord(const char* word) {
    size_t k = 0;
    while (word[k]) {
      if (i + k >= s.size() || std::toupper(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
      ++k;
    }
    i += k;
    return true;
  }
};

// Time of day "H:mm[:ss[.fff]] [AM|PM]"; returns false on a malformed time.
bool ParseTime(Cursor& cur, CivilDateTime& c) {
  auto h = cur.Number(2);
  if (!h || !cur.Take(':')) return false;
  auto m = cur.Number(2);
  if (!m) return false;
  // Ranges are not checked here, except for the 12-hour clock below; ValidCivil judges the fields
  // once the whole text is read.
  c.hour = *h;
  c.minute = *m;
  if (cur.Take(':')) {
    auto sec = cur.Number(2);
    if (!sec) return false;
    c.second = *sec;
    if (cur.Take('.') || cur.Take(',')) {
      size_t digits = 0;
      auto frac = cur.Number(9, &digits);
      if (!frac) return false;
      int ms = *frac;
      // Scales the fraction to exactly three digits by its written length: ".5" becomes 500, and
      // ".123456" is cut to 123.
      while (digits > 3) {
        ms /= 10;
        --digits;
      }
      while (digits < 3) {
        ms *= 10;
        ++digits;
      }
      c.millisecond = ms;
    }
  }
  cur.SkipSpaces();
  bool pm = cur.TakeWord("PM");
  bool am = !pm && cur.TakeWord("AM");
  if (am || pm) {
    if (c.hour < 1 || c.hour > 12) return false;
    // The modulo turns 12 into 0 first, so 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
    c.hour = c.hour % 12 + (pm ? 12 : 0);
  }
  return true;
}

// Optional zone "Z" or "+hh:mm" / "-hhmm"; sets offset_minutes when present.
bool ParseZone(Cursor& cur, std::optional<int>& offset_minutes) {
  cur.SkipSpaces();
  if (cur.Take('Z') || cur.Take('z')) {
    offset_minutes = 0;
    return true;
  }
  if (cur.End()) return true;
  int sign = cur.Take('+') ? 1 : (cur.Take('-') ? -1 : 0);
  // Any text left here must be an offset, so trailing words make the parse fail.
  if (sign == 0) return false;
  auto hh = cur.Number(2);
  if (!hh) return false;
  // Colon and minutes are both optional: "+09:30" and "+0930" give 570, "+09" gives 540.
  cur.Take(':');
  auto mm = cur.Number(2);
  offset_minutes = sign * (*hh * 60 + mm.value_or(0));
  return true;
}

bool ParseLenient(const std::string& text, DateTime& out) {
  Cursor cur{text};
  cur.SkipSpaces();
  size_t d1 = 0, d2 = 0, d3 = 0;
  auto a = cur.Number(4, &d1);
  if (!a) return false;
  // The first separator is remembered because the second must match it; "2024/01-02" is refused.
  char sep = cur.End() ? '\0' : text[cur.i];
  if (sep != '/' && sep != '-' && sep != '.') return false;
  ++cur.i;
  auto b = cur.Number(2, &d2);
  if (!b || !cur.Take(sep)) return false;
  auto c3 = cur.Number(4, &d3);
  if (!c3) return false;
  CivilDateTime c;
  // The digit counts and the separator decide the field order: "2024-3-4" is year first,
  // "3/4/2024" is March 4, and "3.4.2024" or "3-4-2024" is 3 April.
  if (d1 == 4) {
    c.year = *a;
    c.month = *b;
    c.day = *c3;
  } else if (d3 == 4 && sep == '/') {
    c.month = *a;
    c.day = *b;
    c.year = *c3;
  } else if (d3 == 4) {
    c.day = *a;
    c.month = *b;
    c.year = *c3;
  } else {
    return false;
  }
  bool has_time = cur.Take('T');
  cur.SkipSpaces();
  // A digit after the blanks starts a time even without "T", whereas a "T" makes the time
  // compulsory. With neither, the fields keep their midnight defaults.
  if (!cur.End() && std::isdigit(static_cast<unsigned char>(text[cur.i]))) has_time = true;
  if (has_time && !ParseTime(cur, c)) return false;
  std::optional<int> offset;
  if (!ParseZone(cur, offset)) return false;
  cur.SkipSpaces();
  // Validation has to precede the conversion, because mktime would quietly roll a date such as
  // 02/30 over into March.
  if (!cur.End() || !ValidCivil(c)) return false;
  if (offset) {
    // The fields show the clock of the given zone, so the offset is subtracted: 09:00 at +09:00 is
    // 00:00 UTC.
    out = FromUtcCivil(c) - minutes{*offset};
  } else {
    out = FromLocalCivil(c);
  }
  return true;
}

}  // namespace

// Relies on the default member values of CivilDateTime; changing those would move this moment.
DateTime MinDateTime() { return FromCivilUtcFields(CivilDateTime{}); }

CivilDateTime ToUtcCivil(DateTime moment) { return CivilOfUtcFields(moment); }

CivilDateTime ToLocalCivil(DateTime moment) {
  std::time_t t = static_cast<std::time_t>(floor<seconds>(moment).time_since_epoch().count());
  std::tm tm{};
  // If the C library cannot express the moment, the UTC fields are returned instead.
  if (!localtime_r(&t, &tm)) return CivilOfUtcFields(moment);
  CivilDateTime c;
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  c.millisecond = static_cast<int>((moment - floor<seconds>(moment)).count());
  return c;
}

DateTime FromUtcCivil(const CivilDateTime& civil) { return FromCivilUtcFields(civil); }

DateTime FromLocalCivil(const CivilDateTime& civil) {
  std::tm tm{};
  tm.tm_year = civil.year - 1900;
  tm.tm_mon = civil.month - 1;
  tm.tm_mday = civil.day;
  tm.tm_hour = civil.hour;
  tm.tm_min = civil.minute;
  tm.tm_sec = civil.second;
  // A negative value leaves it to the C library to decide whether daylight saving time applies on
  // that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) && civil.year != 1969) return FromCivilUtcFields(civil);
  return DateTime{seconds{t}} + milliseconds{civil.millisecond};
}

std::string FormatDateTime(DateTime moment) { return FormatCivil(ToLocalCivil(moment)); }

std::string FormatUtcDateTime(DateTime moment) { return FormatCivil(ToUtcCivil(moment)); }

bool ParseDateTimeLenient(const std::string& text, DateTime& out) {
  if (text.size() > 64) return false;
  return ParseLenient(text, out);
}

DateTime SystemNow() { return time_point_cast<milliseconds>(system_clock::now()); }
