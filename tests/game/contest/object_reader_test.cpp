// Reading contest objects written by other installs: filters, defaults and damaged fields.
#include <gtest/gtest.h>

#include <deque>

#include "engine/core/log.h"
#include "game/contest/contest_object_reader.h"

using nlohmann::json;

namespace {

// The readers take this as a predicate, so genre filtering is tested without loading a catalogue.
// An entry whose genre is neither of these two strings is dropped.
bool KnownGenre(const std::string& name) { return name == "genreA" || name == "genreB"; }

// Builds an entry that ReadJudgeSet accepts for player "me" on build 10520, so a test can spoil
// one field and know what caused the result. BuildVersion equals that build, which keeps the true
// IsPreferedBuild from asking for an update.
json Entry(const std::string& id, const std::string& speech, const std::string& created, int answers = 0) {
  return json{{"objectId", id},        {"createdAt", created}, {"Guid", "other-" + id},
              {"ThemeWord", "theme"},  {"Speech", speech},     {"ShotGenre", "genreA"},
              {"ShotName", "shot1"},   {"FontSize", 24},       {"IsBold", false},
              {"Grade", 3},            {"PlayerLevel", 7},     {"ZuraIndex", 2},
              {"NumAnswer", answers},  {"PlayerName", "title name"}, {"BuildVersion", 10520},
              {"IsPreferedBuild", true}};
}

// The minute has to stay within 0..59 to be a real time. The text has the form FormatBackendDate
// writes, so both can be compared as strings: Date(7) is 2026-12-22T10:07:00.000Z.
std::string Date(int minute) {
  char text[40];
  std::snprintf(text, sizeof text, "2026-12-22T10:%02d:00.000Z", minute);
  return text;
}

// The input runs from newest to oldest, so its last element decides oldestCreated, even when that
// element is then left out because the player wrote it.
TEST(ReadJudgeSet, OwnOldestEntryStillMarksTheOldestTimeButIsNotCached) {
  std::vector<json> newest_first;
  // Counting down puts the newest minute first, as the reader expects. The answer count i % 4
  // takes the values 0..3, which gives the sort many ties to settle.
  for (int i = 29; i >= 0; --i) newest_first.push_back(Entry("id" + std::to_string(i), "s" + std::to_string(i), Date(i), i % 4));
  newest_first.back()["Guid"] = "me";  // the oldest is the player's own
  auto set = ContestObjects::ReadJudgeSet(newest_first, "me", 10520, KnownGenre);
  ASSERT_TRUE(set.oldestCreated.has_value());
  EXPECT_EQ(FormatBackendDate(*set.oldestCreated), Date(0));
  ASSERT_EQ(set.entries.size(), 29u);
  for (const auto& quiz : set.entries) EXPECT_NE(quiz.ObjectId, "id0");
  // Entries with the fewest answers come first. Count 0 belongs to id0, id4, id8 and so on up to
  // id28; id0 is filtered out, so id4 leads.
  for (size_t i = 1; i < set.entries.size(); ++i) EXPECT_LE(set.entries[i - 1].NumAnswer, set.entries[i].NumAnswer);
  // Equal counts keep the fetch's oldest-first order.
  EXPECT_EQ(set.entries[0].ObjectId, "id4");
  EXPECT_EQ(set.entries[0].fontSize, 24);
  EXPECT_EQ(set.entries[0].grade, 3);
  EXPECT_EQ(set.entries[0].zuraIndex, 2);
  EXPECT_EQ(set.entries[0].PlayerName, "title name");
}

// A duplicate is the same caption on the same shot. The oldest of them survives although it comes
// last in the input, and the result then runs from oldest to newest because the answer counts are
// equal.
TEST(ReadJudgeSet, DuplicateCaptionOnTheSameShotKeepsTheOlder) {
  std::vector<json> newest_first = {Entry("new", "same", Date(3)), Entry("other-shot", "same", Date(2)),
                                    Entry("old", "same", Date(1))};
  // Moving the middle entry to another shot makes its caption count as new, so two of the three
  // entries remain.
  newest_first[1]["ShotName"] = "shot2";
  auto set = ContestObjects::ReadJudgeSet(newest_first, "me", 10520, KnownGenre);
  ASSERT_EQ(set.entries.size(), 2u);
  EXPECT_EQ(set.entries[0].ObjectId, "old");
  EXPECT_EQ(set.entries[1].ObjectId, "other-shot");
}

// An update is asked for when the entry's version is above the player's 10520 and its flag reads
// as true. The text "True" counts as true, and an unreadable version such as "x" is tolerated. A
// newer entry whose flag is unreadable ("maybe") is dropped.
TEST(ReadJudgeSet, NewerPreferredBuildAsksForAnUpdateAndIsStillUsed) {
  struct Case {
    json version, prefered;
    bool kept, update;
  };
  const Case cases[] = {
      {10600, true, true, true},     {10600, false, true, false}, {10600, "True", true, true},
      {10520, true, true, false},    {"x", true, true, false},    {10600, "maybe", false, false},
      {json(), json(), true, false},
  };
  for (const auto& c : cases) {
    json entry = Entry("a", "s", Date(1));
    // Both fields are removed first and put back only when the row has a value, so a null in the
    // table means an absent field, not a JSON null.
    entry.erase("BuildVersion");
    entry.erase("IsPreferedBuild");
    if (!c.version.is_null()) entry["BuildVersion"] = c.version;
    if (!c.prefered.is_null()) entry["IsPreferedBuild"] = c.prefered;
    auto set = ContestObjects::ReadJudgeSet({entry}, "me", 10520, KnownGenre);
    EXPECT_EQ(set.entries.size(), c.kept ? 1u : 0u) << entry.dump();
    EXPECT_EQ(set.updateNecessary, c.update) << entry.dump();
  }
}

// Each damaged entry must disappear alone and leave the good one readable. The good entry goes in
// last, as the oldest, so its date is also the one reported in oldestCreated.
TEST(ReadJudgeSet, DamagedObjectsAreSkippedNotFatal) {
  engine::log::LogCapture capture;
  std::vector<json> damaged;
  // The caption is built from the key and the value, so the entries differ from each other and
  // none is lost to the duplicate rule instead of its damage.
  auto with = [](const char* key, json value) {
    json entry = Entry("x", std::string("s-") + key + value.dump(), Date(5));
    // A discarded value is the marker for "remove this key". It cannot be confused with a value
    // that a test wants to store, such as an empty array or object.
    if (value.is_discarded()) {
      entry.erase(key);
    } else {
      entry[key] = value;
    }
    return entry;
  };
  const json missing = json(json::value_t::discarded);
  for (const char* key : {"FontSize", "NumAnswer", "Grade", "IsBold", "ShotName", "Speech", "ThemeWord", "ShotGenre"}) {
    damaged.push_back(with(key, missing));
  }
  damaged.push_back(with("FontSize", "big"));
  // A fraction is refused for a required number here, while ReadResult rounds one.
  damaged.push_back(with("FontSize", 20.5));
  damaged.push_back(with("NumAnswer", json::array()));
  damaged.push_back(with("Grade", true));
  // The number 1 is not accepted as a flag, although the text "TRUE" is, as the good entry below
  // shows.
  damaged.push_back(with("IsBold", 1));
  damaged.push_back(with("Speech", ""));
  damaged.push_back(with("ShotGenre", "unknown"));
  damaged.push_back(with("ThemeWord", json::object()));
  // These three are not objects at all, so there is no field to look up in them.
  damaged.push_back(json::array({1, 2}));
  damaged.push_back(json("text"));
  damaged.push_back(json());
  json good = Entry("good", "fine", Date(0));
  good["FontSize"] = "18";  // numeric text is a number
  good["IsBold"] = "TRUE";
  good["ZuraIndex"] = "bad";  // optional field: defaulted
  damaged.push_back(good);
  auto set = ContestObjects::ReadJudgeSet(damaged, "me", 10520, KnownGenre);
  ASSERT_EQ(set.entries.size(), 1u);
  EXPECT_EQ(set.entries[0].ObjectId, "good");
  EXPECT_EQ(set.entries[0].fontSize, 18);
  EXPECT_TRUE(set.entries[0].isBold);
  EXPECT_EQ(set.entries[0].zuraIndex, 0);
  EXPECT_TRUE(capture.Contains("illegal quiz"));
  ASSERT_TRUE(set.oldestCreated.has_value());
  EXPECT_EQ(FormatBackendDate(*set.oldestCreated), Date(0));
  // An oldest object that is not even an object leaves the time unknown.
  damaged.push_back(json());
  // The null is now the last element. The reader does not fall back to the good entry before it,
  // so no oldest time is given.
  EXPECT_FALSE(ContestObjects::ReadJudgeSet(damaged, "me", 10520, KnownGenre).oldestCreated.has_value());
}

// Unlike the judge set, a single result is never dropped here: each unreadable field gets a
// default and the rest is kept. The id comes from the second argument, since the object holds
// none.
TEST(ReadResult, DefaultsForDamagedFields) {
  engine::log::LogCapture capture;
  json object = {{"createdAt", Date(7)},  {"ThemeWord", "t"},   {"Speech", "s"}, {"ShotGenre", "g"}, {"ShotName", "n"},
                 {"FontSize", "huge"},     {"IsBold", "yes"},    {"NumAnswer", 2.4}, {"NumWin2", "3"}, {"NumWin3", true},
                 {"NumWin4", json::array()}, {"NumLose1", nullptr}, {"ZuraArray", json::array({1, "x", 3.0, json::object()})}};
  auto result = ContestObjects::ReadResult(object, "abc");
  EXPECT_EQ(result.quiz.ObjectId, "abc");
  EXPECT_EQ(result.quiz.fontSize, 20);
  EXPECT_FALSE(result.quiz.isBold);
  EXPECT_EQ(result.quiz.NumAnswer, 2) << "a fraction rounds to the nearest whole number";
  EXPECT_EQ(result.quiz.NumWin2, 3);
  EXPECT_EQ(result.quiz.NumWin3, 1);
  EXPECT_EQ(result.quiz.NumWin4, 0);
  EXPECT_EQ(result.quiz.NumLose1, 0);
  EXPECT_EQ(result.quiz.PlayerName, "");
  ASSERT_TRUE(result.zuraArray.has_value());
  // Unreadable elements become 0 instead of being removed, so the positions in the list hold: 1,
  // "x", 3.0 and an object give 1, 0, 3, 0.
  EXPECT_EQ(*result.zuraArray, (std::vector<int>{1, 0, 3, 0}));
  ASSERT_TRUE(result.created.has_value());
  EXPECT_TRUE(capture.Contains("Illegal Data !!!!"));

  // A ZuraArray that is not a list gives no value at all, which callers can tell apart from an
  // empty list.
  json no_costumes = {{"FontSize", 30}, {"ZuraArray", "not a list"}};
  auto plain = ContestObjects::ReadResult(no_costumes, "b");
  EXPECT_EQ(plain.quiz.fontSize, 30);
  EXPECT_FALSE(plain.zuraArray.has_value());
  // Missing and damaged differ for the font size: an absent one reads as 0, while the text "huge"
  // above gave 20.
  EXPECT_EQ(ContestObjects::ReadResult(json::object(), "c").quiz.fontSize, 0) << "a missing number reads as 0";
}

// Tops the tally up to the minimum, using one draw for each judgement added. From 1 answer to 5
// there are four draws: 0.0 and 0.39 add to NumLose1, 0.4 to NumWin2 and 0.85 to NumWin3. The
// existing NumWin4 is left alone.
TEST(ApplyMinimumTally, AddsDeviceOnlyJudgementsByTheDraw) {
  QuizData quiz;
  quiz.NumAnswer = 1;
  quiz.NumWin4 = 1;
  std::deque<double> draws = {0.0, 0.39, 0.4, 0.85};
  ContestObjects::ApplyMinimumTally(quiz, 5, [&draws] {
    double r = draws.front();
    draws.pop_front();
    return r;
  });
  EXPECT_EQ(quiz.NumAnswer, 5);
  EXPECT_EQ(quiz.NumLose1, 2);
  EXPECT_EQ(quiz.NumWin2, 1);
  EXPECT_EQ(quiz.NumWin3, 1);
  EXPECT_EQ(quiz.NumWin4, 1);
  // An empty queue shows that exactly four draws were taken.
  EXPECT_TRUE(draws.empty());

  QuizData damaged;
  // A negative count is treated as zero, so three judgements are added and not two billion.
  damaged.NumAnswer = -2000000000;
  ContestObjects::ApplyMinimumTally(damaged, 3, [] { return 0.5; });
  EXPECT_EQ(damaged.NumAnswer, 3);
  EXPECT_EQ(damaged.NumWin2, 3);
}

// The fraction of a second is optional when parsing, but formatting writes three digits of it. A
// dot with no digits after it is rejected, and so are month 13 and a space in place of the T.
TEST(BackendDates, RoundTripAndRejects) {
  auto parsed = ParseBackendDate("2019-01-31T04:05:06.789Z");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(FormatBackendDate(*parsed), "2019-01-31T04:05:06.789Z");
  EXPECT_EQ(FormatBackendDate(*ParseBackendDate("2019-01-31T04:05:06Z")), "2019-01-31T04:05:06.000Z");
  for (const char* bad : {"", "2019-13-01T00:00:00Z", "2019-01-31 04:05:06", "2019-01-31T04:05:06.Z", "yesterday"}) {
    EXPECT_FALSE(ParseBackendDate(bad).has_value()) << bad;
  }
  // The date may also be wrapped in an object that carries it under "iso".
  EXPECT_TRUE(ReadBackendDate(json{{"d", {{"__type", "Date"}, {"iso", "2019-01-31T04:05:06.000Z"}}}}, "d").has_value());
}

}  // namespace

