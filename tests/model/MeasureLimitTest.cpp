// Which pairs are measured and the limit of measure points a survey may have.
#include "model/MeasureWalk.h"

#include "support/ManyPairs.h"

#include <gtest/gtest.h>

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

} // namespace
