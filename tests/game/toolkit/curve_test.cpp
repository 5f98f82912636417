/*
 * Samples animation curves made in three ways, from keys in code, from named templates and from
 * JSON, and compares the values with results worked out by hand or by formula. The template test
 * holds a table of easing formulas and walks each curve in steps of a hundredth. The error cases
 * check that an illegal enum value falls back to a usable curve, while bad JSON is reported
 * through the return value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "game/toolkit/animation_curve_template.h"

using Zuno::AnimationCurve;
using Zuno::AnimationCurveTemplate;
using ECurve = AnimationCurveTemplate::ECurve;

TEST(AnimationCurve, HermiteSegmentsHitTheirKeysAndHoldOutsideThem) {
  // The line from (0, 0) to (2, 4) has slope 2, so time 0.5 gives 1. Times outside the keys hold
  // the nearest key's value, 0 before and 4 after.
  AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 4);
  EXPECT_FLOAT_EQ(linear.Evaluate(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(linear.Evaluate(-1.0f), 0.0f);
  EXPECT_FLOAT_EQ(linear.Evaluate(3.0f), 4.0f);
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 3 * 0.0625f - 2 * 0.015625f);  // smoothstep
  AnimationCurve three({{1, 5, 0, 0}, {0, 0, 0, 0}, {2, 1, 0, 0}});  // keys out of order are sorted
  EXPECT_FLOAT_EQ(three.Evaluate(1.0f), 5.0f);
  // The tangents at both keys are flat, so the middle of the segment is the mean of its ends: (5 +
  // 1) / 2 = 3.
  EXPECT_FLOAT_EQ(three.Evaluate(1.5f), 3.0f);
}

TEST(AnimationCurveTemplate, EachNamedCurveRunsFromZeroToOneAndFollowsItsEasing) {
  constexpr double pi = std::numbers::pi;
  struct Case {
    ECurve curve;
    std::function<double(double)> easing;
  };
  auto bounce = [](double x) {
    constexpr double n = 7.5625, d = 2.75;
    if (x < 1 / d) return n * x * x;
    // The comma expression moves x to the centre of this arc before it is squared. At x = 1.5 /
    // 2.75 the square vanishes and the result is 0.75, the lowest point of the dip.
    if (x < 2 / d) return x -= 1.5 / d, n * x * x + 0.75;
    if (x < 2.5 / d) return x -= 2.25 / d, n * x * x + 0.9375;
    return x -= 2.625 / d, n * x * x + 0.984375;
  };
  const Case cases[] = {
      {ECurve::linear, [](double x) { return x; }},
      {ECurve::easeInOut, [](double x) { return x * x * (3 - 2 * x); }},
      {ECurve::easeOutSine, [&](double x) { return std::sin(x * pi / 2); }},
      {ECurve::easeOutCubic, [](double x) { return 1 - std::pow(1 - x, 3); }},
      {ECurve::easeOutElastic,
       [&](double x) { return x == 0 ? 0 : std::pow(2, -10 * x) * std::sin((x * 10 - 0.75) * 2 * pi / 3) + 1; }},
      {ECurve::easeInSine, [&](double x) { return 1 - std::cos(x * pi / 2); }},
      {ECurve::easeInCubic, [](double x) { return x * x * x; }},
      {ECurve::Bounce, bounce},
  };
  for (const Case& c : cases) {
    const AnimationCurve& curve = AnimationCurveTemplate::GetCurve(c.curve);
    SCOPED_TRACE(static_cast<int>(c.curve));
    EXPECT_FLOAT_EQ(curve.Evaluate(0), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1), 1.0f);
    for (int i = 1; i < 100; ++i) {
      double x = i / 100.0;
      // The ends above must match to float precision, but a curve between its keys may stray up to
      // 0.01 from the formula.
      EXPECT_NEAR(curve.Evaluate(static_cast<float>(x)), c.easing(x), 0.01) << "at " << x;
    }
  }
  // elasticOut has no formula in the table above, so apart from this overshoot above 1.05 its
  // shape is not pinned down here.
  for (ECurve elastic : {ECurve::easeOutElastic, ECurve::elasticOut}) {
    float highest = 0;
    for (int i = 0; i <= 100; ++i) highest = std::max(highest, AnimationCurveTemplate::GetCurve(elastic).Evaluate(i / 100.0f));
    EXPECT_GT(highest, 1.05f) << "an elastic curve overshoots";
  }
}

TEST(AnimationCurveTemplate, AnIllegalValueLogsAndGivesTheLinearCurve) {
  engine::log::LogCapture capture;
  const AnimationCurve& curve = AnimationCurveTemplate::GetCurve(static_cast<ECurve>(42));
  EXPECT_EQ(capture.Count("illegal ECurve"), 1u);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.3f), 0.3f);
}

TEST(AnimationCurve, ReadsKeysOrATemplateNameFromASceneFile) {
  AnimationCurve curve;
  ASSERT_TRUE(AnimationCurve::FromJson(nlohmann::json::parse(R"({"keys": [[0, 0, 0, 2], [1, 2, 2, 0]]})"), curve));
  // The two tangents facing each other are equal, so they cancel at the middle and leave the mean
  // of 0 and 2.
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 1.0f);
  ASSERT_TRUE(AnimationCurve::FromJson(nlohmann::json::parse(R"({"template": "easeInCubic"})"), curve));
  EXPECT_NEAR(curve.Evaluate(0.5f), 0.125f, 0.002f);
  // In order: no keys, a key whose first entry is text, an unknown template name, and a document
  // that is not an object.
  for (const char* bad : {R"({"keys": []})", R"({"keys": [["a", 1]]})", R"({"template": "wobble"})", "[1]"}) {
    EXPECT_FALSE(AnimationCurve::FromJson(nlohmann::json::parse(bad), curve)) << bad;
  }
}
