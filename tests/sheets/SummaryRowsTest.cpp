// The measure-point sheet's column of shared survey numbers: its widest texts and their cost.
#include "model/MeasurePoint.h"
#include "model/MeasureWalk.h"
#include "sheets/SummaryRows.h"

#include "support/EndsWithin.h"
#include "support/ListedPairOracle.h"
#include "support/ManyPairs.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int numbersColumn = 8;

KelverGrid surveyOf(const std::vector<std::set<int>>& receivers, const std::vector<std::set<int>>& dipoles)
{
    KelverGrid grid;
    grid.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 1000, 400});
    for (std::size_t i = 0; i < receivers.size(); ++i)
        EXPECT_TRUE(grid.addKelver(2 + static_cast<double>(i % 240) * 4, 2 + static_cast<double>(i / 240) * 3,
                                   receivers[i]));
    for (std::size_t j = 0; j < dipoles.size(); ++j) {
        const double x = 1 + static_cast<double>(j % 990);
        const double y = 200 + static_cast<double>(j / 990) * 2;
        EXPECT_TRUE(grid.addDipole(x, y, x + 1, y, dipoles[j], false));
    }
    return grid;
}

std::vector<QString> widestNumbers(const KelverGrid& grid)
{
    return measurePointRows(std::make_shared<const SheetSurvey>(grid, CoordinateFormat::LatLongDecimal))->widestTexts(numbersColumn);
}

QString shape(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; }, '0');
    return QString::fromStdString(text);
}

TEST(SummaryRowsTest, SharedNumbersGiveOneTextOfEachShape)
{
    const struct {
        const char* name;
        std::vector<std::set<int>> receivers;
        std::vector<std::set<int>> dipoles;
        std::vector<QString> widest;
    } cases[] = {
        {"nothing listed", {{1}}, {{2}}, {}},
        {"both without numbers", {{}}, {{}}, {""}},
        {"several shared, counted once", {{10, 200, 3000}}, {{10, 200, 4000}}, {"00,000"}},
        {"each pair its own", {{1, 2}, {}}, {{1}, {2, 35}, {}}, {"", "0"}},
        {"numbers of a set shared with different sets", {{1, 22}}, {{1}, {22}, {5}}, {"0", "00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(widestNumbers(surveyOf(c.receivers, c.dipoles)), c.widest);
    }
}

// Millions of listed pairs of a few distinct sets are still few pairs of sets: their texts are
// made pair by pair, not bounded by what a set shares with the whole other side ("0,00").
TEST(SummaryRowsTest, ManyHoldersOfFewSetsGetEachPairsText)
{
    std::vector<std::set<int>> dipoles(2000, std::set<int>{1});
    std::fill(dipoles.begin() + 1000, dipoles.end(), std::set<int>{22});
    const KelverGrid grid = surveyOf(std::vector<std::set<int>>(2400, std::set<int>{1, 22}), dipoles);
    EXPECT_EQ(widestNumbers(grid), (std::vector<QString>{"0", "00"}));
}

// Sets drawn from a pool share so many numbers that the texts are no longer made pair by pair:
// still no row's text may be wider than the widest texts, digit for digit.
TEST(SummaryRowsTest, ManySharedNumbersAreNeverWiderThanTheWidestTexts)
{
    std::mt19937 random(5);
    auto drawn = [&random] {
        std::set<int> numbers;
        while (numbers.size() < 40)
            numbers.insert(static_cast<int>(random() % 80) * 7 + 1);
        return numbers;
    };
    std::vector<std::set<int>> receivers(300);
    std::vector<std::set<int>> dipoles(300);
    std::generate(receivers.begin(), receivers.end(), drawn);
    std::generate(dipoles.begin(), dipoles.end(), drawn);
    const KelverGrid grid = surveyOf(receivers, dipoles);
    const std::vector<QString> widest = widestNumbers(grid);
    ASSERT_FALSE(widest.empty());
    auto covers = [](const QString& wide, const QString& text) {
        return wide.count(QLatin1Char('0')) >= text.count(QLatin1Char('0')) &&
               wide.count(QLatin1Char(',')) >= text.count(QLatin1Char(','));
    };
    std::set<QString> shapes;
    forEachMeasurePair(grid, [&](const auto& dipole, const auto& receiver) {
        if (!sharesNumberOrNeitherHas(receiver->surveyNumbersRef(), dipole->surveyNumbersRef()))
            return;
        std::string common;
        MeasurePoint::appendCommonSurveyNumbers(common, receiver->surveyNumbersRef(), dipole->surveyNumbersRef());
        shapes.insert(shape(common));
    });
    for (const QString& text : shapes) {
        EXPECT_TRUE(std::any_of(widest.begin(), widest.end(), [&](const QString& w) { return covers(w, text); }))
            << text.toStdString();
    }
}

// Comparing the pairs of sets of surveyOfDistinctSets costs 1.6 billion merges of 50 numbers.
TEST(SummaryRowsTest, TheSheetOfManyDistinctSetsIsMadeFromTheHolders)
{
    const auto grid = std::make_shared<const KelverGrid>(surveyOfDistinctSets());
    ASSERT_EQ(grid->getKelverCount(), distinctSetHolders);
    ASSERT_EQ(grid->getDipoleCount(), distinctSetHolders);
    auto rows = std::make_shared<std::shared_ptr<const SheetRows>>();
    auto widest = std::make_shared<std::vector<QString>>();
    ASSERT_TRUE(endsWithin(std::chrono::seconds(120), [grid, rows, widest] {
        *rows = measurePointRows(std::make_shared<const SheetSurvey>(*grid, CoordinateFormat::LatLongDecimal));
        *widest = (*rows)->widestTexts(numbersColumn);
    }));
    EXPECT_EQ((*rows)->rowCount(), 2 * 40 * distinctSetHolders);
    EXPECT_EQ(*widest, std::vector<QString>{QStringLiteral("0")});
    SheetRowText last;
    (*rows)->appendRow((*rows)->rowCount() - 1, last);
    EXPECT_EQ(last.cell(1), std::to_string(distinctSetHolders));
    EXPECT_EQ(last.cell(3), "39001");
    EXPECT_EQ(last.cell(numbersColumn), "0");
}

} // namespace
