// Which pairs are measured and the limit of measure points a survey may have.
#include "model/MeasureIndex.h"
#include "model/MeasureWalk.h"

#include "support/EndsWithin.h"
#include "support/ManyPairs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>

namespace {

TEST(ListedPairs, ShareANumberOrHaveNone)
{
    struct Case {
        std::set<int> receiver;
        std::set<int> dipole;
        bool listed;
    };
    const Case cases[] = {
        {{}, {}, true},       {{1}, {}, false},     {{}, {1}, false},      {{1, 5}, {2, 5}, true},
        {{1, 3}, {2, 4}, false}, {{7}, {1, 2, 7}, true}, {{9}, {1, 2, 8}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isListedPair(c.receiver, c.dipole), c.listed) << c.receiver.size() << " " << c.dipole.size();
}

TEST(MeasurePointLimit, CountsListedPointsAndRefusesBeyondTheLimit)
{
    // 5000 x 5000 listed pairs are exactly the limit; one more receiver passes it.
    EXPECT_EQ(countListedMeasurePoints(surveyOfManyPairs(3, 4)), 24);
    EXPECT_EQ(countListedMeasurePoints(surveyOfManyPairs(3, 4, {1}, {2})), 0);
    EXPECT_TRUE(measurePointsProblem(surveyOfManyPairs(5000, 5000)).isEmpty());
    EXPECT_EQ(measurePointsProblem(surveyOfManyPairs(5001, 5000)).toStdString(),
              "The survey has more than 50000000 measure points, the most the program goes through.");
    // As many pairs that share no number list nothing, and pass.
    EXPECT_TRUE(measurePointsProblem(surveyOfManyPairs(900, 900, {1}, {2})).isEmpty());
    // Too many pairs to walk are refused unwalked, listed or not.
    EXPECT_EQ(measurePointsProblem(surveyOfManyPairs(10001, 10000, {1}, {2})).toStdString(),
              "The survey pairs 10001 receivers with 10000 current dipoles, more than the 100000000 pairs the "
              "program can go through.");
}

// Comparing the pairs of sets of surveyOfDistinctSets costs 1.6 billion merges of 50 numbers.
TEST(MeasurePointLimit, CountAndIndexCostTheHoldersNotThePairsOfSets)
{
    constexpr int holders = distinctSetHolders;
    const auto grid = std::make_shared<const KelverGrid>(surveyOfDistinctSets());
    ASSERT_EQ(grid->getKelverCount(), holders);
    ASSERT_EQ(grid->getDipoleCount(), holders);
    auto counted = std::make_shared<long long>(-1);
    auto index = std::make_shared<MeasureIndex>();
    ASSERT_TRUE(endsWithin(std::chrono::seconds(120), [grid, counted, index] {
        *counted = countListedMeasurePoints(*grid, std::numeric_limits<long long>::max());
        *index = MeasureIndex(*grid);
    }));
    constexpr long long listed = 2LL * 40 * holders;
    EXPECT_EQ(*counted, listed);
    ASSERT_EQ(index->size(), listed);
    const MeasureIndex::Point first = index->at(0);
    EXPECT_EQ(first.dipole, 0u);
    EXPECT_EQ(first.receiver, 0u);
    const MeasureIndex::Point last = index->at(listed - 1);
    EXPECT_EQ(last.dipole, 39'000u);
    EXPECT_EQ(last.receiver, static_cast<std::size_t>(holders - 1));
    EXPECT_EQ(last.channel, 2);
    // The second dipole that carries 0, at its 1235th receiver.
    const MeasureIndex::Point middle = index->at(2LL * holders + 2 * 1234 + 1);
    EXPECT_EQ(middle.dipole, 1000u);
    EXPECT_EQ(middle.receiver, 1234u);
    EXPECT_EQ(middle.channel, 2);
}

} // namespace
