#include "common/expr.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

struct Case {
  const char* formula;
  bool valid;
  // The value when valid; otherwise the check's message, empty when none is given.
  const char* expected;
};

void ExpectEvaluates(const Case& c, bool check) {
  SCOPED_TRACE(c.formula);
  std::string result = "stale";
  std::string message = "stale";
  bool valid = ExprEvaluate(c.formula, result, check, message);
  EXPECT_EQ(valid, c.valid);
  if (c.valid) {
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(message, "");
  } else {
    EXPECT_EQ(result, "");
    EXPECT_EQ(message, c.expected);
  }
}

TEST(ExprEvaluate, GivesTheValueOrTheFirstFault) {
  const Case cases[] = {
      // Precedence, and "%.8f" at every step.
      {"2+3*4", true, "14.00000000"},
      {"10-2-3+1", true, "6.00000000"},
      {"-3+1", true, "-2.00000000"},
      {"1-2*-3", true, "7.00000000"},
      {"1/3*3", true, "0.99999999"},
      {"7/0", true, "0.00000000"},
      {"50%*2", true, "1.00000000"},
      {"PI*2", true, "6.28318000"},
      {"PI", true, "3.14159"},
      {"(1+1)^2", true, "4.00000000"},
      {"2^3^2", true, "8.00000000"},
      {"-2^2", true, "-4.00000000"},
      {"2^-1", true, "0.50000000"},
      // A text without operators comes back as written.
      {"5", true, "5"},
      {"-3", true, "-3"},
      {"5+0", true, "5.00000000"},
      // Functions.
      {"MAX(1,5,3)", true, "5.00000000"},
      {"MIN(4,2)+1", true, "3.00000000"},
      {"ROUND(2.5)", true, "3.00000000"},
      {"ROUND(-2.5)", true, "-3.00000000"},
      {"CINT(2.5)", true, "3.00000000"},
      {"CINT(-2.5)", true, "-2.00000000"},
      {"CINT(-2.7)", true, "-2.00000000"},
      {"INT(2.7)", true, "2.00000000"},
      {"INT(-2.7)", true, "-2.00000000"},
      {"CEIL(1.2)", true, "2.00000000"},
      {"ACOS(0.5)", true, "1.04719755"},
      {"SIN(0)", true, "0.00000000"},
      {"SQR(3)", true, "9.00000000"},
      {"SQRT(16)+ABS(-1)", true, "5.00000000"},
      {"LOG10100", true, "2.00000000"},  // LOG10( is refused: a digit before "("
      {"EXP(0)*LOG(1)", true, "0.00000000"},
      // Logical operators give "1" or "0".
      {"1&0", true, "0"},
      {"1|0", true, "1"},
      // The check: only the first fault is named.
      {"2>1", false, "不是 ^()*+-/%.&| 的非法符号"},
      {"2+*3", false, "符号'+-'后不能跟'*/)%'"},
      {"(2-)", false, "符号'+-'后不能跟'*/)%'"},
      {"2*/3", false, "符号'*/'后不能跟'*/)%'"},
      {"5.", false, "符号'.'后只能跟数字"},
      {"5.+1", false, "符号'.'后只能跟数字"},
      {"3%2", false, "符号'%'后只能接运算符"},
      {"2(3)", false, "数字后不能跟'('"},
      {"()", false, "符号'('后不能跟'*)/%'"},
      {"(*2)", false, "符号'('后不能跟'*)/%'"},
      {"(2)3", false, "符号')'后不能跟数字.'('"},
      {"(2)(3)", false, "符号')'后不能跟数字.'('"},
      {"2+", false, "末尾不能是'*+-/(.'"},
      {"(2+3", false, "括号'('与')'不匹配"},
      // Cleaning: letters upper-cased; blanks, line breaks and Chinese text dropped.
      {"", true, ""},
      {"max(1,2)", true, "2.00000000"},
      {" 2 +\r\n3 ", true, "5.00000000"},
      {"100 * 2 %", true, "2.00000000"},
      {"2*3米", true, "6.00000000"},
      {"（2+3）*2", true, "8.00000000"},  // full-width brackets are Chinese text and drop out
      {"  单位 ", false, ""},
      // Cleaning works on code page 936 bytes: ㎡ (A9 4F) leaves an "O" that the operand swallows;
      // 丂 (81 40) leaves two bytes below 160 that the check refuses.
      {"5*2㎡", true, "10.00000000"},
      {"5*丂2", false, "不是 ^()*+-/%.&| 的非法符号"},
      // An operand expected at the end of the text: failure, no message.
      {")+(1", false, ""},
      {"2+ABS", false, ""},
      {"2^", false, ""},
      {"1+MAX", false, ""},
      // A single argument of MAX or MIN is that argument.
      {"MAX(5)+1", true, "6.00000000"},
      {"MIN(-5)*2", true, "-10.00000000"},
      {"MAX(MIN(3,4),2)", true, "3.00000000"},
      // A bracket or function result as a power's base keeps its value and sign.
      {"(-2)^2", true, "4.00000000"},
      {"(-2)^3", true, "-8.00000000"},
      {"2*(1-3)^2", true, "8.00000000"},
      {"SIN(2)^2", true, "0.82682182"},
      {"MAX(1,2)^2+1", true, "5.00000000"},
      {"MAX((-2)^2,3)", true, "4.00000000"},
      {"2^ABS(-2)", true, "4.00000000"},
      // A positive bracketed base is put back and raised by the power step, whose exponent ends only at
      // "*+-/" (as 2^2&1 gives 4); a negative one is raised at once and its exponent ends at "&".
      {"2^2&1", true, "4.00000000"},
      {"(2)^2&1", true, "4.00000000"},
      {"2^(3)^2", true, "8.00000000"},
      {"(-2)^2&0", true, "0"},
      // DTOR converts degrees with the system's pi.
      {"DTOR(180)", true, "3.14159000"},
      {"DTOR(90)", true, "1.57079500"},
      // A list at the top level ends; a sign after a comma is not a subtraction.
      {"1,-2", true, "1,-2"},
  };
  for (const Case& c : cases) ExpectEvaluates(c, true);
}

