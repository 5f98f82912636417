#include "game/caption/shot_text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::string Utf8(std::u32string_view s) { return ShotTextLayout::ToUtf8(s); }

struct BreakCase {
  const char32_t* text;
  float columnLength;
  const char32_t* expected;
};

// Names the case in ctest's list: the text with its breaks as "|", and the column length.
void PrintTo(const BreakCase& c, std::ostream* os) {
  std::u32string text = c.text;
  std::replace(text.begin(), text.end(), U'\n', U'|');
  *os << ShotTextLayout::ToUtf8(text) << "_in_" << c.columnLength;
}

// Font size 10 throughout: a column of length 30 holds three characters.
constexpr int kFont = 10;
constexpr std::u32string_view kReturnWords = U"、。」";

class WithoutPlayerBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(WithoutPlayerBreaks, BreaksColumnsWithTheLineStartRule) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(Utf8(ShotTextLayout::ConvertTextForSpeech(c.text, c.columnLength, kFont, kReturnWords)), Utf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WithoutPlayerBreaks,
    testing::Values(BreakCase{U"", 30, U""},                      // nothing to lay out
                    BreakCase{U"abc", 30, U"abc"},                 // exact fit: no break after the last column
                    BreakCase{U"abcdefg", 30, U"abc\ndef\ng"},     // plain columns of three
                    BreakCase{U"abcde", 29.9f, U"ab\ncd\ne"},     // 3 × 10 > 29.9
                    BreakCase{U"abc。de", 30, U"ab\nc。d\ne"},     // 。 must not start a column: c moves along
                    BreakCase{U"abcd、", 30, U"abc\nd、"},         // 、 fits in the second column: no rule needed
                    BreakCase{U"ab。」x", 30, U"ab\n。」x"},       // only the first character that does not fit counts
                    BreakCase{U"a。b", 10, U"a\n。\nb"},           // one-character column: the rule would empty it
                    BreakCase{U"abc", 5, U"a\nb\nc"},             // column shorter than one character
                    BreakCase{U"。。", 5, U"。\n。"}));

class WithPlayerBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(WithPlayerBreaks, KeepsThePlayersColumnsAndBreaksOnlyOverlongOnes) {
  const BreakCase& c = GetParam();
  EXPECT_EQ(Utf8(ShotTextLayout::ConvertTextForSpeech(c.text, c.columnLength, kFont, kReturnWords)), Utf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WithPlayerBreaks,
    testing::Values(BreakCase{U"ab\ncdefg", 30, U"ab\ncde\nfg"},
                    BreakCase{U"abc\nd", 30, U"abc\nd"},          // a full column then the player's break: one break
                    BreakCase{U"abc。\nd", 30, U"abc\n。\nd"},     // the line-start rule is off for the whole caption
                    BreakCase{U"a\n\nb", 30, U"a\n\nb"},          // an empty column the player asked for stays
                    BreakCase{U"ab\n", 30, U"ab\n"},
                    BreakCase{U"a\nbc", 5, U"a\nb\nc"}));         // column shorter than one character

// Every typing state of a caption: the breaks never move, the room of every character is kept,
// and exactly the characters typed so far show, in reading order.
void ExpectTypingStates(std::u32string_view original, float columnLength) {
  const std::u32string laid = ShotTextLayout::ConvertTextForSpeech(original, columnLength, kFont, kReturnWords);
  std::u32string previous;
  for (int n = 0; n <= static_cast<int>(original.size()); ++n) {
    SCOPED_TRACE("typed " + std::to_string(n) + " of " + Utf8(original));
    const std::u32string drawn = ShotTextLayout::TypingText(original, laid, n);
    ASSERT_EQ(drawn.size(), laid.size());
    std::u32string shown;
    bool hiddenSeen = false;
    for (size_t i = 0; i < laid.size(); ++i) {
      if (laid[i] == U'\n') {
        EXPECT_EQ(drawn[i], U'\n');
        continue;
      }
      if (drawn[i] == U'\u3000') {
        hiddenSeen = true;
        continue;
      }
      EXPECT_FALSE(hiddenSeen) << "a character shows after a hidden one";
      EXPECT_EQ(drawn[i], laid[i]);
      shown += drawn[i];
    }
    std::u32string expected(original.substr(0, n));
    std::erase(expected, U'\n');
    EXPECT_EQ(Utf8(shown), Utf8(expected));
    if (n > 0 && original[n - 1] != U'\n') {
      EXPECT_NE(Utf8(drawn), Utf8(previous));
    }
    previous = drawn;
  }
  EXPECT_EQ(Utf8(ShotTextLayout::TypingText(original, laid, ShotTextLayout::SHOW_ALL)), Utf8(laid));
  EXPECT_EQ(Utf8(ShotTextLayout::TypingText(original, laid, -1)),
            Utf8(ShotTextLayout::TypingText(original, laid, 0)));
}

TEST(TypingText, RevealsOneCharacterPerStateWithoutMovingColumns) {
  ExpectTypingStates(U"ふとんがふっとんだ。まじで。", 30);  // automatic breaks and the line-start rule
  ExpectTypingStates(U"abcd", 10);                           // a break after every character
  ExpectTypingStates(U"ab\ncd\n\nefgh", 30);                 // the player's breaks mixed with added ones
  ExpectTypingStates(U"a\nbc", 5);
}

TEST(TypingText, NothingTypedDrawsOnlyBreaksAndFullWidthSpaces) {
  const std::u32string original = U"すしを にぎる";
  const std::u32string laid = ShotTextLayout::ConvertTextForSpeech(original, 30, kFont, kReturnWords);
  EXPECT_EQ(Utf8(ShotTextLayout::TypingText(original, laid, 0)), Utf8(U"　　　\n　　　\n　"));
}

TEST(Utf8, RoundTripsAndReplacesBrokenBytes) {
  EXPECT_EQ(ShotTextLayout::ToUtf8(ShotTextLayout::ToUtf32("aé、😀")), "aé、😀");
  EXPECT_EQ(ShotTextLayout::ToUtf32("a\xE3\x80"), U"a\uFFFD\uFFFD");
  EXPECT_EQ(ShotTextLayout::ToUtf32("\xFF" "b"), U"\uFFFDb");
}

}  // namespace