namespace {

// Here the id sits under ObjId, not objectId. The Score of 999 is a decoy: it must not turn up in
// the list, where the score is worked out from the tally.
json Fine(const std::string& guid, const std::string& theme, const std::string& shot, const std::string& speech) {
  return json{{"Guid", guid},     {"ThemeWord", theme}, {"ShotGenre", "genreA"}, {"ShotName", shot},
              {"Speech", speech}, {"FontSize", 22},     {"NumAnswer", 9},        {"NumWin2", 1},
              {"NumWin3", 2},     {"NumWin4", 3},       {"ObjId", "c-" + speech}, {"Score", 999}};
}

// Gives each count its own decimal digit, so a swapped argument shows in the score. Fine's tally
// of 9, 1, 2 and 3 becomes 9123.
int TallyAsNumber(int answers, int win2, int win3, int win4) { return answers * 1000 + win2 * 100 + win3 * 10 + win4; }

// The entries are taken from best to worst, and author, theme and shot are each looked up
// separately among what came before. "three" falls out although its combination is new, because A,
// X and S2 had each been seen.
TEST(ReadTodaysFineList, KeepRuleNeedsAuthorThemeAndShotAllSeenBefore) {
  std::vector<json> best_first = {
      Fine("A", "X", "S1", "one"),
      Fine("A", "Y", "S2", "two"),    // new theme: kept
      Fine("A", "X", "S2", "three"),  // author, theme and shot all seen: dropped
      Fine("B", "X", "S1", "four"),   // new author: kept
      Fine("A", "Y", "S1", "one"),    // same caption on the same shot as the first: dropped
  };
  auto list = ContestObjects::ReadTodaysFineList(best_first, 10520, KnownGenre, TallyAsNumber);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].Speech, "one");
  EXPECT_EQ(list.entries[1].Speech, "two");
  EXPECT_EQ(list.entries[2].Speech, "four");
  const TodaysFineData& first = list.entries[0];
  EXPECT_EQ(first.ObjectId, "c-one");
  EXPECT_EQ(first.score, 9123) << "the score is recomputed from the tally, not read";
  EXPECT_EQ(first.premiumNetaNum, 2);
  EXPECT_EQ(first.specialNum, 3);
  EXPECT_EQ(first.fontSize, 22);
  EXPECT_FALSE(first.isReceivedReward);
}

