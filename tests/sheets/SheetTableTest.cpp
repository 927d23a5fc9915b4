#include "sheets/SheetNumbers.h"
#include "sheets/SheetTable.h"

#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

namespace {

TEST(SheetTableTest, ResizingKeepsCellsThatRemainAndKeepsTheMinimumCounts)
{
    SheetTable t;
    t.reset(3, 4);
    t.setCell(2, 3, QStringLiteral("c"));
    t.setCell(0, 1, QStringLiteral("a"));
    t.setRowCount(10);
    t.setColCount(5);
    EXPECT_EQ(t.cell(2, 3).toStdString(), "c");
    EXPECT_EQ(t.cell(0, 1).toStdString(), "a");
    EXPECT_TRUE(t.cell(4, 9).isEmpty());

    t.setRowCount(2);
    t.setColCount(1);
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.cell(0, 1).toStdString(), "a");
    EXPECT_TRUE(t.cell(2, 3).isEmpty()); // outside: empty, no failure

    t.setRowCount(0);
    t.setColCount(-3);
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.colCount(), 1);

    t.reset(2, 3);
    EXPECT_TRUE(t.cell(0, 1).isEmpty());
}

TEST(SheetTableTest, WritesOutsideTheSheetAndOversizedSheetsAreRefused)
{
    SheetTable t;
    t.reset(2, 2);
    EXPECT_THROW(t.setCell(2, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(t.setCell(0, 2, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(t.setCell(-1, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(t.setColWidth(5, 10), std::out_of_range);
    EXPECT_THROW(t.setRowCount(SheetTable::maxRowCount + 1), std::length_error);
    EXPECT_THROW(t.reset(2, SheetTable::maxRowCount + 1), std::length_error);
    EXPECT_THROW(t.setColCount(SheetTable::maxColCount + 1), std::length_error);
    EXPECT_EQ(t.rowCount(), 2);
}

TEST(SheetTableTest, DefaultWidthDiscardsColumnWidths)
{
    SheetTable t;
    t.reset(3, 2);
    t.setDefaultColWidth(60);
    t.setColWidth(1, 120);
    EXPECT_EQ(t.panelWidth(), 40 + 60 + 120 + 60);
    t.setDefaultColWidth(58);
    EXPECT_EQ(t.colWidth(1), 58);
    EXPECT_EQ(t.panelWidth(), 40 + 3 * 58);
}

struct CountingListener : SheetTable::Listener {
    void sheetAboutToChange() override { ++before; }
    void sheetChanged() override
    {
        ++after;
        EXPECT_EQ(before, after);
    }
    int before = 0;
    int after = 0;
};

TEST(SheetTableTest, NestedChangeScopesAnnounceOnce)
{
    SheetTable t;
    CountingListener listener;
    t.setListener(&listener);
    {
        SheetTable::ChangeScope outer(t);
        SheetTable::ChangeScope inner(t);
        EXPECT_EQ(listener.before, 1);
        EXPECT_EQ(listener.after, 0);
    }
    EXPECT_EQ(listener.after, 1);

    const SheetTable copy = t;
    EXPECT_EQ(copy.listener(), nullptr);
}

// ---------------------------------------------------------------- number texts

struct PatternCase {
    double value;
    int decimals;
    const char* text;
};

TEST(SheetNumberFormatTest, PatternsRoundHalfAwayFromZero)
{
    const PatternCase cases[] = {
        {-0.04, 1, "0.0"},     {-0.05, 1, "-0.1"},   {0.25, 1, "0.3"},         {-0.25, 1, "-0.3"},
        {0.125, 2, "0.13"},    {2.375, 2, "2.38"},   {-2.625, 2, "-2.63"},     {1.005, 2, "1.00"},
        {0.005, 2, "0.01"},    {2.675, 2, "2.67"},   {-0.0, 2, "0.00"},        {-0.004, 2, "0.00"},
        {0.0, 1, "0.0"},       {5e-324, 2, "0.00"},  {62.8318, 1, "62.8"},     {-251.3272, 1, "-251.3"},
        {1234567.5, 0, "1234568"}, {0.5, 0, "1"},    {-1.5, 0, "-2"},          {2.5, 0, "3"},
        {99999999.0, 2, "99999999.00"},              {9999999999.9, 1, "9999999999.9"},
        {999999999999999872.0, 1, "999999999999999872.0"}, {4503599627370495.5, 1, "4503599627370495.5"},
        {4503599627370495.5, 0, "4503599627370496"},
        // 18 integer digits or more: the general form.
        {1e18, 1, "1E18"},     {-2.5e20, 2, "-2.5E20"},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(SheetNumberFormat::patternText(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
    EXPECT_EQ(SheetNumberFormat::patternText(INFINITY, 1), numbertext::general(INFINITY, '.'));
    EXPECT_EQ(SheetNumberFormat::patternText(NAN, 1), numbertext::general(NAN, '.'));
}

// The fast path must agree with numbertext on every value below 1E18.
TEST(SheetNumberFormatTest, AgreesWithNumberText)
{
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> exponent(-8.0, 17.9);
    std::uniform_int_distribution<int> tieNumerator(-4000000, 4000000);
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, exponent(random));
        const double v = (i % 2 ? -magnitude : magnitude);
        // Exact halves and quarters and eighths, the ties of 0, 1 and 2 decimals.
        const double tie = tieNumerator(random) / 8.0;
        for (int d = 0; d <= 2; ++d) {
            ASSERT_EQ(SheetNumberFormat::patternText(v, d), numbertext::pattern(v, d, '.')) << v << " " << d;
            ASSERT_EQ(SheetNumberFormat::patternText(tie, d), numbertext::pattern(tie, d, '.')) << tie << " " << d;
        }
    }
}

TEST(SheetNumberFormatTest, UsesTheGivenDecimalSeparator)
{
    EXPECT_EQ(SheetNumberFormat(QStringLiteral(",")).pattern(-12.345, 2).toStdString(), "-12,35");
    EXPECT_EQ(SheetNumberFormat(QStringLiteral(",")).pattern(2.5e20, 2).toStdString(), "2,5E20");
    EXPECT_EQ(SheetNumberFormat(QStringLiteral("\u066b")).pattern(1.5, 1), QStringLiteral("1\u066b5"));
}

} // namespace
