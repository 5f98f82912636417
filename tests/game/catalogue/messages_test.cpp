// The message catalogue: the TSV form with its escapes, placeholders and the "$$" screen marker.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/catalogue/message_database.h"
#include "tests/game/catalogue/fixture_path.h"

class MessageDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataError error;
    ASSERT_TRUE(MessageDatabase::Read(FixturePath("messages.tsv"), db, error)) << error.Text();
    // Init is given the address of the tags and not a copy, so a parameter that a test sets later
    // shows in its next GetText.
    db.Init(&tags);
  }
  MessageDatabase db;
  TagProcessor tags;
};

TEST_F(MessageDatabaseTest, EscapesAndLaterDuplicatesWin) {
  EXPECT_EQ(db.GetText("error_no_network"), "ネットワークに\n接続できません");
  EXPECT_EQ(db.GetText("with_tab"), "A\tB\\C");
  ASSERT_EQ(db.translateTexts.size(), 7u);
  EXPECT_EQ(db.translateTexts[0].eng, "No network\nconnection");
  // The later of two lines with one key wins.
  tags.Param1 = "1";
  EXPECT_EQ(db.GetText("netamoto_use_num"), "1回、1回");
}

TEST_F(MessageDatabaseTest, PlaceholdersFilledAndUnsetOnesRemoved) {
  tags.Param1 = "3";
  EXPECT_EQ(db.GetText("netamoto_use_num"), "3回、3回");
  // Param2 is still unset, so its placeholder vanishes and the characters on either side of it
  // join up.
  EXPECT_EQ(db.GetText("show_p2"), "前後");
  // A value may itself hold a placeholder: the text of Param2 is put in first and the param3
  // inside it is then filled, giving 前x後. The opposite order would miss it.
  tags.Param2 = "#{param3}";
  tags.Param3 = "x";
  EXPECT_EQ(db.GetText("show_p2"), "前x後");
}

TEST_F(MessageDatabaseTest, SceneTextMarker) {
  std::vector<std::string> texts = {"$$grade_name_3", "$grade_name_3", "plain", "$$"};
  // The database does not know where the texts are kept: the caller receives a function and runs
  // it on each string, which is changed in place.
  db.ApplyAllUIText([&](auto apply) {
    for (auto& t : texts) apply(t);
  });
  EXPECT_EQ(texts[0], "三段");
  EXPECT_EQ(texts[1], "$grade_name_3");
  EXPECT_EQ(texts[2], "plain");
}

TEST_F(MessageDatabaseTest, UnknownKeyIsLoggedAndShownAsKey) {
  engine::log::LogCapture log;
  EXPECT_EQ(db.GetText("no_such_key"), "no_such_key");
  EXPECT_TRUE(log.Contains("no_such_key"));
}

TEST(MessageFile, MalformedRowsNameTheirLine) {
  MessageDatabase db;
  DataError error;
  const std::pair<std::string, int> cases[] = {
      {"a\tあ\tA\nb\tい\n", 2},
      {"a\tあ\tA\n\n\nb\tい\\q\tB\n", 4},
      {"k ey\tあ\tA\n", 1},
      {"a\tあ\tA\tZ\n", 1},
  };
  for (const auto& [text, line] : cases) {
    EXPECT_FALSE(MessageDatabase::Parse("messages.tsv", text, db, error)) << text;
    EXPECT_EQ(error.line, line) << error.Text();
    EXPECT_EQ(error.file, "messages.tsv");
  }
  // Windows line ends and a last line without a newline are both accepted.
  EXPECT_TRUE(MessageDatabase::Parse("m.tsv", "a\tあ\tA\r\nb\tい\tB", db, error)) << error.Text();
  EXPECT_EQ(db.translateTexts[0].jp, "あ");
  EXPECT_EQ(db.translateTexts[1].eng, "B");
}

TEST(MessageFile, RegisterDataFillsMissingCells) {
  MessageDatabase db;
  db.RegisterData({{"k1", "ja"}, {"k2"}, {"k3", "x", "y"}}, 2, 2);
  // The limit of 2 drops the third row, and cells missing from the kept rows become empty strings.
  ASSERT_EQ(db.translateTexts.size(), 2u);
  EXPECT_EQ(db.translateTexts[0].eng, "");
  EXPECT_EQ(db.translateTexts[1].jp, "");
}
