/*
 * Checks field names and converts between millisecond timestamps and ISO text in UTC, with no
 * state shared between the functions. Formatting splits the count into whole seconds and a
 * remainder; parsing validates by position, then does its own calendar arithmetic. Text formatted
 * for years 0 to 9999 parses back to the same number.
 */
#include "server/store/sql_text.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace server {

bool IsSafeFieldName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_') return false;
  }
  return true;
}

std::string FormatIsoDate(int64_t millis) {
  // Rounds down so the fraction is never negative: -1 becomes second -1 plus 999 ms, printed as
  // 1969-12-31T23:59:59.999Z.
  int64_t seconds = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
  int fraction = static_cast<int>(millis - seconds * 1000);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  // The fixed template below has room for exactly four year digits, so other years take this path;
  // ParseIsoDate refuses their text.
  if (year < 0 || year > 9999) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, fraction);
    return text;
  }
  // Every object in every answer carries two of these: written by hand, not through printf.
  std::string text = "0000-00-00T00:00:00.000Z";
  auto put = [&](std::size_t at, int width, int value) {
    for (int i = width - 1; i >= 0; --i, value /= 10) text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  };
  put(0, 4, year);
  put(5, 2, tm.tm_mon + 1);
  put(8, 2, tm.tm_mday);
  put(11, 2, tm.tm_hour);
  put(14, 2, tm.tm_min);
  put(17, 2, tm.tm_sec);
  put(20, 3, fraction);
  return text;
}

bool ParseIsoDate(std::string_view text, int64_t* millis) {
  // YYYY-MM-DDTHH:MM:SS[.fff...][Z]
  auto digits = [&](std::size_t at, std::size_t count, int* out) {
    if (at + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
      value = value * 10 + (text[i] - '0');
    }
    *out = value;
    return true;
  };
  int year, month, day, hour, minute, second;
  // The length test must come before the direct indexing of text[4] and later; the digits helper
  // checks its own bounds.
  if (!digits(0, 4, &year) || text.size() < 19 || text[4] != '-' || !digits(5, 2, &month) || text[7] != '-' ||
      !digits(8, 2, &day) || (text[10] != 'T' && text[10] != ' ') || !digits(11, 2, &hour) || text[13] != ':' ||
      !digits(14, 2, &minute) || text[16] != ':' || !digits(17, 2, &second)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
  std::size_t at = 19;
  int fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    int scale = 100;
    std::size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      // Digits after the third add nothing because scale has reached 0: ".5" gives 500, ".1239"
      // gives 123.
      fraction += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == start) return false;
  }
  if (at < text.size() && text[at] == 'Z') ++at;
  if (at != text.size()) return false;
  // Days from civil date (proleptic Gregorian).
  int y = year - (month <= 2 ? 1 : 0);
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  // Years run from March here, so a leap day falls last: 1970-01-01 has y 1969, era 4, yoe 369,
  // doy 306 and doe 135080, giving day 0.
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  *millis = ((days * 24 + hour) * 60 + minute) * 60000 + static_cast<int64_t>(second) * 1000 + fraction;
  return true;
}

}  // namespace server
