// Which pairs are measured and the limit of measure points a survey may have.
#include "model/MeasureIndex.h"
#include "model/MeasureWalk.h"

#include "support/ManyPairs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <future>
#include <memory>
#include <thread>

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

// Runs `work` on a thread of its own and says whether it ended within `patience`: a hang on any
// machine, however busy, when not (the work ends in a second or so when sound). A thread that
// hangs is left behind, holding what it uses.
template <class Fn>
bool endsWithin(std::chrono::seconds patience, Fn work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([done, work = std::move(work)]() mutable {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(patience) == std::future_status::ready;
}

// 40,000 receivers and 40,000 dipoles, each with a set of its own: 24 even numbers shared by all
// receivers, 24 odd ones shared by all dipoles, and one number of the holder alone. Every 1000th
// dipole also carries 0, which every receiver carries. Comparing the pairs of sets costs 1.6
// billion merges of 50 numbers.
TEST(MeasurePointLimit, CountAndIndexCostTheHoldersNotThePairsOfSets)
{
    constexpr int holders = 40'000;
    auto grid = std::make_shared<KelverGrid>();
    grid->createGrid({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 2000, 520});
    std::set<int> even;
    std::set<int> odd;
    for (int t = 0; t < 24; ++t) {
        even.insert(2 * t);
        odd.insert(2 * t + 1);
    }
    {
        // Placed by id in one batch: holder by holder the placements themselves are quadratic.
        const KelverGrid::PlacementBatch batch(*grid);
        for (int i = 0; i < holders; ++i) {
            std::set<int> numbers = even;
            numbers.insert(1'000'000 + i);
            const double x = 2 + (i % 490) * 4;
            const double y = 2 + (i / 490) * 3;
            ASSERT_TRUE(grid->placePotentialElectrodeFor(i + 1, ElectrodeType::P1, x, y - 1, numbers));
            ASSERT_TRUE(grid->placePotentialElectrodeFor(i + 1, ElectrodeType::P2, x, y, numbers));
            ASSERT_TRUE(grid->placePotentialElectrodeFor(i + 1, ElectrodeType::P3, x + 1, y, numbers));
        }
        for (int j = 0; j < holders; ++j) {
            std::set<int> numbers = odd;
            numbers.insert(2'000'000 + j);
            if (j % 1000 == 0)
                numbers.insert(0);
            const double x = 1 + (j % 990) * 2;
            const double y = 250 + (j / 990) * 2;
            ASSERT_TRUE(grid->placeCurrentElectrodeFor(x, y, ElectrodeType::CA, j + 1, numbers, false));
            ASSERT_TRUE(grid->placeCurrentElectrodeFor(x + 1, y, ElectrodeType::CB, j + 1, numbers, false));
        }
    }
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