// Damage to a number or the id only costs that field, while an empty theme, a genre that is not
// text or a non-object costs the entry. That leaves "odd" and "newer" of the five.
TEST(ReadTodaysFineList, DamagedEntriesDefaultOrAreSkipped) {
  json odd = Fine("C", "Z", "S9", "odd");
  odd["FontSize"] = "large";
  odd["NumWin4"] = json::object();
  odd.erase("ObjId");
  odd["PlayerLevel"] = "x";
  json no_theme = Fine("D", "", "S1", "none");
  json bad_genre = Fine("D", "Q", "S1", "genre");
  bad_genre["ShotGenre"] = 12;
  json newer = Fine("E", "W", "S3", "newer");
  newer["BuildVersion"] = 99999;
  newer["IsPreferedBuild"] = true;
  auto list = ContestObjects::ReadTodaysFineList({odd, no_theme, bad_genre, json::array(), newer}, 10520, KnownGenre,
                                                 TallyAsNumber);
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].fontSize, 20);
  EXPECT_EQ(list.entries[0].specialNum, 0);
  EXPECT_EQ(list.entries[0].playerLevel, 0);
  EXPECT_EQ(list.entries[0].ObjectId, "");
  // The request comes from the last entry, whose build 99999 is above 10520 and preferred; the
  // entry itself is still listed.
  EXPECT_TRUE(list.updateNecessary);
}

}  // namespace
