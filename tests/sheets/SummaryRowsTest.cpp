// The measure-point sheet's column of shared survey numbers: its widest texts and their cost.
#include "model/MeasurePoint.h"
#include "model/MeasureWalk.h"
#include "sheets/SummaryRows.h"

#include "support/DrawnNumbers.h"
#include "support/EndsWithin.h"
#include "support/ListedPairOracle.h"
#include "support/ManyPairs.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <iterator>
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

// As UTF-8, for readable failures.
std::vector<std::string> utf8(const std::vector<QString>& texts)
{
    std::vector<std::string> out;
    for (const QString& t : texts)
        out.push_back(t.toStdString());
    return out;
}

// Holders' sets on both sides and the widest survey-number texts the sheet makes of them.
struct WidestCase {
    const char* name;
    std::vector<std::set<int>> receivers;
    std::vector<std::set<int>> dipoles;
    std::vector<QString> widest;

    void check() const
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(utf8(widestNumbers(surveyOf(receivers, dipoles))), utf8(widest));
    }
};

TEST(SummaryRowsTest, SharedNumbersGiveOneTextOfEachShape)
{
    const WidestCase cases[] = {
        {"nothing listed", {{1}}, {{2}}, {}},
        {"both without numbers", {{}}, {{}}, {""}},
        {"several shared, counted once", {{10, 200, 3000}}, {{10, 200, 4000}}, {"00,000"}},
        {"each pair its own", {{1, 2}, {}}, {{1}, {2, 35}, {}}, {"", "0"}},
        {"numbers of a set shared with different sets", {{1, 22}}, {{1}, {22}, {5}}, {"0", "00"}},
    };
    for (const WidestCase& c : cases)
        c.check();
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

// `count` sets, each `shared` and a number of its own: `own`, `own + 1`...
std::vector<std::set<int>> eachWithOneOfItsOwn(std::set<int> shared, int own, int count)
{
    std::vector<std::set<int>> sets;
    for (int i = 0; i < count; ++i) {
        std::set<int> numbers = shared;
        numbers.insert(own + i);
        sets.push_back(std::move(numbers));
    }
    return sets;
}

// 300 x 300 holders of distinct sets are past what is made pair by pair. The texts then come from
// what each set of one side shares with the other side as a whole, and of the side whose texts
// are narrower: each case here is one where a cheaper rule (a set's own text, the wider side, an
// empty text for any set without numbers) makes other texts.
TEST(SummaryRowsTest, ManyDistinctSetsAreBoundedByWhatTheOtherSideCarries)
{
    auto with = [](std::vector<std::set<int>> sets, std::set<int> last) {
        sets.back() = std::move(last);
        return sets;
    };
    const WidestCase cases[] = {
        {"numbers the other side never carries are left out", eachWithOneOfItsOwn({5}, 100, 300),
         eachWithOneOfItsOwn({5, 7}, 1000, 300), {"0"}},
        {"the narrower side's texts", eachWithOneOfItsOwn({5, 7}, 100, 300),
         with(eachWithOneOfItsOwn({5}, 1000, 300), {7, 1299}), {"0"}},
        {"sets without numbers on both sides", with(eachWithOneOfItsOwn({5}, 100, 300), {}),
         with(eachWithOneOfItsOwn({5, 7}, 1000, 300), {}), {"", "0"}},
        {"a set without numbers on one side only", with(eachWithOneOfItsOwn({5}, 100, 300), {}),
         eachWithOneOfItsOwn({5, 7}, 1000, 300), {"0"}},
        {"negative numbers", eachWithOneOfItsOwn({-5, 12}, 100, 300), eachWithOneOfItsOwn({-5, 12, 14}, 1000, 300),
         {"-0,00"}},
    };
    for (const WidestCase& c : cases)
        c.check();
}

// The texts of the survey-number column as the sheet makes them, worked out plainly from the
// holders' sets: pair by pair over the distinct sets while that costs no more merge steps than
// 65536 or the holders' numbers, else, for each distinct set of one side, its numbers that the
// other side carries at all, from the side whose longest text is shorter.
std::vector<QString> texts(const std::vector<std::set<int>>& receivers, const std::vector<std::set<int>>& dipoles)
{
    const std::set<std::set<int>> ours(receivers.begin(), receivers.end());
    const std::set<std::set<int>> theirs(dipoles.begin(), dipoles.end());
    auto isListed = [](const std::set<int>& r, const std::set<int>& d) {
        if (r.empty() || d.empty())
            return r.empty() && d.empty();
        return std::any_of(r.begin(), r.end(), [&d](int n) { return d.count(n) != 0; });
    };
    long long listed = 0;
    for (const std::set<int>& r : receivers) {
        for (const std::set<int>& d : dipoles)
            listed += isListed(r, d) ? 1 : 0;
    }
    if (listed == 0)
        return {};
    auto join = [](const std::set<int>& numbers) {
        std::string text;
        for (int n : numbers) {
            if (!text.empty())
                text.push_back(',');
            text.append(std::to_string(n));
        }
        return shape(text);
    };
    auto longest = [](const std::set<std::set<int>>& sets) {
        std::size_t most = 0;
        for (const std::set<int>& s : sets)
            most = std::max(most, s.size());
        return most;
    };
    std::size_t numbers = 0;
    for (const auto* side : {&receivers, &dipoles}) {
        for (const std::set<int>& s : *side)
            numbers += s.size();
    }
    const double pairs = std::min(static_cast<double>(listed), static_cast<double>(ours.size() * theirs.size()));
    std::set<QString> shapes;
    if (pairs * static_cast<double>(longest(ours) + longest(theirs) + 1) <=
        static_cast<double>(std::max<std::size_t>(65536, numbers))) {
        for (const std::set<int>& r : ours) {
            for (const std::set<int>& d : theirs) {
                if (!isListed(r, d))
                    continue;
                std::set<int> common;
                std::set_intersection(r.begin(), r.end(), d.begin(), d.end(), std::inserter(common, common.end()));
                shapes.insert(join(common));
            }
        }
        return {shapes.begin(), shapes.end()};
    }
    auto bound = [&join](const std::set<std::set<int>>& one, const std::set<std::set<int>>& other,
                         std::set<QString>& out) {
        std::set<int> carried;
        for (const std::set<int>& s : other)
            carried.insert(s.begin(), s.end());
        const bool anyEmpty = other.count({}) != 0;
        qsizetype widest = 0;
        for (const std::set<int>& s : one) {
            std::set<int> common;
            std::set_intersection(s.begin(), s.end(), carried.begin(), carried.end(),
                                  std::inserter(common, common.end()));
            if (common.empty() && !(s.empty() && anyEmpty))
                continue;
            out.insert(join(common));
            widest = std::max(widest, join(common).size());
        }
        return widest;
    };
    std::set<QString> ofReceivers;
    std::set<QString> ofDipoles;
    const qsizetype receiversWidest = bound(ours, theirs, ofReceivers);
    const qsizetype dipolesWidest = bound(theirs, ours, ofDipoles);
    shapes = receiversWidest <= dipolesWidest ? ofReceivers : ofDipoles;
    return {shapes.begin(), shapes.end()};
}

// Pools of many holders, each drawing its numbers from a pool shared by all: numbers of one to
// six digits, negative ones, sets without numbers, one side drawing from part of the other's
// pool, on both sides of the point where the texts are no longer made pair by pair.
TEST(SummaryRowsTest, PoolsOfManyHoldersGetTheirTextsUnchanged)
{
    const struct {
        const char* name;
        int receivers;
        int dipoles;
        int pool;
        int most;
        // Added to a drawn number (1 to pool), times `scale`.
        int offset = 0;
        int scale = 1;
        // One in `none` holders carries no number; 0 for none.
        int none = 0;
        // The dipoles draw from the upper half of the pool only.
        bool upperHalf = false;
    } pools[] = {
        {"few holders, pair by pair", 40, 40, 30, 8},
        {"still pair by pair", 100, 100, 40, 6},
        {"just past pair by pair", 180, 180, 40, 6},
        {"many receivers", 600, 30, 40, 20},
        {"many dipoles", 30, 600, 40, 20, -20},
        {"digits of every count", 400, 400, 60, 12, 0, 997},
        {"negative numbers", 300, 300, 50, 10, -40, 31},
        {"sets without numbers", 300, 300, 20, 5, 95, 1, 6},
        {"a side drawing from half the pool", 300, 300, 40, 10, 0, 1, 0, true},
    };
    std::mt19937 random(23);
    for (const auto& pool : pools) {
        SCOPED_TRACE(pool.name);
        auto drawn = [&](bool upper) {
            return testsupport::drawnNumbers(random, pool.pool, pool.most, pool.none, [&](unsigned d) {
                const int number = upper ? (static_cast<int>(d) + pool.pool + 1) / 2 : static_cast<int>(d);
                return (number + pool.offset) * pool.scale;
            });
        };
        std::vector<std::set<int>> receivers(static_cast<std::size_t>(pool.receivers));
        std::vector<std::set<int>> dipoles(static_cast<std::size_t>(pool.dipoles));
        std::generate(receivers.begin(), receivers.end(), [&] { return drawn(false); });
        std::generate(dipoles.begin(), dipoles.end(), [&] { return drawn(pool.upperHalf); });
        EXPECT_EQ(utf8(widestNumbers(surveyOf(receivers, dipoles))), utf8(texts(receivers, dipoles)));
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
