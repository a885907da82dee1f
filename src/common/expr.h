// Formulas written as text: numbers, + - * / ^ %, brackets, MAX/MIN and a few named functions, "&" and
// "|", with Chinese remarks and units allowed in between. Callers build them from table values ("12.5*1.02",
// "3000*4.5%"). The evaluation rewrites the text step by step, writing every partial result back as
// "%.8f" (so 1/3*3 gives 0.99999999), and the text left at the end is the value.
//
// Texts are UTF-8. The work is done on their code page 936 form: cleaning drops every byte of 160 and
// above, which removes Chinese characters but keeps the ASCII trail byte some of them carry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest formula taken, in bytes of code page 936. A longer text is refused by the check and the
// evaluation alike ("公式过长"): a formula is written by hand or built from a few table values, and the
// evaluation rewrites the text once per operator, so a text of hundreds of kilobytes would take minutes.
constexpr std::size_t kFormulaLimit = 4096;
constexpr std::string_view kFormulaTooLong = "公式过长";

// Checks the syntax of a formula when `check` is set (true without looking otherwise). On the first fault
// shows its message ("符号'.'后只能跟数字", ...) through the UI layer and gives false.
bool ExprCheck(std::string_view formula, bool check);

// The same check without showing anything: `message` receives the fault's message, or the empty text
// when the formula passes.
bool ExprCheck(std::string_view formula, bool check, std::string& message);

// Evaluates a formula. `result` may be the very string `formula` views. The formula is upper-cased and
// stripped of blanks, line breaks and Chinese text, then checked (when `check` is set) and evaluated.
// An empty formula gives true with an empty result; one that is empty after cleaning, longer than
// kFormulaLimit (checked or not), fails the check or lacks an operand at its end ("2+ABS", ")+(1")
// gives false with an empty result. A failed check or a refused length shows its message.
bool ExprEvaluate(std::string_view formula, std::string& result, bool check);

// The same evaluation without showing anything: `message` receives the check's message when the check
// fails, else the empty text.
bool ExprEvaluate(std::string_view formula, std::string& result, bool check, std::string& message);

// Replaces powers, MAX/MIN argument lists ("MAX1,5,3#") and named functions (SIN, COS, TAN, ASIN, ACOS,
// ATAN, LOG10, SQRT, SQR, LOG, EXP, ABS, INT, CINT, ROUND, CEIL, DTOR) by their values. Gives false and
// leaves the text unchanged when an operand is missing at the end of the text.
bool ExprReduceFunctions(std::string& text);

// Replaces sign pairs, "*" "/", "+" "-" and then "&" "|" by their values. Gives false and leaves the
// text unchanged when an operand is missing at the end of the text.
bool ExprReduceArithmetic(std::string& text);
