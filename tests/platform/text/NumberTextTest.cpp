// Number texts as the program shows and writes them.
#include "platform/text/NumberText.h"
#include "support/ExactGeneral.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string_view>
#include <random>
#include <limits>

namespace {

// Checks how doubles and integers become text: the general form with up to 15 significant digits,
// the pattern form with a set count of decimals, the fixed form limited in both, and the exact
// writer beneath an explicit tie rule. Tables pin down chosen values, and random runs then compare
// the quick routes with slower exact ones or with std::to_chars. Calls that pass '.' give the text
// used for files, while calls without a separator follow the default locale. The rounding rules
// differ between the forms, so an expected text from one table can't be carried over to another.
struct GeneralCase {
    double value;
    const char* text;
};

TEST(NumberTextGeneral, MatchesTheGeneralForm)
{
    // Trailing zeros are dropped and zero loses its sign. The plain form runs from 0.0001 up to
    // 999999999999999; 0.00005 and 1E15 already take an exponent, written without a plus sign or
    // padding. Rounding to 15 digits also hides binary noise: 0.1 + 0.2 is stored as
    // 0.30000000000000004 and still reads "0.3".
    const GeneralCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {5, "5"},
        {-12.5, "-12.5"},
        {50, "50"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {99999999.0, "99999999"},
        {0.0001, "0.0001"},
        {0.00015, "0.00015"},
        {0.000015, "1.5E-5"},
        {0.00005, "5E-5"},
        {-0.00005, "-5E-5"},
        {1e15, "1E15"},
        {2e15, "2E15"},
        {999999999999999.0, "999999999999999"},
        {123456789012345.6, "123456789012346"},
        // A sixteenth digit of 5 rounds up, also on an exact tie.
        {1234567890123445.0, "1.23456789012345E15"},
        {1e-300, "1E-300"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {0.1 + 0.2, "0.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbertext::general(c.value, '.'), c.text) << c.value;
}

TEST(NumberTextGeneral, NonFiniteValues)
{
    EXPECT_EQ(numbertext::general(std::numeric_limits<double>::quiet_NaN(), '.'), "NAN");
    EXPECT_EQ(numbertext::general(std::numeric_limits<double>::infinity(), '.'), "INF");
    EXPECT_EQ(numbertext::general(-std::numeric_limits<double>::infinity(), '.'), "-INF");
}


struct PatternCase {
    double value;
    int decimals;
    const char* text;
};

TEST(NumberTextPattern, RoundsHalfAwayFromZeroOnTheExactValue)
{
    // The stored binary value decides, not the decimal text in the source: 3.125 is stored
    // exactly, so it is a true tie and goes up to "3.13", while 2.675 is stored slightly below the
    // tie and gives "2.67". A negative value that rounds to zero loses its sign, so -0.04 gives
    // "0.0", but -0.05 reaches "-0.1". 4503599627370495.5 is 2^52 - 0.5, where doubles can barely
    // still hold a half.
    const PatternCase cases[] = {
        {3.125, 2, "3.13"},
        {0.25, 1, "0.3"},
        {-0.25, 1, "-0.3"},
        {-0.04, 1, "0.0"},
        {-0.004, 2, "0.00"},
        {12.25, 1, "12.3"},
        {2.675, 2, "2.67"}, // 2.67499999... in binary
        {1.005, 2, "1.00"}, // 1.00499999...
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {2000.0, 0, "2000"},
        {12.0, 2, "12.00"},
        {-3.0, 2, "-3.00"},
        {0.0, 2, "0.00"},
        {9.995, 2, "9.99"}, // 9.99499999...
        {9.9951, 2, "10.00"},
        {1234567.891, 1, "1234567.9"},
        {-0.05, 1, "-0.1"},
        {0.125, 2, "0.13"},
        {-2.625, 2, "-2.63"},
        {5e-324, 2, "0.00"},
        {99999999.0, 2, "99999999.00"},
        {999999999999999872.0, 1, "999999999999999872.0"},
        {4503599627370495.5, 1, "4503599627370495.5"},
        {4503599627370495.5, 0, "4503599627370496"},
        // 18 integer digits or more: the general form.
        {1e18, 1, "1E18"},
        {-2.5e20, 2, "-2.5E20"},
        {0.06, 1, "0.1"},
        {0.0004, 0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbertext::pattern(c.value, c.decimals, '.'), c.text) << c.value << " at " << c.decimals;
    // The count of decimals has no effect on values that are not finite.
    EXPECT_EQ(numbertext::pattern(INFINITY, 1, '.'), "INF");
    EXPECT_EQ(numbertext::pattern(NAN, 1, '.'), "NAN");
}

struct FixedCase {
    double value;
    const char* text;
};

TEST(NumberTextFixed, SixSignificantDigitsAndTwoDecimals)
{
    // The value is first cut to six significant digits and then padded to two decimals: 12345.678
    // becomes 12345.7 and is shown as "12345.70". 99999.995 rounds up to 100000, which still has
    // six integer digits and stays plain. With seven integer digits, as in -1234567, the text
    // changes to an exponent form with a signed two-digit exponent.
    const FixedCase cases[] = {
        {3.14159, "3.14"},
        {10.0, "10.00"},
        {-20.0, "-20.00"},
        {0.0, "0.00"},
        {99999.995, "100000.00"},
        {12345.678, "12345.70"},
        {123456.78, "123457.00"},
        {999999.4, "999999.00"},
        {0.004, "0.00"},
        {0.005, "0.01"},
        {-0.001, "0.00"},
        {99999999.0, "1.00000E+08"},
        {-1234567.0, "-1.23457E+06"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbertext::fixed(c.value, 6, 2, '.'), c.text) << c.value;
}

// The default QLocale is shared by the whole process, so it is set for each test and changed back
// to the C locale afterwards; otherwise later tests would see commas.
class NumberTextLocale : public testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(NumberTextLocale, UserTextsUseTheCommaSeparator)
{
    EXPECT_EQ(numbertext::userDecimalSeparator(), QStringLiteral(","));
    EXPECT_EQ(numbertext::general(12.5), QStringLiteral("12,5"));
    // German usage would group this as 1.234.567, but number texts carry no group separators.
    EXPECT_EQ(numbertext::general(1234567.0), QStringLiteral("1234567"));
    EXPECT_EQ(numbertext::general(0.000015), QStringLiteral("1,5E-5"));
    EXPECT_EQ(numbertext::pattern(0.25, 1), QStringLiteral("0,3"));
    EXPECT_EQ(numbertext::pattern(-1234.5, 2), QStringLiteral("-1234,50"));
    EXPECT_EQ(numbertext::fixed(3.14159, 6, 2), QStringLiteral("3,14"));
    // Texts for files stay with the point.
    EXPECT_EQ(numbertext::general(12.5, '.'), "12.5");
}

TEST(IntToText, DecimalWithoutGrouping)
{
    EXPECT_EQ(intToText(0), QStringLiteral("0"));
    EXPECT_EQ(intToText(-42), QStringLiteral("-42"));
    EXPECT_EQ(intToText(1234567), QStringLiteral("1234567"));
    // The magnitude 2147483648 does not fit an int, so a conversion that negates first would
    // overflow on this value.
    EXPECT_EQ(intToText(std::numeric_limits<int>::min()), QStringLiteral("-2147483648"));
}

// The fast path must agree with the exact expansion on every value below 1E18.
TEST(NumberTextPattern, FastPathAgreesWithTheExactExpansion)
{
    // A fixed seed gives the same engine sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    // Drawing the exponent evenly gives small and large magnitudes equal weight. The upper end of
    // 17.9 keeps the values below 1E18, where pattern() changes to the general form.
    std::uniform_real_distribution<double> exponent(-8.0, 17.9);
    // Dividing by 8 is exact in binary, so real ties arise: 4/8 = 0.5 at no decimals, 2/8 = 0.25
    // at one and 1/8 = 0.125 at two. Random powers of ten would hardly ever hit one.
    std::uniform_int_distribution<int> tieNumerator(-4000000, 4000000);
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, exponent(random));
        const double v = (i % 2 ? -magnitude : magnitude);
        // Exact halves and quarters and eighths, the ties of 0, 1 and 2 decimals.
        const double tie = tieNumerator(random) / 8.0;
        for (int d = 0; d <= 2; ++d) {
            ASSERT_EQ(numbertext::pattern(v, d, '.'), numbertext::detail::exactPattern(v, d, '.')) << v << " " << d;
            ASSERT_EQ(numbertext::pattern(tie, d, '.'), numbertext::detail::exactPattern(tie, d, '.')) << tie << " " << d;
        }
    }
}

// The shortest text stands in for the 15-digit rounding only when it has at most 15 digits.
TEST(NumberTextGeneral, ShortestTextAgreesWithTheExactExpansion)
{
    std::mt19937_64 random(20261215);
    // The range reaches past both ends of the plain form, below 0.0001 and above 1E15.
    std::uniform_real_distribution<double> exponent(-7.0, 17.0);
    std::uniform_int_distribution<long long> offsetSixteenths(-16000000, 16000000);
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, exponent(random));
        const double v = i % 2 ? -magnitude : magnitude;
        // Offsets of a grid: few digits, as report points have them.
        const double offset = static_cast<double>(offsetSixteenths(random)) / 16.0;
        // 15 and 16 significant digits, either side of the shortcut.
        const double near = std::nextafter(1e15, 0.0) * (i % 7 + 1) / 8.0;
        // Whole numbers on both sides of 1E15, where the digits alone stop being the text.
        const double whole = std::round(v);
        // Multiplying by 0.1 brings in rounding noise: an offset of 3 gives 0.30000000000000004,
        // whose shortest text is too long for the shortcut. The last value is the next double
        // towards zero from a whole number; just below 1E15 that is 999999999999999.875, which
        // must round up into the exponent form.
        for (const double x : {v, offset, near, offset * 0.1, whole, std::nextafter(whole, 0.0)})
            ASSERT_EQ(numbertext::general(x, '.'), exactGeneralText(x, '.')) << x;
    }
}

// printf's "%.Nf" rounding (ties to even on the binary value), from the double's bits.
TEST(NumberTextExactFixed, TiesToEvenMatchesTheLibrary)
{
    std::mt19937_64 random(1215);
    std::uniform_real_distribution<double> exponent(-10.0, 14.99);
    // A whole number up to 2^40 divided by a power of two stays exact in a double, so ldexp below
    // adds no rounding of its own.
    std::uniform_int_distribution<long long> numerator(0, 1LL << 40);
    std::uniform_int_distribution<int> power(0, 40);
    // Both writers return the end of what they wrote and add no terminator, so the lengths come
    // from pointer differences. Only values of zero or more are passed in.
    const auto check = [](double a, int d) {
        char mine[32];
        char library[400];
        const std::string_view got(mine, static_cast<std::size_t>(
                                             numbertext::writeExactFixed(mine, a, d, '.', numbertext::Ties::ToEven) - mine));
        const auto res = std::to_chars(library, library + sizeof library, a, std::chars_format::fixed, d);
        return got == std::string_view(library, static_cast<std::size_t>(res.ptr - library));
    };
    for (int i = 0; i < 20000; ++i) {
        // Any magnitude, and dyadic fractions: the exact ties of every count of decimals.
        const double a = std::pow(10.0, exponent(random));
        const double tie = std::ldexp(static_cast<double>(numerator(random)), -power(random));
        for (int d = 0; d <= numbertext::exactFixedDecimals; ++d) {
            ASSERT_TRUE(check(a, d)) << a << " " << d;
            ASSERT_TRUE(check(tie, d)) << tie << " " << d;
        }
    }
    // At no decimals 0.5, 1.5 and 2.5 must give 0, 2 and 2 here, while pattern() rounds the same
    // ties away from zero to 1, 2 and 3.
    for (const double a : {0.0, 0.5, 1.5, 2.5, 1.0 / 128, 0.0000005, 999999999999999.9, 5e-324, 1e-10})
        for (int d = 0; d <= numbertext::exactFixedDecimals; ++d)
            EXPECT_TRUE(check(a, d)) << a << " " << d;
}

TEST(NumberTextPattern, UserNumbersUseTheGivenSeparator)
{
    EXPECT_EQ(numbertext::UserNumbers(QStringLiteral(",")).pattern(-12.345, 2).toStdString(), "-12,35");
    // The separator also has to replace the point when pattern() falls back to the exponent form.
    EXPECT_EQ(numbertext::UserNumbers(QStringLiteral(",")).pattern(2.5e20, 2).toStdString(), "2,5E20");
    EXPECT_EQ(numbertext::UserNumbers(QStringLiteral("\u066b")).pattern(1.5, 1), QStringLiteral("1\u066b5"));
}

// Whole numbers take a path of their own for the user: the same text as every other value's,
// its separator the user's.
TEST(NumberTextGeneral, UserNumbersAgreeWithThePlainTextUnderTheGivenSeparator)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The separator is a string, not a single byte: one of these lies outside Latin-1 and another
    // has two characters, so code that assumes one char would fail.
    for (const QString& separator : {QStringLiteral(","), QStringLiteral("\u066b"), QStringLiteral("..")}) {
        const numbertext::UserNumbers numbers(separator);
        // The values lie on both sides of the whole-number limit at 1E15 and include negative
        // zero, fractions and non-finite values, which the whole-number path must leave to the
        // ordinary one.
        for (const double v : {0.0, -0.0, 1.0, -7.0, 798.0, 999999999999999.0, -999999999999999.0, 1e15, 4.0e15,
                               2.5, -0.125, 1e-5, 1e300, inf, -inf, std::nan("")}) {
            QString expected = QString::fromStdString(numbertext::general(v, '.'));
            // The plain text holds at most one point, so replacing it gives the full expected
            // text: 2.5 with ".." becomes "2..5".
            expected.replace(QLatin1Char('.'), separator);
            EXPECT_EQ(numbers.general(v), expected) << v << " " << separator.toStdString();
        }
    }
}

} // namespace
