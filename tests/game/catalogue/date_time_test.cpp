// The text form of date-times and its lenient reader.
#include <gtest/gtest.h>

#include "game/catalogue/date_time.h"
#include "game/catalogue/parameters.h"

TEST(DateTime, WrittenFormReadsBackToTheSecond) {
  // 2024 is a leap year, so 29 February is a real date. The text holds nothing finer than seconds,
  // so the round trip gives an equal value only for a moment on a whole second.
  DateTime moment = FromLocalCivil(CivilDateTime{2024, 2, 29, 23, 59, 58, 0});
  EXPECT_EQ(FormatDateTime(moment), "2024/02/29 23:59:58");
  DateTime back;
  ASSERT_TRUE(ParseDateTimeLenient(FormatDateTime(moment), back));
  EXPECT_EQ(back, moment);
  EXPECT_EQ(FormatUtcDateTime(FromUtcCivil(CivilDateTime{2019, 10, 7, 13, 17, 39, 0})), "2019/10/07 13:17:39");
  // Only the parsing of the minimum's text is checked; the value read back is not compared.
  ASSERT_TRUE(ParseDateTimeLenient(FormatDateTime(MinDateTime()), back));
}

TEST(DateTime, LenientForms) {
  // A text without a zone is read as local time, so the expected moment is built from local civil
  // time.
  const DateTime expected = FromLocalCivil(CivilDateTime{2019, 10, 7, 13, 17, 39, 0});
  const char* same[] = {"2019/10/07 13:17:39", "2019-10-07 13:17:39", "2019-10-07T13:17:39", "10/7/2019 1:17:39 PM",
                        "  2019/10/7 13:17:39  ", "2019-10-07T13:17:39.000"};
  for (const char* text : same) {
    DateTime parsed;
    ASSERT_TRUE(ParseDateTimeLenient(text, parsed)) << text;
    EXPECT_EQ(parsed, expected) << text;
  }
  DateTime utc;
  ASSERT_TRUE(ParseDateTimeLenient("2019-10-07T13:17:39Z", utc));
  EXPECT_EQ(utc, FromUtcCivil(CivilDateTime{2019, 10, 7, 13, 17, 39, 0}));
  // An offset is subtracted to reach UTC: 13:17:39 at +09:00 is 04:17:39.
  ASSERT_TRUE(ParseDateTimeLenient("2019-10-07T13:17:39+09:00", utc));
  EXPECT_EQ(utc, FromUtcCivil(CivilDateTime{2019, 10, 7, 4, 17, 39, 0}));
  DateTime midnight;
  ASSERT_TRUE(ParseDateTimeLenient("2019/10/07", midnight));
  EXPECT_EQ(midnight, FromLocalCivil(CivilDateTime{2019, 10, 7, 0, 0, 0, 0}));

  const char* bad[] = {"", "yesterday", "2019/13/01 00:00:00", "2019/02/30", "2019/10/07 25:00:00",
                       "2019/10/07 12:00:00 xyz", "10/7/2019 13:00:00 PM"};
  for (const char* text : bad) {
    // A refused text must leave the output as it was, so the output starts from a known value.
    DateTime untouched = expected;
    EXPECT_FALSE(ParseDateTimeLenient(text, untouched)) << text;
    EXPECT_EQ(untouched, expected);
  }
}

TEST(Parameters, ChiefEditorCupTerm) {
  // The end is inclusive to the second: midnight at the start of 14 October still counts, and
  // 00:00:01 does not.
  const std::pair<CivilDateTime, bool> cases[] = {
      {{2019, 9, 30, 0, 0, 0, 0}, true},
      {{2019, 10, 14, 0, 0, 0, 0}, true},
      {{2019, 10, 14, 0, 0, 1, 0}, false},
      {{2019, 9, 29, 23, 59, 0, 0}, false},
      {{2019, 10, 5, 12, 0, 0, 0}, true},
  };
  for (const auto& [civil, expected] : cases) {
    EXPECT_EQ(Parameters::IsTermChiefEditorCup(FromLocalCivil(civil)), expected) << civil.month << "/" << civil.day;
  }
}