TEST(ExprEvaluate, WithoutTheCheckStopsAtAMissingOperand) {
  const Case cases[] = {
      {"5.", true, "5."}, {"(2+3", false, ""}, {"2*", false, ""},    {"3*-", false, ""},
      {"2+", false, ""},  {"1&", false, ""},   {"ABS()", false, ""}, {"MAX()", false, ""},
  };
  for (const Case& c : cases) ExpectEvaluates(c, false);
}

// The length is counted in code page 936 bytes: a Chinese remark counts two.
TEST(ExprEvaluate, RefusesFormulasLongerThanTheLimit) {
  std::string longest = "1";
  while (longest.size() + 2 <= kFormulaLimit) longest += "+1";
  std::string result;
  std::string message;
  EXPECT_TRUE(ExprEvaluate(longest, result, true, message)) << message;
  EXPECT_EQ(result, std::to_string((longest.size() + 1) / 2) + ".00000000");
  for (const std::string& formula : {longest + "+1", std::string(kFormulaLimit - 1, 'x') + "米"}) {
    for (bool check : {true, false}) {
      EXPECT_FALSE(ExprEvaluate(formula, result, check, message));
      EXPECT_EQ(message, kFormulaTooLong);
      EXPECT_EQ(result, "");
    }
    EXPECT_FALSE(ExprCheck(formula, true, message));
    EXPECT_EQ(message, kFormulaTooLong);
  }
}

TEST(ExprEvaluate, ResultMayBeTheFormulaItself) {
  std::string text = "(2+3)*2";
  EXPECT_TRUE(ExprEvaluate(text, text, true));
  EXPECT_EQ(text, "10.00000000");
}

TEST(ExprCheck, ChecksTheTextAsGivenOnlyWhenAsked) {
  std::string message = "stale";
  EXPECT_TRUE(ExprCheck("2>1", false, message));
  EXPECT_EQ(message, "");
  // Without the evaluation's cleaning a blank is an illegal symbol.
  EXPECT_FALSE(ExprCheck("2 + 3", true, message));
  EXPECT_EQ(message, "不是 ^()*+-/%.&| 的非法符号");
  EXPECT_TRUE(ExprCheck("MAX(1,2)^2", true, message));
  EXPECT_EQ(message, "");
  EXPECT_TRUE(ExprCheck("", true, message));
}

TEST(ExprReduce, ReducesInPlaceAndLeavesTheTextOnFailure) {
  std::string text = "MAX1,5,3#+SQR3-2^3";
  ASSERT_TRUE(ExprReduceFunctions(text));
  EXPECT_EQ(text, "5.00000000+9.00000000-8.00000000");
  ASSERT_TRUE(ExprReduceArithmetic(text));
  EXPECT_EQ(text, "6.00000000");

  // Runs of signs, sums and lists are worked in the evaluation's own order, each partial result
  // rounded to 8 places: "--+" gives "+", "+" before "-", every MAX before the first MIN.
  const std::pair<std::string, std::string> arithmetic[] = {
      {"1--+2", "3.00000000"},        {"1++-2*3", "-5.00000000"},    {"10-2-3+1", "6.00000000"},
      {"1/3*3-1/3", "0.66666666"},    {"1,-2+3", "1,+1.00000000"},   {"2*-3-4", "-10.00000000"},
  };
  for (const auto& [formula, value] : arithmetic) {
    text = formula;
    EXPECT_TRUE(ExprReduceArithmetic(text));
    EXPECT_EQ(text, value) << formula;
  }
  text = "MIN1,MAX2,9#";
  ASSERT_TRUE(ExprReduceFunctions(text));
  EXPECT_EQ(text, "1.00000000");

  text = "2+ABS";
  EXPECT_FALSE(ExprReduceFunctions(text));
  EXPECT_EQ(text, "2+ABS");
  text = "2*-";
  EXPECT_FALSE(ExprReduceArithmetic(text));
  EXPECT_EQ(text, "2*-");
}

}  // namespace
