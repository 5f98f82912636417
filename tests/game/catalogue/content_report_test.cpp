// The content report over the shipped assets and over a small fixture with one gap of each kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/catalogue/content_report.h"
#include "game/catalogue/shot_database.h"

namespace {

using Strings = std::vector<std::string>;

const std::string kLists = CONTENT_REPORT_LISTS_DIR;
// The macro is a string literal, so the compiler joins it with the path written next to it.
const std::string kFixture = CONTENT_REPORT_LISTS_DIR "/fixtures/content_report";

// The fields are filled by position: the assets root, the key list, then the sound list. The two
// folders are separate because the shipped lists do not lie in the assets, whereas the fixture
// keeps everything in one place.
ContentReportSources Sources(const std::string& assets, const std::string& lists) {
  return {assets, lists + "/required_keys.txt", lists + "/required_sounds.txt"};
}

// A failed build is recorded and the report is returned as it stands. The ordered JSON type keeps
// members in the order they were inserted, which the tests below compare.
nlohmann::ordered_json Build(const ContentReportSources& sources) {
  nlohmann::ordered_json report;
  DataError error;
  EXPECT_TRUE(BuildContentReport(sources, report, error)) << error.Text();
  return report;
}

TEST(ContentReport, ShippedAssetsAreCompleteAndListEveryGenre) {
  const auto report = Build(Sources(SUSHI_SOURCE_ASSETS, kLists));
  Strings members;
  for (const auto& [name, value] : report.items()) members.push_back(name);
  // Compares names and order, so adding, dropping or moving a member of the report fails here.
  EXPECT_EQ(members, (Strings{"genres", "shots", "prime_shots", "themes", "message_keys", "sounds", "catalogue",
                              "missing_message_keys", "missing_sprites", "missing_sounds"}));
  // Lower bounds, not exact counts, so new content does not break the test but a large loss does.
  EXPECT_GE(report["genres"].get<int>(), 6);
  EXPECT_GE(report["shots"].get<int>(), 72);
  EXPECT_GE(report["prime_shots"].get<int>(), 12);
  EXPECT_GE(report["themes"].get<int>(), 300);
  // The list must be present and empty; an absent member would read as null and not match.
  EXPECT_EQ(report["missing_message_keys"], nlohmann::ordered_json::array());
  EXPECT_EQ(report["missing_sprites"], nlohmann::ordered_json::array());
  EXPECT_EQ(report["missing_sounds"], nlohmann::ordered_json::array());

  ShotDatabase shots;
  DataError error;
  ASSERT_TRUE(ShotDatabase::Read(std::string(SUSHI_SOURCE_ASSETS) + "/data/shots.json", shots, error)) << error.Text();
  Strings genres, listed;
  for (const auto& g : shots.genreInfos) genres.push_back(g.genreName);
  for (const auto& [genre, names] : report["catalogue"].items()) listed.push_back(genre);
  // The catalogue must list the genres in the order of shots.json, not sorted.
  EXPECT_EQ(listed, genres);
  EXPECT_EQ(report["genres"].get<size_t>(), genres.size());
}

TEST(ContentReport, FixtureCountsAndGapsOfEachKind) {
  const auto report = Build(Sources(kFixture, kFixture));
  EXPECT_EQ(report["genres"], 2);
  EXPECT_EQ(report["shots"], 3);
  EXPECT_EQ(report["prime_shots"], 1);
  EXPECT_EQ(report["themes"], 2);
  EXPECT_EQ(report["message_keys"], 6) << "a key written twice counts once";
  EXPECT_EQ(report["sounds"], 2);
  // Comparing the dumped text fixes the order of genres and shots too. Its 2 + 1 names are the 3
  // shots counted above.
  EXPECT_EQ(report["catalogue"].dump(), R"({"alpha":["a1","a2_p"],"alpha-B":["b1"]})");
  // One key the code asks for by name, one built from a genre (its title's licence).
  EXPECT_EQ(report["missing_message_keys"].get<Strings>(), (Strings{"gone_key", "license_alpha"}));
  EXPECT_EQ(report["missing_sprites"].get<Strings>(), (Strings{"ui/p/gone"}));
  EXPECT_EQ(report["missing_sounds"].get<Strings>(), (Strings{"Audio/SE/gone"}));
}

TEST(ContentReport, UnreadableSourcesFailNamingTheFile) {
  nlohmann::ordered_json report;
  DataError error;
  auto sources = Sources(kFixture, kFixture);
  // Only the sound list is made unreadable, so the error must name exactly this path.
  sources.requiredSounds = kFixture + "/no_such_list.txt";
  EXPECT_FALSE(BuildContentReport(sources, report, error));
  EXPECT_EQ(error.file, sources.requiredSounds);

  // Cleared so that the first failure's text cannot satisfy the check on the second.
  error = {};
  // With the art folder as the assets root the shot catalogue cannot be found, and the error has
  // to say so.
  EXPECT_FALSE(BuildContentReport(Sources(kFixture + "/art", kFixture), report, error));
  EXPECT_NE(error.Text().find("shots.json"), std::string::npos) << error.Text();
}

}  // namespace
