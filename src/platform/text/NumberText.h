#pragma once

#include <QString>
#include <string>

// Number texts as the program shows and writes them. Three forms:
// - general: at most 15 significant digits, no trailing zeros, no grouping; plain notation for
//   magnitudes from 1E-4 up to below 1E15, otherwise "1.5E-5" / "2E15";
// - pattern: a fixed count of decimals ("0", "0.0", "0.00"), at least one integer digit; from
//   1E18 on, and for values that are not finite, the general form;
// - fixed: rounded to `precision` significant digits and `digits` decimals, written with exactly
//   `digits` decimals; more than `precision` integer digits switch to "1.00000E+08".
// Every rounding goes half away from zero on the exact binary value (printf would round ties to
// even), and a value that rounds to zero has no minus sign.
//
// The std::string forms take the decimal separator; the QString forms use the user's locale
// (QLocale()), which is what texts shown to the user want. Files pass '.'.
namespace numbertext {

std::string general(double value, char decimalSeparator);
std::string pattern(double value, int decimals, char decimalSeparator);
std::string fixed(double value, int precision, int digits, char decimalSeparator);
// general() and pattern() appended to `out`, for writers that reuse one text.
void appendGeneral(std::string& out, double value, char decimalSeparator);
void appendPattern(std::string& out, double value, int decimals, char decimalSeparator);

QString general(double value);
QString pattern(double value, int decimals);
QString fixed(double value, int precision, int digits);

// The decimal separator of the user's locale.
QString userDecimalSeparator();

// The QString forms with the separator read once, for code that writes many numbers.
class UserNumbers {
public:
    UserNumbers();
    explicit UserNumbers(QString decimalSeparator);
    QString general(double value) const;
    QString pattern(double value, int decimals) const;
    QString fixed(double value, int precision, int digits) const;

private:
    QString separator;
};

// How ties go in writeExactFixed().
enum class Ties { ToEven, AwayFromZero };
// The limits of writeExactFixed().
inline constexpr int exactFixedDecimals = 9;
inline constexpr double exactFixedLimit = 1e15;

// A magnitude (finite, from zero to below exactFixedLimit) with exactly `decimals` decimals (0 to
// exactFixedDecimals), rounded on its exact binary value: ToEven as printf's "%.Nf", AwayFromZero
// as pattern(). No sign; at most 26 characters. Returns the end of the text.
char* writeExactFixed(char* out, double magnitude, int decimals, char decimalSeparator, Ties ties);
// printf's "%.Nf" in the C locale (ties to even, the "-" of a negative value or zero kept) of a
// finite value within writeExactFixed()'s limits; nullptr, and nothing written, outside them.
// At most 27 characters.
char* writePrintfFixed(char* out, double value, int decimals);

namespace detail {
// The pattern rounded on the exact decimal expansion, without the 1E18 rule; the reference the
// fast path is tested against.
std::string exactPattern(double value, int decimals, char decimalSeparator);
} // namespace detail

} // namespace numbertext

// Decimal text of an integer: "-" for negatives, no padding, no grouping.
QString intToText(int n);
